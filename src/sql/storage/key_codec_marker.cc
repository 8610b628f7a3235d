#include "sql/storage/key_codec_marker.h"

#include <fmt/format.h>

#include <limits>

#include "base/json/json_text.h"
#include "sql/catalog/catalog_store.h"

namespace quorvyn::sql {
namespace key_codec_marker_detail {

base::Result<std::uint32_t> read_u32(const nlohmann::json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) return base::fail(base::EngineError::serde(fmt::format("missing field `{}`", name)));
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return base::fail(base::EngineError::serde(fmt::format("invalid value for `{}`, expected u32", name)));
  }
  return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

}  // namespace key_codec_marker_detail

storage::StorageKey sql_key_codec_marker_key(std::string_view database) {
  storage::StorageKey k;
  k.database = std::string(database);
  k.model = storage::DataModel::SystemRecord;
  k.ns = "sql_meta";
  k.key = "key_codec";
  return k;
}

std::string sql_key_codec_marker_to_json(const KeyCodecMeta& meta) {
  std::string out = fmt::format("{{\"codec_version\":{},\"state\":", meta.codec_version);
  if (meta.state == KeyCodecState::Settled) return out + "\"settled\"}";
  out += fmt::format("\"migrating\",\"from\":{},\"to\":{},\"tables_done\":[", meta.from, meta.to);
  for (std::size_t i = 0; i < meta.tables_done.size(); ++i) {
    if (i > 0) out += ',';
    out += base::json_dump(nlohmann::json(meta.tables_done[i]));
  }
  return out + "]}";
}

base::Result<KeyCodecMeta> sql_key_codec_marker_from_json(std::string_view text) {
  using key_codec_marker_detail::read_u32;
  auto doc = base::parse_json_strict(text);
  if (!doc) return base::fail(doc.error());
  if (!doc->is_object()) return base::fail(base::EngineError::serde("invalid type, expected struct KeyCodecMeta"));
  KeyCodecMeta meta;
  auto version = read_u32(*doc, "codec_version");
  if (!version) return base::fail(version.error());
  meta.codec_version = *version;
  auto state = doc->find("state");
  if (state == doc->end()) return base::fail(base::EngineError::serde("missing field `state`"));
  if (!state->is_string()) return base::fail(base::EngineError::serde("invalid type for `state`, expected a string"));
  const auto& name = state->get_ref<const std::string&>();
  if (name == "settled") return meta;
  if (name != "migrating") {
    return base::fail(
        base::EngineError::serde(fmt::format("unknown variant `{}`, expected `settled` or `migrating`", name)));
  }
  meta.state = KeyCodecState::Migrating;
  auto from = read_u32(*doc, "from");
  if (!from) return base::fail(from.error());
  auto to = read_u32(*doc, "to");
  if (!to) return base::fail(to.error());
  meta.from = *from;
  meta.to = *to;
  auto done = doc->find("tables_done");
  if (done == doc->end()) return base::fail(base::EngineError::serde("missing field `tables_done`"));
  if (!done->is_array())
    return base::fail(base::EngineError::serde("invalid type for `tables_done`, expected a sequence"));
  for (const auto& t : *done) {
    if (!t.is_string()) return base::fail(base::EngineError::serde("invalid type in `tables_done`, expected a string"));
    meta.tables_done.push_back(t.get<std::string>());
  }
  return meta;
}

base::Result<WriteIntent> sql_key_codec_marker_put(std::string_view database, const KeyCodecMeta& meta) {
  storage::StorageValue value;
  value.payload = sql_key_codec_marker_to_json(meta);
  value.version = 1;
  return WriteIntent::put(sql_key_codec_marker_key(database), std::move(value));
}

base::Status sql_key_codec_marker_write(storage::Storage& s, std::string_view database, const KeyCodecMeta& meta) {
  auto put = sql_key_codec_marker_put(database, meta);
  if (!put) return base::fail(put.error());
  std::vector<WriteIntent> batch;
  batch.push_back(std::move(*put));
  return s.commit_batch(std::move(batch));
}

base::Status sql_key_codec_marker_seed(storage::Storage& s, std::string_view database) {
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
