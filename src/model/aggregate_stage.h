// One stage of a document aggregation pipeline, 13 variants in declaration
// order: Match, Group, Unwind, Sort, Skip, Limit, Project, Count, Set, Unset,
// ReplaceRoot, Bucket, Lookup. Every stage carries data, so none is a bare
// name. Eight carry one value ({"Skip": 10}, {"Match": <filter>}); Group,
// Project, Count, Bucket and Lookup carry a record ({"Count": {"field": "n"}},
// from text also {"Count": ["n"]}). GroupKey, the `by` of Group, is
// {"Field": "city"} or {"Constant": <any value>}.
//
// A pipeline is a JSON array of stages, read in order; the first error ends it.
// The readers check shapes and kinds; the pipeline checks contents when it runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "model/document_filter.h"
#include "model/document_records.h"

namespace quorvyn::model {

struct GroupKeyField {
  std::string path;
  bool operator==(const GroupKeyField&) const = default;
};
struct GroupKeyConstant {
  nlohmann::json value;
  bool operator==(const GroupKeyConstant&) const = default;
};
using GroupKey = std::variant<GroupKeyField, GroupKeyConstant>;

struct StageMatch {
  DocumentFilter filter;
  bool operator==(const StageMatch&) const = default;
};
struct StageGroup {
  GroupKey by;
  std::vector<GroupAccumulator> accumulators;
  bool operator==(const StageGroup&) const = default;
};
struct StageUnwind {
  std::string field;
  bool operator==(const StageUnwind&) const = default;
};
struct StageSort {
  std::vector<SortKey> keys;
  bool operator==(const StageSort&) const = default;
};
struct StageSkip {
  std::uint64_t count = 0;
  bool operator==(const StageSkip&) const = default;
};
struct StageLimit {
  std::uint64_t count = 0;
  bool operator==(const StageLimit&) const = default;
};
struct StageProject {
  std::vector<std::string> fields;
  bool include = false;
  bool operator==(const StageProject&) const = default;
};
struct StageCount {
  std::string field;
  bool operator==(const StageCount&) const = default;
};
struct StageSet {
  std::map<std::string, nlohmann::json> fields;
  bool operator==(const StageSet&) const = default;
};
struct StageUnset {
  std::vector<std::string> fields;
  bool operator==(const StageUnset&) const = default;
};
struct StageReplaceRoot {
  std::string field;
  bool operator==(const StageReplaceRoot&) const = default;
};
struct StageBucket {
  std::string group_by;
  std::vector<nlohmann::json> boundaries;
  std::optional<nlohmann::json> default_bucket;  // JSON key `default`; null reads as none
  std::vector<GroupAccumulator> output;
  bool operator==(const StageBucket&) const = default;
};
struct StageLookup {
  std::string from;
  std::string local_field;
  std::string foreign_field;
  std::string as;
  bool operator==(const StageLookup&) const = default;
};

using AggregateStage = std::variant<StageMatch, StageGroup, StageUnwind, StageSort, StageSkip, StageLimit, StageProject,
                                    StageCount, StageSet, StageUnset, StageReplaceRoot, StageBucket, StageLookup>;

inline constexpr std::array<std::string_view, 13> kAggregateStageNames = {
    "Match", "Group", "Unwind", "Sort",        "Skip",   "Limit", "Project",
    "Count", "Set",   "Unset",  "ReplaceRoot", "Bucket", "Lookup"};
inline constexpr std::array<std::string_view, 2> kGroupKeyNames = {"Field", "Constant"};

const base::EnumSpec<GroupKey>& op_group_key_spec();
const base::EnumSpec<AggregateStage>& op_aggregate_stage_spec();

base::Result<GroupKey> op_group_key_from_value(const nlohmann::json& value);
base::Result<GroupKey> op_group_key_deserialize(base::JsonText& t);

// A pipeline: a JSON array of stages ("a sequence" otherwise).
base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_from_value(const nlohmann::json& value);
base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
