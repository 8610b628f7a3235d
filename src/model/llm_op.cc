#include "model/llm_op.h"

namespace quorvyn::model {

namespace llm_op_detail {

// Counts and caps name "usize" in their messages.
auto usize_option() { return json_optional(json_usize()); }

RecordSpec<LlmOptions> options_spec(bool array_form) {
  auto spec = RecordSpec<LlmOptions>("LlmOptions");
  if (array_form) {
    spec.required(kLlmOptionsFields[0], &LlmOptions::max_rows, usize_option());
  } else {
    spec.optional(kLlmOptionsFields[0], &LlmOptions::max_rows, usize_option());
  }
  spec.required(kLlmOptionsFields[1], &LlmOptions::redact_sensitive)
      .required(kLlmOptionsFields[2], &LlmOptions::include_schema);
  return spec;
}

RecordSpec<LlmContext> context_spec() {
  return RecordSpec<LlmContext>("Context")
      .required(kLlmContextFields[0], &LlmContext::sources, json_vector(json_lazy(&op_llm_source_spec)))
      .optional(kLlmContextFields[1], &LlmContext::format)
      .optional(kLlmContextFields[2], &LlmContext::options);
}

RecordSpec<LlmSchema> schema_spec() {
  return RecordSpec<LlmSchema>("Schema")
      .optional(kLlmSchemaFields[0], &LlmSchema::format)
      .optional(kLlmSchemaFields[1], &LlmSchema::options);
}

RecordSpec<LlmSqlSource> sql_source_spec() {
  return RecordSpec<LlmSqlSource>("Sql").required(kLlmSqlSourceFields[0], &LlmSqlSource::query);
}

RecordSpec<LlmDocumentFind> document_find_spec() {
  return RecordSpec<LlmDocumentFind>("DocumentFind")
      .required(kLlmDocumentFindFields[0], &LlmDocumentFind::collection)
      .optional(kLlmDocumentFindFields[1], &LlmDocumentFind::filter)
      .optional(kLlmDocumentFindFields[2], &LlmDocumentFind::limit, usize_option());
}

}  // namespace llm_op_detail

namespace lod = llm_op_detail;

const RecordForms<LlmOptions>& json_reader(JsonTag<LlmOptions>) {
  static const RecordForms<LlmOptions> forms(lod::options_spec(false), lod::options_spec(true));
  return forms;
}

const EnumSpec<LlmSource>& op_llm_source_spec() {
  static const auto spec = EnumSpec<LlmSource>("LlmSource")
                               .record(kLlmSourceNames[0], lod::sql_source_spec())
                               .record(kLlmSourceNames[1], lod::document_find_spec());
  return spec;
}

const EnumSpec<LlmOp>& op_llm_op_spec() {
  static const auto spec =
      EnumSpec<LlmOp>("LlmOp").record(kLlmOpNames[0], lod::context_spec()).record(kLlmOpNames[1], lod::schema_spec());
  return spec;
}

Result<LlmOptions> op_llm_options_read(JsonText& t) { return json_reader(JsonTag<LlmOptions>{}).read(t); }

}  // namespace quorvyn::model
