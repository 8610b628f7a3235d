// The catalog records of everything that is not a table or an index: named
// objects (routines, triggers, sequences, types, domains, policies, the RLS
// switch, materialized views, schemas, the database, soft-dropped columns),
// stored views, and the row-level security policy text a POLICY object holds.
//
// Writers are compact with members in declaration order; empty lists, false
// flags and absent optionals are left out, except that a Policy writes its
// absent `using` and `check` as null. Readers take the object and the array
// form with the serde-style messages of every catalog record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json/json.h"
#include "sql/storage/row_store.h"

namespace quorvyn::sql {

struct SequenceState {
  std::int64_t increment = 1;
  std::int64_t min = 1;
  std::int64_t max = INT64_MAX;
  std::int64_t start = 1;
  bool cycle = false;
  std::int64_t last = 1;  // next value when !called, else the value last handed out
  bool called = false;
  bool operator==(const SequenceState&) const = default;
};

struct Routine {
  std::vector<std::pair<std::string, std::string>> params;  // (lower-case name or "", type text)
  std::optional<std::string> returns;                       // FUNCTION only
  std::string body;
  bool operator==(const Routine&) const = default;
};

struct TriggerSpec {
  std::string table;                // empty for an event trigger
  std::vector<std::string> events;  // "INSERT" / "UPDATE" / "DELETE", or one DDL event
  bool before = false;
  bool row = false;
  std::string procedure;
  std::vector<std::string> args;
  bool instead = false;
  std::vector<std::string> tags;  // event trigger: WHEN TAG IN (...), upper case
  bool operator==(const TriggerSpec&) const = default;
};

struct SqlObject {
  std::string database;
  std::string kind;  // "FUNCTION", "TRIGGER", "SEQUENCE", "POLICY", "RLS", ...
  std::string name;
  std::vector<std::string> labels;  // TYPE: the enum labels
  std::optional<SequenceState> sequence;
  std::optional<std::string> query;
  std::optional<Routine> routine;
  std::optional<TriggerSpec> trigger;
  bool operator==(const SqlObject&) const = default;
};

struct ViewSchema {
  std::string database;
  std::string view;
  std::string select_sql;
  std::optional<std::vector<std::string>> columns;
  bool operator==(const ViewSchema&) const = default;
};

struct Policy {
  std::string table;
  std::string command = "ALL";
  std::vector<std::string> roles;
  std::optional<std::string> using_sql;  // stored as `using`
  std::optional<std::string> check;
  bool operator==(const Policy&) const = default;
};

// JSON texts.
std::string sql_object_json_text(const SqlObject& object);
std::string sql_view_json_text(const ViewSchema& view);
std::string sql_policy_serialize(const Policy& policy);

// The catalog put of an object (key kind:name, version 1, no expiry).
base::Result<WriteIntent> sql_object_to_json(const SqlObject& object);
// Puts a view record under its key in `s` (replacing any earlier one).
base::Status sql_view_serialize(storage::Storage& s, const ViewSchema& view);

// Readers of exactly one record; Serde errors carry line and column.
base::Result<SqlObject> sql_object_deserialize(std::string_view bytes);
base::Result<ViewSchema> sql_view_deserialize(std::string_view bytes);
base::Result<Policy> sql_policy_deserialize(std::string_view text);

const base::RecordSpec<SequenceState>& json_reader(base::JsonTag<SequenceState>);
const base::RecordSpec<Routine>& json_reader(base::JsonTag<Routine>);
const base::RecordSpec<TriggerSpec>& json_reader(base::JsonTag<TriggerSpec>);

}  // namespace quorvyn::sql
