// Time and volatile functions. NOW(), RANDOM(), gen_random_uuid() and their
// relatives would give each node that replays or forwards a statement's text
// its own answer, so they are resolved to literals once, before parsing, on
// the node that receives the statement. Calls that still reach the parser are
// refused with a message that explains the rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quorvyn::sql {

// The kinds of literal the rewrite produces, in the order of the shared
// volatile-name classes they come from.
enum class VolatileKind : std::uint8_t { Timestamp, Date, Time, RandomNumber, Uuid };

// The instant shared by every time literal of one rewrite, read on first use.
struct StatementClock {
  std::optional<std::int64_t> micros;
};

// Rewrites `text`, replacing every volatile call outside string literals by a
// literal; none when nothing was replaced. Fails when the random source is
// unavailable (never falls back to the clock) and when a replacement would
// freeze a definition (a view body, CHECK, index condition or parenthesised
// DEFAULT of CREATE or ALTER) at the moment the statement runs.
base::Result<std::optional<std::string>> sql_find_volatile_calls(std::string_view text);

// The literal text of one kind: '2024-05-01T10:20:30.123456', '2024-05-01',
// '10:20:30', 0.52310983412098732, 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.
base::Result<std::string> volatile_literal(VolatileKind kind, StatementClock& clock);

bool is_volatile_keyword(std::string_view name);
bool is_volatile_call_name(std::string_view name);
bool is_sequence_function(std::string_view name);
base::EngineError refuse_volatile_call(std::string_view name);
base::EngineError refuse_sequence_call(std::string_view name);

// "YYYY-MM-DDTHH:MM:SS[.ffffff]" for microseconds since the epoch.
std::string sql_volatile_timestamp_text(std::int64_t micros);

}  // namespace quorvyn::sql
