#include "model/llm_op.h"

namespace quorvyn::model {

namespace llm_op_detail {

// Counts and caps name "usize" in their messages.
auto usize_option() { return base::json_optional(base::json_usize()); }

base::RecordSpec<LlmOptions> options_spec(bool array_form) {
  auto spec = base::RecordSpec<LlmOptions>("LlmOptions");
  if (array_form) {
    spec.required(kLlmOptionsFields[0], &LlmOptions::max_rows, usize_option());
  } else {
    spec.optional(kLlmOptionsFields[0], &LlmOptions::max_rows, usize_option());
  }
  spec.required(kLlmOptionsFields[1], &LlmOptions::redact_sensitive)
      .required(kLlmOptionsFields[2], &LlmOptions::include_schema);
  return spec;
}

base::RecordSpec<LlmContext> context_spec() {
  return base::RecordSpec<LlmContext>("Context")
      .required(kLlmContextFields[0], &LlmContext::sources, base::json_vector(base::json_lazy(&op_llm_source_spec)))
      .optional(kLlmContextFields[1], &LlmContext::format)
      .optional(kLlmContextFields[2], &LlmContext::options);
}

base::RecordSpec<LlmSchema> schema_spec() {
  return base::RecordSpec<LlmSchema>("Schema")
      .optional(kLlmSchemaFields[0], &LlmSchema::format)
      .optional(kLlmSchemaFields[1], &LlmSchema::options);
}

base::RecordSpec<LlmSqlSource> sql_source_spec() {
  return base::RecordSpec<LlmSqlSource>("Sql").required(kLlmSqlSourceFields[0], &LlmSqlSource::query);
}

base::RecordSpec<LlmDocumentFind> document_find_spec() {
  return base::RecordSpec<LlmDocumentFind>("DocumentFind")
      .required(kLlmDocumentFindFields[0], &LlmDocumentFind::collection)
      .optional(kLlmDocumentFindFields[1], &LlmDocumentFind::filter)
      .optional(kLlmDocumentFindFields[2], &LlmDocumentFind::limit, usize_option());
}

}  // namespace llm_op_detail

namespace lod = llm_op_detail;

const base::RecordForms<LlmOptions>& json_reader(base::JsonTag<LlmOptions>) {
  static const base::RecordForms<LlmOptions> forms(lod::options_spec(false), lod::options_spec(true));
  return forms;
}

const base::EnumSpec<LlmSource>& op_llm_source_spec() {
  static const auto spec = base::EnumSpec<LlmSource>("LlmSource")
                               .record(kLlmSourceNames[0], lod::sql_source_spec())
                               .record(kLlmSourceNames[1], lod::document_find_spec());
  return spec;
}

const base::EnumSpec<LlmOp>& op_llm_op_spec() {
  static const auto spec = base::EnumSpec<LlmOp>("LlmOp")
                               .record(kLlmOpNames[0], lod::context_spec())
                               .record(kLlmOpNames[1], lod::schema_spec());
  return spec;
}

base::Result<LlmOptions> op_llm_options_read(base::JsonText& t) {
  return json_reader(base::JsonTag<LlmOptions>{}).read(t);
}

}  // namespace quorvyn::model
