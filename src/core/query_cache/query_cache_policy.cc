#include "core/query_cache/query_cache_policy.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "base/ascii_text.h"
#include "base/sql_volatile_names.h"
#include "core/query_cache/sql_scan.h"
#include "protocol/op_writer.h"
#include "protocol/validation.h"

namespace quorvyn::core {

namespace query_cache_policy_detail {

using Dep = CacheDependency;
using Kind = CacheDependency::Kind;

// Words that may stand before "(" without being a call of a user-defined
// function: keywords and deterministic built-ins. Any other name called is
// taken to be user-defined, whose result nothing here can vouch for.
constexpr std::string_view kDeterministicCallWords[] = {
    "select",       "from",         "where",      "and",          "or",         "not",         "in",
    "exists",       "any",          "all",        "some",         "values",     "as",          "on",
    "using",        "over",         "filter",     "within",       "group",      "by",          "order",
    "having",       "limit",        "offset",     "fetch",        "first",      "next",        "rows",
    "row",          "only",         "union",      "except",       "intersect",  "join",        "inner",
    "left",         "right",        "full",       "outer",        "cross",      "natural",     "lateral",
    "case",         "when",         "then",       "else",         "end",        "is",          "null",
    "between",      "like",         "ilike",      "similar",      "escape",     "distinct",    "with",
    "recursive",    "partition",    "range",      "groups",       "window",     "array",       "cast",
    "try_cast",     "extract",      "position",   "overlay",      "trim",       "substring",   "interval",
    "asc",          "desc",         "nulls",      "last",         "grouping",   "rollup",      "cube",
    "sets",         "collate",      "unnest",     "count",        "sum",        "avg",         "min",
    "max",          "abs",          "round",      "floor",        "ceil",       "ceiling",     "trunc",
    "sqrt",         "power",        "pow",        "exp",          "ln",         "log",         "log10",
    "mod",          "sign",         "greatest",   "least",        "coalesce",   "nullif",      "ifnull",
    "nvl",          "iif",          "lower",      "upper",        "length",     "char_length", "character_length",
    "octet_length", "concat",       "concat_ws",  "substr",       "replace",    "ltrim",       "rtrim",
    "btrim",        "lpad",         "rpad",       "reverse",      "repeat",     "split_part",  "strpos",
    "instr",        "starts_with",  "md5",        "initcap",      "date_trunc", "date_part",   "array_agg",
    "string_agg",   "group_concat", "bool_and",   "bool_or",      "every",      "stddev",      "variance",
    "row_number",   "rank",         "dense_rank", "percent_rank", "cume_dist",  "ntile",       "lag",
    "lead",         "first_value",  "last_value", "nth_value",    "json_agg",   "typeof",      "hex"};

bool contains_word(std::string_view lowered, const auto& list) {
  return std::find(std::begin(list), std::end(list), lowered) != std::end(list);
}

bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_rest(char c) { return is_word_start(c) || (c >= '0' && c <= '9'); }

// The first byte after `i` that is not ASCII white space.
char next_visible(std::string_view s, std::size_t i) {
  while (i < s.size() && (s[i] == ' ' || (s[i] >= 9 && s[i] <= 13))) ++i;
  return i < s.size() ? s[i] : '\0';
}

std::optional<Dep> sql_table_after(const std::vector<SqlToken>& tokens, std::size_t from) {
  if (from >= tokens.size() || tokens[from].kind != SqlToken::Kind::Word) return std::nullopt;
  return Dep::sql_table(base::ascii_lower(tokens[from].text));
}

std::vector<Dep> sql_read_dependencies(std::string_view sql) {
  const std::vector<Dep> any{Dep::sql_any_table()};
  if (query_cache_sql_is_volatile(sql)) return any;
  const auto tokens = query_cache_lex_sql(sql);
  if (tokens.empty() || !query_cache_word_is(tokens[0], "select")) return any;
  std::size_t from_count = 0;
  std::size_t from_at = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto& t = tokens[i];
    if (t.kind == SqlToken::Kind::Quoted) return any;
    if (query_cache_word_is(t, "join") || query_cache_word_is(t, "union") || query_cache_word_is(t, "except") ||
        query_cache_word_is(t, "intersect")) {
      return any;
    }
    if (query_cache_word_is(t, "from")) {
      ++from_count;
      from_at = i;
    }
  }
  if (from_count == 0) return {Dep::literal()};
  if (from_count > 1) return any;
  auto table = sql_table_after(tokens, from_at + 1);
  if (!table) return any;
  const std::size_t after = from_at + 2;
  if (after == tokens.size()) return {*table};
  const auto& t = tokens[after];
  if (t.kind == SqlToken::Kind::Symbol && t.text == ";" && after + 1 == tokens.size()) return {*table};
  static constexpr std::array<std::string_view, 8> kClauseWords = {"where", "group",  "order",  "having",
                                                                   "limit", "offset", "window", "fetch"};
  for (auto w : kClauseWords) {
    if (query_cache_word_is(t, w)) return {*table};
  }
  return any;
}

bool is_symbol(const std::vector<SqlToken>& tokens, std::size_t i, std::string_view sym) {
  return i < tokens.size() && tokens[i].kind == SqlToken::Kind::Symbol && tokens[i].text == sym;
}

// Past a qualified name (schema.table): the index of its last word.
std::size_t last_name_part(const std::vector<SqlToken>& tokens, std::size_t i) {
  while (is_symbol(tokens, i + 1, ".") && i + 2 < tokens.size() && tokens[i + 2].kind == SqlToken::Kind::Word) i += 2;
  return i;
}

// A write that names one table but may reach more of them by its own text: a
// cascade, or a second table listed after the first.
bool text_reaches_other_tables(const std::vector<SqlToken>& tokens, std::size_t name_end, std::string_view first) {
  for (const auto& t : tokens) {
    if (query_cache_word_is(t, "cascade")) return true;
  }
  if (first == "drop" || first == "truncate") {
    for (std::size_t i = name_end + 1; i < tokens.size(); ++i) {
      if (is_symbol(tokens, i, ",")) return true;
    }
  }
  return (first == "update" || first == "delete") && is_symbol(tokens, name_end + 1, ",");
}

std::optional<std::size_t> written_name_index(const std::vector<SqlToken>& tokens, std::string_view first,
                                              std::string_view second, bool second_is_word) {
  const auto word_at = [&](std::size_t i) -> std::optional<std::size_t> {
    if (i >= tokens.size() || tokens[i].kind != SqlToken::Kind::Word) return std::nullopt;
    return i;
  };
  std::optional<std::size_t> at;
  if (first == "drop" && second == "table") {
    at = query_cache_name_index_after_keyword(tokens, "table");
  } else if (first == "truncate") {
    at = second == "table" ? query_cache_name_index_after_keyword(tokens, "table") : word_at(1);
  } else if (first == "insert") {
    at = query_cache_name_index_after_keyword(tokens, "into");
  } else if (first == "update") {
    at = second_is_word ? word_at(1) : std::nullopt;
  } else if (first == "delete") {
    // Tables named before FROM (DELETE t2 FROM t1 JOIN t2) are the ones written.
    at = second == "from" ? query_cache_name_index_after_keyword(tokens, "from") : std::nullopt;
  } else if (first == "create" && second == "table") {
    at = query_cache_name_index_after_keyword(tokens, "table");
  } else if (first == "create" && (second == "index" || second == "unique")) {
    at = query_cache_name_index_after_keyword(tokens, "on");
  }
  // ONLY before the name restricts inheritance, it is not the table.
  if (at && query_cache_word_is(tokens[*at], "only") && word_at(*at + 1)) at = *at + 1;
  return at;
}

std::vector<Dep> sql_write_dependencies(std::string_view sql, std::string_view database, const SqlWriteReach* reach) {
  const auto tokens = query_cache_lex_sql(sql);
  if (tokens.empty() || tokens[0].kind != SqlToken::Kind::Word) return {};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == SqlToken::Kind::Quoted) return {};
    // A second statement after a semicolon may write anything.
    if (tokens[i].kind == SqlToken::Kind::Symbol && tokens[i].text == ";" && i + 1 < tokens.size()) return {};
  }
  const std::string first = base::ascii_lower(tokens[0].text);
  const bool second_is_word = tokens.size() > 1 && tokens[1].kind == SqlToken::Kind::Word;
  const std::string second = second_is_word ? base::ascii_lower(tokens[1].text) : std::string();
  auto name_at = written_name_index(tokens, first, second, second_is_word);
  if (!name_at) return {};
  const std::size_t name_end = last_name_part(tokens, *name_at);
  std::string table = base::ascii_lower(tokens[name_end].text);
  if (text_reaches_other_tables(tokens, name_end, first)) return {Dep::sql_any_table()};
  // Views, triggers and foreign-key actions are known only to the SQL layer;
  // without its word every named write may reach other tables.
  if (reach == nullptr || reach->reaches_other_tables(database, table)) return {Dep::sql_any_table()};
  return {Dep::sql_table(std::move(table))};
}

