#include "config/config.h"

namespace quorvyn::config {

std::string config_default_storage_engine() { return "append-log-v1"; }

ServerConfig config_server_defaults() { return ServerConfig{}; }

StorageConfig config_storage_defaults() { return StorageConfig{}; }

SecurityConfig config_security_defaults() { return SecurityConfig{}; }

LoggingConfig config_logging_defaults() { return LoggingConfig{}; }

CacheSnapshotConfig config_cache_snapshot_defaults() { return CacheSnapshotConfig{}; }

Config config_default() { return Config{}; }

}  // namespace quorvyn::config
