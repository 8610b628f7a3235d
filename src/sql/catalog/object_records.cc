#include "sql/catalog/object_records.h"

#include "sql/catalog/catalog_keys.h"
#include "sql/types/json_tuple_reader.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {
namespace object_records_detail {

void int_member(std::string_view name, std::int64_t v, std::string& out) {
  sql_json_write_key(name, out);
  out += std::to_string(v);
}

void write_sequence(const SequenceState& s, std::string& out) {
  out += '{';
  int_member("increment", s.increment, out);
  out += ',';
  int_member("min", s.min, out);
  out += ',';
  int_member("max", s.max, out);
  out += ',';
  int_member("start", s.start, out);
  if (s.cycle) out += ",\"cycle\":true";
  out += ',';
  int_member("last", s.last, out);
  if (s.called) out += ",\"called\":true";
  out += '}';
}

void write_routine(const Routine& r, std::string& out) {
  out += "{\"params\":[";
  for (std::size_t i = 0; i < r.params.size(); ++i) {
    if (i) out += ',';
    out += '[';
    sql_json_write_string(r.params[i].first, out);
    out += ',';
    sql_json_write_string(r.params[i].second, out);
    out += ']';
  }
  out += ']';
  if (r.returns) {
    out += ',';
    sql_json_write_text_member("returns", *r.returns, out);
  }
  out += ',';
  sql_json_write_text_member("body", r.body, out);
  out += '}';
}

void write_trigger(const TriggerSpec& t, std::string& out) {
  out += '{';
  sql_json_write_text_member("table", t.table, out);
  out += ",\"events\":";
  sql_json_write_string_list(t.events, out);
  out += t.before ? ",\"before\":true" : ",\"before\":false";
  out += t.row ? ",\"row\":true" : ",\"row\":false";
  out += ',';
  sql_json_write_text_member("procedure", t.procedure, out);
  if (!t.args.empty()) {
    out += ",\"args\":";
    sql_json_write_string_list(t.args, out);
  }
  if (t.instead) out += ",\"instead\":true";
  if (!t.tags.empty()) {
    out += ",\"tags\":";
    sql_json_write_string_list(t.tags, out);
  }
  out += '}';
}

void optional_text(std::string_view name, const std::optional<std::string>& v, std::string& out) {
  out += ',';
  sql_json_write_key(name, out);
  if (v) {
    sql_json_write_string(*v, out);
  } else {
    out += "null";
  }
}

using ParamTuple = std::tuple<std::string, std::string>;

auto param_list_reader() {
  return base::JsonVectorReader<JsonTupleReader<base::JsonStringReader, base::JsonStringReader>>{
      json_tuple("a tuple of size 2", "", base::JsonStringReader{}, base::JsonStringReader{})};
}

const base::RecordSpec<SqlObject>& object_spec() {
  static const auto spec = base::RecordSpec<SqlObject>("SqlObject")
                               .required("database", &SqlObject::database)
                               .required("kind", &SqlObject::kind)
                               .required("name", &SqlObject::name)
                               .optional("labels", &SqlObject::labels)
                               .optional("sequence", &SqlObject::sequence)
                               .optional("query", &SqlObject::query)
                               .optional("routine", &SqlObject::routine)
                               .optional("trigger", &SqlObject::trigger);
  return spec;
}

const base::RecordSpec<ViewSchema>& view_spec() {
  static const auto spec = base::RecordSpec<ViewSchema>("ViewSchema")
                               .required("database", &ViewSchema::database)
                               .required("view", &ViewSchema::view)
                               .required("select_sql", &ViewSchema::select_sql)
                               .optional("columns", &ViewSchema::columns);
  return spec;
}

const base::RecordSpec<Policy>& policy_spec() {
  static const auto spec = base::RecordSpec<Policy>("Policy")
                               .required("table", &Policy::table)
                               .required("command", &Policy::command)
                               .required("roles", &Policy::roles)
                               .nullable("using", &Policy::using_sql)
                               .nullable("check", &Policy::check);
  return spec;
}

}  // namespace object_records_detail

const base::RecordSpec<SequenceState>& json_reader(base::JsonTag<SequenceState>) {
  static const auto spec = base::RecordSpec<SequenceState>("SequenceState")
                               .required("increment", &SequenceState::increment)
                               .required("min", &SequenceState::min)
                               .required("max", &SequenceState::max)
                               .required("start", &SequenceState::start)
                               .optional("cycle", &SequenceState::cycle)
                               .required("last", &SequenceState::last)
                               .optional("called", &SequenceState::called);
  return spec;
}

