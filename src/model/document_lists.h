// The lists that document operations carry: the `pipeline` of an aggregation
// (AggregateStage) and the `ops` of a bulk write (BulkOp). Until the document
// operations bring their typed forms, each element is held in its wire shape:
// the variant name, checked against the known names, and its payload as a JSON
// value.
//
// List: an array ("a sequence" otherwise), order kept. Element: externally
// tagged, an object of one member naming the variant. A bare name is refused
// since every element carries a payload ("invalid type: unit variant, expected
// struct variant" for Group, Project, Count, Bucket, Lookup and every BulkOp,
// "... expected newtype variant" for the other stages); an unknown name gives
// the unknown-variant error listing every name. A struct variant's payload
// must be an object (text form: or an array; else "invalid type: {}, expected
// struct variant AggregateStage::Group"). Other element shapes: text "expected
// value"; parsed value "invalid value: map, expected map with a single key" /
// "invalid type: {}, expected string or map".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "base/json/json_text.h"

namespace quorvyn::model {

inline constexpr std::array<std::string_view, 13> kAggregateStageNames = {
    "Match", "Group", "Unwind", "Sort",        "Skip",   "Limit", "Project",
    "Count", "Set",   "Unset",  "ReplaceRoot", "Bucket", "Lookup"};

struct AggregateStage {
  std::string variant;
  nlohmann::json payload;

  bool operator==(const AggregateStage&) const = default;
};

struct BulkOp {
  std::string variant;
  nlohmann::json payload;

  bool operator==(const BulkOp&) const = default;
};

const base::EnumSpec<AggregateStage>& json_reader(base::JsonTag<AggregateStage>);
const base::EnumSpec<BulkOp>& json_reader(base::JsonTag<BulkOp>);

base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_from_value(const nlohmann::json& value);
base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_deserialize(base::JsonText& t);
base::Result<std::vector<BulkOp>> wire_bulk_ops_from_value(const nlohmann::json& value);
base::Result<std::vector<BulkOp>> wire_bulk_ops_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
