// The filter of a document read, held in its wire shape until the document
// operations bring the typed filter tree: the variant name and its payload.
// `All` (no payload) is the filter of a source that gives none.
//
// Read as an externally tagged value: a string naming the variant, or an
// object with exactly one member (name and payload). Text: anything else, an
// empty object or a second member is "expected value". Parsed value: "invalid
// type: {}, expected string or map" / "invalid value: map, expected map with a
// single key".
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json/json_readers.h"

namespace quorvyn::model {

struct DocumentFilter {
  std::string variant = "All";
  std::optional<nlohmann::json> payload;

  bool operator==(const DocumentFilter&) const = default;
};

struct DocumentFilterReader {
  using value_type = DocumentFilter;
  base::Result<DocumentFilter> read(base::JsonText& t) const;
  base::Result<DocumentFilter> read(base::JsonNode n) const;
};

inline DocumentFilterReader json_reader(base::JsonTag<DocumentFilter>) { return {}; }

}  // namespace quorvyn::model
