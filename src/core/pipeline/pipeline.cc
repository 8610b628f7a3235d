#include "core/pipeline/pipeline.h"

#include <fmt/format.h>

#include "core/pipeline/cross_model_registry.h"
#include "platform/clock.h"
#include "protocol/output_render.h"

namespace quorvyn::core {

std::uint64_t pipeline_now_ms() noexcept { return platform::wall_clock_ms(); }

PipelineSettings pipeline_settings_from_config(const config::Config& config) {
  PipelineSettings s;
  s.node_name = config.region.node_id.value_or(config.server.node_id);
  s.region_name = config.region.id.value_or(config.server.region_id);
  s.sql_auto_cache = config.cache.sql_auto;
  s.sql_ttl_ms = config.cache.sql_ttl_ms;
  s.toon_enabled = config.llm.toon_enabled;
  s.redact_sensitive_by_default = config.llm.redact_sensitive_by_default;
  s.max_export_rows = config.llm.max_export_rows;
  s.limits.max_request_bytes = config.resources.max_request_bytes;
  s.limits.max_document_limit = config.resources.max_document_limit;
  s.limits.max_vector_top_k = config.resources.max_vector_top_k;
  s.limits.max_graph_neighbors = config.resources.max_graph_neighbors;
  s.max_sql_rows = config.resources.max_sql_rows;
  s.slow_query_ms = config.resources.slow_query_ms;
  s.request_log = config.logging.request_log;
  return s;
}

Pipeline::Pipeline(PipelineSettings s)
    : settings(std::move(s)),
      regions{settings.region_name, {}},
      renderer(protocol::proto_apply_output_format),
      cross_model(&cross_model_registry()) {}

std::unique_ptr<Pipeline> Pipeline::from_config(const config::Config& config) {
  auto pipeline = std::make_unique<Pipeline>(pipeline_settings_from_config(config));
  pipeline->regions = pipeline_region_directory_new(pipeline->settings.region_name, config.regions);
  return pipeline;
}

base::Result<Route> pipeline_route_target(const Pipeline& pipeline, const protocol::QuorvynRequest& request) {
  if (request.region_hint && *request.region_hint != pipeline.regions.region) {
    const std::string* address = pipeline.regions.address_of(*request.region_hint);
    if (address == nullptr) {
      return base::fail(protocol::RequestValidationError::unknown_region(*request.region_hint).to_engine_error());
    }
    return Route{RouteRemoteRegion{*address}};
  }
  ModuleKind kind = module_kind_of(request.op);
  if (pipeline.registry.find(kind) == nullptr || !pipeline.registry.switched_on(kind)) {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("module `{}` is not enabled (switched off or not configured — turn it on in Studio → Engines or "
                    "`[modules]`)",
                    module_kind_name(kind))));
  }
  return Route{RouteLocalModule{kind}};
}

base::Result<protocol::QuorvynResponse> pipeline_route_region(const Pipeline& pipeline, const Route& route,
                                                              protocol::QuorvynRequest request) {
  if (const auto* remote = std::get_if<RouteRemoteRegion>(&route)) {
    protocol::QuorvynResponse response;
    response.request_id = std::move(request.request_id);
    response.status = protocol::ResponseStatus::NotImplemented;
    response.data = protocol::ResponseMessage{
        fmt::format("remote region routing not implemented yet (target {})", remote->address)};
    return response;
  }
  if (const auto* reject = std::get_if<RouteReject>(&route))
    return base::fail(base::EngineError::invalid_request(reject->reason));
  return pipeline_module_route(pipeline.registry, std::move(request));
}

}  // namespace quorvyn::core
