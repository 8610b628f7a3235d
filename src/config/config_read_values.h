// The value readers shared by every configuration record: texts, booleans,
// unsigned integers of four widths, lists of texts and enumerated values. Each
// consumes one TOML value and returns the typed value or a read error whose
// message names what it expected ("a string", "a boolean", "u16", "u32",
// "u64", "usize", "a sequence"). No kind converts into another: 2.0 is not an
// integer, "8427" is not a port, a single value is not a list. An error that
// has no position takes the position of the value handed in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_enums.h"
#include "config/config_read_error.h"
#include "config/toml_adapter.h"

namespace quorvyn::config {

// The expected-type texts of the value kinds.
inline constexpr std::string_view kConfigExpectString = "a string";
inline constexpr std::string_view kConfigExpectBool = "a boolean";
inline constexpr std::string_view kConfigExpectU16 = "u16";
inline constexpr std::string_view kConfigExpectU32 = "u32";
inline constexpr std::string_view kConfigExpectU64 = "u64";
inline constexpr std::string_view kConfigExpectUsize = "usize";
inline constexpr std::string_view kConfigExpectSequence = "a sequence";
inline constexpr std::string_view kConfigExpectMap = "a map";

// How a found value is named in "invalid type: {}, expected {}": "string \"x\"",
// "integer `5`", "floating point `2.0`", "boolean `true`", "sequence", "map"
// (tables and date-times).
std::string config_found_text(const TomlValue& value);

// "invalid type: {found}, expected {expected}" at the value's position.
ConfigReadError config_invalid_type(const TomlValue& value, std::string_view expected);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string config_name_list(std::span<const std::string_view> names);

ConfigRead<std::string> config_read_text(TomlValue&& value);
ConfigRead<bool> config_read_bool(TomlValue&& value);
ConfigRead<std::uint16_t> config_read_u16(TomlValue&& value);
ConfigRead<std::uint32_t> config_read_u32(TomlValue&& value);
ConfigRead<std::uint64_t> config_read_u64(TomlValue&& value);
ConfigRead<std::uint64_t> config_read_usize(TomlValue&& value);
ConfigRead<std::vector<std::string>> config_read_text_list(TomlValue&& value);

// An enumerated value: a string naming a member, or a table of exactly one
// entry whose key names a member and whose value is empty. `names` are the
// members in declaration order; the result is the position of the name.
ConfigRead<std::size_t> config_read_variant(TomlValue&& value, std::span<const std::string_view> names);

// The member names of each configuration enumeration, in declaration order.
std::span<const std::string_view> config_variant_names(LogLevel) noexcept;
std::span<const std::string_view> config_variant_names(LogFormat) noexcept;
std::span<const std::string_view> config_variant_names(MetricsExposure) noexcept;
std::span<const std::string_view> config_variant_names(ShardPlacement) noexcept;
std::span<const std::string_view> config_variant_names(RaftPeerRole) noexcept;
std::span<const std::string_view> config_variant_names(RegionRole) noexcept;
std::span<const std::string_view> config_variant_names(PlacementConsistency) noexcept;
std::span<const std::string_view> config_variant_names(PlacementMode) noexcept;

template <typename E>
concept ConfigEnum = std::is_enum_v<E> && requires(E e) {
  config_variant_names(e);
};

template <ConfigEnum E>
ConfigRead<E> config_read_enum(TomlValue&& value) {
  auto index = config_read_variant(std::move(value), config_variant_names(E{}));
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<E>(*index);
}

ConfigRead<LogLevel> config_read_log_level(TomlValue&& value);
ConfigRead<LogFormat> config_read_log_format(TomlValue&& value);
ConfigRead<MetricsExposure> config_read_metrics_exposure(TomlValue&& value);
ConfigRead<ShardPlacement> config_read_placement_strategy(TomlValue&& value);
ConfigRead<RaftPeerRole> config_read_raft_role(TomlValue&& value);
ConfigRead<RegionRole> config_read_region_role(TomlValue&& value);
ConfigRead<PlacementConsistency> config_read_placement_consistency(TomlValue&& value);
ConfigRead<PlacementMode> config_read_placement_mode(TomlValue&& value);

}  // namespace quorvyn::config
