#include "protocol/response.h"

#include <array>
#include <limits>

#include "base/json/json.h"
#include "model/document_op_writer.h"

namespace quorvyn::protocol {

namespace model = quorvyn::model;

namespace {

constexpr std::array<std::string_view, 3> kStatusNames = {"ok", "not_implemented", "error"};
constexpr std::array<std::string_view, 7> kModuleNames = {"Sql",   "Document", "Cache",  "Vector",
                                                          "Graph", "Llm",      "Cluster"};

// Responses may nest to level 127 counting the response object as 1.
constexpr int kResponseMaxDepth = 127;

void response_append_bytes(std::string& out, const std::optional<Bytes>& b) {
  if (!b) {
    out += "null";
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < b->size(); ++i) {
    if (i) out += ',';
    out += std::to_string((*b)[i]);
  }
  out += ']';
}

void response_append_string_list(std::string& out, const std::vector<std::string>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    json_append_string(out, v[i]);
  }
  out += ']';
}

// elapsed_ms is a 128-bit count: read its digits straight from the text so
// that values past 2^64 keep every digit.
base::Result<unsigned __int128> response_read_u128_text(base::JsonText& t) {
  auto c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
  if (*c == '-') {
    auto n = t.parse_number();
    if (!n) return base::fail(std::move(n.error()));
    if (std::holds_alternative<std::int64_t>(*n)) return base::fail(t.error("number out of range"));
    return base::fail(t.error(base::json_invalid_type_message(base::json_found_number(*n), "u128")));
  }
  if (*c < '0' || *c > '9') return base::fail(t.invalid_type("u128"));
  std::string_view text = t.text();
  std::size_t start = t.offset();
  std::size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end < text.size() && (text[end] == '.' || text[end] == 'e' || text[end] == 'E')) {
    return base::fail(t.invalid_type("u128"));
  }
  if (end - start > 1 && text[start] == '0') return base::fail(t.invalid_type("u128"));
  unsigned __int128 v = 0;
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  bool overflow = false;
  for (std::size_t i = start; i < end; ++i) {
    unsigned d = static_cast<unsigned>(text[i] - '0');
    if (v > (kMax - d) / 10) overflow = true;
    if (!overflow) v = v * 10 + d;
    t.bump();
  }
  if (overflow) return base::fail(t.error("number out of range"));
  return v;
}

base::Result<unsigned __int128> response_read_u128_node(base::JsonNode n) {
  const auto& v = n.value();
  if (v.is_number_unsigned()) return static_cast<unsigned __int128>(v.get<std::uint64_t>());
  if (v.is_number_integer()) {
    if (v.get<std::int64_t>() < 0) return base::fail(base::json_error("number out of range"));
    return static_cast<unsigned __int128>(v.get<std::int64_t>());
  }
  return base::fail(base::json_invalid_type(v, "u128"));
}

auto response_u128_reader() {
  return base::json_custom<unsigned __int128>(response_read_u128_text, response_read_u128_node);
}

const base::EnumSpec<ResponseStatus>& response_status_spec() {
  static const auto spec = base::EnumSpec<ResponseStatus>("ResponseStatus")
                               .unit("ok", ResponseStatus::Ok)
                               .unit("not_implemented", ResponseStatus::NotImplemented)
                               .unit("error", ResponseStatus::Error);
  return spec;
}

const base::EnumSpec<ModuleKind>& response_module_spec() {
  static const auto spec = [] {
    base::EnumSpec<ModuleKind> s("ModuleKind");
    for (std::size_t i = 0; i < kModuleNames.size(); ++i) s.unit(kModuleNames[i], static_cast<ModuleKind>(i));
    return s;
  }();
  return spec;
}

const base::RecordSpec<ResponseRows>& response_rows_spec() {
  static const auto spec = base::RecordSpec<ResponseRows>("ResponseData::Rows")
                               .required("columns", &ResponseRows::columns)
                               .required("rows", &ResponseRows::rows);
  return spec;
}

