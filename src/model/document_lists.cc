#include "model/document_lists.h"

#include "model/json/json.h"
#include "model/op_names.h"

namespace quorvyn::model {

namespace document_lists_detail {

// The payload of a struct variant kept whole: an object or, from text, an
// array; anything else is refused under the variant's expectation text.
struct StructPayloadReader {
  using value_type = nlohmann::json;
  Result<nlohmann::json> read(JsonText& t) const { return read_as(t, "struct variant"); }
  Result<nlohmann::json> read(JsonNode n) const { return read_as(n, "struct variant"); }
  Result<nlohmann::json> read_as(JsonText& t, std::string_view expecting) const {
    auto c = t.peek();
    if (c != '{' && c != '[') return core::fail(t.invalid_type(expecting));
    return t.parse_value();
  }
  Result<nlohmann::json> read_as(JsonNode n, std::string_view expecting) const {
    if (!n->is_object() && !n->is_array()) return core::fail(json_invalid_type(n.value(), expecting));
    return read_object_node(n);
  }
  Result<nlohmann::json> read_object_node(JsonNode n) const {
    if (auto s = n.check_nesting(); !s) return core::fail(std::move(s.error()));
    return n.value();
  }
};

bool stage_is_struct(std::string_view name) {
  return name == "Group" || name == "Project" || name == "Count" || name == "Bucket" || name == "Lookup";
}

template <typename T>
void add_variant(EnumSpec<T>& spec, std::string_view name, bool is_struct) {
  std::string variant(name);
  auto make = [variant](nlohmann::json&& payload) { return T{variant, std::move(payload)}; };
  if (is_struct) {
    spec.record(name, StructPayloadReader{}, make);
  } else {
    spec.newtype(name, json_any(), make);
  }
}

}  // namespace document_lists_detail

namespace dld = document_lists_detail;

const EnumSpec<AggregateStage>& json_reader(JsonTag<AggregateStage>) {
  static const EnumSpec<AggregateStage> spec = [] {
    EnumSpec<AggregateStage> s("AggregateStage");
    for (std::string_view name : kAggregateStageNames) dld::add_variant(s, name, dld::stage_is_struct(name));
    return s;
  }();
  return spec;
}

const EnumSpec<BulkOp>& json_reader(JsonTag<BulkOp>) {
  static const EnumSpec<BulkOp> spec = [] {
    EnumSpec<BulkOp> s("BulkOp");
    for (std::string_view name : kBulkOpNames) dld::add_variant(s, name, true);
    return s;
  }();
  return spec;
}

Result<std::vector<AggregateStage>> op_aggregate_pipeline_from_value(const nlohmann::json& value) {
  return read_json_value<std::vector<AggregateStage>>(value);
}
Result<std::vector<AggregateStage>> op_aggregate_pipeline_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<AggregateStage>>{}.read(t);
}
Result<std::vector<BulkOp>> wire_bulk_ops_from_value(const nlohmann::json& value) {
  return read_json_value<std::vector<BulkOp>>(value);
}
Result<std::vector<BulkOp>> wire_bulk_ops_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<BulkOp>>{}.read(t);
}

}  // namespace quorvyn::model
