// The strict JSON text reader every record, operation and configuration reader
// pulls tokens from, plus the parsed-value cursor that mirrors it.
//
// JsonText is a pull parser over one text. It never builds a value unless asked
// (parse_value), checks nesting against a fixed budget, validates UTF-8 on byte
// input, and reports every fault as EngineError::Serde whose text is the message
// followed by " at line {} column {}" (both from 1; the column counts bytes of
// the line read so far, so an error "at" a character names that character and
// an error after a token names its last byte).
//
// Messages of the reader itself (exact texts):
//   "EOF while parsing a list" / "... an object" / "... a string" / "... a value",
//   "expected `:`", "expected `,` or `]`", "expected `,` or `}`", "expected ident",
//   "expected value", "invalid escape", "invalid number", "number out of range",
//   "invalid unicode code point",
//   "control character (\u0000-\u001F) found while parsing a string",
//   "key must be a string", "lone leading surrogate in hex escape",
//   "trailing comma", "trailing characters", "unexpected end of hex escape",
//   "recursion limit exceeded".
//
// Outside input must never go to nlohmann::json::parse (no nesting limit, keeps
// the last duplicate silently, its own messages): use parse_json_strict.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace quorvyn::base {

using base::EngineError;
using base::Result;
using base::Status;

// Arrays and objects nest at most this deep: 128 nested arrays are read, the
// 129th opening bracket fails with "recursion limit exceeded".
inline constexpr int kJsonMaxDepth = 128;

// Byte input (frame bodies, request bodies, files) checks that every string is
// valid UTF-8 ("invalid unicode code point"); text input is already known to be.
enum class JsonInput : std::uint8_t { Bytes, Text };

// What a free-form object does with a key it meets twice. Records never use
// this: a record field given twice always fails with "duplicate field `{}`".
enum class JsonDuplicateKeys : std::uint8_t {
  KeepLast,  // the system's rule for free-form values (documents, properties)
  Refuse,    // "duplicate field `{}`" at the second key
};

struct JsonParseOptions {
  JsonInput input = JsonInput::Bytes;
  JsonDuplicateKeys duplicates = JsonDuplicateKeys::KeepLast;
  int max_depth = kJsonMaxDepth;
};

// A JSON number as the text spelled it: a non-negative integer within u64, a
// negative integer within i64, or anything else (fraction, exponent, overflow,
// and "-0") as a double.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

class JsonText {
 public:
  // `text` must outlive the reader.
  explicit JsonText(std::string_view text, JsonInput input = JsonInput::Bytes, int max_depth = kJsonMaxDepth);

  JsonInput input() const noexcept { return input_; }
  // Byte offset of the next unread byte.
  std::size_t offset() const noexcept { return pos_; }
  std::string_view text() const noexcept { return text_; }

  // Skips white space (space, tab, line feed, carriage return) and returns the
  // next byte without consuming it, or nullopt at the end of the text.
  std::optional<char> peek();
  // The next byte as it stands, white space included.
  std::optional<char> peek_raw() const {
    if (pos_ >= text_.size()) return std::nullopt;
    return text_[pos_];
  }
  // Consumes one byte (the one peek returned).
  void bump() noexcept { ++pos_; }

  // Errors carrying a position: `error` where reading stopped (after the last
  // consumed byte), `peek_error` at the next byte.
  EngineError error(std::string_view message) const;
  EngineError peek_error(std::string_view message) const;
  // Adds the current position to an error raised without one (an error of a
  // value that was taken in whole first, for instance).
  EngineError locate(const EngineError& bare) const;

  // Nesting: call before consuming '[' or '{' (fails with "recursion limit
  // exceeded" at the bracket), and leave() after consuming the matching close.
  Status enter();
  void leave() noexcept { --depth_; }
  int depth() const noexcept { return depth_; }

  // --- Scalars. Each expects peek() to have returned its first byte. ---------
  // At '"': the string with escapes decoded.
  Result<std::string> parse_string();
  // At '-' or a digit.
  Result<JsonNumber> parse_number();
  // At 'n', 't' or 'f': reads null / true / false ("expected ident" otherwise).
  Status parse_null();
  Result<bool> parse_bool();

