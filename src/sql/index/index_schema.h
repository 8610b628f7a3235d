// The definition of one secondary index as the index-entry code needs it.
#pragma once

#include <string>
#include <vector>

namespace quorvyn::sql {

struct SqlIndexSchema {
  std::string database;
  std::string table;
  std::string index_name;
  std::vector<std::string> columns;
  bool unique = false;
};

}  // namespace quorvyn::sql
