#include "base/sql_volatile_names.h"

#include "base/ascii_text.h"

namespace quorvyn::base {

namespace {

using K = SqlVolatileClass;

constexpr SqlVolatileName kNames[] = {
    {"now", false, K::Timestamp},
    {"current_timestamp", true, K::Timestamp},
    {"localtimestamp", true, K::Timestamp},
    {"transaction_timestamp", false, K::Timestamp},
    {"statement_timestamp", false, K::Timestamp},
    {"current_date", true, K::Date},
    {"current_time", true, K::Time},
    {"localtime", true, K::Time},
    {"random", false, K::RandomNumber},
    {"rand", false, K::RandomNumber},
    {"gen_random_uuid", false, K::Uuid},
    {"uuid_generate_v4", false, K::Uuid},
    {"clock_timestamp", false, K::ClockTimestamp},
    {"nextval", false, K::Sequence},
    {"currval", false, K::Sequence},
    {"setval", false, K::Sequence},
    {"lastval", false, K::Sequence},
    {"sequence_value", false, K::SequenceReplay},
    {"current_user", false, K::SessionUser},
    {"session_user", false, K::SessionUser},
    {"current_role", false, K::SessionUser},
};

}  // namespace

std::optional<SqlVolatileName> sql_volatile_name_find(std::string_view name) noexcept {
  for (const auto& n : kNames) {
    if (ascii_iequals(n.name, name)) return n;
  }
  return std::nullopt;
}

}  // namespace quorvyn::base
