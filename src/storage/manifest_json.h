// Strict JSON reading for the small metadata files of a data directory
// (quorvyn.manifest, index/index_manifest.json, compression.json).
//
// Records are read like typed records: keys in any order, unknown keys skipped,
// a repeated key refused, or the array form with the fields in declaration
// order. Error texts follow the usual typed-reader wording ("missing field `x`",
// "duplicate field `x`", "invalid type: string \"a\", expected u64" ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace quorvyn::storage {

// Parses text into a JSON value, refusing a key repeated inside one object
// ("duplicate field `x`") and trailing non-whitespace. The error is the text.
std::expected<nlohmann::json, std::string> storage_json_parse_strict(std::string_view text);

// Reads a record given either as an object or as an array of the fields in
// `fields` order. Fills one slot per field (absent when an object lacks the key);
// an array must have between `min_array` and fields.size() elements.
std::expected<std::vector<std::optional<nlohmann::json>>, std::string> storage_json_record_fields(
    const nlohmann::json& value, const std::vector<std::string_view>& fields, std::size_t min_array,
    std::string_view expected_what);

// Typed field readers; errors are the texts described above.
std::expected<std::uint64_t, std::string> storage_json_u64(const nlohmann::json& v, std::uint64_t max,
                                                           std::string_view type_name);
std::expected<bool, std::string> storage_json_bool(const nlohmann::json& v);
std::expected<std::string, std::string> storage_json_string(const nlohmann::json& v);
std::expected<std::vector<std::uint64_t>, std::string> storage_json_u64_list(const nlohmann::json& v);

// How a JSON value names itself in "invalid type" texts.
std::string storage_json_unexpected(const nlohmann::json& v);

}  // namespace quorvyn::storage
