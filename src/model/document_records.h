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

#include "model/json/enum_spec.h"
#include "model/json/record_spec.h"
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

const RecordSpec<Collation>& json_reader(JsonTag<Collation>);
const RecordSpec<SortKey>& json_reader(JsonTag<SortKey>);
const RecordSpec<DocumentProjection>& json_reader(JsonTag<DocumentProjection>);
const EnumSpec<AccumulatorOp>& json_reader(JsonTag<AccumulatorOp>);
const RecordSpec<GroupAccumulator>& json_reader(JsonTag<GroupAccumulator>);
const RecordSpec<ArrayInsert>& json_reader(JsonTag<ArrayInsert>);

Result<Collation> op_collation_from_value(const nlohmann::json& value);

Result<std::vector<SortKey>> op_sort_key_from_value(const nlohmann::json& value);
Result<std::vector<SortKey>> op_sort_key_deserialize(JsonText& t);
// The JSON value form of a sort order: one object per key, {field, descending}
// plus `collation` with both flags only when either flag is set.
nlohmann::json op_sort_keys_to_value(const std::vector<SortKey>& keys);
// null is no projection.
Result<std::optional<DocumentProjection>> op_document_projection_deserialize(JsonText& t);
Result<std::vector<GroupAccumulator>> op_group_accumulator_from_value(const nlohmann::json& value);
Result<std::vector<GroupAccumulator>> op_group_accumulator_deserialize_a(JsonText& t);
Result<AccumulatorOp> op_accumulator_op_from_value(const nlohmann::json& value);
Result<AccumulatorOp> op_accumulator_op_deserialize(JsonText& t);
Result<std::map<std::string, ArrayInsert>> op_array_insert_read(const nlohmann::json& value);
Result<std::map<std::string, ArrayInsert>> op_array_insert_deserialize(JsonText& t);
Result<std::map<std::string, ArrayEnd>> op_pop_map_read_value(const nlohmann::json& value);
Result<std::map<std::string, ArrayEnd>> op_pop_map_deserialize(JsonText& t);
Result<GeoPair> op_geo_pair_from_value(const nlohmann::json& value);
Result<GeoPair> op_geo_pair_deserialize(JsonText& t);

}  // namespace quorvyn::model
