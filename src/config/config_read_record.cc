#include "config/config_read_record.h"

#include <array>

namespace quorvyn::config {

namespace config_read_record_detail {

std::string struct_expectation(std::string_view name) { return fmt::format("struct {}", name); }

constexpr std::array<std::string_view, 2> kIdAddress = {"id", "address"};
constexpr std::array<std::string_view, 3> kRedactionRequired = {"model", "source", "fields"};
constexpr std::array<std::string_view, 1> kRegionRequired = {"endpoint"};
constexpr std::array<std::string_view, 4> kProjectionRequired = {"source_region", "source_model", "target_region",
                                                                 "target_model"};
constexpr std::array<ConfigKeyAlias, 1> kRegionAliases = {ConfigKeyAlias{"address", "endpoint"}};
constexpr std::array<std::string_view, 14> kUsizeKeys = {"max_connections",
                                                         "max_pending_writes_per_transaction",
                                                         "foreground_workers",
                                                         "background_workers",
                                                         "max_request_bytes",
                                                         "max_sql_rows",
                                                         "max_document_limit",
                                                         "max_vector_top_k",
                                                         "max_graph_neighbors",
                                                         "hot_keys",
                                                         "max_export_rows",
                                                         "snapshot_threshold_entries",
                                                         "keep",
                                                         "max_per_run"};

}  // namespace config_read_record_detail

std::string_view config_record_name(const ServerConfig&) noexcept { return "ServerConfig"; }
std::string_view config_record_name(const ModulesConfig&) noexcept { return "ModulesConfig"; }
std::string_view config_record_name(const ResourcesConfig&) noexcept { return "ResourcesConfig"; }
std::string_view config_record_name(const CacheConfig&) noexcept { return "CacheConfig"; }
std::string_view config_record_name(const StorageConfig&) noexcept { return "StorageConfig"; }
std::string_view config_record_name(const SecurityConfig&) noexcept { return "SecurityConfig"; }
std::string_view config_record_name(const LoginRateLimitConfig&) noexcept { return "LoginRateLimitConfig"; }
std::string_view config_record_name(const LlmConfig&) noexcept { return "LlmConfig"; }
std::string_view config_record_name(const BridgeConfig&) noexcept { return "BridgeConfig"; }
std::string_view config_record_name(const BridgeTlsConfig&) noexcept { return "BridgeTlsConfig"; }
std::string_view config_record_name(const LoggingConfig&) noexcept { return "LoggingConfig"; }
std::string_view config_record_name(const AuditConfig&) noexcept { return "AuditConfig"; }
std::string_view config_record_name(const ObservabilityConfig&) noexcept { return "ObservabilityConfig"; }
std::string_view config_record_name(const ComputeConfig&) noexcept { return "ComputeConfig"; }
std::string_view config_record_name(const TlsConfig&) noexcept { return "TlsConfig"; }
std::string_view config_record_name(const RegionConfig&) noexcept { return "RegionConfig"; }
std::string_view config_record_name(const ShardingConfig&) noexcept { return "ShardingConfig"; }
std::string_view config_record_name(const ShardNode&) noexcept { return "ShardNode"; }
std::string_view config_record_name(const RaftConfig&) noexcept { return "RaftConfig"; }
std::string_view config_record_name(const RaftPeerConfig&) noexcept { return "RaftPeerConfig"; }
std::string_view config_record_name(const ReplicationConfig&) noexcept { return "ReplicationConfig"; }
std::string_view config_record_name(const EventRetentionConfig&) noexcept { return "EventRetentionConfig"; }
std::string_view config_record_name(const CdcConfig&) noexcept { return "CdcConfig"; }
std::string_view config_record_name(const EmbeddingConfig&) noexcept { return "EmbeddingConfig"; }
std::string_view config_record_name(const ChatModelConfig&) noexcept { return "ChatModelConfig"; }
std::string_view config_record_name(const IndexAdvisorConfig&) noexcept { return "IndexAdvisorConfig"; }
std::string_view config_record_name(const S3Config&) noexcept { return "S3Config"; }
std::string_view config_record_name(const S3AccessKey&) noexcept { return "S3AccessKey"; }
std::string_view config_record_name(const RebalanceConfig&) noexcept { return "RebalanceConfig"; }
std::string_view config_record_name(const CacheSnapshotConfig&) noexcept { return "CacheSnapshotConfig"; }
std::string_view config_record_name(const SyncRule&) noexcept { return "SyncRule"; }
std::string_view config_record_name(const CacheRefreshRule&) noexcept { return "CacheRefreshRule"; }
std::string_view config_record_name(const TracingConfig&) noexcept { return "TracingConfig"; }
std::string_view config_record_name(const RedactionRule&) noexcept { return "RedactionRule"; }
std::string_view config_record_name(const TimeTravelConfig&) noexcept { return "TimeTravelConfig"; }
std::string_view config_record_name(const RegionEndpoint&) noexcept { return "RegionEndpoint"; }
std::string_view config_record_name(const ModulePlacementConfig&) noexcept { return "ModulePlacementConfig"; }
std::string_view config_record_name(const ProjectionConfig&) noexcept { return "ProjectionConfig"; }

std::span<const std::string_view> config_required_keys(const ShardNode&) noexcept {
  return config_read_record_detail::kIdAddress;
}
std::span<const std::string_view> config_required_keys(const RaftPeerConfig&) noexcept {
  return config_read_record_detail::kIdAddress;
}
std::span<const std::string_view> config_required_keys(const RedactionRule&) noexcept {
  return config_read_record_detail::kRedactionRequired;
}
std::span<const std::string_view> config_required_keys(const RegionEndpoint&) noexcept {
  return config_read_record_detail::kRegionRequired;
}
std::span<const std::string_view> config_required_keys(const ProjectionConfig&) noexcept {
  return config_read_record_detail::kProjectionRequired;
}

std::span<const ConfigKeyAlias> config_key_aliases(const RegionEndpoint&) noexcept {
  return config_read_record_detail::kRegionAliases;
}

bool config_is_usize_key(std::string_view key) noexcept {
  for (auto k : config_read_record_detail::kUsizeKeys) {
    if (k == key) return true;
  }
  return false;
}

namespace config_read_record_detail {

template <typename T>
ConfigReadStatus store(ConfigRead<T>&& read, T& out) {
  if (!read) return std::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}

}  // namespace config_read_record_detail

ConfigReadStatus config_read_into(TomlValue&& value, std::string& out, std::string_view) {
  return config_read_record_detail::store(config_read_text(std::move(value)), out);
}
ConfigReadStatus config_read_into(TomlValue&& value, bool& out, std::string_view) {
  return config_read_record_detail::store(config_read_bool(std::move(value)), out);
}
ConfigReadStatus config_read_into(TomlValue&& value, std::uint16_t& out, std::string_view) {
  return config_read_record_detail::store(config_read_u16(std::move(value)), out);
}
ConfigReadStatus config_read_into(TomlValue&& value, std::uint32_t& out, std::string_view) {
  return config_read_record_detail::store(config_read_u32(std::move(value)), out);
}
ConfigReadStatus config_read_into(TomlValue&& value, std::uint64_t& out, std::string_view key) {
  if (config_is_usize_key(key)) return config_read_record_detail::store(config_read_usize(std::move(value)), out);
  return config_read_record_detail::store(config_read_u64(std::move(value)), out);
}
ConfigReadStatus config_read_into(TomlValue&& value, std::vector<std::string>& out, std::string_view) {
  return config_read_record_detail::store(config_read_text_list(std::move(value)), out);
}

}  // namespace quorvyn::config
