#include "sql/storage/key_migration.h"

#include <fmt/format.h>

#include <algorithm>

#include "sql/storage/key_codec.h"
#include "sql/storage/key_codec_marker.h"
#include "sql/storage/key_v1.h"
#include "sql/storage/row_store.h"

namespace quorvyn::sql {
namespace key_migration_detail {

storage::StorageValue plain_value(std::string payload) {
  storage::StorageValue v;
  v.payload = std::move(payload);
  v.version = 1;
  return v;
}

storage::StorageKey with_key(const storage::StorageKey& base, std::string key) {
  storage::StorageKey k = base;
  k.key = std::move(key);
  return k;
}

}  // namespace key_migration_detail

base::Result<KeyCodecMigrationOutcome> sql_key_codec_migrate(storage::Storage& s, std::string_view database,
                                                             const KeyCodecMigrationCatalog& catalog) {
  using namespace key_migration_detail;
  auto marker = sql_key_codec_marker_read(s, database);
  if (!marker) return base::fail(marker.error());
  if (marker->state == KeyCodecState::Settled && marker->codec_version == 2) {
    return KeyCodecMigrationOutcome{true, {}};
  }
  if (!s.commit_batch_is_durable_and_atomic()) {
    return base::fail(base::EngineError::storage(
        "this storage does not provide a durable, all-or-nothing commit_batch, so a key-codec migration cannot be "
        "made crash-safe on it. Run the migration against the base engine, not a transaction buffer."));
  }
  std::vector<std::string> done;
  if (marker->state == KeyCodecState::Migrating) {
    done = marker->tables_done;
  } else if (auto w = sql_key_codec_marker_write(s, database, KeyCodecMeta{1, KeyCodecState::Migrating, 1, 2, {}});
             !w) {
    return base::fail(w.error());
  }
  auto tables = catalog.tables();
  if (!tables) return base::fail(tables.error());
  KeyCodecMigrationCounts total;
  for (const auto& table : *tables) {
    if (std::find(done.begin(), done.end(), table) != done.end()) continue;
    std::vector<WriteIntent> batch;
    KeyCodecMigrationCounts counts;
    auto rows = sql_table_scan_rows(s, database, table);
    if (!rows) return base::fail(rows.error());
    for (auto& row : *rows) {
      auto v1 = sql_key_decode_v1(row.address.key);
      if (v1) {
        auto v2 = sql_key_value_encode(*v1);
        if (!v2) return base::fail(v2.error());
        if (*v2 == row.address.key) continue;
        batch.push_back(WriteIntent::put(with_key(row.address, *v2), plain_value(std::move(row.payload))));
        batch.push_back(WriteIntent::remove(row.address));
        ++counts.rows;
      } else if (!sql_key_value_decode(row.address.key)) {
        return base::fail(base::EngineError::storage(fmt::format(
            "table `{}`: {}. The key is not a valid V1 or V2 key, so it cannot                      be migrated or "
            "recognised as already migrated. Migration stopped;                      nothing has been committed for "
            "this table.",
            table, v1.error().to_string())));
      }
    }
    auto indexes = catalog.index_names(table);
    if (!indexes) return base::fail(indexes.error());
    for (const auto& index : *indexes) {
      storage::StorageKey base;
      base.database = std::string(database);
      base.model = storage::DataModel::SystemRecord;
      base.ns = fmt::format("sql_index:{}:{}", table, index);
      const std::string prefix = storage::storage_encode_namespace_prefix(base.model, base.database, base.ns);
      auto entries = s.scan_prefix(prefix);
      if (!entries) return base::fail(entries.error());
      for (auto& [key, value] : *entries) {
        const std::string& old_key = key.key;
        if (!old_key.empty() && old_key[0] == '\0') {
          auto v1 = sql_key_decode_v1(std::string_view(old_key).substr(1));
          if (v1) {
            auto v2 = sql_key_value_encode(*v1);
            if (!v2) return base::fail(v2.error());
            std::string new_key = std::string(1, '\0') + *v2;
            if (new_key == old_key) continue;
            batch.push_back(WriteIntent::put(with_key(base, new_key), plain_value(value.payload)));
            batch.push_back(WriteIntent::remove(key));
            ++counts.guards;
          } else if (!sql_key_value_decode(std::string_view(old_key).substr(1))) {
            return base::fail(base::EngineError::storage(
                fmt::format("index `{}`: a uniqueness-guard key is neither a valid V1 nor V2                          "
                            "encoding; refusing to guess",
                            index)));
          }
          continue;
        }
        const std::string& pk = value.payload;
        // An entry that cannot be split into value, 0x00 and its own primary key is left in place.
        if (old_key.size() <= pk.size() + 1 || old_key.compare(old_key.size() - pk.size(), pk.size(), pk) != 0 ||
            old_key[old_key.size() - pk.size() - 1] != '\0') {
          continue;
        }
        const std::string_view value_part = std::string_view(old_key).substr(0, old_key.size() - pk.size() - 1);
        auto v1_value = sql_key_decode_v1(value_part);
        auto v1_pk = sql_key_decode_v1(pk);
        if (v1_value && v1_pk) {
          auto new_value = sql_key_value_encode(*v1_value);
          if (!new_value) return base::fail(new_value.error());
          auto new_pk = sql_key_value_encode(*v1_pk);
          if (!new_pk) return base::fail(new_pk.error());
          std::string new_key = *new_value + '\0' + *new_pk;
          if (new_key == old_key && *new_pk == pk) continue;
          batch.push_back(WriteIntent::put(with_key(base, new_key), plain_value(*new_pk)));
          batch.push_back(WriteIntent::remove(key));
          ++counts.index_entries;
        } else if (!sql_key_value_decode(value_part) || !sql_key_value_decode(pk)) {
          return base::fail(base::EngineError::storage(
              fmt::format("index `{}`: an entry key is neither a valid V1 nor V2 encoding;                          "
                          "refusing to guess",
                          index)));
        }
      }
    }
    std::vector<std::string> now_done = done;
    now_done.push_back(table);
    auto put = sql_key_codec_marker_put(database, KeyCodecMeta{1, KeyCodecState::Migrating, 1, 2, now_done});
    if (!put) return base::fail(put.error());
    batch.push_back(std::move(*put));
    if (auto c = s.commit_batch(std::move(batch)); !c) return base::fail(c.error());
    done = std::move(now_done);
    ++total.tables;
    total.rows += counts.rows;
    total.index_entries += counts.index_entries;
    total.guards += counts.guards;
  }
  if (auto w = sql_key_codec_marker_write(s, database, KeyCodecMeta{2, KeyCodecState::Settled, 0, 0, {}}); !w) {
    return base::fail(w.error());
  }
  return KeyCodecMigrationOutcome{false, total};
}

}  // namespace quorvyn::sql
