// Configuration sections 16 to 27 that are single tables: [cdc], [embedding],
// [chat_model], [index_advisor], [s3], [rebalance], [cache_snapshot], [tracing]
// and [time_travel]. Defaults are the member initializers. Outbound URLs take
// http:// or https://; API keys are named by environment variable only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_entries.h"

namespace quorvyn::config {

// [cdc]: change data capture to a webhook; an empty webhook_url is off.
struct CdcConfig {
  std::string webhook_url;
  std::string database;
  std::string consumer = "webhook";
  std::uint64_t poll_ms = 1000;
  std::uint32_t batch = 256;

  bool operator==(const CdcConfig&) const = default;
};

// [embedding]: the embeddings endpoint; an empty url means none.
struct EmbeddingConfig {
  std::string url;
  std::string model;
  std::string api_key_env;
  std::uint64_t timeout_ms = 30000;

  bool operator==(const EmbeddingConfig&) const = default;
};

// [chat_model]: the chat-completion endpoint; same keys as [embedding].
struct ChatModelConfig {
  std::string url;
  std::string model;
  std::string api_key_env;
  std::uint64_t timeout_ms = 30000;

  bool operator==(const ChatModelConfig&) const = default;
};

// [index_advisor].
struct IndexAdvisorConfig {
  bool auto_apply = false;
  std::vector<std::string> databases;
  std::uint64_t min_scans = 100;
  std::uint64_t max_per_run = 3;
  std::uint64_t every_ms = 3600000;

  bool operator==(const IndexAdvisorConfig&) const = default;
};

// [s3]: the S3-compatible gateway of the bridge.
struct S3Config {
  bool enabled = false;
  std::vector<S3AccessKey> keys;

  bool operator==(const S3Config&) const = default;
};

// [rebalance].
struct RebalanceConfig {
  bool auto_ = false;  // key `auto`
  std::uint64_t wait_for_nodes_secs = 300;

  bool operator==(const RebalanceConfig&) const = default;
};

// [cache_snapshot]; interval_secs 0 switches the worker off.
struct CacheSnapshotConfig {
  std::uint64_t interval_secs = 0;
  std::vector<std::string> databases{"main"};
  std::uint64_t keep = 5;

  bool operator==(const CacheSnapshotConfig&) const = default;
};

// [tracing]: OTLP export; an empty endpoint is off.
struct TracingConfig {
  std::string otlp_endpoint;
  std::string service_name = "quorvyndb";
  std::uint64_t export_interval_ms = 2000;

  bool operator==(const TracingConfig&) const = default;
};

// [time_travel]: point-in-time snapshots; no databases switches it off.
struct TimeTravelConfig {
  std::vector<std::string> databases;
  std::uint64_t interval_s = 3600;
  std::uint64_t keep_s = 86400;

  bool operator==(const TimeTravelConfig&) const = default;
};

CacheSnapshotConfig config_cache_snapshot_defaults();

}  // namespace quorvyn::config
