// The short statements the dispatcher reads itself: TRUNCATE, the SHOW
// family, REINDEX, ANALYZE, EXPLAIN and CREATE TYPE / SCHEMA / DATABASE.
// Each is a fixed sequence of words around one or two names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/select.h"

namespace quorvyn::sql {

// The object kinds of CREATE and DROP TYPE / SCHEMA / DATABASE.
enum class SqlObjectKind : std::uint8_t { Type, Schema, Database };
using DropObjectKind = SqlObjectKind;

struct Truncate {
  std::string table;  // qualified name as written
  bool cascade = false;
  bool operator==(const Truncate&) const = default;
};

struct ShowViews {
  bool operator==(const ShowViews&) const = default;
};

struct ShowTables {
  bool operator==(const ShowTables&) const = default;
};

struct ShowColumns {
  std::string table;
  bool operator==(const ShowColumns&) const = default;
};

struct ShowIndexes {
  std::optional<std::string> table;
  bool operator==(const ShowIndexes&) const = default;
};

struct ShowConstraints {
  std::optional<std::string> table;
  bool operator==(const ShowConstraints&) const = default;
};

// REINDEX INDEX <name> or REINDEX TABLE <table>.
struct ReindexTarget {
  enum class Kind : std::uint8_t { Index, Table };
  Kind kind = Kind::Index;
  std::string name;
  bool operator==(const ReindexTarget&) const = default;
};

struct Analyze {
  std::string table;
  bool operator==(const Analyze&) const = default;
};

struct Explain {
  Select select;
  bool cost = false;
  bool operator==(const Explain&) const = default;
};

// CREATE TYPE / SCHEMA / DATABASE; `labels` holds the enum labels of
// CREATE TYPE ... AS ENUM in written order and is empty otherwise.
struct CreateObject {
  SqlObjectKind kind = SqlObjectKind::Database;
  std::string name;
  bool if_not_exists = false;
  std::vector<std::string> labels;
  bool operator==(const CreateObject&) const = default;
};

}  // namespace quorvyn::sql
