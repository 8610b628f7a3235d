#include "protocol/redaction.h"

#include "base/ascii_text.h"
#include "log/redact.h"
#include "protocol/roles.h"

namespace quorvyn::protocol {

std::vector<std::string> proto_redaction_fields(const std::vector<config::RedactionRule>& rules, std::string_view model,
                                                std::string_view source) {
  std::vector<std::string> out;
  std::string m = base::ascii_lower(model);
  std::string s = base::ascii_lower(source);
  for (const auto& rule : rules) {
    if (rule.model != "*" && base::ascii_lower(rule.model) != m) continue;
    if (rule.source != "*" && base::ascii_lower(rule.source) != s) continue;
    for (const auto& f : rule.fields) out.push_back(base::ascii_lower(f));
  }
  return out;
}

void pipeline_redact_sensitive_fields(ResponseData& data) {
  if (auto* rows = std::get_if<ResponseRows>(&data)) {
    log::pipeline_redact_rows_sensitive(rows->columns, rows->rows);
  } else if (auto* docs = std::get_if<ResponseDocuments>(&data)) {
    for (auto& d : docs->documents) log::pipeline_redact_json_sensitive(d);
  } else if (auto* json = std::get_if<ResponseJson>(&data)) {
    log::pipeline_redact_json_sensitive(json->value);
  }
}

void pipeline_redact_response_fields(ResponseData& data, const std::vector<std::string>& fields) {
  if (fields.empty()) return;
  if (auto* rows = std::get_if<ResponseRows>(&data)) {
    log::pipeline_redact_rows_fields(rows->columns, rows->rows, fields);
  } else if (auto* docs = std::get_if<ResponseDocuments>(&data)) {
    for (auto& d : docs->documents) log::pipeline_redact_json_fields(d, fields);
  } else if (auto* json = std::get_if<ResponseJson>(&data)) {
    log::pipeline_redact_json_fields(json->value, fields);
  }
}

}  // namespace quorvyn::protocol
