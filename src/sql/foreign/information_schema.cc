#include "sql/foreign/information_schema.h"

#include <algorithm>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/ascii_text.h"
#include "sql/ast/walk.h"
#include "sql/catalog/catalog_store.h"
#include "sql/catalog/temp_tables.h"
#include "sql/foreign/foreign_source.h"
#include "sql/foreign/json_rows.h"
#include "sql/index/index_defs.h"
#include "sql/parser/entry.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {
namespace information_schema_detail {

using Json = nlohmann::json;

constexpr std::string_view kPrefix = "information_schema.";

bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::vector<std::string> foreign_names(std::string_view text) {
  std::vector<std::string> out;
  std::string run;
  bool quoted = false;
  auto end_run = [&] {
    if (!run.empty() && sql_is_foreign_table_name(run)) {
      std::string lower = base::ascii_lower(run);
      if (std::find(out.begin(), out.end(), lower) == out.end()) out.push_back(std::move(lower));
    }
    run.clear();
  };
  const std::string padded = std::string(text) + ' ';
  for (char c : padded) {
    if (quoted) {
      if (c == '\'') quoted = false;
      continue;
    }
    if (c == '\'') {
      run.clear();  // the run in progress is dropped untested
      quoted = true;
    } else if (ident_char(c)) {
      run += c;
    } else {
      end_run();
    }
  }
  return out;
}

std::vector<std::string> schema_names(std::string_view text) {
  static const RE2 pattern("(?i)\\binformation_schema\\.(tables|columns|views|table_constraints|key_column_usage)\\b");
  std::vector<std::string> out;
  re2::StringPiece input(text.data(), text.size());
  std::string view;
  while (RE2::FindAndConsume(&input, pattern, &view)) out.push_back(std::string(kPrefix) + base::ascii_lower(view));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      if (!w.empty()) out.push_back(std::move(w));
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

bool text_writes(std::string_view first, const std::string& lowered, const std::vector<std::string>& lowered_words,
                 const std::string& name) {
  auto contains = [&](std::string_view lead) {
    return lowered.find(fmt::format("{} {}", lead, name)) != std::string::npos;
  };
  if (first == "insert" || first == "merge") return contains("into");
  if (first == "update") return contains("update");
  if (first == "delete") {
    for (std::size_t i = 0; i + 1 < lowered_words.size() && i + 1 < 4; ++i) {
      if (lowered_words[i] == "from" && lowered_words[i + 1] == name) return true;
    }
    return false;
  }
  if (first == "create" || first == "drop" || first == "alter" || first == "truncate") return contains("table");
  return false;
}

// The table a parsed statement writes or changes, when it is one of those.
std::optional<std::string> written_table(const SqlStatement& st) {
  return std::visit(
      [](const auto& s) -> std::optional<std::string> {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Insert> || std::is_same_v<T, Update> || std::is_same_v<T, Delete> ||
                      std::is_same_v<T, CreateTable> || std::is_same_v<T, AlterTable> || std::is_same_v<T, DropTable> ||
                      std::is_same_v<T, Truncate>) {
          return s.table;
        } else if constexpr (std::is_same_v<T, Merge>) {
          return s.target.table;
        } else {
          return std::nullopt;
        }
      },
      st.stmt);
}

base::Status refuse_writes(std::string_view text, const std::vector<std::string>& names) {
  const std::string lowered = base::ascii_lower(text);
  const auto lowered_words = words(lowered);
  const std::string first = lowered_words.empty() ? std::string() : lowered_words.front();
  std::optional<std::string> target;
  if (auto parsed = sql_parse_statement_plain(text)) {
    if (auto t = written_table(*parsed)) target = base::ascii_lower(*t);
  }
  for (const auto& name : names) {
    if (text_writes(first, lowered, lowered_words, name) || target == name) {
      return base::fail(base::EngineError::invalid_request(
          fmt::format("`{}` is a read-only view of another model's data; write through that model", name)));
    }
  }
  return {};
}

Json text_or_null(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

bool hidden_column(const std::string& name) { return name == "__pk" || name.starts_with("__fk__"); }

struct Constraint {
  std::string table;
  std::string name;
  std::string type;
  std::vector<std::string> columns;
};

base::Result<std::vector<Constraint>> constraints(storage::Storage& s, std::string_view database,
                                                  const std::vector<TableSchema>& tables) {
  std::vector<Constraint> out;
  for (const auto& t : tables) {
    if (t.primary_key) {
      Constraint c{t.table, t.table + "_pkey", "PRIMARY KEY", {}};
      const ColumnSchema* col = sql_table_column(t, *t.primary_key);
      if (col && col->generated) {
        std::vector<std::string_view> names;
        sql_expr_collect_columns(*col->generated, names);
        for (auto n : names) c.columns.emplace_back(n);
      } else {
        c.columns.push_back(*t.primary_key);
      }
      out.push_back(std::move(c));
    }
    for (const auto& fk : t.foreign_keys) out.push_back(Constraint{t.table, fk.name, "FOREIGN KEY", {fk.column}});
    auto indexes = sql_indexes_of_table(s, database, t.table);
    if (!indexes) return base::fail(std::move(indexes.error()));
    for (const auto& idx : *indexes) {
      if (idx.unique) out.push_back(Constraint{t.table, idx.index_name, "UNIQUE", idx.columns});
    }
    for (std::size_t i = 0; i < t.checks.size(); ++i) {
      const auto& ck = t.checks[i];
      out.push_back(Constraint{t.table, ck.name ? *ck.name : fmt::format("{}_check{}", t.table, i + 1), "CHECK", {}});
    }
  }
  return out;
}

base::Result<JsonRowSet> view_rows(storage::Storage& s, std::string_view database, std::string_view view) {
  auto all_tables = sql_catalog_tables(s, database);
  if (!all_tables) return base::fail(std::move(all_tables.error()));
  std::vector<TableSchema> tables;
  for (auto& t : *all_tables) {
    if (!t.table.starts_with("__")) tables.push_back(std::move(t));
  }
  JsonRowSet out;
  const Json catalog = std::string(database);
  if (view == "tables" || view == "views") {
    auto views = sql_catalog_views(s, database);
    if (!views) return base::fail(std::move(views.error()));
    if (view == "tables") {
      out.columns = {"table_catalog", "table_schema", "table_name", "table_type"};
      for (const auto& t : tables) {
        out.rows.push_back({{"table_catalog", catalog},
                            {"table_schema", "public"},
                            {"table_name", t.table},
                            {"table_type", "BASE TABLE"}});
      }
      for (const auto& v : *views) {
        out.rows.push_back(
            {{"table_catalog", catalog}, {"table_schema", "public"}, {"table_name", v.view}, {"table_type", "VIEW"}});
      }
    } else {
      out.columns = {"table_catalog", "table_schema", "table_name", "view_definition"};
      for (const auto& v : *views) {
        out.rows.push_back({{"table_catalog", catalog},
                            {"table_schema", "public"},
                            {"table_name", v.view},
                            {"view_definition", v.select_sql}});
      }
    }
    return out;
  }
  if (view == "columns") {
    out.columns = {"table_catalog", "table_schema",     "table_name",
                   "column_name",   "ordinal_position", "data_type",
                   "is_nullable",   "column_default",   "character_maximum_length",
                   "is_generated",  "is_identity"};
    for (const auto& t : tables) {
      std::int64_t position = 0;
      for (const auto& c : t.columns) {
        if (hidden_column(c.name)) continue;
        ++position;
        out.rows.push_back(
            {{"table_catalog", catalog},
             {"table_schema", "public"},
             {"table_name", t.table},
             {"column_name", c.name},
             {"ordinal_position", position},
             {"data_type", std::string(sql_type_label(c.sql_type))},
             {"is_nullable", c.nullable ? "YES" : "NO"},
             {"column_default", c.default_value ? Json(sql_value_display(*c.default_value)) : Json(nullptr)},
             {"character_maximum_length", c.max_len ? Json(*c.max_len) : Json(nullptr)},
             {"is_generated", c.generated ? "ALWAYS" : "NEVER"},
             {"is_identity", c.identity ? "YES" : "NO"}});
      }
    }
    return out;
  }
  if (view == "table_constraints" || view == "key_column_usage") {
    auto list = constraints(s, database, tables);
    if (!list) return base::fail(std::move(list.error()));
    if (view == "table_constraints") {
      out.columns = {"table_name", "constraint_name", "constraint_type"};
      for (const auto& c : *list) {
        out.rows.push_back({{"table_name", c.table}, {"constraint_name", c.name}, {"constraint_type", c.type}});
      }
    } else {
      out.columns = {"table_name", "constraint_name", "column_name", "ordinal_position"};
      for (const auto& c : *list) {
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
          out.rows.push_back({{"table_name", c.table},
                              {"constraint_name", c.name},
                              {"column_name", c.columns[i]},
                              {"ordinal_position", static_cast<std::int64_t>(i + 1)}});
        }
      }
    }
    return out;
  }
  return base::fail(base::EngineError::invalid_request(fmt::format("no information_schema view `{}`", view)));
}

base::Status register_rows(std::string_view database, const std::string& name, JsonRowSet rows,
                           VirtualTableScope& scope) {
  auto table = sql_temp_table_from_json_rows(database, name, std::move(rows));
  if (!table) return base::fail(std::move(table.error()));
  sql_temp_table_register(std::move(table->schema),
                          std::make_shared<std::vector<SqlRowValues>>(std::move(table->rows)));
  scope.add_one();
  return {};
}

}  // namespace information_schema_detail

