#include "model/document_schema.h"

#include "model/json/json.h"

namespace quorvyn::model {

namespace document_schema_detail {

using FieldMapReader = JsonDefaultReader<std::map<std::string, FieldRule>>;

}  // namespace document_schema_detail

namespace dsd = document_schema_detail;

const RecordSpec<DocumentSchema>& json_reader(JsonTag<DocumentSchema>) {
  static const auto spec = RecordSpec<DocumentSchema>("DocumentSchema")
                               .optional("required", &DocumentSchema::required)
                               .optional("fields", &DocumentSchema::fields, dsd::FieldMapReader{})
                               .optional("additional_fields", &DocumentSchema::additional_fields);
  return spec;
}

const RecordSpec<IndexOptions>& json_reader(JsonTag<IndexOptions>) {
  static const auto spec = RecordSpec<IndexOptions>("IndexOptions")
                               .optional("fields", &IndexOptions::fields)
                               .optional("sparse", &IndexOptions::sparse)
                               .optional("partial", &IndexOptions::partial)
                               .optional("ttl_seconds", &IndexOptions::ttl_seconds)
                               .optional("text", &IndexOptions::text)
                               .optional("geo", &IndexOptions::geo);
  return spec;
}

Result<std::optional<DocumentSchema>> op_document_schema_from_value(const nlohmann::json& value) {
  return read_json_value<std::optional<DocumentSchema>>(value);
}
Result<std::optional<DocumentSchema>> op_document_schema_deserialize(JsonText& t) {
  return JsonDefaultReader<std::optional<DocumentSchema>>{}.read(t);
}

Result<std::map<std::string, FieldRule>> op_field_rule_from_value(const nlohmann::json& value) {
  return read_json_value(value, dsd::FieldMapReader{});
}
Result<std::map<std::string, FieldRule>> op_field_rule_deserialize_a(JsonText& t) {
  return dsd::FieldMapReader{}.read(t);
}

Result<IndexOptions> op_index_options_deserialize_a(JsonText& t) {
  return json_reader(JsonTag<IndexOptions>{}).read(t);
}

}  // namespace quorvyn::model
