// Request telemetry and request audit: one entry per request that reaches the
// pipeline (written as a request-log line when [logging] request_log is on),
// an audit record per successful write, and the record of a committed write
// the replication log did not take. None of this ever fails a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/pipeline/pipeline.h"

namespace quorvyn::core {

struct TelemetryEntry {
  std::string request_id;
  std::string route;  // route label, or "refused:{code}"
  std::optional<ModuleKind> module;
  std::string cache;   // "disabled", "miss", "refresh", "bypass", "hit"
  std::string status;  // "ok", "not_implemented", "error"
  unsigned __int128 elapsed_ms = 0;
};

// The request context of a request: copies only, never fails. Roles and
// grants are copied when `with_grants` (the entry leaves them out).
RequestContext pipeline_context_of(const Pipeline& pipeline, const protocol::QuorvynRequest& request,
                                   std::uint64_t started_at_ms, bool with_grants);

void pipeline_record_telemetry(const Pipeline& pipeline, const RequestContext& context, const Route& route,
                               std::string_view cache_label, const protocol::QuorvynResponse& response,
                               unsigned __int128 elapsed_ms);
// Telemetry of an answer that bypassed the cache and the module router.
void pipeline_record_plain_success(const Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                                   const protocol::QuorvynResponse& response);
void pipeline_record_failure(const Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                             const base::EngineError& error, unsigned __int128 elapsed_ms);
// The audit event "write" alone (fields request_id, user, database, module).
void pipeline_audit_write_event(const Pipeline& pipeline, const RequestContext& context, std::string_view label);
// Audit event "write" when the response is ok, then the plain-success entry.
void pipeline_audit_write(const Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                          const protocol::QuorvynResponse& response, std::string_view label);
// Counts the lost record, audits "replication.lost" and logs an ERROR line.
void pipeline_report_replication_lost(Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                                      const base::EngineError& error);

// The request-log line's fields, exposed for tests.
std::string telemetry_status_label(protocol::ResponseStatus status);

}  // namespace quorvyn::core
