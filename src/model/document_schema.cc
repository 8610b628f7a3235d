#include "model/document_schema.h"

#include "base/json/json.h"

namespace quorvyn::model {

namespace document_schema_detail {

using FieldMapReader = base::JsonDefaultReader<std::map<std::string, FieldRule>>;

}  // namespace document_schema_detail

namespace dsd = document_schema_detail;

const base::RecordSpec<DocumentSchema>& json_reader(base::JsonTag<DocumentSchema>) {
  static const auto spec = base::RecordSpec<DocumentSchema>("DocumentSchema")
                               .optional("required", &DocumentSchema::required)
                               .optional("fields", &DocumentSchema::fields, dsd::FieldMapReader{})
                               .optional("additional_fields", &DocumentSchema::additional_fields);
  return spec;
}

const base::RecordSpec<IndexOptions>& json_reader(base::JsonTag<IndexOptions>) {
  static const auto spec = base::RecordSpec<IndexOptions>("IndexOptions")
                               .optional("fields", &IndexOptions::fields)
                               .optional("sparse", &IndexOptions::sparse)
                               .optional("partial", &IndexOptions::partial)
                               .optional("ttl_seconds", &IndexOptions::ttl_seconds)
                               .optional("text", &IndexOptions::text)
                               .optional("geo", &IndexOptions::geo);
  return spec;
}

const base::RecordSpec<CollectionOptions>& json_reader(base::JsonTag<CollectionOptions>) {
  static const auto spec = base::RecordSpec<CollectionOptions>("CollectionOptions")
                               .optional("schema", &CollectionOptions::schema)
                               .optional("defaults", &CollectionOptions::defaults)
                               .optional("versioned", &CollectionOptions::versioned);
  return spec;
}

base::Result<std::optional<DocumentSchema>> op_document_schema_from_value(const nlohmann::json& value) {
  return base::read_json_value<std::optional<DocumentSchema>>(value);
}
base::Result<std::optional<DocumentSchema>> op_document_schema_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::optional<DocumentSchema>>{}.read(t);
}

base::Result<std::map<std::string, FieldRule>> op_field_rule_from_value(const nlohmann::json& value) {
  return base::read_json_value(value, dsd::FieldMapReader{});
}
base::Result<std::map<std::string, FieldRule>> op_field_rule_deserialize_a(base::JsonText& t) {
  return dsd::FieldMapReader{}.read(t);
}

base::Result<IndexOptions> op_index_options_deserialize_a(base::JsonText& t) {
  return json_reader(base::JsonTag<IndexOptions>{}).read(t);
}

base::Result<CollectionOptions> wire_collection_options_from_value(const nlohmann::json& value) {
  return base::read_json_value<CollectionOptions>(value);
}
base::Result<CollectionOptions> op_collection_options_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<CollectionOptions>{}).read(t);
}

}  // namespace quorvyn::model
