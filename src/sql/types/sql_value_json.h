// The stored JSON form of SqlValue and SqlType, and the JSON pieces every
// catalog and statistics record is written with. Records are files on disk:
// the writers are compact and fixed (members in declaration order, no white
// space); the readers are the strict JSON reader's, so every failure is a Serde
// error "{message} at line {} column {}".
//
// Value form: {"Int":1}, {"Double":1.5}, {"Decimal":["-12345",2]},
// {"Uuid":[16 bytes]}, {"Date":n}, {"Time":n}, {"Timestamp":n},
// {"TimestampTz":n}, {"Json":"text"}, {"Blob":[bytes]}, {"Text":"t"},
// {"Bool":true}, "Null". A type is its lower-case name ("bigint").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json/json.h"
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

// --- Writing -------------------------------------------------------------------

// Appends a JSON string: quotation mark and reverse solidus escaped, control
// characters as \b \t \n \f \r or \u00xx, everything else as UTF-8 (a malformed
// sequence becomes U+FFFD, so every record written reads back).
void sql_json_write_string(std::string_view s, std::string& out);
// Appends "name": (a member's key and colon; names are plain ASCII).
void sql_json_write_key(std::string_view name, std::string& out);
// Appends "name":"value".
void sql_json_write_text_member(std::string_view name, std::string_view value, std::string& out);
// Appends an array of strings.
void sql_json_write_string_list(std::span<const std::string> items, std::string& out);
// Appends a finite double in the stored layout: fewest round-trip digits; 0.0;
// positional with a fraction digit for 1e-5 <= |x| < 1e16 (0.00001,
// 1000000000000000.0); otherwise exponent form (1e+16, 1.5e-7, 1e-6).
void sql_json_write_double(double x, std::string& out);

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

// --- Reading -------------------------------------------------------------------

// Readers of the forms, composable into record readers. Found by
// JsonDefaultReader through the json_reader hooks below.
const base::EnumSpec<SqlValue>& sql_value_json_reader();
const base::EnumSpec<SqlType>& sql_type_json_reader();
const base::EnumSpec<CompareOp>& sql_compare_op_json_reader();
const base::EnumSpec<ArithOp>& sql_arith_op_json_reader();
const base::EnumSpec<ScalarFunc>& sql_scalar_func_json_reader();

inline const base::EnumSpec<SqlValue>& json_reader(base::JsonTag<SqlValue>) { return sql_value_json_reader(); }
inline const base::EnumSpec<SqlType>& json_reader(base::JsonTag<SqlType>) { return sql_type_json_reader(); }
inline const base::EnumSpec<CompareOp>& json_reader(base::JsonTag<CompareOp>) { return sql_compare_op_json_reader(); }
inline const base::EnumSpec<ArithOp>& json_reader(base::JsonTag<ArithOp>) { return sql_arith_op_json_reader(); }
inline const base::EnumSpec<ScalarFunc>& json_reader(base::JsonTag<ScalarFunc>) {
  return sql_scalar_func_json_reader();
}

// A partial-index term: [column, operator, value], exactly three elements.
struct SqlIndexPredicateReader {
  using value_type = SqlIndexPredicate;
  base::Result<SqlIndexPredicate> read(base::JsonText& t) const;
  base::Result<SqlIndexPredicate> read(base::JsonNode n) const;
};
inline SqlIndexPredicateReader json_reader(base::JsonTag<SqlIndexPredicate>) { return {}; }

// One whole value; nothing but white space may follow. The byte form also
// checks UTF-8.
base::Result<SqlValue> sql_value_deserialize(std::span<const std::uint8_t> bytes);
base::Result<SqlValue> sql_value_deserialize_str(std::string_view text);

// Reads a type at the reader's cursor: "int", or {"int":null}.
base::Result<SqlType> sql_type_deserialize(base::JsonText& reader);
// Reads a list of predicate terms at the reader's cursor.
base::Result<std::vector<SqlIndexPredicate>> sql_index_predicate_list_deserialize(base::JsonText& reader);

}  // namespace quorvyn::sql
