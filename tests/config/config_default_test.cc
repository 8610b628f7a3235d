#include <gtest/gtest.h>

#include "config/config.h"

namespace quorvyn::config {
namespace {

TEST(ConfigDefault, ListenersAndIdentity) {
  const Config c = config_default();
  EXPECT_EQ(c.server.host, "127.0.0.1");
  EXPECT_EQ(c.server.port, 8427);
  EXPECT_EQ(c.bridge.port, 8428);
  EXPECT_EQ(c.observability.port, 8429);
  EXPECT_EQ(c.server.protocol, "quorvyn");
  EXPECT_EQ(c.server.node_id, "local-node");
  EXPECT_EQ(c.server.region_id, "local");
  EXPECT_FALSE(c.bridge.enabled);
  EXPECT_TRUE(c.observability.enabled);
  EXPECT_EQ(c.observability.metrics, MetricsExposure::Loopback);
}

TEST(ConfigDefault, SectionValuesThatOtherSubsystemsRelyOn) {
  const Config c = config_default();
  EXPECT_TRUE(c.modules.sql && c.modules.cache && c.modules.llm);
  EXPECT_FALSE(c.modules.document || c.modules.vector || c.modules.graph || c.modules.cluster);
  EXPECT_EQ(c.resources.max_request_bytes, 4194304u);
  EXPECT_EQ(c.resources.max_statement_timeout_ms, 3600000u);
  EXPECT_EQ(c.cache.eviction, "lru");
  EXPECT_EQ(c.storage.data_dir, "./data");
  EXPECT_EQ(c.storage.engine, "append-log-v1");
  EXPECT_EQ(c.storage.segment_max_bytes, 67108864u);
  EXPECT_FALSE(c.storage.backup_dir.has_value());
  EXPECT_FALSE(c.storage.encryption_key_file.has_value());
  EXPECT_EQ(c.security.default_admin_user, "admin");
  EXPECT_EQ(c.security.default_admin_password, "plume");
  EXPECT_FALSE(c.security.dev_auth);
  EXPECT_FALSE(c.security.allow_default_admin);
  EXPECT_EQ(c.security.login_rate_limit.max_failures, 5u);
  EXPECT_EQ(c.security.login_rate_limit.user_backoff_cap_secs, 30u);
  // Logging writes text lines to stderr and the file by default.
  EXPECT_EQ(c.logging.level, LogLevel::Info);
  EXPECT_EQ(c.logging.format, LogFormat::Text);
  EXPECT_TRUE(c.logging.to_stderr);
  EXPECT_TRUE(c.logging.to_file);
  EXPECT_FALSE(c.logging.log_dir.has_value());
  EXPECT_EQ(c.compute.backend, "auto");
  EXPECT_FALSE(c.region.id.has_value());
  EXPECT_EQ(c.region.max_hops, 4u);
  EXPECT_EQ(c.raft.tick_ms, 50u);
  EXPECT_TRUE(c.raft.join.empty());
  EXPECT_EQ(c.replication.retention.max_events, 250000u);
  EXPECT_EQ(c.replication.retention.max_age_secs, 604800u);
  EXPECT_EQ(c.cdc.consumer, "webhook");
  EXPECT_EQ(c.cache_snapshot.databases, std::vector<std::string>{"main"});
  EXPECT_EQ(c.tracing.service_name, "quorvyndb");
  EXPECT_EQ(c.time_travel.interval_s, 3600u);
  EXPECT_TRUE(c.sync.empty() && c.cache_refresh.empty() && c.redaction.empty());
  EXPECT_TRUE(c.regions.empty() && c.placement.empty() && c.projections.empty());
}

TEST(ConfigDefault, SectionDefaultsMatchTheBuiltInConfiguration) {
  const Config c = config_default();
  EXPECT_EQ(config_server_defaults(), c.server);
  EXPECT_EQ(config_storage_defaults(), c.storage);
  EXPECT_EQ(config_security_defaults(), c.security);
  EXPECT_EQ(config_logging_defaults(), c.logging);
  EXPECT_EQ(config_cache_snapshot_defaults(), c.cache_snapshot);
  EXPECT_EQ(config_default_storage_engine(), "append-log-v1");
  EXPECT_EQ(config_default(), c);  // each call builds an equal, fresh record
}

TEST(ConfigDefault, EntryDefaults) {
  const SyncRule sync = config_sync_rule_defaults();
  EXPECT_EQ(sync.database, "main");
  EXPECT_EQ(sync.source_key, "id");
  EXPECT_EQ(sync.node_label, "Document");
  EXPECT_EQ(sync.poll_ms, 1000u);
  const CacheRefreshRule refresh = config_cache_refresh_rule_defaults();
  EXPECT_EQ(refresh.namespace_, "refresh");
  EXPECT_EQ(refresh.every_ms, 60000u);
  EXPECT_EQ(refresh.ttl_ms, 0u);
  const S3AccessKey key = config_s3_access_key_defaults();
  EXPECT_EQ(key.roles, std::vector<std::string>{"app"});
  EXPECT_EQ(key.database, "main");
  EXPECT_EQ(config_default_projection_refresh(), "async");
  EXPECT_EQ(ProjectionConfig{}.refresh, "async");
  EXPECT_EQ(RaftPeerConfig{}.role, RaftPeerRole::Voter);
  EXPECT_EQ(RegionEndpoint{}.role, RegionRole::Primary);
}

TEST(ConfigDefault, SectionNamesInDeclarationOrder) {
  EXPECT_EQ(kConfigSectionNames.size(), 31u);
  EXPECT_EQ(kConfigSectionNames.front(), "server");
  EXPECT_EQ(kConfigSectionNames[10], "compute");
  EXPECT_EQ(kConfigSectionNames[11], "tls");
  EXPECT_EQ(kConfigSectionNames[23], "sync");
  EXPECT_EQ(kConfigSectionNames.back(), "projections");
}

TEST(ConfigEnums, NamesRoundTripExactly) {
  EXPECT_EQ(config_name(LogLevel::Off), "off");
  EXPECT_EQ(config_log_level_from_name("warn"), LogLevel::Warn);
  EXPECT_FALSE(config_log_level_from_name("INFO").has_value());
  EXPECT_EQ(config_name(PlacementMode::RegionalLocal), "regional-local");
  EXPECT_EQ(config_placement_mode_from_name("local-read"), PlacementMode::LocalRead);
  EXPECT_EQ(config_name(ShardPlacement::Rendezvous), "rendezvous");
  EXPECT_EQ(config_raft_peer_role_from_name("learner"), RaftPeerRole::Learner);
  EXPECT_FALSE(config_raft_peer_role_from_name("Voter").has_value());
  EXPECT_EQ(config_metrics_exposure_from_name("public"), MetricsExposure::Public);
  EXPECT_EQ(config_region_role_from_name("replica"), RegionRole::Replica);
  EXPECT_EQ(config_placement_consistency_from_name("eventual"), PlacementConsistency::Eventual);
  EXPECT_EQ(config_log_format_from_name("json"), LogFormat::Json);
}

}  // namespace
}  // namespace quorvyn::config