const base::RecordSpec<Routine>& json_reader(base::JsonTag<Routine>) {
  static const auto spec = base::RecordSpec<Routine>("Routine")
                               .custom("params", true, object_records_detail::param_list_reader(),
                                       [](Routine& r, std::vector<object_records_detail::ParamTuple>&& params) {
                                         r.params.clear();
                                         r.params.reserve(params.size());
                                         for (auto& p : params)
                                           r.params.emplace_back(std::move(std::get<0>(p)), std::move(std::get<1>(p)));
                                       })
                               .optional("returns", &Routine::returns)
                               .required("body", &Routine::body);
  return spec;
}

const base::RecordSpec<TriggerSpec>& json_reader(base::JsonTag<TriggerSpec>) {
  static const auto spec = base::RecordSpec<TriggerSpec>("TriggerSpec")
                               .required("table", &TriggerSpec::table)
                               .required("events", &TriggerSpec::events)
                               .required("before", &TriggerSpec::before)
                               .required("row", &TriggerSpec::row)
                               .required("procedure", &TriggerSpec::procedure)
                               .optional("args", &TriggerSpec::args)
                               .optional("instead", &TriggerSpec::instead)
                               .optional("tags", &TriggerSpec::tags);
  return spec;
}

std::string sql_object_json_text(const SqlObject& o) {
  using namespace object_records_detail;  // NOLINT: this file's writers
  std::string out;
  out.reserve(128);
  out += '{';
  sql_json_write_text_member("database", o.database, out);
  out += ',';
  sql_json_write_text_member("kind", o.kind, out);
  out += ',';
  sql_json_write_text_member("name", o.name, out);
  if (!o.labels.empty()) {
    out += ",\"labels\":";
    sql_json_write_string_list(o.labels, out);
  }
  if (o.sequence) {
    out += ",\"sequence\":";
    write_sequence(*o.sequence, out);
  }
  if (o.query) {
    out += ',';
    sql_json_write_text_member("query", *o.query, out);
  }
  if (o.routine) {
    out += ",\"routine\":";
    write_routine(*o.routine, out);
  }
  if (o.trigger) {
    out += ",\"trigger\":";
    write_trigger(*o.trigger, out);
  }
  out += '}';
  return out;
}

std::string sql_view_json_text(const ViewSchema& v) {
  using namespace object_records_detail;  // NOLINT: this file's writers
  std::string out;
  out.reserve(128);
  out += '{';
  sql_json_write_text_member("database", v.database, out);
  out += ',';
  sql_json_write_text_member("view", v.view, out);
  out += ',';
  sql_json_write_text_member("select_sql", v.select_sql, out);
  if (v.columns) {
    out += ",\"columns\":";
    sql_json_write_string_list(*v.columns, out);
  }
  out += '}';
  return out;
}

std::string sql_policy_serialize(const Policy& p) {
  using namespace object_records_detail;  // NOLINT: this file's writers
  std::string out;
  out.reserve(128);
  out += '{';
  sql_json_write_text_member("table", p.table, out);
  out += ',';
  sql_json_write_text_member("command", p.command, out);
  out += ",\"roles\":";
  sql_json_write_string_list(p.roles, out);
  optional_text("using", p.using_sql, out);
  optional_text("check", p.check, out);
  out += '}';
  return out;
}

base::Result<WriteIntent> sql_object_to_json(const SqlObject& object) {
  storage::StorageValue value;
  value.payload = sql_object_json_text(object);
  value.version = 1;
  return WriteIntent::put(sql_object_key(object.database, object.kind, object.name), std::move(value));
}

base::Status sql_view_serialize(storage::Storage& s, const ViewSchema& view) {
  storage::StorageValue value;
  value.payload = sql_view_json_text(view);
  value.version = 1;
  return s.put(sql_view_key(view.database, view.view), std::move(value));
}

base::Result<SqlObject> sql_object_deserialize(std::string_view bytes) {
  return base::read_json_text(bytes, object_records_detail::object_spec(), base::JsonInput::Bytes);
}

base::Result<ViewSchema> sql_view_deserialize(std::string_view bytes) {
  return base::read_json_text(bytes, object_records_detail::view_spec(), base::JsonInput::Bytes);
}

base::Result<Policy> sql_policy_deserialize(std::string_view text) {
  return base::read_json_text(text, object_records_detail::policy_spec(), base::JsonInput::Bytes);
}

}  // namespace quorvyn::sql
