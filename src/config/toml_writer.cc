#include "config/toml_writer.h"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace quorvyn::config {

TomlWriteNode TomlWriteNode::string(std::string s) {
  TomlWriteNode n;
  n.kind = Kind::String;
  n.text = std::move(s);
  return n;
}

TomlWriteNode TomlWriteNode::integer_value(std::uint64_t v) {
  TomlWriteNode n;
  n.kind = Kind::Integer;
  n.integer = v;
  return n;
}

TomlWriteNode TomlWriteNode::bool_value(bool b) {
  TomlWriteNode n;
  n.kind = Kind::Bool;
  n.boolean = b;
  return n;
}

TomlWriteNode TomlWriteNode::string_array(std::vector<std::string> items) {
  TomlWriteNode n;
  n.kind = Kind::StringArray;
  n.strings = std::move(items);
  return n;
}

TomlWriteNode TomlWriteNode::table_value(TomlWriteTable t) {
  TomlWriteNode n;
  n.kind = Kind::Table;
  n.table = std::move(t);
  return n;
}

TomlWriteNode TomlWriteNode::table_array(std::vector<TomlWriteTable> items) {
  TomlWriteNode n;
  n.kind = Kind::TableArray;
  n.tables = std::move(items);
  return n;
}

namespace toml_writer_detail {

// A byte below 0x20 other than tab and line feed, or DEL.
bool is_control(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }

bool has_control(const std::string& s) {
  for (unsigned char c : s) {
    if (is_control(c)) return true;
  }
  return false;
}

bool has_run_of_three(const std::string& s, char q) { return s.find(std::string(3, q)) != std::string::npos; }

bool has_any(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }

std::string escaped(const std::string& s, bool keep_line_feeds) {
  std::string out;
  out.reserve(s.size() + 8);
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += keep_line_feeds ? "\n" : "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (is_control(c)) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

class Renderer {
 public:
  base::Result<std::string> render(const TomlWriteTable& document) {
    // Top-level plain values come before any header.
    for (const auto& e : document) {
      if (!e.value.is_plain()) continue;
      if (auto s = key_line(e); !s) return base::fail(s.error());
    }
    for (const auto& e : document) {
      if (e.value.is_plain()) continue;
      if (auto s = nested(e.key, e.value); !s) return base::fail(s.error());
    }
    return std::move(out_);
  }

 private:
  base::Status nested(const std::string& path, const TomlWriteNode& node) {
    if (node.kind == TomlWriteNode::Kind::Table) return table(path, node.table);
    for (const auto& element : node.tables) {
      header("[[" + path + "]]");
      if (auto s = body_then_children(path, element); !s) return s;
    }
    return {};
  }

  base::Status table(const std::string& path, const TomlWriteTable& t) {
    bool has_plain = false;
    for (const auto& e : t) has_plain = has_plain || e.value.is_plain();
    // A table holding only sub-tables is implied by their headers.
    if (has_plain || t.empty()) header("[" + path + "]");
    return body_then_children(path, t);
  }

  base::Status body_then_children(const std::string& path, const TomlWriteTable& t) {
    for (const auto& e : t) {
      if (!e.value.is_plain()) continue;
      if (auto s = key_line(e); !s) return s;
    }
    for (const auto& e : t) {
      if (e.value.is_plain()) continue;
      if (auto s = nested(path + "." + toml_key_text(e.key), e.value); !s) return s;
    }
    return {};
  }

  void header(const std::string& text) {
    if (!out_.empty()) out_ += '\n';
    out_ += text;
    out_ += '\n';
  }

  base::Status key_line(const TomlWriteEntry& e) {
    out_ += toml_key_text(e.key);
    out_ += " = ";
    const TomlWriteNode& v = e.value;
    switch (v.kind) {
      case TomlWriteNode::Kind::String:
        out_ += toml_string_text(v.text);
        break;
      case TomlWriteNode::Kind::Integer:
        if (v.integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return base::fail(base::EngineError::config("out-of-range value for u64 type"));
        }
        out_ += fmt::format("{}", v.integer);
        break;
      case TomlWriteNode::Kind::Bool:
        out_ += v.boolean ? "true" : "false";
        break;
      case TomlWriteNode::Kind::StringArray:
        string_array(v.strings);
        break;
      case TomlWriteNode::Kind::Table:
      case TomlWriteNode::Kind::TableArray:
        break;
    }
    out_ += '\n';
    return {};
  }

  void string_array(const std::vector<std::string>& items) {
    if (items.size() <= 1) {
      out_ += '[';
      if (!items.empty()) out_ += toml_string_text(items[0]);
      out_ += ']';
      return;
    }
    out_ += "[\n";
    for (const auto& item : items) {
      out_ += "    ";
      out_ += toml_string_text(item);
      out_ += ",\n";
    }
    out_ += ']';
  }

  std::string out_;
};

}  // namespace toml_writer_detail

std::string toml_key_text(const std::string& key) {
  using namespace toml_writer_detail;
  if (key.empty()) return "\"\"";
  bool bare = true;
  for (unsigned char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    bare = bare && ok;
  }
  if (bare) return key;
  const bool control = has_control(key) || key.find('\n') != std::string::npos || key.find('\t') != std::string::npos;
  if (!control && !has_any(key, "\\\"")) return "\"" + key + "\"";
  if (!control && key.find('\'') == std::string::npos) return "'" + key + "'";
  return "\"" + escaped(key, false) + "\"";
}

std::string toml_string_text(const std::string& s) {
  using namespace toml_writer_detail;
  const bool control = has_control(s);
  const bool line_feed = s.find('\n') != std::string::npos;
  if (!control && !line_feed && !has_any(s, "\"\\")) return "\"" + escaped(s, false) + "\"";
  if (!control && !line_feed && s.find('\'') == std::string::npos) return "'" + s + "'";
  // A line feed right after the opening quotes is dropped by a reader, so one
  // is added whenever the text holds line feeds (it may begin with one).
  const std::string lead = line_feed ? "\n" : "";
  if (!control && s.find('\\') == std::string::npos && !has_run_of_three(s, '"')) {
    return "\"\"\"" + lead + s + "\"\"\"";
  }
  if (!control && !has_run_of_three(s, '\'')) return "'''" + lead + s + "'''";
  if (line_feed) return "\"\"\"" + lead + escaped(s, true) + "\"\"\"";
  return "\"" + escaped(s, false) + "\"";
}

base::Result<std::string> toml_render(const TomlWriteTable& document) {
  return toml_writer_detail::Renderer().render(document);
}

}  // namespace quorvyn::config
