// Read-only questions about a Config that validation, server start-up, raft boot,
// the bridge and the command line must answer the same way: which region and
// node this is, whether a host is loopback, which listener is reachable from the
// network, where backups go, and who the raft peers are. All pure functions.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace quorvyn::config {

// The host name under which the desktop studio's webview serves its embedded
// application; origins on it count as local.
inline constexpr std::string_view kConfigStudioWebviewHost = "tauri.localhost";

// [region] id when given (even empty), else [server] region_id.
std::string config_effective_region_id(const Config& config);

// [region] node_id when given (even empty), else [server] node_id.
std::string config_effective_node_id(const Config& config);

// True for the effective region id and for every [regions] entry name.
bool config_is_known_region(const Config& config, std::string_view name);

// True for "localhost" (any ASCII case), a dotted-decimal IPv4 address in
// 127.0.0.0/8 and the IPv6 address ::1 in any standard text form; blanks around
// the host and one pair of enclosing brackets are ignored.
bool config_is_loopback_host(std::string_view host);

// Names the first listener reachable from the network: "[server] host = \"...\""
// or, with the bridge enabled, "[bridge] host = \"...\"". Nothing when both are
// loopback (the probe listener is not considered).
std::optional<std::string> config_check_bind_exposure(const Config& config);

// True when the built-in administrator would be seeded with a password that is
// not a credential (empty, the redaction placeholder or the published default)
// on a network-reachable bind.
bool config_check_default_admin_exposure(const Config& config);

// The backup directory: backup_dir when given and not blank, else <data_dir>/backups.
std::filesystem::path config_backup_dir(const StorageConfig& storage);

// One-line summary such as "keep last 250000 events and 7d (checked every 60s)", or "off".
std::string config_retention_summary(const EventRetentionConfig& retention);

// Ids of the voting [[raft.peers]] entries, each once, in byte order.
std::set<std::string> config_raft_voter_ids(const RaftConfig& raft);

// Copies of the [[raft.peers]] entries whose id differs from node_id, in file order.
std::vector<RaftPeerConfig> config_raft_other_peers(const RaftConfig& raft, std::string_view node_id);

// True for http(s) origins on 127.0.0.1, localhost, [::1] or the studio's
// webview host, with no port or a port of one to five digits, and nothing else.
bool config_is_local_origin(std::string_view origin);

}  // namespace quorvyn::config
