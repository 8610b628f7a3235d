#include "sql/catalog/table_schema.h"

#include "sql/ast/row_expr_json.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {
namespace table_schema_detail {

using base::RecordSpec;

constexpr std::string_view kActionNames[] = {"NoAction", "Restrict", "Cascade", "SetNull", "SetDefault"};

void write_column(const ColumnSchema& c, std::string& out) {
  out += '{';
  sql_json_write_text_member("name", c.name, out);
  out += ',';
  sql_type_serialize_field("sql_type", c.sql_type, out);
  out += c.nullable ? ",\"nullable\":true" : ",\"nullable\":false";
  if (c.default_value) {
    out += ',';
    sql_json_write_key("default", out);
    sql_value_serialize_json(*c.default_value, out);
  }
  if (c.generated) {
    out += ',';
    sql_json_write_key("generated", out);
    sql_row_expr_serialize(*c.generated, out);
  }
  if (c.max_len) {
    out += ",\"max_len\":";
    out += std::to_string(*c.max_len);
  }
  if (c.fixed_len) out += ",\"fixed_len\":true";
  if (c.single) out += ",\"single\":true";
  if (c.array_of) {
    out += ',';
    sql_type_serialize_field("array_of", *c.array_of, out);
  }
  if (c.user_type) {
    out += ',';
    sql_json_write_text_member("user_type", *c.user_type, out);
  }
  if (c.enum_labels) {
    out += ",\"enum_labels\":";
    sql_json_write_string_list(*c.enum_labels, out);
  }
  if (c.identity) {
    out += ",\"identity\":{";
    sql_json_write_text_member("sequence", c.identity->sequence, out);
    if (c.identity->always) out += ",\"always\":true";
    out += '}';
  }
  out += '}';
}

void write_foreign_key(const ForeignKey& fk, std::string& out) {
  out += '{';
  sql_json_write_text_member("name", fk.name, out);
  out += ',';
  sql_json_write_text_member("column", fk.column, out);
  out += ',';
  sql_json_write_text_member("parent_table", fk.parent_table, out);
  out += ',';
  sql_json_write_text_member("parent_column", fk.parent_column, out);
  out += ',';
  sql_json_write_text_member("on_delete", sql_referential_action_name(fk.on_delete), out);
  out += ',';
  sql_json_write_text_member("on_update", sql_referential_action_name(fk.on_update), out);
  if (fk.deferrable) out += ",\"deferrable\":true";
  if (fk.initially_deferred) out += ",\"initially_deferred\":true";
  out += '}';
}

template <typename T, typename Fn>
void list_member(std::string_view name, const std::vector<T>& items, Fn write, std::string& out) {
  if (items.empty()) return;
  out += ',';
  sql_json_write_key(name, out);
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    write(items[i], out);
  }
  out += ']';
}

}  // namespace table_schema_detail

std::string_view sql_referential_action_name(ReferentialAction a) noexcept {
  return table_schema_detail::kActionNames[static_cast<std::size_t>(a)];
}

std::string sql_table_schema_serialize(const TableSchema& schema) {
  using namespace table_schema_detail;  // NOLINT: this file's writers
  std::string out;
  out.reserve(128);
  out += '{';
  sql_json_write_text_member("database", schema.database, out);
  out += ',';
  sql_json_write_text_member("table", schema.table, out);
  out += ",\"columns\":[";
  for (std::size_t i = 0; i < schema.columns.size(); ++i) {
    if (i) out += ',';
    write_column(schema.columns[i], out);
  }
  out += "],\"primary_key\":";
  if (schema.primary_key) {
    sql_json_write_string(*schema.primary_key, out);
  } else {
    out += "null";
  }
  list_member(
      "checks", schema.checks,
      [](const CheckConstraint& c, std::string& o) {
        o += '{';
        if (c.name) {
          sql_json_write_text_member("name", *c.name, o);
          o += ',';
        }
        sql_json_write_key("expr", o);
        sql_row_expr_serialize(c.expr, o);
        o += '}';
      },
      out);
  list_member("foreign_keys", schema.foreign_keys, write_foreign_key, out);
  list_member(
      "referenced_by", schema.referenced_by,
      [](const ForeignKeyRef& r, std::string& o) {
        o += '{';
        sql_json_write_text_member("child_table", r.child_table, o);
        o += ',';
        sql_json_write_text_member("constraint", r.constraint, o);
        o += '}';
      },
      out);
  if (!schema.absent_fills.empty()) {
    out += ",\"absent_fills\":{";
    bool first = true;
    for (const auto& [pos, value] : schema.absent_fills) {
      if (!first) out += ',';
      first = false;
      out += '"';
      out += std::to_string(pos);
      out += "\":";
      sql_value_serialize_json(value, out);
    }
    out += '}';
  }
  out += '}';
  return out;
}

