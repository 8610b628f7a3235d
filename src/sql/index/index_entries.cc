#include "sql/index/index_entries.h"

#include <fmt/format.h>

#include "sql/storage/key_v1.h"

namespace quorvyn::sql {
namespace index_entries_detail {

storage::StorageKey index_key(const SqlIndexSchema& index, std::string key) {
  storage::StorageKey k;
  k.database = index.database;
  k.model = storage::DataModel::SystemRecord;
  k.ns = sql_index_namespace(index);
  k.key = std::move(key);
  return k;
}

storage::StorageValue pk_value(std::string_view pk) {
  storage::StorageValue v;
  v.payload = std::string(pk);
  v.version = 1;
  return v;
}

std::string collection_prefix(const SqlIndexSchema& index) {
  return storage::storage_encode_namespace_prefix(storage::DataModel::SystemRecord, index.database,
                                                  sql_index_namespace(index));
}

}  // namespace index_entries_detail

std::string sql_index_namespace(const SqlIndexSchema& index) {
  return fmt::format("sql_index:{}:{}", index.table, index.index_name);
}

storage::StorageKey sql_index_entry_key(const SqlIndexSchema& index, std::string_view encoded_value,
                                        std::string_view primary_key) {
  std::string key(encoded_value);
  key += '\0';
  key += primary_key;
  return index_entries_detail::index_key(index, std::move(key));
}

storage::StorageKey sql_index_guard_key(const SqlIndexSchema& index, std::string_view encoded_value) {
  return index_entries_detail::index_key(index, std::string(1, '\0') + std::string(encoded_value));
}

base::Result<std::vector<WriteIntent>> sql_index_entries_for_insert(const SqlIndexSchema& index, const SqlValue& value,
                                                                    std::string_view primary_key,
                                                                    SqlKeyCodecFlag binary) {
  std::vector<WriteIntent> out;
  if (value.is_null()) return out;
  auto enc = sql_index_key_encode_checked(binary, value);
  if (!enc) {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("cannot index this value in `{}`: {}", index.index_name, enc.error().message())));
  }
  out.push_back(
      WriteIntent::put(sql_index_entry_key(index, *enc, primary_key), index_entries_detail::pk_value(primary_key)));
  if (index.unique) {
    out.push_back(WriteIntent::put(sql_index_guard_key(index, *enc), index_entries_detail::pk_value(primary_key)));
  }
  return out;
}

std::vector<WriteIntent> sql_index_entries_for_delete(const SqlIndexSchema& index, const SqlValue& value,
                                                      std::string_view primary_key, SqlKeyCodecFlag binary) {
  std::vector<WriteIntent> out;
  auto enc = sql_index_key_encode(binary, value);
  if (!enc) return out;
  out.push_back(WriteIntent::remove(sql_index_entry_key(index, *enc, primary_key)));
  if (index.unique) out.push_back(WriteIntent::remove(sql_index_guard_key(index, *enc)));
  return out;
}

base::Result<std::vector<std::string>> sql_index_lookup(storage::Storage& s, const SqlIndexSchema& index,
                                                        const SqlValue& value, SqlKeyCodecFlag binary) {
  std::vector<std::string> out;
  auto enc = sql_index_key_encode(binary, value);
  if (!enc) return out;
  const std::string value_prefix = *enc + '\0';
  auto entries = s.scan_prefix(index_entries_detail::collection_prefix(index) + value_prefix);
  if (!entries) return base::fail(entries.error());
  for (auto& [k, v] : *entries) {
    // Drop entries of longer values whose encoding continues with enc(v) 0x00.
    if (k.key.size() == value_prefix.size() + v.payload.size() &&
        k.key.compare(value_prefix.size(), std::string::npos, v.payload) == 0) {
      out.push_back(std::move(v.payload));
    }
  }
  return out;
}

base::Result<bool> sql_index_unique_conflict(storage::Storage& s, const SqlIndexSchema& index, const SqlValue& value,
                                             const std::optional<std::string>& own_primary_key,
                                             SqlKeyCodecFlag binary) {
  if (!index.unique) return false;
  auto found = sql_index_lookup(s, index, value, binary);
  if (!found) return base::fail(found.error());
  for (const auto& pk : *found) {
    if (!own_primary_key || pk != *own_primary_key) return true;
  }
  return false;
}

base::Result<std::vector<std::string>> sql_index_text_prefix_scan(storage::Storage& s, const SqlIndexSchema& index,
                                                                  std::string_view prefix, SqlKeyCodecFlag binary) {
  std::vector<std::string> out;
  auto a = sql_index_key_encode(binary, SqlValue::from_text(std::string(prefix)));
  auto b = sql_index_key_encode(binary, SqlValue::from_text(std::string(prefix) + "0"));
  if (!a || !b) return out;
  std::size_t common = 0;
  while (common < a->size() && common < b->size() && (*a)[common] == (*b)[common]) ++common;
  auto entries = s.scan_prefix(index_entries_detail::collection_prefix(index) + a->substr(0, common));
  if (!entries) return base::fail(entries.error());
  for (auto& [k, v] : *entries) out.push_back(std::move(v.payload));
  return out;
}

base::Result<std::vector<std::pair<SqlValue, std::string>>> sql_index_scan_decode(storage::Storage& s,
                                                                                  const SqlIndexSchema& index,
                                                                                  SqlKeyCodecFlag binary) {
  std::vector<std::pair<SqlValue, std::string>> out;
  auto entries = s.scan_prefix(index_entries_detail::collection_prefix(index));
  if (!entries) return base::fail(entries.error());
  for (auto& [k, v] : *entries) {
    const std::string& key = k.key;
    const std::string& pk = v.payload;
    if (key.empty() || key[0] == '\0' || key.size() <= pk.size()) continue;
    const std::size_t value_len = key.size() - pk.size() - 1;
    if (key[value_len] != '\0' || key.compare(value_len + 1, std::string::npos, pk) != 0) continue;
    const std::string_view value_bytes = std::string_view(key).substr(0, value_len);
    auto decoded = binary ? sql_key_value_decode(value_bytes) : sql_key_decode_v1(value_bytes);
    if (!decoded) continue;
    out.emplace_back(std::move(*decoded), pk);
  }
  return out;
}

base::Result<std::vector<WriteIntent>> sql_index_scan_all(storage::Storage& s, const SqlIndexSchema& index) {
  std::vector<WriteIntent> out;
  auto entries = s.scan_prefix(index_entries_detail::collection_prefix(index));
  if (!entries) return base::fail(entries.error());
  for (auto& [k, v] : *entries) out.push_back(WriteIntent::remove(std::move(k)));
  return out;
}

}  // namespace quorvyn::sql
