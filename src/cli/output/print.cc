#include "cli/output/print.h"

#include <fmt/format.h>

namespace quorvyn::cli {

namespace print_detail {

using namespace protocol;

constexpr const char* kModuleNames[] = {"sql", "document", "cache", "vector", "graph", "llm", "cluster"};
constexpr const char* kNativeStatus[] = {"Ok", "NotImplemented", "Error"};

std::string module_name(const std::optional<ModuleKind>& m) {
  return m ? kModuleNames[static_cast<std::size_t>(*m)] : "-";
}

std::string join(const std::vector<std::string>& items, const char* sep) {
  return fmt::format("{}", fmt::join(items, sep));
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t utf8_sequence_length(const protocol::Bytes& s, std::size_t i) {
  const unsigned char c = s[i];
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

nlohmann::json cache_entry_json(const std::optional<Bytes>& v) {
  if (!v) return {{"present", false}};
  return {{"present", true}, {"value", cli_lossy_utf8(*v)}};
}

nlohmann::json data_json(const ResponseData& data) {
  struct Visitor {
    nlohmann::json operator()(const ResponseEmpty&) const { return {{"kind", "empty"}}; }
    nlohmann::json operator()(const ResponseMessage& m) const { return {{"kind", "message"}, {"message", m.text}}; }
    nlohmann::json operator()(const ResponseRows& r) const {
      return {{"kind", "rows"}, {"columns", r.columns}, {"rows", r.rows}, {"row_count", r.rows.size()}};
    }
    nlohmann::json operator()(const ResponseDocuments& d) const {
      return {{"kind", "documents"}, {"documents", d.documents}, {"document_count", d.documents.size()}};
    }
    nlohmann::json operator()(const ResponseCacheValue& c) const {
      nlohmann::json out = cache_entry_json(c.value);
      out["kind"] = "cache_value";
      return out;
    }
    nlohmann::json operator()(const ResponseCacheValues& c) const {
      nlohmann::json values = nlohmann::json::array();
      for (const auto& v : c.values) values.push_back(cache_entry_json(v));
      return {{"kind", "cache_values"}, {"count", c.values.size()}, {"values", std::move(values)}};
    }
    nlohmann::json operator()(const ResponseToon& t) const { return {{"kind", "toon"}, {"toon", t.text}}; }
    nlohmann::json operator()(const ResponseJson& j) const { return j.value; }
  };
  return std::visit(Visitor{}, data);
}

}  // namespace print_detail

std::string cli_json_pretty(const nlohmann::json& value) {
  // nlohmann writes NaN and infinities as null already.
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string cli_lossy_utf8(const protocol::Bytes& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len = print_detail::utf8_sequence_length(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(reinterpret_cast<const char*>(bytes.data() + i), len);
    i += len;
  }
  return out;
}

std::string response_data_summary(const protocol::ResponseData& data) {
  using namespace protocol;
  struct Visitor {
    std::string operator()(const ResponseEmpty&) const { return "Empty"; }
    std::string operator()(const ResponseMessage& m) const { return fmt::format("Message({})", m.text); }
    std::string operator()(const ResponseRows& r) const {
      return fmt::format("Rows({} columns, {} rows)", r.columns.size(), r.rows.size());
    }
    std::string operator()(const ResponseDocuments& d) const {
      return fmt::format("Documents({})", d.documents.size());
    }
    std::string operator()(const ResponseCacheValue& c) const {
      return c.value ? fmt::format("CacheValue({})", cli_lossy_utf8(*c.value)) : "CacheValue(None)";
    }
    std::string operator()(const ResponseCacheValues& c) const {
      std::size_t present = 0;
      for (const auto& v : c.values) present += v.has_value() ? 1 : 0;
      return fmt::format("CacheValues({} of {} present)", present, c.values.size());
    }
    std::string operator()(const ResponseToon&) const { return "Toon(..)"; }
    std::string operator()(const ResponseJson& j) const { return fmt::format("Json({})", cli_json_pretty(j.value)); }
  };
  return std::visit(Visitor{}, data);
}

void print_response_native(const protocol::QuorvynResponse& r, std::ostream& out) {
  using namespace print_detail;
  const auto& d = r.diagnostics;
  out << "request_id : " << r.request_id << '\n';
  out << "status     : " << kNativeStatus[static_cast<std::size_t>(r.status)] << '\n';
  out << "route      : " << d.route << '\n';
  out << "cache      : " << d.cache << '\n';
  out << "module     : " << module_name(d.module) << '\n';
  out << "region     : " << d.region_id << '\n';
  out << "elapsed_ms : " << protocol::u128_to_string(d.elapsed_ms) << '\n';
  if (const auto* rows = std::get_if<ResponseRows>(&r.data)) {
    out << "columns    : " << join(rows->columns, " | ") << '\n';
    for (const auto& row : rows->rows) out << "row        : " << join(row, " | ") << '\n';
    out << "(" << rows->rows.size() << " row(s))\n";
  } else if (const auto* docs = std::get_if<ResponseDocuments>(&r.data)) {
    for (const auto& doc : docs->documents) out << "document   : " << cli_json_pretty(doc) << '\n';
    out << "(" << docs->documents.size() << " document(s))\n";
  } else if (const auto* toon = std::get_if<ResponseToon>(&r.data)) {
    out << "toon       :\n" << toon->text << '\n';
  } else {
    out << "data       : " << response_data_summary(r.data) << '\n';
  }
  for (const auto& w : d.warnings) out << "warning    : " << w << '\n';
}

nlohmann::json response_to_json(const protocol::QuorvynResponse& r) {
  using namespace print_detail;
  const auto& d = r.diagnostics;
  nlohmann::json module = nullptr;
  if (d.module) module = kModuleNames[static_cast<std::size_t>(*d.module)];
  // Elapsed times above 2^64 ms cannot occur; saturate rather than wrap.
  const std::uint64_t elapsed = d.elapsed_ms > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(d.elapsed_ms);
  return {{"cache", d.cache},      {"data", data_json(r.data)},
          {"elapsed_ms", elapsed}, {"module", module},
          {"region", d.region_id}, {"request_id", r.request_id},
          {"route", d.route},      {"status", std::string(protocol::response_status_name(r.status))},
          {"warnings", d.warnings}};
}

}  // namespace quorvyn::cli
