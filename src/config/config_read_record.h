// The one frame by which every configuration record is read, whatever its
// place in the file: a section, a nested table, an element of a list of
// records or an entry of a map of named entries. The record's keys, their
// order and their kinds come from its key list in config_fields.h; the few
// rules that go beyond it (the record's name in messages, required keys, the
// second name `address` of a region's `endpoint`, the keys counted in usize)
// are the traits below.
//
// Frame: a table or inline table is read key by key (unknown key: "unknown
// field"; repeated field: "duplicate field"; a value's error gains the key at
// the front of its key path; absent keys keep the record's defaults; a missing
// required key: "missing field"). An array or array of tables is read by
// position, a short array failing only before a required key ("invalid
// length"). A date-time is a table of one unknown key. Any other value:
// "invalid type: {}, expected struct <Name>". An error without a position
// takes the position of the value handed in.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "config/config_fields.h"
#include "config/config_read_error.h"
#include "config/config_read_values.h"
#include "config/toml_adapter.h"

namespace quorvyn::config {

using ConfigReadStatus = std::expected<void, ConfigReadError>;

// The record's type name as messages print it after "struct ".
std::string_view config_record_name(const ServerConfig&) noexcept;
std::string_view config_record_name(const ModulesConfig&) noexcept;
std::string_view config_record_name(const ResourcesConfig&) noexcept;
std::string_view config_record_name(const CacheConfig&) noexcept;
std::string_view config_record_name(const StorageConfig&) noexcept;
std::string_view config_record_name(const SecurityConfig&) noexcept;
std::string_view config_record_name(const LoginRateLimitConfig&) noexcept;
std::string_view config_record_name(const LlmConfig&) noexcept;
std::string_view config_record_name(const BridgeConfig&) noexcept;
std::string_view config_record_name(const BridgeTlsConfig&) noexcept;
std::string_view config_record_name(const LoggingConfig&) noexcept;
std::string_view config_record_name(const AuditConfig&) noexcept;
std::string_view config_record_name(const ObservabilityConfig&) noexcept;
std::string_view config_record_name(const ComputeConfig&) noexcept;
std::string_view config_record_name(const TlsConfig&) noexcept;
std::string_view config_record_name(const RegionConfig&) noexcept;
std::string_view config_record_name(const ShardingConfig&) noexcept;
std::string_view config_record_name(const ShardNode&) noexcept;
std::string_view config_record_name(const RaftConfig&) noexcept;
std::string_view config_record_name(const RaftPeerConfig&) noexcept;
std::string_view config_record_name(const ReplicationConfig&) noexcept;
std::string_view config_record_name(const EventRetentionConfig&) noexcept;
std::string_view config_record_name(const CdcConfig&) noexcept;
std::string_view config_record_name(const EmbeddingConfig&) noexcept;
std::string_view config_record_name(const ChatModelConfig&) noexcept;
std::string_view config_record_name(const IndexAdvisorConfig&) noexcept;
std::string_view config_record_name(const S3Config&) noexcept;
std::string_view config_record_name(const S3AccessKey&) noexcept;
std::string_view config_record_name(const RebalanceConfig&) noexcept;
std::string_view config_record_name(const CacheSnapshotConfig&) noexcept;
std::string_view config_record_name(const SyncRule&) noexcept;
std::string_view config_record_name(const CacheRefreshRule&) noexcept;
std::string_view config_record_name(const TracingConfig&) noexcept;
std::string_view config_record_name(const RedactionRule&) noexcept;
std::string_view config_record_name(const TimeTravelConfig&) noexcept;
std::string_view config_record_name(const RegionEndpoint&) noexcept;
std::string_view config_record_name(const ModulePlacementConfig&) noexcept;
std::string_view config_record_name(const ProjectionConfig&) noexcept;

// Keys that have no default: an entry without them is refused.
std::span<const std::string_view> config_required_keys(const ShardNode&) noexcept;
std::span<const std::string_view> config_required_keys(const RaftPeerConfig&) noexcept;
std::span<const std::string_view> config_required_keys(const RedactionRule&) noexcept;
std::span<const std::string_view> config_required_keys(const RegionEndpoint&) noexcept;
std::span<const std::string_view> config_required_keys(const ProjectionConfig&) noexcept;
template <typename R>
std::span<const std::string_view> config_required_keys(const R&) noexcept {
  return {};
}

// A second name of a key, accepted in tables and listed before the key in
// the unknown-field message.
struct ConfigKeyAlias {
  std::string_view alias;
  std::string_view key;
};
std::span<const ConfigKeyAlias> config_key_aliases(const RegionEndpoint&) noexcept;
template <typename R>
std::span<const ConfigKeyAlias> config_key_aliases(const R&) noexcept {
  return {};
}

// True for the 64-bit keys that messages name "usize" rather than "u64".
bool config_is_usize_key(std::string_view key) noexcept;

// Value readers by member type; `key` picks u64 or usize for 64-bit members.
ConfigReadStatus config_read_into(TomlValue&& value, std::string& out, std::string_view key);
ConfigReadStatus config_read_into(TomlValue&& value, bool& out, std::string_view key);
ConfigReadStatus config_read_into(TomlValue&& value, std::uint16_t& out, std::string_view key);
ConfigReadStatus config_read_into(TomlValue&& value, std::uint32_t& out, std::string_view key);
ConfigReadStatus config_read_into(TomlValue&& value, std::uint64_t& out, std::string_view key);
ConfigReadStatus config_read_into(TomlValue&& value, std::vector<std::string>& out, std::string_view key);

template <ConfigEnum E>
ConfigReadStatus config_read_into(TomlValue&& value, E& out, std::string_view) {
  auto v = config_read_enum<E>(std::move(value));
  if (!v) return std::unexpected(std::move(v.error()));
  out = *v;
  return {};
}

template <typename T>
ConfigReadStatus config_read_into(TomlValue&& value, std::optional<T>& out, std::string_view key) {
  T v{};
  auto status = config_read_into(std::move(value), v, key);
  if (!status) return status;
  out = std::move(v);
  return {};
}

template <ConfigRecord R>
ConfigRead<R> config_read_struct(TomlValue&& value);
template <ConfigRecord R>
ConfigRead<std::vector<R>> config_read_record_list(TomlValue&& value);
template <ConfigRecord R>
ConfigRead<std::map<std::string, R>> config_read_record_map(TomlValue&& value);

template <ConfigRecord R>
ConfigReadStatus config_read_into(TomlValue&& value, R& out, std::string_view) {
  auto v = config_read_struct<R>(std::move(value));
  if (!v) return std::unexpected(std::move(v.error()));
  out = std::move(*v);
  return {};
}

template <ConfigRecord R>
ConfigReadStatus config_read_into(TomlValue&& value, std::vector<R>& out, std::string_view) {
  auto v = config_read_record_list<R>(std::move(value));
  if (!v) return std::unexpected(std::move(v.error()));
  out = std::move(*v);
  return {};
}

template <ConfigRecord R>
ConfigReadStatus config_read_into(TomlValue&& value, std::map<std::string, R>& out, std::string_view) {
  auto v = config_read_record_map<R>(std::move(value));
  if (!v) return std::unexpected(std::move(v.error()));
  out = std::move(*v);
  return {};
}

namespace config_read_record_detail {

// The record's keys in declaration order.
template <ConfigRecord R>
const std::vector<std::string_view>& keys() {
  static const std::vector<std::string_view> list = [] {
    std::vector<std::string_view> out;
    R record{};
    config_visit_fields(record, [&](const char* key, auto&, auto...) { out.push_back(key); });
    return out;
  }();
  return list;
}

// The names the unknown-field message lists: each key preceded by its aliases.
template <ConfigRecord R>
const std::string& key_list_text() {
  static const std::string text = [] {
    std::vector<std::string_view> names;
    for (auto key : keys<R>()) {
      for (const auto& a : config_key_aliases(R{})) {
        if (a.key == key) names.push_back(a.alias);
      }
      names.push_back(key);
    }
    return config_name_list(names);
  }();
  return text;
}

template <ConfigRecord R>
std::optional<std::size_t> field_index(std::string_view name) {
  const auto& list = keys<R>();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name) return i;
  }
  for (const auto& a : config_key_aliases(R{})) {
    if (a.alias == name) return field_index<R>(a.key);
  }
  return std::nullopt;
}

