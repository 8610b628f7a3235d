#include "core/pipeline/guards.h"

#include <array>

#include <fmt/format.h>

#include "protocol/authorize.h"
#include "protocol/op_writer.h"
#include "protocol/validation.h"

namespace quorvyn::core {

std::expected<void, protocol::RequestValidationError> pipeline_validate_request(const protocol::QuorvynRequest& request,
                                                                                const RegionDirectory& regions) {
  protocol::RegionTable table;
  table.local_region = regions.region;
  for (const auto& [name, endpoint] : regions.regions) table.known_regions.insert(name);
  return protocol::proto_validate_request(request, table);
}

std::optional<std::string> pipeline_toon_gate(const PipelineSettings& settings,
                                              const protocol::QuorvynRequest& request) {
  if (request.options.output == model::OutputFormat::Toon && !settings.toon_enabled) {
    return std::string("TOON output is disabled ([llm] toon_enabled = false)");
  }
  return std::nullopt;
}

base::Status pipeline_authorize(const Pipeline& pipeline, const RequestContext& context, const model::RequestOp& op) {
  // Fail closed: a pipeline that nobody gave an authoriser must not run
  // requests unchecked. Embedded single-user tools install the allow-all one.
  base::Result<AuthDecision> decision =
      pipeline.authorizer ? pipeline.authorizer(context, op)
                          : base::Result<AuthDecision>(AuthDecision::deny("no authoriser is installed"));
  if (!decision) return base::fail(std::move(decision).error());
  if (decision->allowed) return {};
  std::array<log::LogField, 5> fields = {{
      {"user", context.user ? std::string_view(*context.user) : std::string_view("-")},
      {"database", context.database},
      {"op", module_kind_name(module_kind_of(op))},
      {"reason", decision->reason},
      {"correlation_id", context.correlation_id ? std::string_view(*context.correlation_id) : std::string_view("-")},
  }};
  if (pipeline.audit_sink) {
    pipeline.audit_sink("auth.deny", fields);
  } else if (pipeline.log->audit_ready()) {
    pipeline.log->audit("auth.deny", fields);
  }
  return base::fail(base::EngineError::auth(std::move(decision->reason)));
}

Authorizer pipeline_allow_all_authorizer() {
  return [](const RequestContext&, const model::RequestOp&) -> base::Result<AuthDecision> {
    return AuthDecision::allow();
  };
}

namespace {

// A find's limit, or an aggregation's smallest Limit stage, above the cap.
std::optional<std::string> pipeline_document_limit(std::uint64_t cap, const model::DocumentOp& op) {
  if (const auto* find = std::get_if<model::DocFind>(&op)) {
    if (find->limit && *find->limit > cap) {
      return fmt::format("find limit {} exceeds max_document_limit {}", *find->limit, cap);
    }
  } else if (const auto* agg = std::get_if<model::DocAggregate>(&op)) {
    std::optional<std::uint64_t> smallest;
    for (const auto& stage : agg->pipeline) {
      if (const auto* limit = std::get_if<model::StageLimit>(&stage)) {
        smallest = smallest ? std::min(*smallest, limit->count) : limit->count;
      }
    }
    if (smallest && *smallest > cap)
      return fmt::format("aggregate limit {} exceeds max_document_limit {}", *smallest, cap);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> pipeline_check_limits(const RequestLimits& limits, const model::RequestOp& op) {
  if (const auto* admin = std::get_if<model::AdminOp>(&op)) {
    // Raft traffic between nodes must never be refused by a client limit.
    if (std::holds_alternative<model::AdminRaftMessage>(*admin)) return std::nullopt;
  }
  if (limits.max_request_bytes > 0) {
    std::string json;
    // The writer does not fail for an operation that was read from JSON; an
    // operation it cannot write has no wire size to cap.
    if (protocol::client_op_write_json(op, json) && json.size() > limits.max_request_bytes) {
      return fmt::format("request payload exceeds max_request_bytes {}", limits.max_request_bytes);
    }
  }
  if (const auto* doc = std::get_if<model::DocumentOp>(&op); doc && limits.max_document_limit > 0) {
    if (auto refusal = pipeline_document_limit(limits.max_document_limit, *doc)) return refusal;
  }
  // The vector and graph result limits wait for those operations' fields.
  return std::nullopt;
}

Authorizer pipeline_role_authorizer() {
  return [](const RequestContext& context, const model::RequestOp& op) -> base::Result<AuthDecision> {
    std::optional<model::Principal> principal;
    if (context.user) principal = model::Principal{*context.user, context.roles, context.database_grants};
    auto refusal = protocol::proto_authorize_request(principal, context.database, op);
    if (refusal) return AuthDecision::deny(std::move(*refusal));
    return AuthDecision::allow();
  };
}

}  // namespace quorvyn::core
