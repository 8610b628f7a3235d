#include "sql/storage/row_store.h"

#include <map>

#include "sql/catalog/temp_tables.h"
#include "sql/storage/key_codec.h"
#include "sql/storage/statement_checks.h"
#include "sql/types/row_payload.h"

namespace quorvyn::sql {
namespace row_store_detail {

std::string temp_row_key(std::uint64_t i) {
  std::string k(8, '\0');
  for (int b = 0; b < 8; ++b) k[7 - b] = static_cast<char>((i >> (8 * b)) & 0xFF);
  return k;
}

}  // namespace row_store_detail

base::Result<bool> sql_storage_row_exists(storage::Storage& s, std::string_view database, std::string_view table,
                                          std::string_view key) {
  if (sql_temp_table_lookup(database, table)) return false;  // temporary rows are read through the scan
  auto v = s.get(sql_row_address(database, table, key));
  if (!v) return base::fail(v.error());
  return v->has_value();
}

base::Result<std::optional<std::string>> sql_storage_read_row(storage::Storage& s, std::string_view database,
                                                              std::string_view table, std::string_view key) {
  if (sql_temp_table_lookup(database, table)) return std::optional<std::string>();
  auto v = s.get_entry(sql_row_address(database, table, key));
  if (!v) return base::fail(v.error());
  if (!v->has_value()) return std::optional<std::string>();
  return std::optional<std::string>(std::move((*v)->payload));
}

WriteIntent sql_row_put(std::string_view database, std::string_view table, std::string_view key, std::string payload) {
  storage::StorageValue value;
  value.payload = std::move(payload);
  value.version = 1;
  return WriteIntent::put(sql_row_address(database, table, key), std::move(value));
}

base::Result<std::vector<storage::StorageKey>> sql_storage_scan_rows(storage::Storage& s, std::string_view database,
                                                                     std::string_view table, std::uint64_t limit) {
  storage::NamespaceScanOptions options;
  options.limit = limit;
  auto page = s.scan_namespace(storage::DataModel::SqlRow, database, sql_table_namespace(table), options);
  if (!page) return base::fail(page.error());
  std::vector<storage::StorageKey> keys;
  keys.reserve(page->items.size());
  for (auto& [k, v] : page->items) keys.push_back(std::move(k));
  return keys;
}

base::Result<std::vector<SqlStoredRow>> sql_table_scan_rows(storage::Storage& s, std::string_view database,
                                                            std::string_view table) {
  std::vector<SqlStoredRow> rows;
  if (auto temp = sql_temp_table_lookup(database, table)) {
    if (temp->rows) {
      rows.reserve(temp->rows->size());
      for (std::size_t i = 0; i < temp->rows->size(); ++i) {
        rows.push_back(SqlStoredRow{sql_row_address(database, table, row_store_detail::temp_row_key(i)),
                                    sql_row_encode((*temp->rows)[i])});
      }
    }
    return rows;
  }
  const std::string ns = sql_table_namespace(table);
  storage::NamespaceScanOptions options;
  while (true) {
    if (auto c = sql_statement_cpu_check(); !c) return base::fail(c.error());
    auto page = s.scan_namespace(storage::DataModel::SqlRow, database, ns, options);
    if (!page) return base::fail(page.error());
    std::uint64_t bytes = 0;
    for (const auto& [k, v] : page->items) bytes += v.payload.size();
    if (auto m = sql_statement_charge_memory(bytes); !m) return base::fail(m.error());
    for (auto& [k, v] : page->items) rows.push_back(SqlStoredRow{std::move(k), std::move(v.payload)});
    if (!page->next_after) return rows;
    options.after = std::move(page->next_after);
  }
}

std::vector<WriteIntent> sql_write_batch_build(std::vector<WriteIntent> writes) {
  std::vector<WriteIntent> out;
  out.reserve(writes.size());
  std::map<storage::StorageKey, std::size_t> position;
  for (auto& w : writes) {
    auto [it, inserted] = position.try_emplace(w.key(), out.size());
    if (inserted) {
      out.push_back(std::move(w));
    } else {
      out[it->second] = std::move(w);
    }
  }
  return out;
}

base::Status sql_storage_commit_writes(storage::Storage& s, std::vector<WriteIntent> writes) {
  if (writes.empty()) return {};
  return s.commit_batch(sql_write_batch_build(std::move(writes)));
}

}  // namespace quorvyn::sql