template <ConfigRecord R>
bool is_required(std::string_view key) {
  for (auto k : config_required_keys(R{})) {
    if (k == key) return true;
  }
  return false;
}

template <ConfigRecord R>
ConfigReadStatus read_field(R& record, std::size_t index, TomlValue&& value) {
  std::size_t i = 0;
  ConfigReadStatus status;
  config_visit_fields(record, [&](const char* key, auto& member, auto...) {
    if (i++ == index) status = config_read_into(std::move(value), member, key);
  });
  return status;
}

std::string struct_expectation(std::string_view name);

template <ConfigRecord R>
ConfigRead<R> read_table(std::vector<TomlEntry>&& entries) {
  R record{};
  const auto& list = keys<R>();
  std::vector<bool> seen(list.size(), false);
  for (auto& entry : entries) {
    auto index = field_index<R>(entry.key);
    if (!index) {
      return std::unexpected(config_read_error(
          fmt::format("unknown field `{}`, expected {}", entry.key, key_list_text<R>()), entry.key_span));
    }
    if (seen[*index]) {
      return std::unexpected(config_read_error(fmt::format("duplicate field `{}`", list[*index]), entry.key_span));
    }
    seen[*index] = true;
    const auto value_span = entry.value.span ? entry.value.span : entry.key_span;
    auto status = read_field(record, *index, std::move(entry.value));
    if (!status) {
      ConfigReadError error = std::move(status.error());
      if (!error.position) error.position = value_span;
      error.key_path.insert(error.key_path.begin(), std::string(list[*index]));
      return std::unexpected(std::move(error));
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!seen[i] && is_required<R>(list[i])) {
      return std::unexpected(config_read_error(fmt::format("missing field `{}`", list[i])));
    }
  }
  return record;
}

