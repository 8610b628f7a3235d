// The dispatcher: everything between a prepared request and the module that
// answers it, in a fixed order: default SQL cache policy, validation, request
// context, TOON gate, authorisation, limits, region placement, cluster
// administration and two-phase commit messages, shard routing, sharded-write
// checks, cache decision, route target, cache lookup, execution, and the
// finishing steps (diagnostics, row cap, export shaping, rendering, write
// audit, cache store or invalidation, replication, telemetry). The first
// refusal ends the request; no later stage runs.
#pragma once

#include "core/pipeline/pipeline.h"
#include "core/query_cache/query_cache_stage.h"

namespace quorvyn::core {

// Successful requests leave their telemetry here; failures leave theirs in
// the entry.
base::Result<protocol::QuorvynResponse> pipeline_dispatch(Pipeline& pipeline, protocol::QuorvynRequest request);

// The request context with roles and grants, started now.
RequestContext pipeline_request_context(const Pipeline& pipeline, const protocol::QuorvynRequest& request);

// The request's cache handling: status, key and dependencies, with the scope
// text "{database}:{module name}" it is accounted under.
struct CacheDecision {
  QueryCachePlan plan;
  std::string scope;
};
base::Result<CacheDecision> pipeline_cache_decision(const Pipeline& pipeline, const RequestContext& context,
                                                    const protocol::QuorvynRequest& request);

// Overwrites module, region_id, route, cache and elapsed_ms; keeps the rest.
void pipeline_fill_diagnostics(protocol::ResponseDiagnostics& diagnostics, const RequestContext& context,
                               const Route& route, std::string_view cache_label, std::uint64_t elapsed_ms);
// Cuts Rows to [resources] max_sql_rows and flags slow answers.
void pipeline_cap_rows_and_flag_slow(const Pipeline& pipeline, protocol::QuorvynResponse& response,
                                     std::uint64_t elapsed_ms);
// For toon output: redaction and the [llm] max_export_rows cut.
void pipeline_shape_export(const Pipeline& pipeline, protocol::QuorvynResponse& response,
                           const RequestContext& context);

}  // namespace quorvyn::core