bool deps_meet(const Dep& a, const Dep& b) {
  switch (a.kind) {
    case Kind::SqlTable:
      return (b.kind == Kind::SqlTable && a.name == b.name) || b.kind == Kind::SqlAnyTable;
    case Kind::SqlAnyTable:
      return b.kind == Kind::SqlTable || b.kind == Kind::SqlAnyTable;
    case Kind::DocumentCollection:
    case Kind::Graph:
      return b.kind == a.kind && a.name == b.name;
    case Kind::Literal:
      return b.kind == Kind::Literal;
  }
  return false;
}

std::string sorted_joined(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out += names[i];
  }
  return out;
}

}  // namespace query_cache_policy_detail

std::string_view cache_status_label(CacheStatus s) noexcept {
  switch (s) {
    case CacheStatus::Disabled:
      return "disabled";
    case CacheStatus::Miss:
      return "miss";
    case CacheStatus::Refresh:
      return "refresh";
    case CacheStatus::Bypass:
      return "bypass";
  }
  return "disabled";
}

bool query_cache_sql_is_volatile(std::string_view s) {
  using query_cache_policy_detail::contains_word;
  using query_cache_policy_detail::is_word_rest;
  using query_cache_policy_detail::is_word_start;
  using query_cache_policy_detail::kDeterministicCallWords;
  using query_cache_policy_detail::next_visible;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\'') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '\'') {
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      // A quoted name called like a function is a user-defined function. The
      // name's own words are still scanned.
      std::size_t end = s.find('"', i + 1);
      if (end != std::string_view::npos && next_visible(s, end + 1) == '(') return true;
      ++i;
      continue;
    }
    if (is_word_start(c)) {
      std::size_t j = i;
      while (j < s.size() && is_word_rest(s[j])) ++j;
      const std::string word = base::ascii_lower(s.substr(i, j - i));
      if (auto v = base::sql_volatile_name_find(word); v && base::sql_volatile_changes_between_runs(v->kind)) {
        return true;
      }
      if (next_visible(s, j) == '(' && !contains_word(word, kDeterministicCallWords)) return true;
      i = j;
      continue;
    }
    ++i;
  }
  return false;
}

