// One stored entry of a shard, as rebalancing moves it between nodes (the
// `entries` of a shard import). Keys and values are byte strings, written in
// JSON as arrays of integers 0..255. In the array form the first five elements
// are required, `expires_at_ms` included (null for no expiry); `deleted` and
// `model` may be left off the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record_spec.h"

namespace quorvyn::model {

struct ShardEntry {
  std::string namespace_;  // wire name `namespace`
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> value;
  std::optional<std::int64_t> expires_at_ms;
  std::uint64_t version = 0;
  bool deleted = false;
  std::string model;

  bool operator==(const ShardEntry&) const = default;
};

const base::RecordSpec<ShardEntry>& json_reader(base::JsonTag<ShardEntry>);

// The `entries` list at the reader's position ("a sequence" for anything but
// an array); the first faulty entry ends the read.
base::Result<std::vector<ShardEntry>> op_shard_entry_list_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
