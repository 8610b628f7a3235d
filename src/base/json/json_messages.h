// The message texts of the record readers. Clients see these inside error
// replies, so every reader builds them here and nowhere else.
//
//   "invalid type: {found}, expected {expected}"
//   "invalid value: {found}, expected {expected}"
//   "invalid length {n}, expected {expected}"
//   "unknown variant `{name}`, expected {list}"
//   "unknown field `{key}`, expected {list}"
//   "missing field `{key}`"
//   "duplicate field `{key}`"
//
// A list of allowed names: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
// Found-value texts: "boolean `true`", "integer `5`", "floating point `2.5`",
// "string \"...\"", "unit value" (null), "sequence", "map", "unit variant",
// "newtype variant", "struct variant".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/json_text.h"

namespace quorvyn::base {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "there are no fields" when empty
// is the caller's business (see json_unknown_field_message).
std::string json_one_of(std::span<const std::string_view> names);
std::string json_one_of(std::span<const std::string> names);

// Found-value texts.
std::string json_found_float(double v);             // "floating point `2.5`", "floating point `1.0`"
std::string json_found_string(std::string_view s);  // string "a\"b"
// A text in double quotes with debug escapes (\" \\ \n \r \t \0, other control bytes as \u{..}).
std::string json_debug_quote(std::string_view s);
std::string json_found_number(const JsonNumber& n);
// The found-value text of a parsed value ("unit value" for null, "sequence", ...).
std::string json_found(const nlohmann::json& v);

std::string json_invalid_type_message(std::string_view found, std::string_view expected);
std::string json_invalid_value_message(std::string_view found, std::string_view expected);
std::string json_invalid_length_message(std::size_t n, std::string_view expected);
std::string json_unknown_variant_message(std::string_view name, std::string_view list);
// `list` is json_one_of of the record's keys; empty → "there are no fields".
std::string json_unknown_field_message(std::string_view key, std::string_view list);
std::string json_missing_field_message(std::string_view key);
std::string json_duplicate_field_message(std::string_view key);

// "struct R", "struct R with N elements" (element when N is 1).
std::string json_struct_expectation(std::string_view name);
std::string json_struct_len_expectation(std::string_view expectation, std::size_t n);

// The bare (value-form) errors: EngineError::Serde with the message as it stands.
inline EngineError json_error(std::string message) { return EngineError::serde(std::move(message)); }
inline EngineError json_invalid_type(const nlohmann::json& found, std::string_view expected) {
  return json_error(json_invalid_type_message(json_found(found), expected));
}

}  // namespace quorvyn::base
