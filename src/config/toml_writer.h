// A TOML document built in memory with its keys in insertion order, and its
// rendering in the system's fixed pretty layout: top-level plain values first,
// then tables depth first; a table's plain values before its sub-tables; a
// header line preceded by one empty line; arrays of two or more elements over
// several lines, indented by four spaces with trailing commas. The same
// document always renders to the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace quorvyn::config {

struct TomlWriteEntry;
using TomlWriteTable = std::vector<TomlWriteEntry>;

struct TomlWriteNode {
  enum class Kind : std::uint8_t { String, Integer, Bool, StringArray, Table, TableArray };
  Kind kind = Kind::String;
  std::string text;                    // String
  std::uint64_t integer = 0;           // Integer
  bool boolean = false;                // Bool
  std::vector<std::string> strings;    // StringArray (also an empty array of records)
  TomlWriteTable table;                // Table
  std::vector<TomlWriteTable> tables;  // TableArray (never empty: an empty list is an empty StringArray)

  static TomlWriteNode string(std::string s);
  static TomlWriteNode integer_value(std::uint64_t v);
  static TomlWriteNode bool_value(bool b);
  static TomlWriteNode string_array(std::vector<std::string> items);
  static TomlWriteNode table_value(TomlWriteTable t);
  static TomlWriteNode table_array(std::vector<TomlWriteTable> items);

  // Plain values are written as key lines; tables and arrays of tables get headers.
  bool is_plain() const { return kind != Kind::Table && kind != Kind::TableArray; }
};

struct TomlWriteEntry {
  std::string key;
  TomlWriteNode value;
};

// Renders the document. Fails with "out-of-range value for u64 type" when an
// integer is above the largest TOML integer (2^63 - 1).
base::Result<std::string> toml_render(const TomlWriteTable& document);

// A key as written: bare when it is only ASCII letters, digits, '-' and '_',
// quoted otherwise.
std::string toml_key_text(const std::string& key);
// A string value in the first of the five string forms that fits it.
std::string toml_string_text(const std::string& value);

}  // namespace quorvyn::config
