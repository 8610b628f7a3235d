// SqlStatement: one parsed statement. Each statement kind is one variant; the
// parsers of the other statement kinds add theirs here.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quorvyn::sql {

struct DropTable {
  std::string table;  // optionally schema-qualified
  bool if_exists = false;
  bool operator==(const DropTable&) const = default;
};

struct DropView {
  std::string view;  // optionally schema-qualified
  bool if_exists = false;
  bool operator==(const DropView&) const = default;
};

struct DropIndex {
  std::string index_name;  // never qualified
  bool if_exists = false;
  bool operator==(const DropIndex&) const = default;
};

enum class DropObjectKind : std::uint8_t { Type, Schema, Database };

struct DropObject {
  DropObjectKind kind = DropObjectKind::Database;
  std::string name;
  bool if_exists = false;
  bool cascade = false;
  bool operator==(const DropObject&) const = default;
};

struct SqlStatement {
  std::variant<DropTable, DropView, DropIndex, DropObject> stmt;
  bool operator==(const SqlStatement&) const = default;
};

}  // namespace quorvyn::sql
