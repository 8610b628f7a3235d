// The parsed configuration document as the section readers see it: a tree of
// values that keeps the kind of each value as written (table or inline table,
// array or array of tables), the entries of every table in the order of their
// first appearance in the text, and the byte range of every key and value.
// Parsing is done by toml++; this adapter hides it and converts its
// line/column positions (code points, byte-order mark not counted) into byte
// offsets of the text as given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_read_error.h"

namespace quorvyn::config {

enum class TomlKind : std::uint8_t {
  Table,          // a [header] table, or one made by dotted keys
  InlineTable,    // { ... }
  Array,          // [ ... ]
  ArrayOfTables,  // [[header]]
  String,
  Integer,
  Float,
  Boolean,
  DateTime,  // also a local date or time; `text` holds it as written by the reader
};

// The key under which a date-time is offered to a reader that expects a table.
inline constexpr std::string_view kTomlDateTimeKey = "$__toml_private_datetime";

struct TomlEntry;

struct TomlValue {
  TomlKind kind = TomlKind::Table;
  std::optional<ConfigByteRange> span;
  std::string text;  // String; DateTime
  std::int64_t integer = 0;
  double floating = 0;
  bool boolean = false;
  std::vector<TomlEntry> entries;   // Table, InlineTable: in file order
  std::vector<TomlValue> elements;  // Array, ArrayOfTables

  bool is_table() const { return kind == TomlKind::Table || kind == TomlKind::InlineTable; }
  bool is_array() const { return kind == TomlKind::Array || kind == TomlKind::ArrayOfTables; }
};

struct TomlEntry {
  std::string key;
  std::optional<ConfigByteRange> key_span;
  TomlValue value;
};

// Parses a whole TOML document; the root comes back as a Table. A refused text
// gives the reader's description with the position it points at and the text
// attached as source.
ConfigRead<TomlValue> toml_adapter_parse(std::string_view text);

// The entries a table-expecting reader walks: a table's own entries, or for a
// date-time the one entry kTomlDateTimeKey holding its text as a string.
std::vector<TomlEntry> toml_adapter_take_entries(TomlValue&& value);

}  // namespace quorvyn::config
