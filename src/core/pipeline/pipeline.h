// The request pipeline: one object shared by every request thread. It holds
// the settings fixed at start-up, the module registry, the region directory,
// the guards' authoriser and audit sink, the log sink and the optional
// components of the later stages. An absent component (an empty function or
// null pointer) makes its stage do nothing, so a pipeline can run before any
// distributed component exists. Only the module switches, the query-result
// store and the lost-replication counter change after start-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config.h"
#include "core/pipeline/log_sink.h"
#include "core/pipeline/module_registry.h"
#include "core/pipeline/request_context.h"
#include "core/pipeline/route.h"
#include "core/query_cache/query_cache_policy.h"
#include "core/query_cache/query_cache_store.h"

namespace quorvyn::core {

class CrossModelRegistry;
struct TelemetryEntry;

// [resources] limits the guards apply; 0 switches a check off.
struct RequestLimits {
  std::uint64_t max_request_bytes = 4194304;
  std::uint64_t max_document_limit = 10000;
  std::uint64_t max_vector_top_k = 1000;
  std::uint64_t max_graph_neighbors = 10000;
};

// Settings read from the configuration once, at start-up.
struct PipelineSettings {
  std::string node_name = "local-node";
  std::string region_name = "local";
  bool sql_auto_cache = false;
  std::uint64_t sql_ttl_ms = 5000;
  bool toon_enabled = true;
  bool redact_sensitive_by_default = true;
  std::uint64_t max_export_rows = 1000;
  RequestLimits limits;
  std::uint64_t max_sql_rows = 100000;
  std::uint64_t slow_query_ms = 500;
  bool request_log = false;
  // How long a request waits for a cross-model transaction to free the
  // objects it touches.
  std::uint64_t cross_model_wait_ms = 10000;
};

PipelineSettings pipeline_settings_from_config(const config::Config& config);

// The authoriser's answer: allowed, or denied with a reason.
struct AuthDecision {
  bool allowed = true;
  std::string reason;
  static AuthDecision allow() { return {}; }
  static AuthDecision deny(std::string reason) { return {false, std::move(reason)}; }
};
using Authorizer = std::function<base::Result<AuthDecision>(const RequestContext&, const model::RequestOp&)>;
using AuditSink = std::function<void(std::string_view action, std::span<const log::LogField> fields)>;

// Region placement. `decide` answers Local, Remote (text: the target) or
// Reject (text: the reason); `forward` runs a Remote decision.
struct RegionDecision {
  enum class Kind : std::uint8_t { Local, Remote, Reject };
  Kind kind = Kind::Local;
  std::string text;
};
struct RegionPlacement {
  std::function<bool()> fabric_enabled;
  std::function<RegionDecision(const model::RequestOp&, std::uint32_t hop_count)> decide;
  std::function<base::Result<protocol::QuorvynResponse>(protocol::QuorvynRequest, const RegionDecision&)> forward;
};

// What a broadcast left for the finishing steps.
struct BroadcastOutcome {
  std::vector<std::string> warnings;
  std::function<void(protocol::QuorvynResponse&)> apply_counts;
};

// The outcome of shard routing: an answer ends the request (a refusal is an
// InvalidRequest error); otherwise the request runs here, after a broadcast
// when one was made.
struct ShardStageResult {
  std::optional<base::Result<protocol::QuorvynResponse>> answer;
  std::optional<BroadcastOutcome> broadcast;
};

// Where the finished response of a write goes for replication.
struct ReplicationInput {
  std::string region;
  std::string database;
  std::uint64_t now_ms = 0;
};

// Held for the life of one request and released on every path.
using StageHold = std::shared_ptr<void>;

struct PipelineComponents {
  RegionPlacement region;
  // Cluster administration and two-phase commit messages: answers the request
  // (moving from it) or returns nothing to let it go on.
  std::function<std::optional<base::Result<protocol::QuorvynResponse>>(protocol::QuorvynRequest&,
                                                                       const RequestContext&)>
      cluster_admin;
  // Present only on a sharded node.
  std::function<ShardStageResult(protocol::QuorvynRequest&, const RequestContext&)> shard_routing;
  // Backup write pause and change capture of a sharded data-module write.
  std::function<base::Result<StageHold>(const protocol::QuorvynRequest&)> sharded_write_check;
  // Derives the events of a write and appends them one by one; one status per
  // event, in order.
  std::function<std::vector<base::Status>(const model::RequestOp&, const protocol::QuorvynResponse&,
                                          const ReplicationInput&)>
      replication;
};

struct Pipeline {
  PipelineSettings settings;
  ModuleRegistry registry;
  RegionDirectory regions;
  // Absent: every request is refused ("no authoriser is installed"); the
  // server installs the role authoriser, single-user tools allow-all explicitly.
  Authorizer authorizer;
  // Absent: denials go to the audit log.
  AuditSink audit_sink;
  std::shared_ptr<PipelineLogSink> log = pipeline_process_log_sink();
  // Sees every telemetry entry (metrics); optional.
  std::function<void(const TelemetryEntry&)> telemetry_observer;
  // Rewrites a finished response in the requested output format.
  std::function<base::Result<protocol::QuorvynResponse>(protocol::QuorvynResponse, model::OutputFormat)> renderer;
  // The cross-model transaction registry the entry waits on; the
  // process-wide one unless replaced.
  CrossModelRegistry* cross_model = nullptr;
  // The query-result store and what the SQL layer says about writes that
  // reach other tables; both optional.
  std::shared_ptr<QueryCacheStore> query_cache;
  std::shared_ptr<const SqlWriteReach> sql_reach;
  PipelineComponents components;
  std::atomic<std::uint64_t> replication_lost{0};

  // Settings and region directory from the configuration; the output renderer
  // of the protocol model and the process-wide cross-model registry.
  explicit Pipeline(PipelineSettings s);
  static std::unique_ptr<Pipeline> from_config(const config::Config& config);
};

// Where a request would run: the other region its hint names, or the local
// module of its kind (refused when absent or switched off).
base::Result<Route> pipeline_route_target(const Pipeline& pipeline, const protocol::QuorvynRequest& request);
// Runs the request at a route resolved for it.
base::Result<protocol::QuorvynResponse> pipeline_route_region(const Pipeline& pipeline, const Route& route,
                                                              protocol::QuorvynRequest request);

}  // namespace quorvyn::core
