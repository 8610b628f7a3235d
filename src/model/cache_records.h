// The small records and enumerations that cache commands carry:
//   ScoreBound   {value: f64, exclusive: bool}   one end of a sorted-set score range
//   CacheEntry   {key: text, value: bytes}       one key of a multi-set or warm-up
//   ScoredMember {score: f64, member: bytes}     one member added to a sorted set
//   CacheExpiry  Keep | Set{ttl_ms: u64} | Clear what a write does to a key's expiry
//   ListEnd      Left | Right                    an end of a list
//   BitOperation (op_names.h)                    the operator of a bit operation
// Byte strings are JSON arrays of integers 0..255 (a JSON string is refused).
// Records read as objects (unknown members skipped) or positional arrays;
// enumerations as a name or a one-member object {"Name": payload}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json/enum_spec.h"
#include "base/json/record_spec.h"
#include "model/op_names.h"

namespace quorvyn::model {

struct ScoreBound {
  double value = 0;
  bool exclusive = false;

  bool operator==(const ScoreBound&) const = default;
};

struct CacheEntry {
  std::string key;
  std::vector<std::uint8_t> value;

  bool operator==(const CacheEntry&) const = default;
};

struct ScoredMember {
  double score = 0;
  std::vector<std::uint8_t> member;

  bool operator==(const ScoredMember&) const = default;
};

struct CacheExpiry {
  enum class Kind : std::uint8_t { Keep, Set, Clear };

  Kind kind = Kind::Keep;
  std::uint64_t ttl_ms = 0;  // only meaningful for Set

  bool operator==(const CacheExpiry&) const = default;
};

enum class ListEnd : std::uint8_t { Left, Right };

const base::RecordSpec<ScoreBound>& json_reader(base::JsonTag<ScoreBound>);
const base::RecordSpec<CacheEntry>& json_reader(base::JsonTag<CacheEntry>);
const base::RecordSpec<ScoredMember>& json_reader(base::JsonTag<ScoredMember>);
const base::EnumSpec<CacheExpiry>& json_reader(base::JsonTag<CacheExpiry>);
const base::EnumSpec<ListEnd>& json_reader(base::JsonTag<ListEnd>);

base::Result<ScoreBound> op_score_bound_from_value(const nlohmann::json& value);
base::Result<ScoreBound> op_score_bound_deserialize(base::JsonText& t);
base::Result<std::vector<CacheEntry>> op_cache_entry_list_from_value(const nlohmann::json& value);
base::Result<std::vector<CacheEntry>> op_cache_entry_list_deserialize(base::JsonText& t);
// The `members` list of a sorted-set add.
base::Result<std::vector<ScoredMember>> op_scored_member_deserialize(base::JsonText& t);

base::Result<CacheExpiry> op_cache_expiry_deserialize(base::JsonText& t);
base::Result<ListEnd> op_list_end_deserialize(base::JsonText& t);
base::Result<BitOperation> op_bit_operation_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
