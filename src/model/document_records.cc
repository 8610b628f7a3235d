#include "model/document_records.h"

#include "base/json/json.h"

namespace quorvyn::model {

const base::RecordSpec<Collation>& json_reader(base::JsonTag<Collation>) {
  static const auto spec = base::RecordSpec<Collation>("Collation")
                               .optional("case_insensitive", &Collation::case_insensitive)
                               .optional("numeric", &Collation::numeric);
  return spec;
}

const base::RecordSpec<SortKey>& json_reader(base::JsonTag<SortKey>) {
  static const auto spec = base::RecordSpec<SortKey>("SortKey")
                               .required("field", &SortKey::field)
                               .optional("descending", &SortKey::descending)
                               .optional("collation", &SortKey::collation);
  return spec;
}

const base::RecordSpec<DocumentProjection>& json_reader(base::JsonTag<DocumentProjection>) {
  static const auto spec = base::RecordSpec<DocumentProjection>("DocumentProjection")
                               .required("fields", &DocumentProjection::fields)
                               .required("include", &DocumentProjection::include);
  return spec;
}

const base::EnumSpec<AccumulatorOp>& json_reader(base::JsonTag<AccumulatorOp>) {
  using K = AccumulatorOp::Kind;
  auto path_of = [](K kind) { return [kind](std::string&& p) { return AccumulatorOp{kind, std::move(p)}; }; };
  static const auto spec = base::EnumSpec<AccumulatorOp>("AccumulatorOp")
                               .newtype("Sum", base::json_string(), path_of(K::Sum))
                               .newtype("Avg", base::json_string(), path_of(K::Avg))
                               .newtype("Min", base::json_string(), path_of(K::Min))
                               .newtype("Max", base::json_string(), path_of(K::Max))
                               .unit("Count", AccumulatorOp{K::Count, ""});
  return spec;
}

const base::RecordSpec<GroupAccumulator>& json_reader(base::JsonTag<GroupAccumulator>) {
  static const auto spec = base::RecordSpec<GroupAccumulator>("GroupAccumulator")
                               .required("output", &GroupAccumulator::output)
                               .required("op", &GroupAccumulator::op);
  return spec;
}

const base::RecordSpec<ArrayInsert>& json_reader(base::JsonTag<ArrayInsert>) {
  static const auto spec = base::RecordSpec<ArrayInsert>("ArrayInsert")
                               .required("at", &ArrayInsert::at, base::json_usize())
                               .required("values", &ArrayInsert::values);
  return spec;
}

base::Result<Collation> op_collation_from_value(const nlohmann::json& value) {
  return base::read_json_value<Collation>(value);
}

base::Result<std::vector<SortKey>> op_sort_key_from_value(const nlohmann::json& value) {
  return base::read_json_value<std::vector<SortKey>>(value);
}
base::Result<std::vector<SortKey>> op_sort_key_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<SortKey>>{}.read(t);
}

base::Result<std::optional<DocumentProjection>> op_document_projection_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::optional<DocumentProjection>>{}.read(t);
}

base::Result<std::vector<GroupAccumulator>> op_group_accumulator_from_value(const nlohmann::json& value) {
  return base::read_json_value<std::vector<GroupAccumulator>>(value);
}
base::Result<std::vector<GroupAccumulator>> op_group_accumulator_deserialize_a(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<GroupAccumulator>>{}.read(t);
}

base::Result<AccumulatorOp> op_accumulator_op_from_value(const nlohmann::json& value) {
  return base::read_json_value<AccumulatorOp>(value);
}
base::Result<AccumulatorOp> op_accumulator_op_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<AccumulatorOp>{}).read(t);
}

base::Result<std::map<std::string, ArrayInsert>> op_array_insert_read(const nlohmann::json& value) {
  return base::read_json_value<std::map<std::string, ArrayInsert>>(value);
}
base::Result<std::map<std::string, ArrayInsert>> op_array_insert_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::map<std::string, ArrayInsert>>{}.read(t);
}

base::Result<std::map<std::string, ArrayEnd>> op_pop_map_read_value(const nlohmann::json& value) {
  return base::read_json_value<std::map<std::string, ArrayEnd>>(value);
}
base::Result<std::map<std::string, ArrayEnd>> op_pop_map_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::map<std::string, ArrayEnd>>{}.read(t);
}

// A parsed pair checks its elements in order before its length, so ["a"]
// reports the bad number rather than the missing one.
base::Result<GeoPair> op_geo_pair_from_value(const nlohmann::json& value) {
  static constexpr std::string_view kExpect = "an array of length 2";
  if (!value.is_array()) return base::fail(base::json_invalid_type(value, kExpect));
  base::JsonNode n(value);
  if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
  double out[2] = {0, 0};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i == value.size()) return base::fail(base::json_error(base::json_invalid_length_message(i, kExpect)));
    auto d = base::JsonFloatReader<double>{}.read(n.child(value[i]));
    if (!d) return base::fail(std::move(d.error()));
    out[i] = *d;
  }
  if (value.size() > 2)
    return base::fail(base::json_error(base::json_invalid_length_message(value.size(), "fewer elements in array")));
  return GeoPair{out[0], out[1]};
}
base::Result<GeoPair> op_geo_pair_deserialize(base::JsonText& t) { return base::JsonDefaultReader<GeoPair>{}.read(t); }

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
