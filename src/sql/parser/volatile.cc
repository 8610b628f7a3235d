#include "sql/parser/volatile.h"

#include <cstring>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "base/sql_volatile_names.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "sql/parser/parser.h"
#include "sql/parser/token.h"
#include "sql/types/temporal.h"
#include "sql/types/uuid_blob.h"

namespace quorvyn::sql {
namespace volatile_detail {

static_assert(static_cast<int>(VolatileKind::Uuid) == static_cast<int>(base::SqlVolatileClass::Uuid),
              "the literal kinds follow the shared volatile-name classes");

// A clock or random call that the rewrite turns into a literal.
std::optional<base::SqlVolatileName> resolvable(std::string_view lower) {
  auto n = base::sql_volatile_name_find(lower);
  if (!n || !base::sql_volatile_resolved_to_literal(n->kind)) return std::nullopt;
  return n;
}

bool word_start(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool word_char(char32_t c) { return word_start(c) || (c >= '0' && c <= '9'); }

// Tracks, per statement, whether a replacement would be stored in a definition.
struct DefinitionContext {
  std::size_t words = 0;   // words seen in this statement
  bool ddl = false;        // CREATE or ALTER
  bool view = false;       // the statement creates a view
  bool table = false;      // the statement creates a table
  bool data_part = false;  // past the AS of CREATE TABLE ... AS SELECT: data, not definition
  int depth = 0;

  void reset() { *this = DefinitionContext{}; }
  void word(std::string_view lower) {
    if (words++ == 0) ddl = lower == "create" || lower == "alter";
    if (!ddl) return;
    if (lower == "view") view = true;
    if (lower == "table" && words <= 6) table = true;
    if (lower == "as" && depth == 0 && table && !view) data_part = true;
  }
  bool freezes() const { return ddl && !data_part; }
};

base::EngineError frozen_definition(std::string_view shown) {
  return base::EngineError::invalid_request(fmt::format(
      "`{}` cannot be used in a CREATE or ALTER definition here: a non-deterministic call is resolved to a literal "
      "when the statement runs, so the stored definition (a view body, CHECK, index condition or parenthesised "
      "DEFAULT) would keep that one instant or value forever instead of evaluating it each time. For a per-row "
      "default write `DEFAULT {}` directly, without parentheses; otherwise supply the value in the statement that "
      "reads or writes the data",
      shown, shown));
}

}  // namespace volatile_detail

bool is_volatile_keyword(std::string_view name) {
  const auto n = base::sql_volatile_name_find(name);
  return n && n->keyword_form;
}
bool is_volatile_call_name(std::string_view name) {
  const auto n = base::sql_volatile_name_find(name);
  return n && (base::sql_volatile_resolved_to_literal(n->kind) || n->kind == base::SqlVolatileClass::ClockTimestamp);
}
bool is_sequence_function(std::string_view name) {
  const auto n = base::sql_volatile_name_find(name);
  return n && (n->kind == base::SqlVolatileClass::Sequence || n->kind == base::SqlVolatileClass::SequenceReplay);
}

base::EngineError refuse_volatile_call(std::string_view name) {
  if (base::ascii_iequals(name, "clock_timestamp")) {
    return SqlParser::syntax_error(
        "`CLOCK_TIMESTAMP()` is not supported in this release: it is defined to read the clock at *each call*, and "
        "this engine resolves a non-deterministic function once per statement so that two reads in one statement — "
        "and the replica replaying it — see the same instant. Resolving it once would be a different function "
        "wearing its name. Write NOW() (or CURRENT_TIMESTAMP), which means exactly that");
  }
  return SqlParser::syntax_error(fmt::format(
      "`{}` is non-deterministic, so it is resolved to a literal once — on the node that receives the statement, "
      "before it is planned — because this engine replays a write's SQL *text* for replication and point-in-time "
      "recovery, keys the query cache on that same text, and forwards it verbatim to every shard of a scatter. This "
      "statement reached the parser unresolved, which is what happens when it is routed across shards: evaluating "
      "it now would let each shard read its own clock or entropy and disagree with no error on any of them. Send it "
      "to a single shard, or supply the value from the client (`INSERT ... VALUES (?, ?)`), where it is bound once",
      base::ascii_upper(name)));
}

base::EngineError refuse_sequence_call(std::string_view name) {
  return SqlParser::syntax_error(fmt::format(
      "`{}()` is resolved to a value when the statement reaches the node that serves it, before it is parsed, so "
      "that a replica replays the value rather than drawing its own. It reached the parser unresolved, which "
      "happens on a sharded cluster, inside a view or routine body, and for LASTVAL (use CURRVAL('name')). Send the "
      "statement to a single shard, or supply the value from the client",
      base::ascii_upper(name)));
}

std::string sql_volatile_timestamp_text(std::int64_t micros) { return sql_timestamp_to_string(micros, false); }

base::Result<std::string> volatile_literal(VolatileKind kind, StatementClock& clock) {
  if (kind == VolatileKind::RandomNumber || kind == VolatileKind::Uuid) {
    std::uint8_t bytes[16];
    const std::size_t len = kind == VolatileKind::Uuid ? 16 : 8;
    if (auto st = platform::random_bytes(bytes, len); !st) {
      return base::fail(base::EngineError::invalid_request(fmt::format(
          "the system random source is unavailable, so {} cannot be resolved and the statement is refused: {}",
          kind == VolatileKind::Uuid ? "a random UUID" : "a random number", st.error().message())));
    }
    if (kind == VolatileKind::RandomNumber) {
      std::uint64_t v = 0;
      std::memcpy(&v, bytes, sizeof v);
      const double x = static_cast<double>(v >> 11) * 0x1.0p-53;
      return fmt::format("{:.17f}", x);
    }
    SqlUuid u{};
    std::memcpy(u.data(), bytes, 16);
    u[6] = static_cast<std::uint8_t>((u[6] & 0x0f) | 0x40);
    u[8] = static_cast<std::uint8_t>((u[8] & 0x3f) | 0x80);
    return "'" + sql_uuid_to_string(u) + "'";
  }
  if (!clock.micros) clock.micros = static_cast<std::int64_t>(platform::wall_clock_us());
  const std::string ts = sql_volatile_timestamp_text(*clock.micros);
  const auto t = ts.find('T');
  if (kind == VolatileKind::Date) return "'" + ts.substr(0, t) + "'";
  if (kind == VolatileKind::Time) return "'" + ts.substr(t + 1) + "'";
  return "'" + ts + "'";
}

base::Result<std::optional<std::string>> sql_find_volatile_calls(std::string_view text) {
  using namespace volatile_detail;  // NOLINT: helpers of this file
  const std::u32string s = sql_decode_utf8(text);
  std::string out;
  out.reserve(text.size());
  bool changed = false;
  std::string previous;  // the previous word, lower-cased; empty for none
  StatementClock clock;
  DefinitionContext ctx;
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t c = s[i];
    if (c == '\'' || c == '"') {
      // String literals and quoted identifiers are copied untouched.
      std::size_t k = i + 1;
      while (k < s.size()) {
        if (s[k] == c) {
          if (k + 1 < s.size() && s[k + 1] == c) {
            k += 2;
            continue;
          }
          ++k;
          break;
        }
        ++k;
      }
      if (k > s.size()) k = s.size();
      for (std::size_t j = i; j < k; ++j) sql_append_utf8(s[j], out);
      i = k;
      previous.clear();
      continue;
    }
    if (word_start(c)) {
      std::size_t k = i;
      while (k < s.size() && word_char(s[k])) ++k;
      std::string word;
      for (std::size_t j = i; j < k; ++j) word += static_cast<char>(s[j]);
      const std::string lower = base::ascii_lower(word);
      std::size_t after = k;
      while (after < s.size() && sql_is_white_space(s[after])) ++after;
      std::optional<base::SqlVolatileName> found;
      std::size_t end = k;
      if (after < s.size() && s[after] == '(') {
        std::size_t close = after + 1;
        while (close < s.size() && sql_is_white_space(s[close])) ++close;
        if (close < s.size() && s[close] == ')') {
          found = resolvable(lower);
          end = close + 1;
        }
      } else if (auto n = resolvable(lower); n && n->keyword_form) {
        found = n;
      }
      if (found && previous != "default") {
        if (ctx.freezes()) {
          return base::fail(frozen_definition(base::ascii_upper(word) + (end != k ? "()" : "")));
        }
        auto literal = volatile_literal(static_cast<VolatileKind>(found->kind), clock);
        if (!literal) return base::fail(literal.error());
        out += *literal;
        changed = true;
        previous.clear();
        i = end;
        continue;
      }
      ctx.word(lower);
      out += word;
      previous = lower;
      i = k;
      continue;
    }
    if (!sql_is_white_space(c)) previous.clear();
    if (c == '(') ++ctx.depth;
    if (c == ')' && ctx.depth > 0) --ctx.depth;
    if (c == ';') ctx.reset();
    sql_append_utf8(c, out);
    ++i;
  }
  if (!changed) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(out)};
}

}  // namespace quorvyn::sql
