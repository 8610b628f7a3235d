// Permissions, the built-in roles and the resolution of custom roles with
// inheritance and confinement to named objects. Every permission name is also
// a role granting just that permission. The custom-role and project tables are
// process-wide and replaced whole by the authentication store; until the first
// install only built-in and permission names resolve. Nothing here fails: a
// name that resolves to nothing grants nothing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::protocol {

enum class Permission : std::uint8_t {
  CacheRead,
  CacheWrite,
  SqlRead,
  SqlWrite,
  DocumentRead,
  DocumentWrite,
  VectorRead,
  VectorWrite,
  GraphRead,
  GraphWrite,
  SchemaRead,
  Admin,
  None,  // no such permission; never stored or granted
};

std::string_view permission_name(Permission p) noexcept;
// Exact, case-sensitive; Permission::None for any other name.
Permission proto_permission_from_name(std::string_view name) noexcept;

// "admin", "app", "readonly", then the eleven non-admin permission names.
const std::array<std::string_view, 14>& proto_known_role_names();
// The built-in list of a built-in role or permission name, or nothing.
std::optional<std::vector<Permission>> proto_builtin_role_permissions(std::string_view role);

struct CustomRole {
  std::string name;
  std::vector<std::string> permissions;
  std::vector<std::string> inherits;
  std::vector<std::string> objects;  // confinement; empty = whole database
  std::vector<std::string> columns;  // "table.column"
};

struct Project {
  std::string name;
  std::vector<std::string> databases;
};

struct RoleGrant {
  Permission permission = Permission::None;
  std::optional<std::vector<std::string>> objects;  // absent = unconfined; lowercase names
  bool operator==(const RoleGrant&) const = default;
};

// Lowercase table name -> lowercase column names.
using ColumnGrants = std::map<std::string, std::set<std::string>>;

std::vector<RoleGrant> proto_resolve_role(std::string_view role);
// Unconfined permissions, each once, in resolution order.
std::vector<Permission> proto_role_permissions(std::string_view role);
bool proto_roles_grant_permission(const std::vector<std::string>& roles, Permission p);
bool proto_roles_grant_admin(const std::vector<std::string>& roles);
ColumnGrants proto_role_column_grants(const std::vector<std::string>& roles);

void proto_install_custom_roles(const std::vector<CustomRole>& roles);
void proto_install_projects(const std::vector<Project>& projects);
// A copy of the installed project table (absent before the first install).
std::optional<std::map<std::string, Project>> proto_projects_snapshot();

}  // namespace quorvyn::protocol