  // The serde-style refusal of the value at the cursor: reads just enough of it
  // to describe it and returns "invalid type: {found}, expected {expected}"
  // (or the syntax error met while describing it; "EOF while parsing a value"
  // at the end; "expected value" for a byte that starts no value).
  EngineError invalid_type(std::string_view expected);

  // --- Containers. After enter() and bump() of the opening bracket: --------
  // Before each element: true when an element follows (the cursor is at it),
  // false at ']' (not consumed). `first` tracks the comma.
  Result<bool> next_element(bool& first);
  // After the last element the reader wanted: consumes ']' or fails with
  // "trailing characters" (at a surplus element) / "trailing comma".
  Status end_array();
  // Before each member: the key when a member follows, nullopt at '}' (not
  // consumed). The colon is left for parse_colon().
  Result<std::optional<std::string>> next_key(bool& first);
  Status parse_colon();
  // Consumes '}' (the reader read every member; anything else is "trailing characters").
  Status end_object();

  // --- Whole values. --------------------------------------------------------
  // Reads one value of any kind and drops it (it must still be well-formed and
  // within the nesting limit).
  Status skip_value();
  // Reads one value as a free-form JSON value: objects keep keys in byte order,
  // a repeated key keeps its last value unless `duplicates` says Refuse.
  Result<nlohmann::json> parse_value(JsonDuplicateKeys duplicates = JsonDuplicateKeys::KeepLast);
  // Only white space may follow: else "trailing characters".
  Status finish();

 private:
  Status parse_escape(std::string& out);
  Result<std::uint16_t> parse_hex4();
  Status parse_ident(std::string_view rest);
  Status parse_value_into(nlohmann::json& out, JsonDuplicateKeys duplicates, bool keep);

  std::string_view text_;
  std::size_t pos_ = 0;
  JsonInput input_;
  int depth_ = 0;
  int max_depth_;
};

// A position in an already parsed value, with the nesting level it sits at, so
// that reading a parsed value obeys the same nesting limit as reading text and a
// deep value can never exhaust the stack. Errors of the value form are bare
// messages (no position).
class JsonNode {
 public:
  explicit JsonNode(const nlohmann::json& value, int level = 0, int max_depth = kJsonMaxDepth)
      : value_(&value), level_(level), max_depth_(max_depth) {}

  const nlohmann::json& value() const noexcept { return *value_; }
  const nlohmann::json* operator->() const noexcept { return value_; }
  int level() const noexcept { return level_; }

  // Before reading the elements or members of this array or object: fails with
  // "recursion limit exceeded" when it would open more than the limit allows.
  Status enter() const;
  // An element or member of this node.
  JsonNode child(const nlohmann::json& c) const { return JsonNode(c, level_ + 1, max_depth_); }
  // Before taking this whole value over as free-form JSON: checks that none of
  // it nests deeper than the limit (without recursion).
  Status check_nesting() const;

 private:
  const nlohmann::json* value_;
  int level_;
  int max_depth_;
};

// Parses one whole text into a JSON value: exactly one value, white space
// around it allowed, reader messages with line and column.
Result<nlohmann::json> parse_json_strict(std::string_view text, const JsonParseOptions& options = {});

// Compact JSON text of a value. Invalid UTF-8 in strings is replaced (U+FFFD),
// so dumping never throws.
std::string json_dump(const nlohmann::json& value);

// Equality that, unlike nlohmann's ==, tells an integer from a float (1 is not
// 1.0) and a signed from an unsigned integer only by value (-1 vs 1 differ, 1
// vs 1 equal). Objects by keys and members, arrays in order, strings by bytes.
bool json_strict_equal(const nlohmann::json& a, const nlohmann::json& b);

// Depth of nesting of a value (0 for a scalar, 1 for a flat array), computed
// without recursion and giving up once past `limit` (then returns limit + 1).
int json_nesting_depth(const nlohmann::json& value, int limit = kJsonMaxDepth);

}  // namespace quorvyn::base