const base::EnumSpec<ReferentialAction>& json_reader(base::JsonTag<ReferentialAction>) {
  static const auto spec = [] {
    base::EnumSpec<ReferentialAction> s("ForeignKeyAction");
    for (std::size_t i = 0; i < std::size(table_schema_detail::kActionNames); ++i) {
      s.unit(table_schema_detail::kActionNames[i], static_cast<ReferentialAction>(i));
    }
    return s;
  }();
  return spec;
}

const base::RecordSpec<IdentitySpec>& json_reader(base::JsonTag<IdentitySpec>) {
  static const auto spec = base::RecordSpec<IdentitySpec>("IdentitySpec")
                               .required("sequence", &IdentitySpec::sequence)
                               .optional("always", &IdentitySpec::always);
  return spec;
}

const base::RecordSpec<ColumnSchema>& json_reader(base::JsonTag<ColumnSchema>) {
  static const auto spec = base::RecordSpec<ColumnSchema>("ColumnSchema")
                               .required("name", &ColumnSchema::name)
                               .required("sql_type", &ColumnSchema::sql_type)
                               .required("nullable", &ColumnSchema::nullable)
                               .optional("default", &ColumnSchema::default_value)
                               .optional("generated", &ColumnSchema::generated)
                               .optional("max_len", &ColumnSchema::max_len)
                               .optional("fixed_len", &ColumnSchema::fixed_len)
                               .optional("single", &ColumnSchema::single)
                               .optional("array_of", &ColumnSchema::array_of)
                               .optional("user_type", &ColumnSchema::user_type)
                               .optional("enum_labels", &ColumnSchema::enum_labels)
                               .optional("identity", &ColumnSchema::identity);
  return spec;
}

const base::RecordSpec<ForeignKey>& json_reader(base::JsonTag<ForeignKey>) {
  static const auto spec = base::RecordSpec<ForeignKey>("ForeignKey")
                               .required("name", &ForeignKey::name)
                               .required("column", &ForeignKey::column)
                               .required("parent_table", &ForeignKey::parent_table)
                               .required("parent_column", &ForeignKey::parent_column)
                               .required("on_delete", &ForeignKey::on_delete)
                               .required("on_update", &ForeignKey::on_update)
                               .optional("deferrable", &ForeignKey::deferrable)
                               .optional("initially_deferred", &ForeignKey::initially_deferred);
  return spec;
}

const base::RecordSpec<ForeignKeyRef>& json_reader(base::JsonTag<ForeignKeyRef>) {
  static const auto spec = base::RecordSpec<ForeignKeyRef>("ForeignKeyRef")
                               .required("child_table", &ForeignKeyRef::child_table)
                               .required("constraint", &ForeignKeyRef::constraint);
  return spec;
}

const base::RecordSpec<CheckConstraint>& json_reader(base::JsonTag<CheckConstraint>) {
  static const auto spec = base::RecordSpec<CheckConstraint>("CheckConstraint")
                               .optional("name", &CheckConstraint::name)
                               .required("expr", &CheckConstraint::expr);
  return spec;
}

const base::RecordSpec<TableSchema>& sql_table_schema_json_reader() {
  static const auto spec = base::RecordSpec<TableSchema>("TableSchema")
                               .required("database", &TableSchema::database)
                               .required("table", &TableSchema::table)
                               .required("columns", &TableSchema::columns)
                               .nullable("primary_key", &TableSchema::primary_key)
                               .optional("checks", &TableSchema::checks)
                               .optional("foreign_keys", &TableSchema::foreign_keys)
                               .optional("referenced_by", &TableSchema::referenced_by)
                               .optional("absent_fills", &TableSchema::absent_fills);
  return spec;
}

base::Result<TableSchema> sql_table_schema_deserialize(std::string_view bytes) {
  return base::read_json_text(bytes, sql_table_schema_json_reader(), base::JsonInput::Bytes);
}

std::vector<std::string> sql_table_column_names(const TableSchema& schema) {
  std::vector<std::string> names;
  names.reserve(schema.columns.size());
  for (const auto& c : schema.columns) names.push_back(c.name);
  return names;
}

const ColumnSchema* sql_table_column(const TableSchema& schema, std::string_view name) {
  for (const auto& c : schema.columns) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

SqlValue sql_table_fill_value(const TableSchema& schema, std::size_t i) {
  if (auto it = schema.absent_fills.find(i); it != schema.absent_fills.end()) return it->second;
  if (i < schema.columns.size() && schema.columns[i].default_value) return *schema.columns[i].default_value;
  return SqlValue::null();
}

}  // namespace quorvyn::sql
