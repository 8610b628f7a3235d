// Committing a prepared two-phase-commit transaction through an MvccStore.
//
// The participant pins a prepared transaction's keys at prepare (pin_table.h) and,
// once the coordinator decides commit, applies the staged writes here. The store
// reads their before-images and records them as prior versions under its commit
// lock before it applies the batch, so open snapshots keep seeing the old values
// throughout, and an MVCC transaction that began before this commit and writes
// one of these keys is refused at its own commit. The batch is applied with the
// calling thread's PinBypass set, past the transaction's own pins; no conflict
// check runs, because the pins kept every other writer away since prepare.
//
// Participant order: storage_mvcc_commit_prepared (or, without an MVCC store, a
// commit_batch under PinBypass), flush, own bookkeeping, storage_pins_release.
#pragma once

#include <vector>

#include "storage/mvcc_store.h"
#include "storage/storage.h"

namespace quorvyn::storage {

// Applies `ops` to the store's underlying storage as one commit_batch and records
// them as one commit (timestamp last_commit_ts + 1). No ops: nothing happens and
// no timestamp is used. A failed before-image read or apply leaves the store and
// the underlying storage unchanged and is returned as is.
base::Status storage_mvcc_commit_prepared(MvccStore& store, std::vector<BatchOp> ops);

}  // namespace quorvyn::storage
