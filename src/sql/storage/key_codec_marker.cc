#include "sql/storage/key_codec_marker.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <utility>

#include "base/json/json.h"
#include "sql/catalog/catalog_keys.h"
#include "sql/catalog/catalog_store.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {
namespace key_codec_marker_detail {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// The members after `codec_version`, kept whole until `state` says which of
// them belong to the marker: a settled marker ignores what a migrating one needs.
struct Member {
  std::string key;
  nlohmann::json value;
};

const nlohmann::json* find_once(const std::vector<Member>& members, std::string_view key, std::string& duplicate) {
  const nlohmann::json* found = nullptr;
  for (const auto& m : members) {
    if (m.key != key) continue;
    if (found) duplicate = std::string(key);
    found = &m.value;
  }
  return found;
}

base::Result<KeyCodecState> read_state(const nlohmann::json& v) {
  if (v.is_string()) {
    const auto& name = v.get_ref<const std::string&>();
    if (name == "settled") return KeyCodecState::Settled;
    if (name == "migrating") return KeyCodecState::Migrating;
    return base::fail(base::json_error(base::json_unknown_variant_message(name, "`settled` or `migrating`")));
  }
  if (v.is_number_unsigned() || v.is_number_integer()) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() < 2) {
      return v.get<std::uint64_t>() == 0 ? KeyCodecState::Settled : KeyCodecState::Migrating;
    }
    return base::fail(
        base::json_error(base::json_invalid_value_message(base::json_found(v), "variant index 0 <= i < 2")));
  }
  return base::fail(base::json_invalid_type(v, "variant identifier"));
}

base::Result<KeyCodecMeta> read_marker(base::JsonText& t) {
  auto c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
  if (*c != '{') return base::fail(t.invalid_type("struct KeyCodecMeta"));
  if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
  t.bump();
  std::optional<std::uint32_t> version;
  std::vector<Member> rest;
  bool first = true;
  for (;;) {
    auto key = t.next_key(first);
    if (!key) return base::fail(std::move(key.error()));
    if (!*key) break;
    if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
    if (**key == "codec_version") {
      if (version) return base::fail(t.error(base::json_duplicate_field_message("codec_version")));
      auto v = base::json_read_unsigned(t, kU32Max, "u32");
      if (!v) return base::fail(std::move(v.error()));
      version = static_cast<std::uint32_t>(*v);
      continue;
    }
    auto value = t.parse_value();
    if (!value) return base::fail(std::move(value.error()));
    rest.push_back(Member{std::move(**key), std::move(*value)});
  }
  if (auto s = t.end_object(); !s) return base::fail(std::move(s.error()));
  t.leave();
  auto fail_here = [&](std::string message) { return base::fail(t.error(message)); };
  if (!version) return fail_here(base::json_missing_field_message("codec_version"));
  KeyCodecMeta meta;
  meta.codec_version = *version;
  std::string duplicate;
  const nlohmann::json* state = find_once(rest, "state", duplicate);
  if (!duplicate.empty()) return fail_here(base::json_duplicate_field_message(duplicate));
  if (!state) return fail_here(base::json_missing_field_message("state"));
  auto st = read_state(*state);
  if (!st) return base::fail(t.locate(st.error()));
  meta.state = *st;
  if (meta.state == KeyCodecState::Settled) return meta;
  const nlohmann::json* fields[3] = {};
  constexpr std::string_view kNames[3] = {"from", "to", "tables_done"};
  for (int i = 0; i < 3; ++i) {
    fields[i] = find_once(rest, kNames[i], duplicate);
    if (!duplicate.empty()) return fail_here(base::json_duplicate_field_message(duplicate));
  }
  for (int i = 0; i < 3; ++i) {
    if (!fields[i]) return fail_here(base::json_missing_field_message(kNames[i]));
  }
  auto from = base::json_read_unsigned(base::JsonNode(*fields[0], 1), kU32Max, "u32");
  if (!from) return base::fail(t.locate(from.error()));
  auto to = base::json_read_unsigned(base::JsonNode(*fields[1], 1), kU32Max, "u32");
  if (!to) return base::fail(t.locate(to.error()));
  auto done = base::JsonVectorReader<base::JsonStringReader>{}.read(base::JsonNode(*fields[2], 1));
  if (!done) return base::fail(t.locate(done.error()));
  meta.from = static_cast<std::uint32_t>(*from);
  meta.to = static_cast<std::uint32_t>(*to);
  meta.tables_done = std::move(*done);
  return meta;
}

}  // namespace key_codec_marker_detail

storage::StorageKey sql_key_codec_marker_key(std::string_view database) {
  return sql_system_record_key(database, "sql_meta", "key_codec");
}

