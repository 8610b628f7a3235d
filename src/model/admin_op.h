// The administration family: management and node-to-node operations of a
// clustered server. Four variants carry nothing (Ping, Status,
// RebalanceStatus, RebalanceResume) and may be sent as their bare name; the
// other eleven are records. In the array form every field takes its place,
// optional ones included (null for none); only ClusterJoin's `promote` may be
// left off the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/enum_spec.h"
#include "model/shard_entry.h"
#include "model/shard_node.h"

namespace quorvyn::model {

struct AdminPing {};
struct AdminStatus {};
struct AdminRaftMessage {
  std::string from;
  std::vector<std::uint8_t> payload;
};
struct AdminClusterJoin {
  std::string id;
  std::string address;
  bool promote = false;
};
struct AdminClusterBackup {
  std::string name;
  std::string phase;
};
struct AdminRebalanceStart {
  std::vector<ShardNode> previous_nodes;
  std::optional<std::uint32_t> shards;
};
struct AdminRebalanceStatus {};
struct AdminRebalanceResume {};
struct AdminRebalanceReclaim {
  bool dry_run = false;
};
struct AdminShardExport {
  std::uint32_t shard = 0;
  std::string database;
  std::uint64_t offset = 0;
  std::uint32_t limit = 0;
};
struct AdminShardImport {
  std::uint32_t shard = 0;
  std::string database;
  std::vector<ShardEntry> entries;
};
struct AdminTwoPcInDoubt {
  std::uint64_t min_age_ms = 0;
};
struct AdminTwoPcForceResolve {
  std::string txn;
  bool commit = false;
  bool acknowledge_divergence_risk = false;
};
struct AdminReplicationStream {
  std::string consumer;
  std::optional<std::string> after;
  std::optional<std::string> database_filter;
  std::uint32_t limit = 0;
};
struct AdminReplicationAck {
  std::string consumer;
  std::string event_id;
};

using AdminOp =
    std::variant<AdminPing, AdminStatus, AdminRaftMessage, AdminClusterJoin, AdminClusterBackup, AdminRebalanceStart,
                 AdminRebalanceStatus, AdminRebalanceResume, AdminRebalanceReclaim, AdminShardExport, AdminShardImport,
                 AdminTwoPcInDoubt, AdminTwoPcForceResolve, AdminReplicationStream, AdminReplicationAck>;

inline constexpr std::array<std::string_view, 15> kAdminOpNames = {
    "Ping",           "Status",          "RaftMessage",       "ClusterJoin",       "ClusterBackup",
    "RebalanceStart", "RebalanceStatus", "RebalanceResume",   "RebalanceReclaim",  "ShardExport",
    "ShardImport",    "TwoPcInDoubt",    "TwoPcForceResolve", "ReplicationStream", "ReplicationAck"};

namespace admin_fields {
inline constexpr std::array<std::string_view, 2> kRaftMessage = {"from", "payload"};
inline constexpr std::array<std::string_view, 3> kClusterJoin = {"id", "address", "promote"};
inline constexpr std::array<std::string_view, 2> kClusterBackup = {"name", "phase"};
inline constexpr std::array<std::string_view, 2> kRebalanceStart = {"previous_nodes", "shards"};
inline constexpr std::array<std::string_view, 1> kRebalanceReclaim = {"dry_run"};
inline constexpr std::array<std::string_view, 4> kShardExport = {"shard", "database", "offset", "limit"};
inline constexpr std::array<std::string_view, 3> kShardImport = {"shard", "database", "entries"};
inline constexpr std::array<std::string_view, 1> kTwoPcInDoubt = {"min_age_ms"};
inline constexpr std::array<std::string_view, 3> kTwoPcForceResolve = {"txn", "commit", "acknowledge_divergence_risk"};
inline constexpr std::array<std::string_view, 4> kReplicationStream = {"consumer", "after", "database_filter", "limit"};
inline constexpr std::array<std::string_view, 2> kReplicationAck = {"consumer", "event_id"};
inline constexpr std::array<std::string_view, 2> kShardNode = {"id", "address"};
inline constexpr std::array<std::string_view, 7> kShardEntry = {"namespace", "key",     "value", "expires_at_ms",
                                                                "version",   "deleted", "model"};
}  // namespace admin_fields

// The family payload (variant name and payload), both forms.
const base::EnumSpec<AdminOp>& op_admin_op_spec();

}  // namespace quorvyn::model
