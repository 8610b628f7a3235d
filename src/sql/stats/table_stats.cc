#include "sql/stats/table_stats.h"

#include <algorithm>
#include <unordered_set>

#include "sql/catalog/catalog_keys.h"
#include "sql/index/index_defs.h"
#include "sql/types/row_payload.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {
namespace table_stats_detail {

void optional_u64(const std::optional<std::uint64_t>& v, std::string& out) { out += v ? std::to_string(*v) : "null"; }

void optional_value(const std::optional<SqlValue>& v, std::string& out) {
  if (v) {
    sql_value_serialize_json(*v, out);
  } else {
    out += "null";
  }
}

const base::RecordSpec<ColumnStats>& column_spec() {
  static const auto spec = base::RecordSpec<ColumnStats>("ColumnStats")
                               .required("column", &ColumnStats::column)
                               .nullable("distinct_estimate", &ColumnStats::distinct_estimate)
                               .required("null_count", &ColumnStats::null_count)
                               .nullable("min", &ColumnStats::min)
                               .nullable("max", &ColumnStats::max);
  return spec;
}

const base::RecordSpec<TableStats>& table_spec() {
  static const auto spec = base::RecordSpec<TableStats>("TableStats")
                               .required("table", &TableStats::table)
                               .required("row_count", &TableStats::row_count)
                               .required("column_stats", &TableStats::column_stats,
                                         base::JsonVectorReader<base::RecordSpec<ColumnStats>>{column_spec()})
                               .required("updated_at_ms", &TableStats::updated_at_ms);
  return spec;
}

const base::RecordSpec<IndexStats>& index_spec() {
  static const auto spec = base::RecordSpec<IndexStats>("IndexStats")
                               .required("index_name", &IndexStats::index_name)
                               .required("entry_count", &IndexStats::entry_count)
                               .nullable("distinct_estimate", &IndexStats::distinct_estimate)
                               .required("updated_at_ms", &IndexStats::updated_at_ms);
  return spec;
}

// Per column while ANALYZE reads: texts seen (bounded), NULLs, extremes.
struct ColumnTally {
  std::unordered_set<std::string> texts;
  std::uint64_t nulls = 0;
  std::optional<SqlValue> min;
  std::optional<SqlValue> max;

  void add(const SqlValue& v) {
    if (v.is_null()) {
      ++nulls;
      return;
    }
    if (texts.size() < kSqlStatsDistinctCap) texts.insert(sql_value_display(v));
    if (!min || sql_value_partial_cmp(v, *min) == std::partial_ordering::less) min = v;
    if (!max || sql_value_partial_cmp(v, *max) == std::partial_ordering::greater) max = v;
  }
};

base::Result<std::vector<WriteIntent>> move_record(TableStats stats, std::string_view database, std::string_view source,
                                                   std::string_view target) {
  std::vector<WriteIntent> out;
  if (source != target) out.push_back(WriteIntent::remove(sql_table_stats_key(database, source)));
  out.push_back(sql_catalog_put(sql_table_stats_key(database, target), sql_table_stats_json(stats)));
  return out;
}

base::Status put_now(storage::Storage& s, WriteIntent intent) {
  auto& put = std::get<WriteIntent::Put>(intent.op);
  return s.put(std::move(put.key), std::move(put.value));
}

}  // namespace table_stats_detail

storage::StorageKey sql_table_stats_key(std::string_view database, std::string_view table) {
  return sql_system_record_key(database, kSqlStatsNamespace, table);
}

storage::StorageKey sql_index_stats_key(std::string_view database, std::string_view index_name) {
  return sql_system_record_key(database, kSqlIndexStatsNamespace, index_name);
}

std::string sql_table_stats_json(const TableStats& stats) {
  using namespace table_stats_detail;  // NOLINT: this file's writers
  std::string out = "{\"table\":";
  sql_json_write_string(stats.table, out);
  out += ",\"row_count\":" + std::to_string(stats.row_count) + ",\"column_stats\":[";
  for (std::size_t i = 0; i < stats.column_stats.size(); ++i) {
    const auto& c = stats.column_stats[i];
    if (i) out += ',';
    out += "{\"column\":";
    sql_json_write_string(c.column, out);
    out += ",\"distinct_estimate\":";
    optional_u64(c.distinct_estimate, out);
    out += ",\"null_count\":" + std::to_string(c.null_count) + ",\"min\":";
    optional_value(c.min, out);
    out += ",\"max\":";
    optional_value(c.max, out);
    out += '}';
  }
  out += "],\"updated_at_ms\":" + std::to_string(stats.updated_at_ms) + "}";
  return out;
}

std::string sql_index_stats_json(const IndexStats& stats) {
  std::string out = "{\"index_name\":";
  sql_json_write_string(stats.index_name, out);
  out += ",\"entry_count\":" + std::to_string(stats.entry_count) + ",\"distinct_estimate\":";
  table_stats_detail::optional_u64(stats.distinct_estimate, out);
  out += ",\"updated_at_ms\":" + std::to_string(stats.updated_at_ms) + "}";
  return out;
}

base::Result<TableStats> sql_table_stats_from_json(std::string_view bytes) {
  return base::read_json_text(bytes, table_stats_detail::table_spec(), base::JsonInput::Bytes);
}

base::Result<IndexStats> sql_index_stats_from_json(std::string_view bytes) {
  return base::read_json_text(bytes, table_stats_detail::index_spec(), base::JsonInput::Bytes);
}

