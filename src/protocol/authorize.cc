#include "protocol/authorize.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "base/json/json_text.h"
#include "model/document_op_writer.h"
#include "protocol/sql_table_refs.h"

namespace quorvyn::protocol {

namespace {

constexpr std::array<std::string_view, 15> kAdminMethodNames = {"admin.ping",
                                                                "admin.status",
                                                                "admin.raft_message",
                                                                "admin.cluster_join",
                                                                "admin.cluster_backup",
                                                                "admin.rebalance_start",
                                                                "admin.rebalance_status",
                                                                "admin.rebalance_resume",
                                                                "admin.rebalance_reclaim",
                                                                "",
                                                                "",
                                                                "admin.twopc_in_doubt",
                                                                "admin.twopc_force_resolve",
                                                                "admin.replication_stream",
                                                                "admin.replication_ack"};

constexpr std::array<std::string_view, 5> kTwoPcMethodNames = {"", "twopc.commit", "twopc.abort", "twopc.status_query",
                                                               "twopc.settle"};

// The JSON value form of the operations whose objects matter; nothing for a
// family without objects.
std::optional<nlohmann::json> authorize_grant_value(const model::RequestOp& op) {
  if (const auto* sql = std::get_if<model::SqlOp>(&op)) {
    return std::visit(
        [](const auto& q) {
          using T = std::decay_t<decltype(q)>;
          nlohmann::json body = {{"sql", q.sql}, {"params", q.params}};
          return nlohmann::json{
              {"Sql", nlohmann::json{{std::is_same_v<T, model::SqlQuery> ? "Query" : "Exec", std::move(body)}}}};
        },
        *sql);
  }
  if (const auto* doc = std::get_if<model::DocumentOp>(&op)) {
    std::string text = "{\"Document\":";
    model::op_document_op_write_json(text, *doc);
    text += '}';
    auto value = base::parse_json_strict(text);
    if (!value) return std::nullopt;
    return std::move(*value);
  }
  return std::nullopt;
}

bool authorize_is_naming_key(const std::string& key, bool document_op) {
  return key == "collection" || key == "graph" || key == "table" || (document_op && key == "from");
}

// Objects of an operation, or nothing when they cannot all be accounted for.
std::optional<std::vector<std::string>> authorize_objects_checked(const model::RequestOp& op) {
  std::vector<std::string> out;
  auto family = model::op_family(op);
  if (family != model::OpFamily::Sql && family != model::OpFamily::Document && family != model::OpFamily::Vector &&
      family != model::OpFamily::Graph) {
    return out;
  }
  auto value = authorize_grant_value(op);
  if (!value) return out;
  bool complete = proto_collect_op_objects(*value, family == model::OpFamily::Document, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (!complete) return std::nullopt;
  return out;
}

}  // namespace

Permission proto_required_permission(const model::RequestOp& op) {
  if (const auto* sql = std::get_if<model::SqlOp>(&op)) {
    if (const auto* exec = std::get_if<model::SqlExec>(sql)) {
      return proto_sql_is_drop_database(exec->sql) ? Permission::Admin : Permission::SqlWrite;
    }
    return Permission::SqlRead;
  }
  if (const auto* doc = std::get_if<model::DocumentOp>(&op)) {
    return model::op_document_op_is_read(*doc) ? Permission::DocumentRead : Permission::DocumentWrite;
  }
  // LLM, administration and two-phase commit need admin; so do the families
  // whose operations are not modelled yet, which never get this far.
  return Permission::Admin;
}

bool proto_collect_op_objects(const nlohmann::json& value, bool document_op, std::vector<std::string>& out) {
  bool complete = true;
  // An explicit stack keeps deep values from exhausting the call stack.
  std::vector<const nlohmann::json*> stack = {&value};
  while (!stack.empty()) {
    const nlohmann::json* v = stack.back();
    stack.pop_back();
    if (v->is_array()) {
      for (auto it = v->rbegin(); it != v->rend(); ++it) stack.push_back(&*it);
      continue;
    }
    if (!v->is_object()) continue;
    for (const auto& [k, member] : v->items()) {
      std::string key = base::ascii_lower(k);
      if (key == "sql" && member.is_string()) {
        auto scan = proto_sql_table_scan(member.get_ref<const std::string&>());
        if (!scan.complete) complete = false;
        out.insert(out.end(), scan.tables.begin(), scan.tables.end());
      } else if (authorize_is_naming_key(key, document_op) && member.is_string()) {
        out.push_back(base::ascii_lower(member.get_ref<const std::string&>()));
      } else if (authorize_is_naming_key(key, document_op) && member.is_array()) {
        for (const auto& e : member) {
          if (e.is_string()) {
            out.push_back(base::ascii_lower(e.get_ref<const std::string&>()));
          } else {
            stack.push_back(&e);
          }
        }
      } else {
        stack.push_back(&member);
      }
    }
  }
  return complete;
}

std::vector<std::string> proto_op_objects(const model::RequestOp& op) {
  std::vector<std::string> out;
  auto value = authorize_grant_value(op);
  if (!value) return out;
  proto_collect_op_objects(*value, model::op_family(op) == model::OpFamily::Document, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool proto_roles_allow_op(const std::vector<std::string>& roles, const model::RequestOp& op) {
  if (const auto* llm = std::get_if<model::LlmOp>(&op)) {
    if (std::holds_alternative<model::LlmSchema>(*llm))
      return proto_roles_grant_permission(roles, Permission::SchemaRead);
    return proto_roles_grant_permission(roles, Permission::SqlRead) ||
           proto_roles_grant_permission(roles, Permission::DocumentRead);
  }
  Permission need = proto_required_permission(op);
  for (const auto& r : roles) {
    for (auto p : proto_role_permissions(r)) {
      if (p == Permission::Admin || p == need) return true;
    }
  }
  bool computed = false;
  std::optional<std::vector<std::string>> objects;
  for (const auto& r : roles) {
    for (const auto& g : proto_resolve_role(r)) {
      if (!g.objects || g.permission != need) continue;
      if (!computed) {
        objects = authorize_objects_checked(op);
        computed = true;
      }
      // On doubt about what the operation touches, a confined grant allows nothing.
      if (!objects || objects->empty() || g.objects->empty()) continue;
      bool covered = std::all_of(objects->begin(), objects->end(), [&](const std::string& o) {
        return std::find(g.objects->begin(), g.objects->end(), o) != g.objects->end();
      });
      if (covered) return true;
    }
  }
  return false;
}

std::optional<std::string_view> proto_rpc_method_name(const model::RequestOp& op) {
  std::string_view name;
  if (const auto* admin = std::get_if<model::AdminOp>(&op)) {
    name = kAdminMethodNames[admin->index()];
  } else if (const auto* twopc = std::get_if<model::TwoPcOp>(&op)) {
    name = kTwoPcMethodNames[twopc->index()];
  }
  if (name.empty()) return std::nullopt;
  return name;
}

std::string proto_permission_denied_message(const model::RequestOp& op, std::string_view database) {
  if (auto method = proto_rpc_method_name(op)) {
    return fmt::format(
        "permission denied: `{}` acts on the whole node rather than on database `{}`, so it requires a global "
        "`admin` role — no per-database grant authorizes it",
        *method, database);
  }
  return "permission denied";
}

std::string_view proto_target_database(const model::RequestOp& op, std::string_view envelope_database) {
  if (const auto* admin = std::get_if<model::AdminOp>(&op)) {
    if (const auto* ex = std::get_if<model::AdminShardExport>(admin)) return ex->database;
    if (const auto* im = std::get_if<model::AdminShardImport>(admin)) return im->database;
  } else if (const auto* twopc = std::get_if<model::TwoPcOp>(&op)) {
    if (const auto* prep = std::get_if<model::TwoPcPrepare>(twopc)) return prep->database;
  }
  return envelope_database;
}

std::optional<std::string> proto_authorize_request(const std::optional<model::Principal>& principal,
                                                   std::string_view database, const model::RequestOp& op) {
  static const model::Principal kNobody;
  const model::Principal& who = principal ? *principal : kNobody;
  if (proto_roles_grant_admin(who.roles)) return std::nullopt;
  std::string_view target = proto_target_database(op, database);
  if (!proto_rpc_method_name(op)) {
    auto it = who.database_grants.find(std::string(target));
    static const std::vector<std::string> kNone;
    const auto& roles = it == who.database_grants.end() ? kNone : it->second;
    if (proto_roles_allow_op(roles, op)) return std::nullopt;
  }
  return proto_permission_denied_message(op, target);
}

}  // namespace quorvyn::protocol