const base::EnumSpec<ResponseData>& response_data_spec() {
  static const auto spec =
      base::EnumSpec<ResponseData>("ResponseData")
          .unit("Empty", ResponseData{ResponseEmpty{}})
          .newtype("Message", base::json_string(), [](std::string&& s) { return ResponseData{ResponseMessage{s}}; })
          .record("Rows", response_rows_spec(), [](ResponseRows&& r) { return ResponseData{std::move(r)}; })
          .newtype("Documents", base::JsonDefaultReader<std::vector<nlohmann::json>>{},
                   [](std::vector<nlohmann::json>&& d) { return ResponseData{ResponseDocuments{std::move(d)}}; })
          .newtype("CacheValue", base::JsonDefaultReader<std::optional<Bytes>>{},
                   [](std::optional<Bytes>&& v) { return ResponseData{ResponseCacheValue{std::move(v)}}; })
          .newtype(
              "CacheValues", base::JsonDefaultReader<std::vector<std::optional<Bytes>>>{},
              [](std::vector<std::optional<Bytes>>&& v) { return ResponseData{ResponseCacheValues{std::move(v)}}; })
          .newtype("Toon", base::json_string(), [](std::string&& s) { return ResponseData{ResponseToon{s}}; })
          .newtype("Json", base::json_any(),
                   [](nlohmann::json&& v) { return ResponseData{ResponseJson{std::move(v)}}; });
  return spec;
}

const base::RecordSpec<ResponseDiagnostics>& response_diagnostics_spec() {
  using D = ResponseDiagnostics;
  static const auto spec =
      base::RecordSpec<D>("ResponseDiagnostics")
          .nullable("module", &D::module, base::json_optional(base::json_lazy(&response_module_spec)))
          .required("region_id", &D::region_id)
          .required("route", &D::route)
          .required("cache", &D::cache)
          .required("elapsed_ms", &D::elapsed_ms, response_u128_reader())
          .required("warnings", &D::warnings)
          .optional("plan", &D::plan)
          .optional("index_used", &D::index_used)
          .optional("scan_reason", &D::scan_reason)
          .optional("estimated_rows", &D::estimated_rows)
          .optional("rows_examined", &D::rows_examined)
          .optional("rows_returned", &D::rows_returned)
          .optional("error_code", &D::error_code)
          .optional("leader_hint", &D::leader_hint)
          .optional("estimated_cost", &D::estimated_cost)
          .optional("selected_index", &D::selected_index)
          .optional("scan_source", &D::scan_source)
          .optional("resolved_sql", &D::resolved_sql)
          .optional("local_only", &D::local_only);
  return spec;
}

const base::RecordSpec<QuorvynResponse>& response_spec() {
  using R = QuorvynResponse;
  static const auto spec = base::RecordSpec<R>("QuorvynResponse")
                               .required("request_id", &R::request_id)
                               .required("status", &R::status, base::json_lazy(&response_status_spec))
                               .required("data", &R::data, base::json_lazy(&response_data_spec))
                               .required("diagnostics", &R::diagnostics, base::json_lazy(&response_diagnostics_spec));
  return spec;
}

void response_append_opt_string(std::string& out, std::string_view key, const std::optional<std::string>& v) {
  if (!v) return;
  out += ",\"";
  out += key;
  out += "\":";
  json_append_string(out, *v);
}

void response_append_opt_u64(std::string& out, std::string_view key, const std::optional<std::uint64_t>& v) {
  if (!v) return;
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(*v);
}

void response_diagnostics_write(const ResponseDiagnostics& d, std::string& out) {
  out += "{\"module\":";
  if (d.module) {
    json_append_string(out, module_kind_json_name(*d.module));
  } else {
    out += "null";
  }
  out += ",\"region_id\":";
  json_append_string(out, d.region_id);
  out += ",\"route\":";
  json_append_string(out, d.route);
  out += ",\"cache\":";
  json_append_string(out, d.cache);
  out += ",\"elapsed_ms\":";
  out += u128_to_string(d.elapsed_ms);
  out += ",\"warnings\":";
  response_append_string_list(out, d.warnings);
  response_append_opt_string(out, "plan", d.plan);
  if (d.index_used) out += *d.index_used ? ",\"index_used\":true" : ",\"index_used\":false";
  response_append_opt_string(out, "scan_reason", d.scan_reason);
  response_append_opt_u64(out, "estimated_rows", d.estimated_rows);
  response_append_opt_u64(out, "rows_examined", d.rows_examined);
  response_append_opt_u64(out, "rows_returned", d.rows_returned);
  response_append_opt_string(out, "error_code", d.error_code);
  response_append_opt_string(out, "leader_hint", d.leader_hint);
  response_append_opt_u64(out, "estimated_cost", d.estimated_cost);
  response_append_opt_string(out, "selected_index", d.selected_index);
  response_append_opt_string(out, "scan_source", d.scan_source);
  response_append_opt_string(out, "resolved_sql", d.resolved_sql);
  if (d.local_only) out += ",\"local_only\":true";
  out += '}';
}

}  // namespace