bool query_cache_sql_is_locking_read(std::string_view sql) {
  const auto tokens = query_cache_lex_sql(sql);
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto& a = tokens[i];
    const auto& b = tokens[i + 1];
    if (query_cache_word_is(a, "for") && (query_cache_word_is(b, "update") || query_cache_word_is(b, "share") ||
                                          query_cache_word_is(b, "no") || query_cache_word_is(b, "key"))) {
      return true;
    }
    if (query_cache_word_is(a, "lock") && query_cache_word_is(b, "in")) return true;
  }
  return false;
}

bool query_cache_is_cacheable(const model::RequestOp& op) {
  // The document and graph families carry no operations in this build, so
  // none of their reads can be told apart yet.
  const auto* sql = std::get_if<model::SqlOp>(&op);
  if (sql == nullptr) return false;
  const auto* query = std::get_if<model::SqlQuery>(sql);
  return query != nullptr && !query_cache_sql_is_volatile(query->sql) && !query_cache_sql_is_locking_read(query->sql);
}

std::vector<CacheDependency> query_cache_read_dependencies(const model::RequestOp& op) {
  if (const auto* sql = std::get_if<model::SqlOp>(&op)) {
    if (const auto* query = std::get_if<model::SqlQuery>(sql)) {
      return query_cache_policy_detail::sql_read_dependencies(query->sql);
    }
  }
  return {};
}