std::string sql_key_codec_marker_to_json(const KeyCodecMeta& meta) {
  std::string out = fmt::format("{{\"codec_version\":{},\"state\":", meta.codec_version);
  if (meta.state == KeyCodecState::Settled) return out + "\"settled\"}";
  out += fmt::format("\"migrating\",\"from\":{},\"to\":{},\"tables_done\":[", meta.from, meta.to);
  for (std::size_t i = 0; i < meta.tables_done.size(); ++i) {
    if (i > 0) out += ',';
    sql_json_write_string(meta.tables_done[i], out);
  }
  return out + "]}";
}

base::Result<KeyCodecMeta> sql_key_codec_marker_from_json(std::string_view text) {
  base::JsonText t(text, base::JsonInput::Bytes);
  auto meta = key_codec_marker_detail::read_marker(t);
  if (!meta) return meta;
  if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
  return meta;
}

base::Result<WriteIntent> sql_key_codec_marker_put(std::string_view database, const KeyCodecMeta& meta) {
  return sql_catalog_put(sql_key_codec_marker_key(database), sql_key_codec_marker_to_json(meta));
}

base::Status sql_key_codec_marker_write(storage::Storage& s, std::string_view database, const KeyCodecMeta& meta) {
  auto put = sql_key_codec_marker_put(database, meta);
  if (!put) {
    return base::fail(
        base::EngineError::storage(fmt::format("cannot encode the key-codec marker: {}", put.error().message())));
  }
  std::vector<WriteIntent> batch;
  batch.push_back(std::move(*put));
  return s.commit_batch(std::move(batch));
}

base::Status sql_key_codec_marker_init(storage::Storage& s, std::string_view database) {
  auto entry = s.get(sql_key_codec_marker_key(database));
  if (!entry) return base::fail(entry.error());
  if (entry->has_value()) return {};
  auto tables = sql_catalog_tables(s, database);
  if (!tables) return base::fail(tables.error());
  if (!tables->empty()) return {};
  return sql_key_codec_marker_write(s, database, KeyCodecMeta{kSqlKeyCodecNewest, KeyCodecState::Settled, 0, 0, {}});
}

base::Result<KeyCodecMeta> sql_key_codec_marker_read(storage::Storage& s, std::string_view database) {
  auto entry = s.get(sql_key_codec_marker_key(database));
  if (!entry) return base::fail(entry.error());
  if (!entry->has_value()) return KeyCodecMeta{};
  auto meta = sql_key_codec_marker_from_json((*entry)->payload);
  if (!meta) {
    return base::fail(base::EngineError::storage(fmt::format(
        "the SQL key-codec marker for database `{}` is corrupt and cannot be interpreted ({}). Refusing to open "
        "rather than guess which encoding its keys use; restore from a backup.",
        database, meta.error().message())));
  }
  if (meta->codec_version > kSqlKeyCodecNewest) {
    return base::fail(base::EngineError::storage(fmt::format(
        "database `{}` uses SQL key codec v{} but this build understands at most v{}. Refusing to open: reading its "
        "keys with an older codec would silently return wrong or empty results. Upgrade the server.",
        database, meta->codec_version, kSqlKeyCodecNewest)));
  }
  if (meta->state == KeyCodecState::Migrating && (meta->from > kSqlKeyCodecNewest || meta->to > kSqlKeyCodecNewest)) {
    return base::fail(base::EngineError::storage(
        fmt::format("database `{}` is mid-migration from SQL key codec v{} to v{}, and this build understands at "
                    "most v{}. Refusing to open.",
                    database, meta->from, meta->to, kSqlKeyCodecNewest)));
  }
  return meta;
}
base::Result<SqlKeyCodecFlag> sql_key_codec_read_guard(storage::Storage& s, std::string_view database) {
  auto meta = sql_key_codec_marker_read(s, database);
  if (!meta) return base::fail(meta.error());
  if (meta->state == KeyCodecState::Migrating && !meta->tables_done.empty()) {
    return base::fail(base::EngineError::storage(fmt::format(
        "database `{}` has an unfinished SQL key-codec migration from v{} to v{}: {} table(s) were already "
        "rewritten, so reading the database with the v{} codec would silently return wrong or empty results for "
        "them. Re-run the migration to completion, or restore from a backup.",
        database, meta->from, meta->to, meta->tables_done.size(), meta->from)));
  }
  if (meta->codec_version == 1) return false;
  if (meta->codec_version == 2) return true;
  return base::fail(base::EngineError::storage(
      fmt::format("database `{}` declares SQL key codec v{}, which this build              recognises but has no "
                  "encoder for. Refusing rather than guessing.",
                  database, meta->codec_version)));
}

}  // namespace quorvyn::sql