std::string_view response_status_name(ResponseStatus s) noexcept { return kStatusNames[static_cast<std::size_t>(s)]; }

std::string_view module_kind_json_name(ModuleKind k) noexcept { return kModuleNames[static_cast<std::size_t>(k)]; }

const base::RecordSpec<ProtocolVersion>& json_reader(base::JsonTag<ProtocolVersion>) {
  static const auto spec = base::RecordSpec<ProtocolVersion>("ProtocolVersion")
                               .required("major", &ProtocolVersion::major)
                               .required("minor", &ProtocolVersion::minor);
  return spec;
}

QuorvynResponse response_success(std::string_view request_id, ResponseData data) {
  QuorvynResponse r;
  r.request_id = std::string(request_id);
  r.status = ResponseStatus::Ok;
  r.data = std::move(data);
  return r;
}

void json_append_string(std::string& out, std::string_view s) { model::op_json_append_string(out, s); }

std::string u128_to_string(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s += static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  return std::string(s.rbegin(), s.rend());
}

void response_data_write_json(const ResponseData& data, std::string& out) {
  std::visit(
      [&out](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, ResponseEmpty>) {
          out += "\"Empty\"";
        } else if constexpr (std::is_same_v<T, ResponseMessage>) {
          out += "{\"Message\":";
          json_append_string(out, d.text);
          out += '}';
        } else if constexpr (std::is_same_v<T, ResponseRows>) {
          out += "{\"Rows\":{\"columns\":";
          response_append_string_list(out, d.columns);
          out += ",\"rows\":[";
          for (std::size_t i = 0; i < d.rows.size(); ++i) {
            if (i) out += ',';
            response_append_string_list(out, d.rows[i]);
          }
          out += "]}}";
        } else if constexpr (std::is_same_v<T, ResponseDocuments>) {
          out += "{\"Documents\":[";
          for (std::size_t i = 0; i < d.documents.size(); ++i) {
            if (i) out += ',';
            out += base::json_dump(d.documents[i]);
          }
          out += "]}";
        } else if constexpr (std::is_same_v<T, ResponseCacheValue>) {
          out += "{\"CacheValue\":";
          response_append_bytes(out, d.value);
          out += '}';
        } else if constexpr (std::is_same_v<T, ResponseCacheValues>) {
          out += "{\"CacheValues\":[";
          for (std::size_t i = 0; i < d.values.size(); ++i) {
            if (i) out += ',';
            response_append_bytes(out, d.values[i]);
          }
          out += "]}";
        } else if constexpr (std::is_same_v<T, ResponseToon>) {
          out += "{\"Toon\":";
          json_append_string(out, d.text);
          out += '}';
        } else {
          out += "{\"Json\":";
          out += base::json_dump(d.value);
          out += '}';
        }
      },
      data);
}

void protocol_version_write_json(const ProtocolVersion& v, std::string& out) {
  out += "{\"major\":";
  out += std::to_string(v.major);
  out += ",\"minor\":";
  out += std::to_string(v.minor);
  out += '}';
}

std::string response_write_json(const QuorvynResponse& r) {
  std::string out = "{\"request_id\":";
  json_append_string(out, r.request_id);
  out += ",\"status\":";
  json_append_string(out, response_status_name(r.status));
  out += ",\"data\":";
  response_data_write_json(r.data, out);
  out += ",\"diagnostics\":";
  response_diagnostics_write(r.diagnostics, out);
  out += '}';
  return out;
}

base::Result<QuorvynResponse> response_read_json(std::string_view text) {
  base::JsonText t(text, base::JsonInput::Bytes, kResponseMaxDepth);
  auto r = response_spec().read(t);
  if (!r) return r;
  if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
  return r;
}

base::Result<ResponseData> response_data_from_value(const nlohmann::json& value) {
  return response_data_spec().read(base::JsonNode(value));
}

base::Result<ProtocolVersion> protocol_version_read_json(std::string_view text) {
  return base::read_json_text<ProtocolVersion>(text);
}

}  // namespace quorvyn::protocol
