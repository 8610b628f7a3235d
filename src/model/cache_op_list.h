// Lists of cache commands rebuilt from an already parsed value: the nested
// `ops` of a Pipeline, Transaction or ScriptLoad, and the commands a script run
// reports. The list is an array ("a sequence" otherwise); each element is a
// command in its externally tagged form: a string names a variant without
// content, an object of exactly one member names the variant by its key
// ("invalid value: map, expected map with a single key" for none or several),
// anything else "invalid type: {}, expected string or map". The first faulty
// element fails the whole list; messages are bare.
//
// The variant itself is read by the cache family's reader; until that family
// exists every well-shaped command is refused like a request of the family.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/json_text.h"
#include "model/request_op_families.h"

namespace quorvyn::model {

// One command from its variant name and content (none for the bare-string form).
base::Result<CacheOp> op_cache_op_read_variant(std::string_view name, std::optional<base::JsonNode> content);

base::Result<std::vector<CacheOp>> op_cache_op_list_from_value(const nlohmann::json& value);

}  // namespace quorvyn::model
