#include "sql/types/json_doc.h"

#include <fmt/format.h>

#include "model/json/json_text.h"

namespace quorvyn::sql {

core::Result<std::string> sql_json_text_parse(std::string_view text) {
  model::JsonParseOptions options;
  options.input = model::JsonInput::Bytes;
  options.duplicates = model::JsonDuplicateKeys::KeepLast;
  auto doc = model::parse_json_strict(text, options);
  if (!doc) {
    return core::fail(core::EngineError::invalid_request(fmt::format("invalid JSON: {}", doc.error().message())));
  }
  // Objects are ordered maps, so dumping writes members in byte order of their names.
  try {
    return doc->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return core::fail(core::EngineError::invalid_request(fmt::format("could not re-encode JSON: {}", e.what())));
  }
}

}  // namespace quorvyn::sql