VirtualTableScope& VirtualTableScope::operator=(VirtualTableScope&& other) noexcept {
  if (this != &other) {
    release();
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

void VirtualTableScope::release() noexcept {
  for (; count_ > 0; --count_) sql_catalog_scope_pop();
}

std::vector<std::string> sql_virtual_table_names(std::string_view text) {
  auto names = information_schema_detail::foreign_names(text);
  auto schema = information_schema_detail::schema_names(text);
  names.insert(names.end(), schema.begin(), schema.end());
  return names;
}

base::Result<VirtualTableScope> sql_information_schema(storage::Storage& s, std::string_view database,
                                                       std::string_view text, const model::Principal* principal) {
  using namespace information_schema_detail;  // NOLINT: this file's helpers
  const auto names = sql_virtual_table_names(text);
  VirtualTableScope scope;
  if (names.empty()) return scope;
  if (auto st = refuse_writes(text, names); !st) return base::fail(std::move(st.error()));
  const auto source = sql_foreign_source();
  for (const auto& name : names) {
    if (name.starts_with(kPrefix)) {
      auto rows = view_rows(s, database, std::string_view(name).substr(kPrefix.size()));
      if (!rows) return base::fail(std::move(rows.error()));
      if (auto st = register_rows(database, name, std::move(*rows), scope); !st)
        return base::fail(std::move(st.error()));
      continue;
    }
    auto stored = sql_catalog_table(s, database, name);
    if (!stored) return base::fail(std::move(stored.error()));
    if (*stored) continue;  // a table of that name exists: it is what the text means
    if (!source) {
      return base::fail(
          base::EngineError::invalid_request("SQL over document, vector and graph data needs the server runtime"));
    }
    auto rows = source->fetch_rows(s, database, name, principal);
    if (!rows) return base::fail(std::move(rows.error()));
    if (!*rows)
      return base::fail(base::EngineError::invalid_request(fmt::format("`{}` names no collection or graph", name)));
    if (auto st = register_rows(database, name, std::move(**rows), scope); !st)
      return base::fail(std::move(st.error()));
  }
  return scope;
}

}  // namespace quorvyn::sql
