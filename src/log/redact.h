// Redaction of sensitive fields: values whose field name marks a secret
// (passwords, keys, tokens, card numbers) are replaced by "[REDACTED]".
//
// Two kinds of rule: the built-in rule recognises sensitive names by the
// characters they are made of; configured rules (the [[redaction]] table) name
// fields explicitly for one data model and one source. Both apply to JSON
// values, recursively, and to tabular results by column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/config_entries.h"

namespace quorvyn::log {

// The replacement value, as a JSON string or a result cell.
inline constexpr std::string_view kRedactedText = "[REDACTED]";

// The built-in rule. A key is sensitive when its alphanumeric characters,
// lower-cased, contain one of the built-in substrings (password, secret,
// apikey, ...), or when one of its words (runs of alphanumerics, split also at
// camel-case humps) is one of the built-in whole words (token, otp, ssn, ...).
bool pipeline_is_sensitive_key(std::string_view key);

// Replaces, in place and recursively through arrays and objects, the value of
// every object member whose key the built-in rule matches. A replaced value is
// not descended into; keys never change.
void pipeline_redact_json_sensitive(nlohmann::json& value);

// As above, but a member matches when its key equals one of `fields` ignoring
// ASCII case. An empty list changes nothing.
void pipeline_redact_json_fields(nlohmann::json& value, const std::vector<std::string>& fields);

// Tabular results: `rows` of text cells under `columns`. The built-in rule tests
// the whole column name; the field-list rule compares the part after the last
// "." with `fields` ignoring ASCII case. Matching cells become "[REDACTED]";
// rows shorter than a matching column's index keep their cells.
void pipeline_redact_rows_sensitive(const std::vector<std::string>& columns,
                                    std::vector<std::vector<std::string>>& rows);
void pipeline_redact_rows_fields(const std::vector<std::string>& columns, std::vector<std::vector<std::string>>& rows,
                                 const std::vector<std::string>& fields);

// Replaces the process-wide rule table (under its write lock).
void pipeline_set_redaction_rules(std::vector<config::RedactionRule> rules);

// The fields of every rule whose model equals `model` ignoring ASCII case and
// whose source is "*" or equals `source` ignoring ASCII case: rules in table
// order, fields in rule order, each in ASCII lower case, duplicates kept.
std::vector<std::string> pipeline_redaction_fields_for(std::string_view model, std::string_view source);

}  // namespace quorvyn::log
