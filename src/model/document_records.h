// Small records of document operations:
//   Collation          {case_insensitive, numeric}       how strings compare
//   SortKey            {field, descending?, collation?}  one key of a sort order
//   DocumentProjection {fields, include}                 which fields a find returns
//   GroupAccumulator   {output, op}                      one value computed per group
//   AccumulatorOp      Sum|Avg|Min|Max (a field path) or Count
//   ArrayInsert        {at, values}                      argument of the `insert` operator
// plus the `insert` and `pop` argument maps (path to ArrayInsert / ArrayEnd) and
// the coordinate pair of geo filters. Readers check shapes and kinds only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "base/json/record_spec.h"
#include "model/op_names.h"

namespace quorvyn::model {

struct Collation {
  bool case_insensitive = false;
  bool numeric = false;

  bool operator==(const Collation&) const = default;
};

struct SortKey {
  std::string field;
  bool descending = false;
  Collation collation;

  bool operator==(const SortKey&) const = default;
};

struct DocumentProjection {
  std::vector<std::string> fields;
  bool include = false;

  bool operator==(const DocumentProjection&) const = default;
};

struct AccumulatorOp {
  enum class Kind : std::uint8_t { Sum, Avg, Min, Max, Count };

  Kind kind = Kind::Count;
  std::string path;  // empty for Count

  bool operator==(const AccumulatorOp&) const = default;
};

struct GroupAccumulator {
  std::string output;
  AccumulatorOp op;

  bool operator==(const GroupAccumulator&) const = default;
};

struct ArrayInsert {
  std::uint64_t at = 0;
  std::vector<nlohmann::json> values;

  bool operator==(const ArrayInsert&) const = default;
};

// Longitude first, latitude second.
using GeoPair = std::pair<double, double>;

const base::RecordSpec<Collation>& json_reader(base::JsonTag<Collation>);
const base::RecordSpec<SortKey>& json_reader(base::JsonTag<SortKey>);
const base::RecordSpec<DocumentProjection>& json_reader(base::JsonTag<DocumentProjection>);
const base::EnumSpec<AccumulatorOp>& json_reader(base::JsonTag<AccumulatorOp>);
const base::RecordSpec<GroupAccumulator>& json_reader(base::JsonTag<GroupAccumulator>);
const base::RecordSpec<ArrayInsert>& json_reader(base::JsonTag<ArrayInsert>);

base::Result<Collation> op_collation_from_value(const nlohmann::json& value);

base::Result<std::vector<SortKey>> op_sort_key_from_value(const nlohmann::json& value);
base::Result<std::vector<SortKey>> op_sort_key_deserialize(base::JsonText& t);
// The JSON value form of a sort order: one object per key, {field, descending}
// plus `collation` with both flags only when either flag is set.
nlohmann::json op_sort_keys_to_value(const std::vector<SortKey>& keys);
// null is no projection.
base::Result<std::optional<DocumentProjection>> op_document_projection_deserialize(base::JsonText& t);
base::Result<std::vector<GroupAccumulator>> op_group_accumulator_from_value(const nlohmann::json& value);
base::Result<std::vector<GroupAccumulator>> op_group_accumulator_deserialize_a(base::JsonText& t);
base::Result<AccumulatorOp> op_accumulator_op_from_value(const nlohmann::json& value);
base::Result<AccumulatorOp> op_accumulator_op_deserialize(base::JsonText& t);
base::Result<std::map<std::string, ArrayInsert>> op_array_insert_read(const nlohmann::json& value);
base::Result<std::map<std::string, ArrayInsert>> op_array_insert_deserialize(base::JsonText& t);
base::Result<std::map<std::string, ArrayEnd>> op_pop_map_read_value(const nlohmann::json& value);
base::Result<std::map<std::string, ArrayEnd>> op_pop_map_deserialize(base::JsonText& t);
base::Result<GeoPair> op_geo_pair_from_value(const nlohmann::json& value);
base::Result<GeoPair> op_geo_pair_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
