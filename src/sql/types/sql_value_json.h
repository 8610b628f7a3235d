// Text-level reading and writing of the JSON form of SqlValue and SqlType, as
// catalog records, index definitions and spill files hold them. The form of one
// value is built by sql_value_json_form_{write,read}; this file adds the lists,
// predicate triples, type members and the strict text entry points.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json/json_text.h"
#include "platform/buffered_writer.h"
#include "sql/ast/operators.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// One condition of a partial index: column, comparison, value.
struct SqlIndexPredicate {
  std::string column;
  CompareOp op = CompareOp::Eq;
  SqlValue value;
};

// Appends the compact JSON form of one value ({"Int":1}, "Null", ...).
void sql_value_serialize_json(const SqlValue& v, std::string& out);
// Appends a list of values as a JSON array with no spaces.
void sql_values_write_json_array(std::span<const SqlValue> values, std::string& out);
// Writes one spill row: the same array form, to a buffered spill file. The
// file writer's failure is returned unchanged.
base::Status sql_value_serialize_spill(std::span<const SqlValue> values, platform::BufferedFileWriter& out);
// Appends [["col","Eq",{"Int":1}],...].
void sql_index_predicates_write_json(std::span<const SqlIndexPredicate> preds, std::string& out);
// Appends "name":"type" (no separator before it).
void sql_type_serialize_field(std::string_view name, SqlType t, std::string& out);

// Read one value from its JSON form; nothing but white space may follow.
// Failures are Serde errors. The byte form also checks UTF-8.
base::Result<SqlValue> sql_value_deserialize(std::span<const std::uint8_t> bytes);
base::Result<SqlValue> sql_value_deserialize_str(std::string_view text);

// Reads a type at the reader's cursor: "int", or {"int":null}.
base::Result<SqlType> sql_type_deserialize(base::JsonText& reader);
// Reads a list of predicate triples at the reader's cursor, or from a parsed value.
base::Result<std::vector<SqlIndexPredicate>> sql_index_predicates_read(base::JsonText& reader);
base::Result<std::vector<SqlIndexPredicate>> sql_index_predicates_from_json(const nlohmann::json& j);

}  // namespace quorvyn::sql
