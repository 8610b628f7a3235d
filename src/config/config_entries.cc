#include "config/config_entries.h"

namespace quorvyn::config {

std::string config_default_projection_refresh() { return "async"; }

SyncRule config_sync_rule_defaults() { return SyncRule{}; }

CacheRefreshRule config_cache_refresh_rule_defaults() { return CacheRefreshRule{}; }

S3AccessKey config_s3_access_key_defaults() { return S3AccessKey{}; }

}  // namespace quorvyn::config
