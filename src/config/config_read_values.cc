#include "config/config_read_values.h"

#include <array>
#include <limits>

#include <fmt/format.h>

#include "base/json/json_messages.h"

namespace quorvyn::config {

namespace config_read_values_detail {

// TOML integers are signed 64-bit, so the widest kinds end at INT64_MAX.
ConfigRead<std::uint64_t> read_unsigned(TomlValue&& value, std::uint64_t max, std::string_view expected) {
  if (value.kind != TomlKind::Integer) return std::unexpected(config_invalid_type(value, expected));
  if (value.integer < 0 || static_cast<std::uint64_t>(value.integer) > max) {
    return std::unexpected(config_read_error(
        base::json_invalid_value_message(fmt::format("integer `{}`", value.integer), expected), value.span));
  }
  return static_cast<std::uint64_t>(value.integer);
}

std::string_view kind_word(TomlKind kind) {
  switch (kind) {
    case TomlKind::String:
      return "string";
    case TomlKind::Integer:
      return "integer";
    case TomlKind::Float:
      return "float";
    case TomlKind::Boolean:
      return "boolean";
    default:
      return "datetime";
  }
}

constexpr std::array<std::string_view, 5> kLogLevels = {"debug", "info", "warn", "error", "off"};
constexpr std::array<std::string_view, 2> kLogFormats = {"text", "json"};
constexpr std::array<std::string_view, 3> kMetricsExposures = {"off", "loopback", "public"};
constexpr std::array<std::string_view, 2> kShardPlacements = {"modulo", "rendezvous"};
constexpr std::array<std::string_view, 2> kRaftPeerRoles = {"voter", "learner"};
constexpr std::array<std::string_view, 2> kRegionRoles = {"primary", "replica"};
constexpr std::array<std::string_view, 2> kPlacementConsistencies = {"primary", "eventual"};
constexpr std::array<std::string_view, 2> kPlacementModes = {"regional-local", "local-read"};

ConfigRead<std::size_t> variant_named(const std::string& name, std::span<const std::string_view> names,
                                      const std::optional<ConfigByteRange>& span) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::unexpected(config_read_error(base::json_unknown_variant_message(name, config_name_list(names)), span));
}

}  // namespace config_read_values_detail

std::string config_found_text(const TomlValue& value) {
  switch (value.kind) {
    case TomlKind::String:
      return base::json_found_string(value.text);
    case TomlKind::Integer:
      return fmt::format("integer `{}`", value.integer);
    case TomlKind::Float:
      return base::json_found_float(value.floating);
    case TomlKind::Boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case TomlKind::Array:
    case TomlKind::ArrayOfTables:
      return "sequence";
    default:
      return "map";
  }
}

ConfigReadError config_invalid_type(const TomlValue& value, std::string_view expected) {
  return config_read_error(base::json_invalid_type_message(config_found_text(value), expected), value.span);
}

std::string config_name_list(std::span<const std::string_view> names) { return base::json_one_of(names); }

ConfigRead<std::string> config_read_text(TomlValue&& value) {
  if (value.kind != TomlKind::String) return std::unexpected(config_invalid_type(value, kConfigExpectString));
  return std::move(value.text);
}

ConfigRead<bool> config_read_bool(TomlValue&& value) {
  if (value.kind != TomlKind::Boolean) return std::unexpected(config_invalid_type(value, kConfigExpectBool));
  return value.boolean;
}

ConfigRead<std::uint16_t> config_read_u16(TomlValue&& value) {
  auto v = config_read_values_detail::read_unsigned(std::move(value), 65535, kConfigExpectU16);
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<std::uint16_t>(*v);
}

ConfigRead<std::uint32_t> config_read_u32(TomlValue&& value) {
  auto v = config_read_values_detail::read_unsigned(std::move(value), 4294967295ULL, kConfigExpectU32);
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<std::uint32_t>(*v);
}

ConfigRead<std::uint64_t> config_read_u64(TomlValue&& value) {
  return config_read_values_detail::read_unsigned(std::move(value), std::numeric_limits<std::int64_t>::max(),
                                                  kConfigExpectU64);
}

ConfigRead<std::uint64_t> config_read_usize(TomlValue&& value) {
  return config_read_values_detail::read_unsigned(std::move(value), std::numeric_limits<std::int64_t>::max(),
                                                  kConfigExpectUsize);
}