template <ConfigRecord R>
ConfigRead<R> read_sequence(std::vector<TomlValue>&& elements) {
  R record{};
  const auto& list = keys<R>();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i >= elements.size()) {
      if (is_required<R>(list[i])) {
        return std::unexpected(config_read_error(
            fmt::format("invalid length {}, expected {} with {} element{}", elements.size(),
                        struct_expectation(config_record_name(R{})), list.size(), list.size() == 1 ? "" : "s")));
      }
      continue;
    }
    const auto span = elements[i].span;
    auto status = read_field(record, i, std::move(elements[i]));
    if (!status) {
      ConfigReadError error = std::move(status.error());
      if (!error.position) error.position = span;
      return std::unexpected(std::move(error));
    }
  }
  return record;
}

}  // namespace config_read_record_detail

template <ConfigRecord R>
ConfigRead<R> config_read_struct(TomlValue&& value) {
  namespace detail = config_read_record_detail;
  const auto span = value.span;
  ConfigRead<R> result;
  if (value.is_table() || value.kind == TomlKind::DateTime) {
    result = detail::read_table<R>(toml_adapter_take_entries(std::move(value)));
  } else if (value.is_array()) {
    result = detail::read_sequence<R>(std::move(value.elements));
  } else {
    result = std::unexpected(config_invalid_type(value, detail::struct_expectation(config_record_name(R{}))));
  }
  if (!result && !result.error().position) result.error().position = span;
  return result;
}

template <ConfigRecord R>
ConfigRead<std::vector<R>> config_read_record_list(TomlValue&& value) {
  if (!value.is_array()) return std::unexpected(config_invalid_type(value, kConfigExpectSequence));
  std::vector<R> out;
  out.reserve(value.elements.size());
  for (auto& element : value.elements) {
    auto record = config_read_struct<R>(std::move(element));
    if (!record) return std::unexpected(std::move(record.error()));
    out.push_back(std::move(*record));
  }
  return out;
}

// A map of named entries: any entry name, each value one record; ordered by
// name. A date-time offered as the whole map is one entry holding its text.
template <ConfigRecord R>
ConfigRead<std::map<std::string, R>> config_read_record_map(TomlValue&& value) {
  const auto span = value.span;
  if (!value.is_table() && value.kind != TomlKind::DateTime) {
    return std::unexpected(config_invalid_type(value, kConfigExpectMap));
  }
  std::map<std::string, R> out;
  for (auto& entry : toml_adapter_take_entries(std::move(value))) {
    auto record = config_read_struct<R>(std::move(entry.value));
    if (!record) {
      ConfigReadError error = std::move(record.error());
      if (!error.position) error.position = entry.key_span ? entry.key_span : span;
      error.key_path.insert(error.key_path.begin(), entry.key);
      return std::unexpected(std::move(error));
    }
    out.insert_or_assign(std::move(entry.key), std::move(*record));
  }
  return out;
}

}  // namespace quorvyn::config
