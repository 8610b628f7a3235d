#include "config/config_queries.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "config/config_text.h"

namespace quorvyn::config {
namespace config_queries_detail {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four decimal numbers 0..255 separated by dots, no leading zeros, nothing else.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view s) {
  std::array<std::uint8_t, 4> out{};
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= s.size() || s[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    while (pos < s.size() && is_digit(s[pos]) && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(s[pos] - '0');
      ++pos;
    }
    const std::size_t len = pos - start;
    if (len == 0 || value > 255 || (len > 1 && s[start] == '0')) return std::nullopt;
    out[part] = static_cast<std::uint8_t>(value);
  }
  if (pos != s.size()) return std::nullopt;
  return out;
}

// Reads up to `limit` 16-bit groups separated by ':' from `s`, allowing a
// dotted IPv4 tail (two groups) when `allow_v4_tail`. Returns the groups and
// how many bytes were consumed, or nothing on a malformed group.
struct Groups {
  std::array<std::uint16_t, 8> g{};
  std::size_t count = 0;
};

bool read_groups(std::string_view s, std::size_t limit, Groups& out) {
  if (s.empty()) return true;
  std::size_t pos = 0;
  while (true) {
    // An IPv4 tail: the rest of the text holds a dot before any further colon.
    const std::string_view rest = s.substr(pos);
    if (rest.find('.') != std::string_view::npos && rest.find(':') == std::string_view::npos) {
      if (out.count + 2 > limit) return false;
      auto v4 = parse_ipv4(rest);
      if (!v4) return false;
      out.g[out.count++] = static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]);
      out.g[out.count++] = static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]);
      return true;
    }
    if (out.count >= limit) return false;
    unsigned value = 0;
    std::size_t digits = 0;
    while (pos < s.size() && digits < 4 && hex_value(s[pos]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(s[pos]));
      ++pos, ++digits;
    }
    if (digits == 0) return false;
    out.g[out.count++] = static_cast<std::uint16_t>(value);
    if (pos == s.size()) return true;
    if (s[pos] != ':') return false;
    ++pos;
    if (pos == s.size()) return false;  // a trailing single colon
  }
}

// An IPv6 address in the text forms of RFC 4291 section 2.2: eight groups, or
// fewer with one "::" standing for at least one zero group, optionally ending
// in a dotted IPv4 address. No zone index.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view s) {
  const std::size_t gap = s.find("::");
  Groups head;
  Groups tail;
  if (gap == std::string_view::npos) {
    if (!read_groups(s, 8, head) || head.count != 8) return std::nullopt;
    return head.g;
  }
  const std::string_view left = s.substr(0, gap);
  const std::string_view right = s.substr(gap + 2);
  if (right.find("::") != std::string_view::npos) return std::nullopt;
  // The IPv4 tail may only end the address, never precede "::".
  if (left.find('.') != std::string_view::npos) return std::nullopt;
  if (!read_groups(left, 7, head)) return std::nullopt;
  if (!read_groups(right, 7 - head.count, tail)) return std::nullopt;
  std::array<std::uint16_t, 8> out{};
  for (std::size_t i = 0; i < head.count; ++i) out[i] = head.g[i];
  for (std::size_t i = 0; i < tail.count; ++i) out[8 - tail.count + i] = tail.g[i];
  return out;
}

bool equals_ascii_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "{}d", "{}h", "{}m" or "{}s": the largest unit that divides the age exactly.
std::string age_text(std::uint64_t secs) {
  if (secs % 86400 == 0) return fmt::format("{}d", secs / 86400);
  if (secs % 3600 == 0) return fmt::format("{}h", secs / 3600);
  if (secs % 60 == 0) return fmt::format("{}m", secs / 60);
  return fmt::format("{}s", secs);
}

}  // namespace config_queries_detail

std::string config_effective_region_id(const Config& config) {
  return config.region.id ? *config.region.id : config.server.region_id;
}

std::string config_effective_node_id(const Config& config) {
  return config.region.node_id ? *config.region.node_id : config.server.node_id;
}

bool config_is_known_region(const Config& config, std::string_view name) {
  if (name == config_effective_region_id(config)) return true;
  return config.regions.find(std::string(name)) != config.regions.end();
}

bool config_is_loopback_host(std::string_view host) {
  namespace d = config_queries_detail;
  std::string_view h = config_trim(host);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (d::equals_ascii_ignore_case(h, "localhost")) return true;
  if (auto v4 = d::parse_ipv4(h)) return (*v4)[0] == 127;
  if (auto v6 = d::parse_ipv6(h)) {
    for (std::size_t i = 0; i < 7; ++i) {
      if ((*v6)[i] != 0) return false;
    }
    return (*v6)[7] == 1;
  }
  return false;
}

std::optional<std::string> config_check_bind_exposure(const Config& config) {
  if (!config_is_loopback_host(config.server.host)) {
    return fmt::format("[server] host = \"{}\"", config.server.host);
  }
  if (config.bridge.enabled && !config_is_loopback_host(config.bridge.host)) {
    return fmt::format("[bridge] host = \"{}\"", config.bridge.host);
  }
  return std::nullopt;
}

bool config_check_default_admin_exposure(const Config& config) {
  const SecurityConfig& s = config.security;
  if (!s.allow_default_admin) return false;
  const std::string& pw = s.default_admin_password;
  const bool not_a_credential = pw.empty() || pw == "<redacted>" || pw == kConfigBuiltinAdminPassword;
  return not_a_credential && config_check_bind_exposure(config).has_value();
}

std::filesystem::path config_backup_dir(const StorageConfig& storage) {
  if (storage.backup_dir && !config_is_blank(*storage.backup_dir)) {
    return std::filesystem::path(*storage.backup_dir);
  }
  return std::filesystem::path(storage.data_dir) / "backups";
}

std::string config_retention_summary(const EventRetentionConfig& retention) {
  if (!retention.enabled) return "off";
  std::vector<std::string> parts;
  if (retention.max_events != 0) parts.push_back(fmt::format("last {} events", retention.max_events));
  if (retention.max_age_secs != 0) parts.push_back(config_queries_detail::age_text(retention.max_age_secs));
  return fmt::format("keep {} (checked every {}s)", fmt::join(parts, " and "), retention.interval_secs);
}

std::set<std::string> config_raft_voter_ids(const RaftConfig& raft) {
  std::set<std::string> ids;
  for (const RaftPeerConfig& p : raft.peers) {
    if (p.role == RaftPeerRole::Voter) ids.insert(p.id);
  }
  return ids;
}

std::vector<RaftPeerConfig> config_raft_other_peers(const RaftConfig& raft, std::string_view node_id) {
  std::vector<RaftPeerConfig> out;
  for (const RaftPeerConfig& p : raft.peers) {
    if (p.id != node_id) out.push_back(p);
  }
  return out;
}

bool config_is_local_origin(std::string_view origin) {
  if (origin.size() <= 6) return false;
  std::string_view rest;
  if (origin.starts_with("http://")) {
    rest = origin.substr(7);
  } else if (origin.starts_with("https://")) {
    rest = origin.substr(8);
  } else {
    return false;
  }
  constexpr std::array<std::string_view, 4> kHosts = {"127.0.0.1", "localhost", "[::1]", kConfigStudioWebviewHost};
  for (std::string_view host : kHosts) {
    if (!rest.starts_with(host)) continue;
    std::string_view port = rest.substr(host.size());
    if (port.empty()) return true;
    if (port.front() != ':') continue;
    port.remove_prefix(1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
      if (!config_queries_detail::is_digit(c)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace quorvyn::config