base::Result<std::optional<TableStats>> sql_table_stats_deserialize(storage::Storage& s, std::string_view database,
                                                                    std::string_view table) {
  auto got = s.get(sql_table_stats_key(database, table));
  if (!got) return base::fail(std::move(got.error()));
  if (!*got) return std::optional<TableStats>{};
  auto rec = sql_table_stats_from_json((*got)->payload);
  if (!rec) return base::fail(std::move(rec.error()));
  return std::optional<TableStats>{std::move(*rec)};
}

base::Result<std::optional<IndexStats>> sql_index_stats_deserialize(storage::Storage& s, std::string_view database,
                                                                    std::string_view index_name) {
  auto got = s.get(sql_index_stats_key(database, index_name));
  if (!got) return base::fail(std::move(got.error()));
  if (!*got) return std::optional<IndexStats>{};
  auto rec = sql_index_stats_from_json((*got)->payload);
  if (!rec) return base::fail(std::move(rec.error()));
  return std::optional<IndexStats>{std::move(*rec)};
}

base::Result<TableStats> sql_analyze_table(storage::Storage& s, std::string_view database, const TableSchema& schema,
                                           std::int64_t now_ms) {
  auto rows = sql_table_scan_rows(s, database, schema.table);
  if (!rows) return base::fail(std::move(rows.error()));
  std::vector<table_stats_detail::ColumnTally> tally(schema.columns.size());
  TableStats stats;
  stats.table = schema.table;
  stats.updated_at_ms = now_ms;
  for (const auto& row : *rows) {
    auto values = sql_row_decode(schema, row.payload);
    if (!values) return base::fail(std::move(values.error()));
    ++stats.row_count;
    for (std::size_t i = 0; i < tally.size() && i < values->size(); ++i) tally[i].add((*values)[i]);
  }
  stats.column_stats.reserve(tally.size());
  for (std::size_t i = 0; i < tally.size(); ++i) {
    auto& t = tally[i];
    stats.column_stats.push_back(
        ColumnStats{schema.columns[i].name, t.texts.size(), t.nulls, std::move(t.min), std::move(t.max)});
  }
  if (auto st = table_stats_detail::put_now(
          s, sql_catalog_put(sql_table_stats_key(database, schema.table), sql_table_stats_json(stats)));
      !st) {
    return base::fail(std::move(st.error()));
  }
  auto indexes = sql_indexes_of_table(s, database, schema.table);
  if (!indexes) return base::fail(std::move(indexes.error()));
  for (const auto& index : *indexes) {
    IndexStats is;
    is.index_name = index.index_name;
    is.entry_count = stats.row_count;
    is.updated_at_ms = now_ms;
    if (!index.columns.empty()) {
      auto it = std::find_if(stats.column_stats.begin(), stats.column_stats.end(),
                             [&](const ColumnStats& c) { return c.column == index.columns.front(); });
      if (it != stats.column_stats.end()) {
        is.entry_count = stats.row_count >= it->null_count ? stats.row_count - it->null_count : 0;
        is.distinct_estimate = it->distinct_estimate;
      }
    }
    if (auto st = table_stats_detail::put_now(
            s, sql_catalog_put(sql_index_stats_key(database, index.index_name), sql_index_stats_json(is)));
        !st) {
      return base::fail(std::move(st.error()));
    }
  }
  return stats;
}

base::Result<std::vector<WriteIntent>> sql_table_stats_rewrite(storage::Storage& s, std::string_view database,
                                                               std::string_view old_table, std::string_view new_table) {
  auto stats = sql_table_stats_deserialize(s, database, old_table);
  if (!stats) return base::fail(std::move(stats.error()));
  if (!*stats) return std::vector<WriteIntent>{};
  return table_stats_detail::move_record(std::move(**stats), database, old_table, new_table);
}

base::Result<std::vector<WriteIntent>> sql_table_stats_drop_column(storage::Storage& s, std::string_view database,
                                                                   std::string_view source_table,
                                                                   std::string_view target_table,
                                                                   std::string_view column) {
  auto stats = sql_table_stats_deserialize(s, database, source_table);
  if (!stats) return base::fail(std::move(stats.error()));
  if (!*stats) return std::vector<WriteIntent>{};
  auto& cols = (*stats)->column_stats;
  cols.erase(std::remove_if(cols.begin(), cols.end(), [&](const ColumnStats& c) { return c.column == column; }),
             cols.end());
  return table_stats_detail::move_record(std::move(**stats), database, source_table, target_table);
}

base::Result<std::optional<WriteIntent>> sql_table_stats_rename_column(storage::Storage& s, std::string_view database,
                                                                       std::string_view table,
                                                                       std::string_view old_column,
                                                                       std::string_view new_column) {
  auto stats = sql_table_stats_deserialize(s, database, table);
  if (!stats) return base::fail(std::move(stats.error()));
  if (!*stats) return std::optional<WriteIntent>{};
  for (auto& c : (*stats)->column_stats) {
    if (c.column == old_column) c.column = std::string(new_column);
  }
  return std::optional<WriteIntent>{
      sql_catalog_put(sql_table_stats_key(database, table), sql_table_stats_json(**stats))};
}

std::vector<WriteIntent> sql_stats_keys_for_drop(std::string_view database, std::string_view table,
                                                 const std::vector<std::string>& index_names) {
  std::vector<WriteIntent> out;
  out.reserve(index_names.size() + 1);
  out.push_back(WriteIntent::remove(sql_table_stats_key(database, table)));
  for (const auto& name : index_names) out.push_back(WriteIntent::remove(sql_index_stats_key(database, name)));
  return out;
}

}  // namespace quorvyn::sql
