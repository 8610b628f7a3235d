#include "sql/catalog/temp_tables.h"

#include <map>
#include <utility>

namespace quorvyn::sql {
namespace temp_tables_detail {

using Registry = std::map<std::pair<std::string, std::string>, SqlTempTable, std::less<>>;

Registry& registry() {
  thread_local Registry r;
  return r;
}

}  // namespace temp_tables_detail

std::optional<SqlTempTable> sql_temp_table_lookup(std::string_view database, std::string_view table) {
  auto& r = temp_tables_detail::registry();
  auto it = r.find(std::make_pair(std::string(database), std::string(table)));
  if (it == r.end()) return std::nullopt;
  return it->second;
}

void sql_temp_table_register(std::string_view database, std::string_view table, SqlTempTable temp) {
  temp_tables_detail::registry().insert_or_assign(std::make_pair(std::string(database), std::string(table)),
                                                  std::move(temp));
}

void sql_temp_table_drop(std::string_view database, std::string_view table) {
  temp_tables_detail::registry().erase(std::make_pair(std::string(database), std::string(table)));
}

void sql_temp_tables_clear() { temp_tables_detail::registry().clear(); }

}  // namespace quorvyn::sql
