// Who may run an operation: the permission each operation needs, the objects
// (tables, collections, graphs) it names, how a role list allows it through an
// unconfined grant or a grant confined to objects covering all it names, and
// the request rule the server installs as its pipeline's authoriser.
//
// The functions trust only the principal they are handed; the server passes
// the principal of the authenticated session, never one read from the wire.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/principal.h"
#include "model/request_op.h"
#include "protocol/roles.h"

namespace quorvyn::protocol {

Permission proto_required_permission(const model::RequestOp& op);

// Sorted distinct lowercase object names the operation names (SQL, document,
// vector and graph operations only).
std::vector<std::string> proto_op_objects(const model::RequestOp& op);

// Appends the object names found in an operation's JSON value form. Returns
// false when an SQL text in it may name tables the scan could not account for.
bool proto_collect_op_objects(const nlohmann::json& value, bool document_op, std::vector<std::string>& out);

bool proto_roles_allow_op(const std::vector<std::string>& roles, const model::RequestOp& op);

// "admin.ping", "twopc.commit", ... for node-wide operations; nothing for
// database-scoped ones.
std::optional<std::string_view> proto_rpc_method_name(const model::RequestOp& op);

std::string proto_permission_denied_message(const model::RequestOp& op, std::string_view database);

// The database an operation acts on: the one a shard export/import or 2PC
// prepare carries, else the envelope's.
std::string_view proto_target_database(const model::RequestOp& op, std::string_view envelope_database);

// Allowed (nothing) or the refusal text. `principal` is the authenticated
// caller; absent means an anonymous caller, who holds no roles.
std::optional<std::string> proto_authorize_request(const std::optional<model::Principal>& principal,
                                                   std::string_view database, const model::RequestOp& op);

}  // namespace quorvyn::protocol
