#include "sql/types/json_doc.h"

#include <fmt/format.h>

#include "base/json/json_text.h"

namespace quorvyn::sql {

base::Result<std::string> sql_json_text_parse(std::string_view text) {
  base::JsonParseOptions options;
  options.input = base::JsonInput::Bytes;
  options.duplicates = base::JsonDuplicateKeys::KeepLast;
  auto doc = base::parse_json_strict(text, options);
  if (!doc) {
    return base::fail(base::EngineError::invalid_request(fmt::format("invalid JSON: {}", doc.error().message())));
  }
  // Objects are ordered maps, so dumping writes members in byte order of their names.
  try {
    return doc->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return base::fail(base::EngineError::invalid_request(fmt::format("could not re-encode JSON: {}", e.what())));
  }
}

}  // namespace quorvyn::sql
