#include "sql/catalog/temp_tables.h"

#include <utility>

namespace quorvyn::sql {
namespace temp_tables_detail {

std::vector<SqlTempTable>& tables() {
  thread_local std::vector<SqlTempTable> stack;
  return stack;
}

std::vector<ViewSchema>& views() {
  thread_local std::vector<ViewSchema> stack;
  return stack;
}

}  // namespace temp_tables_detail

void sql_temp_table_register(TableSchema schema, std::shared_ptr<std::vector<SqlRowValues>> rows) {
  temp_tables_detail::tables().push_back(SqlTempTable{std::move(schema), std::move(rows)});
}

std::optional<SqlTempTable> sql_temp_table_lookup(std::string_view database, std::string_view table) {
  const auto& stack = temp_tables_detail::tables();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->schema.database == database && it->schema.table == table) return *it;
  }
  return std::nullopt;
}

void sql_catalog_scope_pop() {
  auto& stack = temp_tables_detail::tables();
  if (!stack.empty()) stack.pop_back();
}

std::size_t sql_temp_table_count() { return temp_tables_detail::tables().size(); }

std::size_t sql_temp_views_push(std::vector<ViewSchema> views) {
  auto& stack = temp_tables_detail::views();
  const std::size_t n = views.size();
  for (auto& v : views) stack.push_back(std::move(v));
  return n;
}

void sql_temp_views_pop(std::size_t n) {
  auto& stack = temp_tables_detail::views();
  stack.resize(stack.size() > n ? stack.size() - n : 0);
}

std::optional<ViewSchema> sql_temp_view_lookup(std::string_view database, std::string_view view) {
  const auto& stack = temp_tables_detail::views();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->database == database && it->view == view) return *it;
  }
  return std::nullopt;
}

std::size_t sql_temp_view_count() { return temp_tables_detail::views().size(); }

}  // namespace quorvyn::sql