std::optional<std::vector<CacheDependency>> query_cache_write_dependencies(const model::RequestOp& op,
                                                                           std::string_view database,
                                                                           const SqlWriteReach* reach) {
  switch (model::op_family(op)) {
    case model::OpFamily::Cache:
    case model::OpFamily::Vector:
    case model::OpFamily::Llm:
      return std::nullopt;
    case model::OpFamily::Sql: {
      const auto& sql = std::get<model::SqlOp>(op);
      const std::string& text = std::visit([](const auto& s) -> const std::string& { return s.sql; }, sql);
      return query_cache_policy_detail::sql_write_dependencies(text, database, reach);
    }
    case model::OpFamily::Document:
    case model::OpFamily::Graph:
    case model::OpFamily::Admin:
    case model::OpFamily::TwoPc:
      // Document and graph writes cannot name their target in this build:
      // drop every entry of the database.
      return std::vector<CacheDependency>{};
  }
  return std::vector<CacheDependency>{};
}

std::optional<std::string> query_cache_key(const QueryCacheKeyInput& input, const model::RequestOp& op, bool redacted) {
  using Mode = model::CachePolicy::Mode;
  const bool scoped = input.policy.mode == Mode::ReadThrough || input.policy.mode == Mode::Refresh;
  std::vector<std::string> roles;
  std::vector<std::string> grants;
  if (input.principal != nullptr) {
    roles = input.principal->roles;
    auto it = input.principal->database_grants.find(std::string(input.database));
    if (it != input.principal->database_grants.end()) grants = it->second;
  }
  // Rows cached for one user or session must never answer another one, so
  // those scopes name their owner (length-prefixed: names may hold '|').
  std::string owner;
  if (scoped && input.policy.scope == model::CacheScope::User) {
    const std::string_view user = input.principal != nullptr ? std::string_view(input.principal->username) : "";
    owner = fmt::format("|user={}:{}", user.size(), user);
  } else if (scoped && input.policy.scope == model::CacheScope::Session) {
    if (!input.session_key) return std::nullopt;
    owner = fmt::format("|session={}:{}", input.session_key->size(), *input.session_key);
  } else if (scoped && input.policy.scope == model::CacheScope::Region) {
    owner = fmt::format("|region={}", input.region_id);
  }
  std::string op_json;
  if (!protocol::client_op_write_json(op, op_json)) return std::nullopt;
  const bool redact = input.format == model::OutputFormat::Toon && redacted;
  return fmt::format("{}|roles={}|grants={}|fmt={}|redacted={}{}|op={}", input.database,
                     query_cache_policy_detail::sorted_joined(std::move(roles)),
                     query_cache_policy_detail::sorted_joined(std::move(grants)),
                     model::output_format_name(input.format), redact ? "true" : "false", owner, op_json);
}

base::Result<CacheStatus> query_cache_status(bool is_write, const model::CachePolicy& policy) {
  using Mode = model::CachePolicy::Mode;
  switch (policy.mode) {
    case Mode::Disabled:
      return CacheStatus::Disabled;
    case Mode::Bypass:
      return CacheStatus::Bypass;
    case Mode::ReadThrough:
    case Mode::Refresh:
      if (is_write) return base::fail(protocol::RequestValidationError::write_not_cacheable().to_engine_error());
      return policy.mode == Mode::ReadThrough ? CacheStatus::Miss : CacheStatus::Refresh;
  }
  return CacheStatus::Disabled;
}

bool query_cache_dependencies_overlap(const std::vector<CacheDependency>& entry,
                                      const std::vector<CacheDependency>& write) {
  for (const auto& a : entry) {
    for (const auto& b : write) {
      if (query_cache_policy_detail::deps_meet(a, b)) return true;
    }
  }
  return false;
}

std::int64_t query_cache_expiry_ms(std::uint64_t now_ms, std::uint64_t ttl_ms) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t sum = 0;
  if (ttl_ms >= kMax || __builtin_add_overflow(now_ms, ttl_ms, &sum) || sum > kMax) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(sum);
}

}  // namespace quorvyn::core
