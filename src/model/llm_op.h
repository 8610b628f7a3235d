// The LLM-context family: render rows and documents gathered from a list of
// sources for a language model (Context), or a summary of the database's
// tables and collections (Schema). Both are records ({"Schema": {}} at the
// least, never the bare name).
//
// LlmOptions is a plain record whose fields have no defaults when sent (both
// flags must be given; its array form needs all three elements), while the
// record as a whole defaults, when `options` is left out, to no row cap,
// redaction on and schema off.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/enum_spec.h"
#include "base/json/record_forms.h"
#include "model/document_filter.h"
#include "model/op_names.h"

namespace quorvyn::model {

struct LlmOptions {
  std::optional<std::uint64_t> max_rows;
  bool redact_sensitive = true;
  bool include_schema = false;

  bool operator==(const LlmOptions&) const = default;
};

struct LlmSqlSource {
  std::string query;
};

struct LlmDocumentFind {
  std::string collection;
  DocumentFilter filter;  // All when absent
  std::optional<std::uint64_t> limit;
};

using LlmSource = std::variant<LlmSqlSource, LlmDocumentFind>;

struct LlmContext {
  std::vector<LlmSource> sources;
  OutputFormat format = OutputFormat::Native;
  LlmOptions options;
};

struct LlmSchema {
  OutputFormat format = OutputFormat::Native;
  LlmOptions options;
};

using LlmOp = std::variant<LlmContext, LlmSchema>;

inline constexpr std::array<std::string_view, 2> kLlmOpNames = {"Context", "Schema"};
inline constexpr std::array<std::string_view, 2> kLlmSourceNames = {"Sql", "DocumentFind"};
inline constexpr std::array<std::string_view, 3> kLlmOptionsFields = {"max_rows", "redact_sensitive", "include_schema"};
inline constexpr std::array<std::string_view, 3> kLlmContextFields = {"sources", "format", "options"};
inline constexpr std::array<std::string_view, 2> kLlmSchemaFields = {"format", "options"};
inline constexpr std::array<std::string_view, 1> kLlmSqlSourceFields = {"query"};
inline constexpr std::array<std::string_view, 3> kLlmDocumentFindFields = {"collection", "filter", "limit"};

// Object or array of three; any other JSON "invalid type: {}, expected struct LlmOptions".
const base::RecordForms<LlmOptions>& json_reader(base::JsonTag<LlmOptions>);
// One source, externally tagged.
const base::EnumSpec<LlmSource>& op_llm_source_spec();
// The family payload.
const base::EnumSpec<LlmOp>& op_llm_op_spec();

// Text form of a present (non-null) `llm` option.
base::Result<LlmOptions> op_llm_options_read(base::JsonText& t);

}  // namespace quorvyn::model