ConfigRead<std::vector<std::string>> config_read_text_list(TomlValue&& value) {
  if (!value.is_array()) return std::unexpected(config_invalid_type(value, kConfigExpectSequence));
  std::vector<std::string> out;
  out.reserve(value.elements.size());
  for (auto& element : value.elements) {
    auto text = config_read_text(std::move(element));
    if (!text) return std::unexpected(std::move(text.error()));
    out.push_back(std::move(*text));
  }
  return out;
}

ConfigRead<std::size_t> config_read_variant(TomlValue&& value, std::span<const std::string_view> names) {
  namespace detail = config_read_values_detail;
  const auto span = value.span;
  if (value.kind == TomlKind::String) return detail::variant_named(value.text, names, span);
  if (!value.is_table()) return std::unexpected(config_read_error("wanted string or table", span));
  if (value.entries.empty()) {
    return std::unexpected(config_read_error("wanted exactly 1 element, found 0 elements", span));
  }
  if (value.entries.size() > 1) {
    return std::unexpected(config_read_error("wanted exactly 1 element, more than 1 element", span));
  }
  TomlEntry& entry = value.entries.front();
  auto index = detail::variant_named(entry.key, names, entry.key_span ? entry.key_span : span);
  if (!index) return index;
  // The members carry no data, so the entry's value must be empty.
  const TomlValue& inner = entry.value;
  const auto inner_span = inner.span ? inner.span : span;
  if (inner.is_table()) {
    if (!inner.entries.empty()) return std::unexpected(config_read_error("expected empty table", inner_span));
  } else if (inner.is_array()) {
    if (!inner.elements.empty()) return std::unexpected(config_read_error("expected empty array", inner_span));
  } else {
    return std::unexpected(
        config_read_error(fmt::format("expected table, found {}", detail::kind_word(inner.kind)), inner_span));
  }
  return index;
}

std::span<const std::string_view> config_variant_names(LogLevel) noexcept {
  return config_read_values_detail::kLogLevels;
}
std::span<const std::string_view> config_variant_names(LogFormat) noexcept {
  return config_read_values_detail::kLogFormats;
}
std::span<const std::string_view> config_variant_names(MetricsExposure) noexcept {
  return config_read_values_detail::kMetricsExposures;
}
std::span<const std::string_view> config_variant_names(ShardPlacement) noexcept {
  return config_read_values_detail::kShardPlacements;
}
std::span<const std::string_view> config_variant_names(RaftPeerRole) noexcept {
  return config_read_values_detail::kRaftPeerRoles;
}
std::span<const std::string_view> config_variant_names(RegionRole) noexcept {
  return config_read_values_detail::kRegionRoles;
}
std::span<const std::string_view> config_variant_names(PlacementConsistency) noexcept {
  return config_read_values_detail::kPlacementConsistencies;
}
std::span<const std::string_view> config_variant_names(PlacementMode) noexcept {
  return config_read_values_detail::kPlacementModes;
}

ConfigRead<LogLevel> config_read_log_level(TomlValue&& value) { return config_read_enum<LogLevel>(std::move(value)); }
ConfigRead<LogFormat> config_read_log_format(TomlValue&& value) {
  return config_read_enum<LogFormat>(std::move(value));
}
ConfigRead<MetricsExposure> config_read_metrics_exposure(TomlValue&& value) {
  return config_read_enum<MetricsExposure>(std::move(value));
}
ConfigRead<ShardPlacement> config_read_placement_strategy(TomlValue&& value) {
  return config_read_enum<ShardPlacement>(std::move(value));
}
ConfigRead<RaftPeerRole> config_read_raft_role(TomlValue&& value) {
  return config_read_enum<RaftPeerRole>(std::move(value));
}
ConfigRead<RegionRole> config_read_region_role(TomlValue&& value) {
  return config_read_enum<RegionRole>(std::move(value));
}
ConfigRead<PlacementConsistency> config_read_placement_consistency(TomlValue&& value) {
  return config_read_enum<PlacementConsistency>(std::move(value));
}
ConfigRead<PlacementMode> config_read_placement_mode(TomlValue&& value) {
  return config_read_enum<PlacementMode>(std::move(value));
}

}  // namespace quorvyn::config
