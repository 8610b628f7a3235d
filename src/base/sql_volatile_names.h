// The SQL calls whose value is not fixed by the statement's text: the clock,
// random sources, sequences and the session's user. One table serves the
// statement rewrite that resolves them to literals and the query cache that
// must never keep an answer that depends on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvyn::base {

enum class SqlVolatileClass : std::uint8_t {
  Timestamp,       // NOW(), CURRENT_TIMESTAMP, ...
  Date,            // CURRENT_DATE
  Time,            // CURRENT_TIME, LOCALTIME
  RandomNumber,    // RANDOM(), RAND()
  Uuid,            // GEN_RANDOM_UUID()
  ClockTimestamp,  // CLOCK_TIMESTAMP(): the clock at each call, never resolved once
  Sequence,        // NEXTVAL, CURRVAL, SETVAL, LASTVAL
  SequenceReplay,  // SEQUENCE_VALUE(name, n): a drawn value replayed as text; fixed
  SessionUser,     // CURRENT_USER, SESSION_USER, CURRENT_ROLE
};

struct SqlVolatileName {
  std::string_view name;  // lower case
  bool keyword_form;      // also written without parentheses (CURRENT_DATE)
  SqlVolatileClass kind;
};

// The entry for `name`, compared ASCII case-insensitively.
std::optional<SqlVolatileName> sql_volatile_name_find(std::string_view name) noexcept;

// True when a statement calling it can answer differently on another run.
constexpr bool sql_volatile_changes_between_runs(SqlVolatileClass kind) noexcept {
  return kind != SqlVolatileClass::SequenceReplay;
}

// True for the clock and random calls the statement rewrite resolves to literals.
constexpr bool sql_volatile_resolved_to_literal(SqlVolatileClass kind) noexcept {
  return kind <= SqlVolatileClass::Uuid;
}

}  // namespace quorvyn::base
