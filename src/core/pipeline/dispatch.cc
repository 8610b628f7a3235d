#include "core/pipeline/dispatch.h"

#include <fmt/format.h>

#include "core/pipeline/guards.h"
#include "core/pipeline/telemetry.h"
#include "model/op_copy.h"
#include "protocol/op_facts.h"
#include "protocol/redaction.h"

namespace quorvyn::core {

namespace dispatch_detail {

QueryCacheSettings cache_settings(const Pipeline& pipeline) {
  return QueryCacheSettings{pipeline.settings.sql_auto_cache, pipeline.settings.sql_ttl_ms,
                            pipeline.settings.redact_sensitive_by_default, pipeline.sql_reach};
}

bool region_placement_active(const Pipeline& pipeline) {
  const RegionPlacement& region = pipeline.components.region;
  return region.decide && (!region.fabric_enabled || region.fabric_enabled());
}

bool is_data_module_write(const model::RequestOp& op) {
  auto family = model::op_family(op);
  return family != model::OpFamily::Admin && family != model::OpFamily::TwoPc && protocol::proto_op_is_write(op);
}

template <typename Items>
void cut_to(Items& items, std::uint64_t keep, std::vector<std::string>& warnings, std::string_view what,
            std::string_view prefix) {
  if (keep >= items.size()) return;
  std::size_t before = items.size();
  items.resize(static_cast<std::size_t>(keep));
  warnings.push_back(fmt::format("{} truncated to {} of {} {}", prefix, keep, before, what));
}

}  // namespace dispatch_detail

RequestContext pipeline_request_context(const Pipeline& pipeline, const protocol::QuorvynRequest& request) {
  return pipeline_context_of(pipeline, request, pipeline_now_ms(), true);
}

base::Result<CacheDecision> pipeline_cache_decision(const Pipeline& pipeline, const RequestContext& context,
                                                    const protocol::QuorvynRequest& request) {
  QueryCacheKeyInput input;
  input.database = context.database;
  input.principal = request.principal ? &*request.principal : nullptr;
  input.format = context.output;
  input.policy = request.options.cache;
  input.region_id = context.region_name;
  auto plan = query_cache_plan(input, request.op, dispatch_detail::cache_settings(pipeline));
  if (!plan) return base::fail(std::move(plan).error());
  return CacheDecision{std::move(*plan),
                       fmt::format("{}:{}", context.database, module_kind_name(module_kind_of(request.op)))};
}

void pipeline_fill_diagnostics(protocol::ResponseDiagnostics& diagnostics, const RequestContext& context,
                               const Route& route, std::string_view cache_label, std::uint64_t elapsed_ms) {
  diagnostics.module = route_module(route);
  diagnostics.region_id = context.region_name;
  diagnostics.route = route_label(route);
  diagnostics.cache = std::string(cache_label);
  diagnostics.elapsed_ms = elapsed_ms;
}

void pipeline_cap_rows_and_flag_slow(const Pipeline& pipeline, protocol::QuorvynResponse& response,
                                     std::uint64_t elapsed_ms) {
  const PipelineSettings& s = pipeline.settings;
  auto& warnings = response.diagnostics.warnings;
  if (s.max_sql_rows > 0) {
    if (auto* rows = std::get_if<protocol::ResponseRows>(&response.data)) {
      dispatch_detail::cut_to(rows->rows, s.max_sql_rows, warnings, "rows", "result");
    }
  }
  if (s.slow_query_ms > 0 && elapsed_ms >= s.slow_query_ms) {
    warnings.push_back(fmt::format("slow query: {} ms (threshold {} ms)", elapsed_ms, s.slow_query_ms));
  }
}

void pipeline_shape_export(const Pipeline& pipeline, protocol::QuorvynResponse& response,
                           const RequestContext& context) {
  if (context.output != model::OutputFormat::Toon) return;
  const PipelineSettings& s = pipeline.settings;
  if (s.redact_sensitive_by_default) protocol::pipeline_redact_sensitive_fields(response.data);
  auto& warnings = response.diagnostics.warnings;
  if (auto* rows = std::get_if<protocol::ResponseRows>(&response.data)) {
    dispatch_detail::cut_to(rows->rows, s.max_export_rows, warnings, "rows", "TOON export");
  } else if (auto* docs = std::get_if<protocol::ResponseDocuments>(&response.data)) {
    dispatch_detail::cut_to(docs->documents, s.max_export_rows, warnings, "documents", "TOON export");
  }
}

base::Result<protocol::QuorvynResponse> pipeline_dispatch(Pipeline& pipeline, protocol::QuorvynRequest request) {
  // 1. Default SQL cache policy.
  query_cache_apply_default_policy(request.options, request.op, dispatch_detail::cache_settings(pipeline),
                                   pipeline.query_cache != nullptr);

  // 2. Validation.
  if (auto valid = pipeline_validate_request(request, pipeline.regions); !valid) {
    return base::fail(std::move(valid).error().to_engine_error());
  }

  // 3. Request context.
  RequestContext context = pipeline_request_context(pipeline, request);
  const ModuleKind kind = module_kind_of(request.op);
  const bool is_write = protocol::proto_op_is_write(request.op);

  // 4-6. TOON gate, authorisation, limits.
  if (auto refusal = pipeline_toon_gate(pipeline.settings, request)) {
    return base::fail(base::EngineError::invalid_request(std::move(*refusal)));
  }
  if (auto allowed = pipeline_authorize(pipeline, context, request.op); !allowed) return base::fail(allowed.error());
  if (auto refusal = pipeline_check_limits(pipeline.settings.limits, request.op)) {
    return base::fail(base::EngineError::invalid_request(std::move(*refusal)));
  }

  // 7. Region placement.
  if (dispatch_detail::region_placement_active(pipeline)) {
    RegionDecision decision = pipeline.components.region.decide(request.op, request.hop_count);
    if (decision.kind == RegionDecision::Kind::Reject)
      return base::fail(base::EngineError::invalid_request(decision.text));
    if (decision.kind == RegionDecision::Kind::Remote) {
      return pipeline.components.region.forward(std::move(request), decision);
    }
  }

  // 8. Cluster administration and two-phase commit messages.
  if (pipeline.components.cluster_admin) {
    if (auto answered = pipeline.components.cluster_admin(request, context)) return std::move(*answered);
  }

  // 9. Shard routing.
  std::optional<BroadcastOutcome> broadcast;
  if (pipeline.components.shard_routing) {
    ShardStageResult routed = pipeline.components.shard_routing(request, context);
    if (routed.answer) return std::move(*routed.answer);
    broadcast = std::move(routed.broadcast);
  }

  // 10. Sharded writes: the hold is released when the request ends.
  StageHold write_hold;
  if (pipeline.components.sharded_write_check && dispatch_detail::is_data_module_write(request.op)) {
    auto held = pipeline.components.sharded_write_check(request);
    if (!held) return base::fail(std::move(held).error());
    write_hold = std::move(*held);
  }

  // 11. Cache decision.
  auto decision = pipeline_cache_decision(pipeline, context, request);
  if (!decision) return base::fail(std::move(decision).error());

  // 12. Route target.
  auto route = pipeline_route_target(pipeline, request);
  if (!route) return base::fail(std::move(route).error());

  // 13. Query cache before execution; the run ends its write mark on every path.
  QueryCacheRun cache(pipeline.query_cache, std::move(decision->plan), context.database);
  if (auto hit = cache.lookup(context.request_id, pipeline_now_ms(),
                              pipeline_elapsed_ms(context.started_at_ms, pipeline_now_ms()))) {
    pipeline_record_telemetry(pipeline, context, Route{RouteLocalCache{}}, kCacheHitLabel, *hit,
                              hit->diagnostics.elapsed_ms);
    return std::move(*hit);
  }
  cache.begin();

  // 14. Replication input: the module consumes the request.
  std::optional<model::RequestOp> replicated_op;
  if (is_write && pipeline.components.replication) replicated_op = model::op_request_op_clone(request.op);

  // 15. Execution.
  auto answered = pipeline_route_region(pipeline, *route, std::move(request));
  if (!answered) return base::fail(std::move(answered).error());
  protocol::QuorvynResponse response = std::move(*answered);

  // 16. Finishing.
  const std::string cache_label(cache.label());
  std::uint64_t elapsed = pipeline_elapsed_ms(context.started_at_ms, pipeline_now_ms());
  pipeline_fill_diagnostics(response.diagnostics, context, *route, cache_label, elapsed);
  if (broadcast) {
    for (auto& w : broadcast->warnings) response.diagnostics.warnings.push_back(std::move(w));
    if (broadcast->apply_counts) broadcast->apply_counts(response);
  }
  pipeline_cap_rows_and_flag_slow(pipeline, response, elapsed);
  pipeline_shape_export(pipeline, response, context);
  if (pipeline.renderer) {
    auto rendered = pipeline.renderer(std::move(response), context.output);
    if (!rendered) return base::fail(std::move(rendered).error());
    response = std::move(*rendered);
  }

  // 17. After an ok answer: write audit, cache store or invalidation, replication.
  if (response.status == protocol::ResponseStatus::Ok) {
    if (is_write) pipeline_audit_write_event(pipeline, context, module_kind_name(kind));
    cache.finish(response, pipeline_now_ms());
    if (replicated_op) {
      ReplicationInput input{context.region_name, context.database, pipeline_now_ms()};
      for (const base::Status& appended : pipeline.components.replication(*replicated_op, response, input)) {
        if (!appended) pipeline_report_replication_lost(pipeline, context, kind, appended.error());
      }
    }
  }

  // 18. Telemetry.
  pipeline_record_telemetry(pipeline, context, *route, cache_label, response, elapsed);
  cache.end_write();
  return response;
}

}  // namespace quorvyn::core
