#include "protocol/output_render.h"

#include <set>

#include "base/json/json_text.h"
#include "protocol/validation.h"

namespace quorvyn::protocol {

namespace {

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string render_bytes_as_text(const Bytes& bytes) {
  // The JSON writer replaces invalid sequences; reading its output back gives
  // the repaired text.
  std::string raw(bytes.begin(), bytes.end());
  auto dumped = nlohmann::json(raw).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto parsed = base::parse_json_strict(dumped);
  return parsed && parsed->is_string() ? parsed->get<std::string>() : std::string();
}

nlohmann::json render_json_value(const ResponseData& data) {
  return std::visit(
      [](const auto& d) -> nlohmann::json {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, ResponseEmpty>) {
          return nlohmann::json{{"empty", true}};
        } else if constexpr (std::is_same_v<T, ResponseMessage>) {
          return nlohmann::json{{"message", d.text}};
        } else if constexpr (std::is_same_v<T, ResponseRows>) {
          return nlohmann::json{{"columns", d.columns}, {"rows", d.rows}};
        } else if constexpr (std::is_same_v<T, ResponseDocuments>) {
          return nlohmann::json(d.documents);
        } else if constexpr (std::is_same_v<T, ResponseCacheValue>) {
          // The value itself travels too, as text when it is UTF-8, else as bytes.
          nlohmann::json out{{"cache_value_present", d.value.has_value()}};
          if (d.value) out["cache_value"] = *d.value;
          return out;
        } else if constexpr (std::is_same_v<T, ResponseCacheValues>) {
          nlohmann::json present = nlohmann::json::array();
          nlohmann::json values = nlohmann::json::array();
          for (const auto& v : d.values) {
            present.push_back(v.has_value());
            values.push_back(v ? nlohmann::json(*v) : nlohmann::json());
          }
          return nlohmann::json{{"cache_values_present", present}, {"cache_values", values}};
        } else if constexpr (std::is_same_v<T, ResponseToon>) {
          return nlohmann::json{{"toon", d.text}};
        } else {
          return d.value;
        }
      },
      data);
}

}  // namespace

std::string proto_toon_quote_field(std::string_view text) {
  if (text.empty()) return {};
  bool quote =
      text.find_first_of(",\"\n\r") != std::string_view::npos || proto_trim_unicode_space(text).size() != text.size();
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string proto_render_toon_table(std::string_view name, const std::vector<std::string>& columns,
                                    const std::vector<std::vector<std::string>>& rows) {
  std::string out(name);
  out += "[" + std::to_string(rows.size()) + "]{";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ',';
    out += columns[i];
  }
  out += '}';
  for (const auto& row : rows) {
    out += '\n';
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) out += ',';
      out += proto_toon_quote_field(row[i]);
    }
  }
  return out;
}

std::string proto_flatten_line_breaks(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

std::string proto_json_cell_text(const nlohmann::json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return v.get<std::string>();
  return base::json_dump(v);
}

std::string proto_render_documents_toon(std::string_view name, const std::vector<nlohmann::json>& documents) {
  std::set<std::string> keys;
  for (const auto& d : documents) {
    if (d.is_object()) {
      for (const auto& [k, _] : d.items()) keys.insert(k);
    }
  }
  std::vector<std::string> columns(keys.begin(), keys.end());
  std::vector<std::vector<std::string>> rows;
  static const nlohmann::json kNull;
  for (const auto& d : documents) {
    std::vector<std::string> row;
    for (const auto& k : columns) {
      auto it = d.is_object() ? d.find(k) : d.end();
      row.push_back(proto_json_cell_text(d.is_object() && it != d.end() ? *it : kNull));
    }
    rows.push_back(std::move(row));
  }
  return proto_render_toon_table(name, columns, rows);
}

std::string proto_render_response_text(const ResponseData& data) {
  return std::visit(
      [](const auto& d) -> std::string {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, ResponseEmpty>) {
          return "empty: true";
        } else if constexpr (std::is_same_v<T, ResponseMessage>) {
          return "message: " + proto_flatten_line_breaks(d.text);
        } else if constexpr (std::is_same_v<T, ResponseRows>) {
          return proto_render_toon_table("rows", d.columns, d.rows);
        } else if constexpr (std::is_same_v<T, ResponseDocuments>) {
          return proto_render_documents_toon("documents", d.documents);
        } else if constexpr (std::is_same_v<T, ResponseCacheValue>) {
          if (!d.value) return "value: (none)";
          return "value: " + proto_flatten_line_breaks(render_bytes_as_text(*d.value));
        } else if constexpr (std::is_same_v<T, ResponseCacheValues>) {
          std::vector<std::vector<std::string>> rows;
          for (std::size_t i = 0; i < d.values.size(); ++i) {
            rows.push_back({std::to_string(i), d.values[i] ? render_bytes_as_text(*d.values[i]) : "(none)"});
          }
          return proto_render_toon_table("values", {"index", "value"}, rows);
        } else if constexpr (std::is_same_v<T, ResponseToon>) {
          return d.text;
        } else {
          if (!d.value.is_object()) return "result: " + proto_json_cell_text(d.value);
          std::string out = "result:";
          for (const auto& [k, v] : d.value.items()) out += "\n  " + k + ": " + proto_json_cell_text(v);
          return out;
        }
      },
      data);
}

base::Result<QuorvynResponse> proto_apply_output_format(QuorvynResponse response, model::OutputFormat format) {
  switch (format) {
    case model::OutputFormat::Native:
      break;
    case model::OutputFormat::Json:
      response.data = ResponseJson{render_json_value(response.data)};
      break;
    case model::OutputFormat::Toon:
      response.data = ResponseToon{proto_render_response_text(response.data)};
      break;
    case model::OutputFormat::Markdown:
      response.status = ResponseStatus::NotImplemented;
      response.data = ResponseMessage{"Markdown formatting not implemented yet"};
      break;
  }
  return response;
}

}  // namespace quorvyn::protocol
