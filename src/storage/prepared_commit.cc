#include "storage/prepared_commit.h"

namespace quorvyn::storage {

base::Status storage_mvcc_commit_prepared(MvccStore& store, std::vector<BatchOp> ops) {
  return store.commit_prepared(std::move(ops));
}

}  // namespace quorvyn::storage
