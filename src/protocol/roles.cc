#include "protocol/roles.h"
#include "base/ascii_text.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace quorvyn::protocol {

namespace {

constexpr std::array<std::string_view, 12> kPermissionNames = {
    "cache_read",  "cache_write",  "sql_read",   "sql_write",   "document_read", "document_write",
    "vector_read", "vector_write", "graph_read", "graph_write", "schema_read",   "admin"};

using CustomRoleTable = std::map<std::string, CustomRole, std::less<>>;

struct RolesState {
  std::shared_mutex roles_mu;
  std::shared_ptr<const CustomRoleTable> roles;
  std::shared_mutex projects_mu;
  std::optional<std::map<std::string, Project>> projects;
};

RolesState& roles_state() {
  static RolesState* state = new RolesState();
  return *state;
}

void roles_expand(const CustomRoleTable& table, std::string_view name,
                  const std::optional<std::vector<std::string>>& scope, std::vector<std::string>& path,
                  std::vector<RoleGrant>& out) {
  if (std::find(path.begin(), path.end(), name) != path.end()) return;
  if (auto builtin = proto_builtin_role_permissions(name)) {
    for (auto p : *builtin) out.push_back({p, scope});
    return;
  }
  auto it = table.find(name);
  if (it == table.end()) return;
  const CustomRole& role = it->second;
  std::optional<std::vector<std::string>> own = scope;
  if (!role.objects.empty()) {
    std::vector<std::string> lowered;
    for (const auto& o : role.objects) lowered.push_back(base::ascii_lower(o));
    if (!scope) {
      own = std::move(lowered);
    } else {
      std::vector<std::string> both;
      for (const auto& s : *scope) {
        if (std::find(lowered.begin(), lowered.end(), s) != lowered.end()) both.push_back(s);
      }
      own = std::move(both);
    }
  }
  for (const auto& pname : role.permissions) {
    auto p = proto_permission_from_name(pname);
    if (p == Permission::None) continue;
    out.push_back({p, own});
  }
  path.emplace_back(name);
  for (const auto& parent : role.inherits) roles_expand(table, parent, own, path, out);
  path.pop_back();
}

void roles_collect_columns(const CustomRoleTable& table, std::string_view name, std::vector<std::string>& path,
                           ColumnGrants& out) {
  if (std::find(path.begin(), path.end(), name) != path.end()) return;
  auto it = table.find(name);
  if (it == table.end()) return;
  for (const auto& entry : it->second.columns) {
    std::string lower = base::ascii_lower(entry);
    auto dot = lower.find('.');
    if (dot == std::string::npos) continue;
    out[lower.substr(0, dot)].insert(lower.substr(dot + 1));
  }
  path.emplace_back(name);
  for (const auto& parent : it->second.inherits) roles_collect_columns(table, parent, path, out);
  path.pop_back();
}

std::shared_ptr<const CustomRoleTable> roles_table() {
  auto& st = roles_state();
  std::shared_lock lock(st.roles_mu);
  return st.roles;
}

}  // namespace

std::string_view permission_name(Permission p) noexcept {
  auto i = static_cast<std::size_t>(p);
  return i < kPermissionNames.size() ? kPermissionNames[i] : std::string_view("none");
}

Permission proto_permission_from_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kPermissionNames.size(); ++i) {
    if (kPermissionNames[i] == name) return static_cast<Permission>(i);
  }
  return Permission::None;
}

const std::array<std::string_view, 14>& proto_known_role_names() {
  static constexpr std::array<std::string_view, 14> kNames = {
      "admin",        "app",        "readonly",      "cache_read",     "cache_write",
      "sql_read",     "sql_write",  "document_read", "document_write", "vector_read",
      "vector_write", "graph_read", "graph_write",   "schema_read"};
  return kNames;
}

std::optional<std::vector<Permission>> proto_builtin_role_permissions(std::string_view role) {
  using P = Permission;
  if (role == "app") {
    return std::vector<P>{P::CacheRead,  P::CacheWrite,  P::SqlRead,   P::SqlWrite,   P::DocumentRead, P::DocumentWrite,
                          P::VectorRead, P::VectorWrite, P::GraphRead, P::GraphWrite, P::SchemaRead};
  }
  if (role == "admin") return std::vector<P>{P::Admin};
  if (role == "readonly") {
    return std::vector<P>{P::CacheRead, P::SqlRead, P::DocumentRead, P::VectorRead, P::GraphRead, P::SchemaRead};
  }
  auto p = proto_permission_from_name(role);
  if (p != P::None) return std::vector<P>{p};
  return std::nullopt;
}

std::vector<RoleGrant> proto_resolve_role(std::string_view role) {
  std::vector<RoleGrant> out;
  if (auto builtin = proto_builtin_role_permissions(role)) {
    for (auto p : *builtin) out.push_back({p, std::nullopt});
    return out;
  }
  // One snapshot of the table serves the whole expansion.
  auto table = roles_table();
  if (!table) return out;
  std::vector<std::string> path;
  roles_expand(*table, role, std::nullopt, path, out);
  return out;
}

std::vector<Permission> proto_role_permissions(std::string_view role) {
  std::vector<Permission> out;
  for (const auto& g : proto_resolve_role(role)) {
    if (g.objects) continue;
    if (std::find(out.begin(), out.end(), g.permission) == out.end()) out.push_back(g.permission);
  }
  return out;
}

bool proto_roles_grant_permission(const std::vector<std::string>& roles, Permission p) {
  for (const auto& r : roles) {
    for (auto have : proto_role_permissions(r)) {
      if (have == p || have == Permission::Admin) return true;
    }
  }
  return false;
}

bool proto_roles_grant_admin(const std::vector<std::string>& roles) {
  for (const auto& r : roles) {
    for (auto have : proto_role_permissions(r)) {
      if (have == Permission::Admin) return true;
    }
  }
  return false;
}

ColumnGrants proto_role_column_grants(const std::vector<std::string>& roles) {
  ColumnGrants out;
  auto table = roles_table();
  if (!table) return out;
  for (const auto& r : roles) {
    std::vector<std::string> path;
    roles_collect_columns(*table, r, path, out);
  }
  return out;
}

void proto_install_custom_roles(const std::vector<CustomRole>& roles) {
  auto table = std::make_shared<CustomRoleTable>();
  for (const auto& r : roles) (*table)[r.name] = r;
  auto& st = roles_state();
  std::unique_lock lock(st.roles_mu);
  st.roles = std::move(table);
}

void proto_install_projects(const std::vector<Project>& projects) {
  std::map<std::string, Project> table;
  for (const auto& p : projects) table[p.name] = p;
  auto& st = roles_state();
  std::unique_lock lock(st.projects_mu);
  st.projects = std::move(table);
}

std::optional<std::map<std::string, Project>> proto_projects_snapshot() {
  auto& st = roles_state();
  std::shared_lock lock(st.projects_mu);
  return st.projects;
}

}  // namespace quorvyn::protocol
