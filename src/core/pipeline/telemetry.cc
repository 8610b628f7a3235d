#include "core/pipeline/telemetry.h"

#include <array>

#include <fmt/format.h>

namespace quorvyn::core {

namespace telemetry_detail {

std::string_view or_dash(const std::optional<std::string>& value) {
  return value ? std::string_view(*value) : std::string_view("-");
}

void emit(const Pipeline& pipeline, const RequestContext& context, const TelemetryEntry& entry) {
  if (pipeline.telemetry_observer) pipeline.telemetry_observer(entry);
  if (!pipeline.settings.request_log || !pipeline.log->general_ready()) return;
  std::string elapsed = protocol::u128_to_string(entry.elapsed_ms);
  std::array<log::LogField, 8> fields = {{
      {"request_id", entry.request_id},
      {"correlation_id", or_dash(context.correlation_id)},
      {"database", context.database},
      {"user", or_dash(context.user)},
      {"route", entry.route},
      {"cache", entry.cache},
      {"status", entry.status},
      {"elapsed_ms", elapsed},
  }};
  config::LogLevel level = entry.status == "error" ? config::LogLevel::Warn : config::LogLevel::Info;
  pipeline.log->write(log::LogRecord{"request", "handled", fields, level});
}

}  // namespace telemetry_detail

RequestContext pipeline_context_of(const Pipeline& pipeline, const protocol::QuorvynRequest& request,
                                   std::uint64_t started_at_ms, bool with_grants) {
  RequestContext c;
  c.request_id = request.request_id;
  c.database = request.database;
  if (request.principal) {
    c.user = request.principal->username;
    if (with_grants) {
      c.roles = request.principal->roles;
      c.database_grants = request.principal->database_grants;
    }
  }
  c.correlation_id = request.correlation_id;
  c.node_name = pipeline.settings.node_name;
  c.region_name = pipeline.settings.region_name;
  c.cache = request.options.cache;
  c.output = request.options.output;
  c.consistency = request.options.consistency;
  c.started_at_ms = started_at_ms;
  return c;
}

std::string telemetry_status_label(protocol::ResponseStatus status) {
  return std::string(protocol::response_status_name(status));
}

void pipeline_record_telemetry(const Pipeline& pipeline, const RequestContext& context, const Route& route,
                               std::string_view cache_label, const protocol::QuorvynResponse& response,
                               unsigned __int128 elapsed_ms) {
  TelemetryEntry entry{context.request_id,
                       route_label(route),
                       route_module(route),
                       std::string(cache_label),
                       telemetry_status_label(response.status),
                       elapsed_ms};
  telemetry_detail::emit(pipeline, context, entry);
}

void pipeline_record_plain_success(const Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                                   const protocol::QuorvynResponse& response) {
  pipeline_record_telemetry(pipeline, context, Route{RouteLocalModule{kind}}, "disabled", response,
                            pipeline_elapsed_ms(context.started_at_ms, pipeline_now_ms()));
}

void pipeline_record_failure(const Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                             const base::EngineError& error, unsigned __int128 elapsed_ms) {
  TelemetryEntry entry{context.request_id, fmt::format("refused:{}", error.code()), kind, "disabled", "error",
                       elapsed_ms};
  telemetry_detail::emit(pipeline, context, entry);
}

void pipeline_audit_write_event(const Pipeline& pipeline, const RequestContext& context, std::string_view label) {
  if (!pipeline.log->audit_ready()) return;
  std::array<log::LogField, 4> fields = {{
      {"request_id", context.request_id},
      {"user", telemetry_detail::or_dash(context.user)},
      {"database", context.database},
      {"module", label},
  }};
  pipeline.log->audit("write", fields);
}

void pipeline_audit_write(const Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                          const protocol::QuorvynResponse& response, std::string_view label) {
  if (response.status == protocol::ResponseStatus::Ok) pipeline_audit_write_event(pipeline, context, label);
  pipeline_record_plain_success(pipeline, context, kind, response);
}

void pipeline_report_replication_lost(Pipeline& pipeline, const RequestContext& context, ModuleKind kind,
                                      const base::EngineError& error) {
  pipeline.replication_lost.fetch_add(1, std::memory_order_relaxed);
  if (pipeline.log->audit_ready()) {
    std::array<log::LogField, 5> fields = {{
        {"request_id", context.request_id},
        {"user", telemetry_detail::or_dash(context.user)},
        {"database", context.database},
        {"module", module_kind_name(kind)},
        {"code", error.code()},
    }};
    pipeline.log->audit("replication.lost", fields);
  }
  pipeline_sink_line(*pipeline.log, config::LogLevel::Error, "replication",
                     fmt::format("a committed write in database {} was not recorded in the replication log"
                                 "                  [{}]: the replica will never receive it and a point-in-time "
                                 "restore will                  not contain it",
                                 context.database, error.code()));
}

}  // namespace quorvyn::core
