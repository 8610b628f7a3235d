// Configuration sections 6 to 10: [llm], [bridge], [logging], [observability]
// and [compute]. Defaults are the member initializers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_enums.h"

namespace quorvyn::config {

// [llm]: the LLM-context module.
struct LlmConfig {
  bool toon_enabled = true;
  bool redact_sensitive_by_default = true;
  std::uint64_t max_export_rows = 1000;

  bool operator==(const LlmConfig&) const = default;
};

// [bridge.tls]: TLS of the bridge listener.
struct BridgeTlsConfig {
  bool enabled = false;
  std::string cert_file;
  std::string key_file;

  bool operator==(const BridgeTlsConfig&) const = default;
};

// [bridge]: the HTTP bridge.
struct BridgeConfig {
  bool enabled = false;
  std::string host = "127.0.0.1";
  std::uint16_t port = 8428;
  std::uint64_t session_ttl_minutes = 60;
  bool bind_session_to_ip = false;
  BridgeTlsConfig tls;
  // Bare http(s) origins or the word "local"; empty allows no cross-origin caller.
  std::vector<std::string> allowed_origins;

  bool operator==(const BridgeConfig&) const = default;
};

// [logging.audit]: the audit log.
struct AuditConfig {
  bool enabled = false;
  std::string file_name = "audit.log";

  bool operator==(const AuditConfig&) const = default;
};

// [logging]: the general log and the audit log.
struct LoggingConfig {
  LogLevel level = LogLevel::Info;
  std::optional<std::string> log_dir;  // absent: <data_dir>/logs; empty text is a value of its own
  bool to_stderr = true;
  bool to_file = true;
  std::string file_name = "quorvyn.log";
  LogFormat format = LogFormat::Text;
  std::uint64_t max_file_bytes = 10485760;
  std::uint32_t max_files = 5;
  bool request_log = false;
  AuditConfig audit;

  bool operator==(const LoggingConfig&) const = default;
};

// [observability]: the probe listener (/healthz, /readyz, /metrics).
struct ObservabilityConfig {
  bool enabled = true;
  std::string host = "127.0.0.1";
  std::uint16_t port = 8429;
  MetricsExposure metrics = MetricsExposure::Loopback;

  bool operator==(const ObservabilityConfig&) const = default;
};

// [compute]: the compute backend switch. Held as text; validation trims and
// lower-cases it before comparing.
struct ComputeConfig {
  std::string backend = "auto";

  bool operator==(const ComputeConfig&) const = default;
};

LoggingConfig config_logging_defaults();

}  // namespace quorvyn::config
