// The pre-pass that runs before a statement text: it finds the virtual tables
// the text names (information_schema.tables, columns, views,
// table_constraints, key_column_usage, and the foreign-model tables doc__x,
// vec__x, graph__x, cache__x), builds each one in full and registers it as a
// temporary table of this thread, so the statement resolves it like a stored
// table. Writes to a virtual table are refused before anything is built. The
// text itself is not rewritten.
//
// The returned scope pops what was registered when it is released or
// destroyed, on success and error alike; on failure nothing stays registered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "model/principal.h"
#include "storage/storage.h"

namespace quorvyn::sql {

class VirtualTableScope {
 public:
  VirtualTableScope() = default;
  VirtualTableScope(const VirtualTableScope&) = delete;
  VirtualTableScope& operator=(const VirtualTableScope&) = delete;
  VirtualTableScope(VirtualTableScope&& other) noexcept : count_(std::exchange(other.count_, 0)) {}
  VirtualTableScope& operator=(VirtualTableScope&& other) noexcept;
  ~VirtualTableScope() { release(); }

  // How many temporary tables this scope registered and still holds.
  std::size_t count() const noexcept { return count_; }
  void add_one() noexcept { ++count_; }
  // Pops the held entries from this thread's temporary-table stack.
  void release() noexcept;

 private:
  std::size_t count_ = 0;
};

// The virtual tables a text names, lower case: the foreign-model names in the
// order of first appearance (outside single-quoted literals), then the
// information_schema names in byte order, each once.
std::vector<std::string> sql_virtual_table_names(std::string_view text);

// The pre-pass. `principal` is the request's (none for internal work); the
// foreign-row source reads with its rights.
base::Result<VirtualTableScope> sql_information_schema(storage::Storage& s, std::string_view database,
                                                       std::string_view text,
                                                       const model::Principal* principal = nullptr);

}  // namespace quorvyn::sql
