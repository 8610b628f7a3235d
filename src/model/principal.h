// The caller a request runs for: a user name, the roles held on every
// database, and the roles held on single databases (kept in byte order of the
// database name; a name given twice keeps its later list). Nothing is checked
// for content when read.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record_spec.h"

namespace quorvyn::model {

struct Principal {
  std::string username;
  std::vector<std::string> roles;
  std::map<std::string, std::vector<std::string>> database_grants;

  bool operator==(const Principal&) const = default;
};

inline constexpr std::array<std::string_view, 3> kPrincipalFields = {"username", "roles", "database_grants"};

// Object or array (two or three elements); anything else "invalid type: {},
// expected struct Principal".
const base::RecordSpec<Principal>& json_reader(base::JsonTag<Principal>);

// Text form at the reader's position: the literal null is no principal.
base::Result<std::optional<Principal>> op_principal_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
