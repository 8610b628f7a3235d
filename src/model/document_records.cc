#include "model/document_records.h"

#include "model/json/json.h"

namespace quorvyn::model {

const RecordSpec<Collation>& json_reader(JsonTag<Collation>) {
  static const auto spec = RecordSpec<Collation>("Collation")
                               .optional("case_insensitive", &Collation::case_insensitive)
                               .optional("numeric", &Collation::numeric);
  return spec;
}

const RecordSpec<SortKey>& json_reader(JsonTag<SortKey>) {
  static const auto spec = RecordSpec<SortKey>("SortKey")
                               .required("field", &SortKey::field)
                               .optional("descending", &SortKey::descending)
                               .optional("collation", &SortKey::collation);
  return spec;
}

const RecordSpec<DocumentProjection>& json_reader(JsonTag<DocumentProjection>) {
  static const auto spec = RecordSpec<DocumentProjection>("DocumentProjection")
                               .required("fields", &DocumentProjection::fields)
                               .required("include", &DocumentProjection::include);
  return spec;
}

const EnumSpec<AccumulatorOp>& json_reader(JsonTag<AccumulatorOp>) {
  using K = AccumulatorOp::Kind;
  auto path_of = [](K kind) { return [kind](std::string&& p) { return AccumulatorOp{kind, std::move(p)}; }; };
  static const auto spec = EnumSpec<AccumulatorOp>("AccumulatorOp")
                               .newtype("Sum", json_string(), path_of(K::Sum))
                               .newtype("Avg", json_string(), path_of(K::Avg))
                               .newtype("Min", json_string(), path_of(K::Min))
                               .newtype("Max", json_string(), path_of(K::Max))
                               .unit("Count", AccumulatorOp{K::Count, ""});
  return spec;
}

const RecordSpec<GroupAccumulator>& json_reader(JsonTag<GroupAccumulator>) {
  static const auto spec = RecordSpec<GroupAccumulator>("GroupAccumulator")
                               .required("output", &GroupAccumulator::output)
                               .required("op", &GroupAccumulator::op);
  return spec;
}

const RecordSpec<ArrayInsert>& json_reader(JsonTag<ArrayInsert>) {
  static const auto spec = RecordSpec<ArrayInsert>("ArrayInsert")
                               .required("at", &ArrayInsert::at, json_usize())
                               .required("values", &ArrayInsert::values);
  return spec;
}

Result<Collation> op_collation_from_value(const nlohmann::json& value) { return read_json_value<Collation>(value); }

Result<std::vector<SortKey>> op_sort_key_from_value(const nlohmann::json& value) {
  return read_json_value<std::vector<SortKey>>(value);
}
Result<std::vector<SortKey>> op_sort_key_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<SortKey>>{}.read(t);
}

Result<std::optional<DocumentProjection>> op_document_projection_deserialize(JsonText& t) {
  return JsonDefaultReader<std::optional<DocumentProjection>>{}.read(t);
}

Result<std::vector<GroupAccumulator>> op_group_accumulator_from_value(const nlohmann::json& value) {
  return read_json_value<std::vector<GroupAccumulator>>(value);
}
Result<std::vector<GroupAccumulator>> op_group_accumulator_deserialize_a(JsonText& t) {
  return JsonDefaultReader<std::vector<GroupAccumulator>>{}.read(t);
}

Result<AccumulatorOp> op_accumulator_op_from_value(const nlohmann::json& value) {
  return read_json_value<AccumulatorOp>(value);
}
Result<AccumulatorOp> op_accumulator_op_deserialize(JsonText& t) {
  return json_reader(JsonTag<AccumulatorOp>{}).read(t);
}

Result<std::map<std::string, ArrayInsert>> op_array_insert_read(const nlohmann::json& value) {
  return read_json_value<std::map<std::string, ArrayInsert>>(value);
}
Result<std::map<std::string, ArrayInsert>> op_array_insert_deserialize(JsonText& t) {
  return JsonDefaultReader<std::map<std::string, ArrayInsert>>{}.read(t);
}

Result<std::map<std::string, ArrayEnd>> op_pop_map_read_value(const nlohmann::json& value) {
  return read_json_value<std::map<std::string, ArrayEnd>>(value);
}
Result<std::map<std::string, ArrayEnd>> op_pop_map_deserialize(JsonText& t) {
  return JsonDefaultReader<std::map<std::string, ArrayEnd>>{}.read(t);
}

// A parsed pair checks its elements in order before its length, so ["a"]
// reports the bad number rather than the missing one.
Result<GeoPair> op_geo_pair_from_value(const nlohmann::json& value) {
  static constexpr std::string_view kExpect = "an array of length 2";
  if (!value.is_array()) return core::fail(json_invalid_type(value, kExpect));
  JsonNode n(value);
  if (auto s = n.enter(); !s) return core::fail(std::move(s.error()));
  double out[2] = {0, 0};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i == value.size()) return core::fail(json_error(json_invalid_length_message(i, kExpect)));
    auto d = JsonFloatReader<double>{}.read(n.child(value[i]));
    if (!d) return core::fail(std::move(d.error()));
    out[i] = *d;
  }
  if (value.size() > 2)
    return core::fail(json_error(json_invalid_length_message(value.size(), "fewer elements in array")));
  return GeoPair{out[0], out[1]};
}
Result<GeoPair> op_geo_pair_deserialize(JsonText& t) { return JsonDefaultReader<GeoPair>{}.read(t); }

nlohmann::json op_sort_keys_to_value(const std::vector<SortKey>& keys) {
  nlohmann::json out = nlohmann::json::array();
  for (const SortKey& k : keys) {
    nlohmann::json key = nlohmann::json::object();
    key["field"] = k.field;
    key["descending"] = k.descending;
    if (k.collation.case_insensitive || k.collation.numeric) {
      key["collation"] = {{"case_insensitive", k.collation.case_insensitive}, {"numeric", k.collation.numeric}};
    }
    out.push_back(std::move(key));
  }
  return out;
}

}  // namespace quorvyn::model
