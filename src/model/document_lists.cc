#include "model/document_lists.h"

#include "base/json/json.h"
#include "model/op_names.h"

namespace quorvyn::model {

namespace document_lists_detail {

// The payload of a struct variant kept whole: an object or, from text, an
// array; anything else is refused under the variant's expectation text.
struct StructPayloadReader {
  using value_type = nlohmann::json;
  base::Result<nlohmann::json> read(base::JsonText& t) const { return read_as(t, "struct variant"); }
  base::Result<nlohmann::json> read(base::JsonNode n) const { return read_as(n, "struct variant"); }
  base::Result<nlohmann::json> read_as(base::JsonText& t, std::string_view expecting) const {
    auto c = t.peek();
    if (c != '{' && c != '[') return base::fail(t.invalid_type(expecting));
    return t.parse_value();
  }
  base::Result<nlohmann::json> read_as(base::JsonNode n, std::string_view expecting) const {
    if (!n->is_object() && !n->is_array()) return base::fail(base::json_invalid_type(n.value(), expecting));
    return read_object_node(n);
  }
  base::Result<nlohmann::json> read_object_node(base::JsonNode n) const {
    if (auto s = n.check_nesting(); !s) return base::fail(std::move(s.error()));
    return n.value();
  }
};

bool stage_is_struct(std::string_view name) {
  return name == "Group" || name == "Project" || name == "Count" || name == "Bucket" || name == "Lookup";
}

template <typename T>
void add_variant(base::EnumSpec<T>& spec, std::string_view name, bool is_struct) {
  std::string variant(name);
  auto make = [variant](nlohmann::json&& payload) { return T{variant, std::move(payload)}; };
  if (is_struct) {
    spec.record(name, StructPayloadReader{}, make);
  } else {
    spec.newtype(name, base::json_any(), make);
  }
}

}  // namespace document_lists_detail

namespace dld = document_lists_detail;

const base::EnumSpec<AggregateStage>& json_reader(base::JsonTag<AggregateStage>) {
  static const base::EnumSpec<AggregateStage> spec = [] {
    base::EnumSpec<AggregateStage> s("AggregateStage");
    for (std::string_view name : kAggregateStageNames) dld::add_variant(s, name, dld::stage_is_struct(name));
    return s;
  }();
  return spec;
}

const base::EnumSpec<BulkOp>& json_reader(base::JsonTag<BulkOp>) {
  static const base::EnumSpec<BulkOp> spec = [] {
    base::EnumSpec<BulkOp> s("BulkOp");
    for (std::string_view name : kBulkOpNames) dld::add_variant(s, name, true);
    return s;
  }();
  return spec;
}

base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_from_value(const nlohmann::json& value) {
  return base::read_json_value<std::vector<AggregateStage>>(value);
}
base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<AggregateStage>>{}.read(t);
}
base::Result<std::vector<BulkOp>> wire_bulk_ops_from_value(const nlohmann::json& value) {
  return base::read_json_value<std::vector<BulkOp>>(value);
}
base::Result<std::vector<BulkOp>> wire_bulk_ops_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<BulkOp>>{}.read(t);
}

}  // namespace quorvyn::model
