#include "core/touched_objects.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii_text.h"
#include "protocol/op_facts.h"
#include "protocol/roles.h"
#include "protocol/sql_table_refs.h"

namespace quorvyn::core {

namespace touched_objects_detail {

constexpr std::string_view kTablePrefix = "table:";

bool is_table(const FootprintEntry& e) { return e.second.starts_with(kTablePrefix); }

// An incomplete footprint meets every table of its databases in the other one.
bool incomplete_meets(const RequestFootprint& incomplete, const RequestFootprint& other) {
  if (!other.complete && other.database == incomplete.database) return true;
  for (const auto& e : other.objects) {
    if (is_table(e) && e.first == incomplete.database) return true;
  }
  return false;
}

}  // namespace touched_objects_detail

RequestFootprint pipeline_request_footprint(std::string_view database, const model::RequestOp& op) {
  RequestFootprint out;
  out.database = std::string(database);
  for (const auto& [kind, name] : protocol::proto_op_resource_labels(op)) {
    out.objects.emplace_back(std::string(database), fmt::format("{}:{}", kind, name));
  }
  if (const auto* sql = std::get_if<model::SqlOp>(&op)) {
    const std::string& text = std::visit([](const auto& s) -> const std::string& { return s.sql; }, *sql);
    auto scan = protocol::proto_sql_table_scan(text);
    for (const auto& table : scan.tables) {
      out.objects.emplace_back(std::string(database), fmt::format("table:{}", base::ascii_lower(table)));
    }
    out.complete = scan.complete;
  }
  std::sort(out.objects.begin(), out.objects.end());
  out.objects.erase(std::unique(out.objects.begin(), out.objects.end()), out.objects.end());
  return out;
}

bool pipeline_footprints_meet(const RequestFootprint& a, const RequestFootprint& b) {
  auto ia = a.objects.begin();
  auto ib = b.objects.begin();
  while (ia != a.objects.end() && ib != b.objects.end()) {
    if (*ia == *ib) return true;
    if (*ia < *ib) {
      ++ia;
    } else {
      ++ib;
    }
  }
  if (!a.complete && touched_objects_detail::incomplete_meets(a, b)) return true;
  if (!b.complete && touched_objects_detail::incomplete_meets(b, a)) return true;
  return false;
}

}  // namespace quorvyn::core
