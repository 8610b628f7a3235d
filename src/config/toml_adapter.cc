#include "config/toml_adapter.h"

#include <algorithm>
#include <sstream>

#include <toml++/toml.h>

namespace quorvyn::config {

namespace toml_adapter_detail {

// Maps toml++ source positions (1-based line, 1-based column counted in code
// points, a leading byte-order mark not counted) to byte offsets. Every
// code point's offset is listed once up front, so a lookup is one index and
// a file with a long line (a large inline array) costs time linear in its size.
class PositionMap {
 public:
  explicit PositionMap(std::string_view text) {
    const std::size_t bom = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::size_t line_start = bom;
    for (std::size_t i = bom; i <= text.size(); ++i) {
      // A step moves past one byte and any continuation bytes after it, and
      // stops at the line's newline or the end of the text.
      const bool at_end = i == text.size();
      if (i == line_start || at_end || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
        if (i == line_start) line_firsts_.push_back(starts_.size());
        starts_.push_back(i);
      }
      if (!at_end && text[i] == '\n') line_start = i + 1;
    }
    line_firsts_.push_back(starts_.size());
  }

  std::optional<std::size_t> offset(const toml::source_position& p) const {
    if (p.line == 0 || p.column == 0 || p.line >= line_firsts_.size()) return std::nullopt;
    const std::size_t first = line_firsts_[p.line - 1];
    const std::size_t last = line_firsts_[p.line] - 1;  // the newline, or the end of the text
    return starts_[std::min<std::size_t>(first + (p.column - 1), last)];
  }

  std::optional<ConfigByteRange> range(const toml::source_region& r) const {
    auto b = offset(r.begin);
    if (!b) return std::nullopt;
    auto e = offset(r.end);
    return ConfigByteRange{*b, std::max(*b, e.value_or(*b))};
  }

 private:
  std::vector<std::size_t> starts_;       // offsets of the code points of each line in turn
  std::vector<std::size_t> line_firsts_;  // index in starts_ of each line's first; one past the last line
};

bool before(const toml::source_position& a, const toml::source_position& b) {
  if (a.line != b.line) return a.line < b.line;
  return a.column < b.column;
}

TomlValue convert(const toml::node& node, const PositionMap& map) {
  TomlValue out;
  out.span = map.range(node.source());
  if (const auto* table = node.as_table()) {
    out.kind = table->is_inline() ? TomlKind::InlineTable : TomlKind::Table;
    // toml++ keeps keys sorted; the file order is the order of the keys' positions.
    std::vector<std::pair<const toml::key*, const toml::node*>> order;
    for (const auto& [key, value] : *table) order.emplace_back(&key, &value);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return before(a.first->source().begin, b.first->source().begin);
    });
    out.entries.reserve(order.size());
    for (const auto& [key, value] : order) {
      out.entries.push_back(TomlEntry{std::string(key->str()), map.range(key->source()), convert(*value, map)});
    }
  } else if (const auto* array = node.as_array()) {
    out.kind = array->is_array_of_tables() && !array->empty() ? TomlKind::ArrayOfTables : TomlKind::Array;
    // An array of tables written as [[header]] has tables that are not inline;
    // an array literal of inline tables stays an array.
    if (out.kind == TomlKind::ArrayOfTables) {
      for (const auto& e : *array) {
        if (e.as_table()->is_inline()) out.kind = TomlKind::Array;
      }
    }
    out.elements.reserve(array->size());
    for (const auto& e : *array) out.elements.push_back(convert(e, map));
  } else if (const auto* s = node.as_string()) {
    out.kind = TomlKind::String;
    out.text = s->get();
  } else if (const auto* i = node.as_integer()) {
    out.kind = TomlKind::Integer;
    out.integer = i->get();
  } else if (const auto* f = node.as_floating_point()) {
    out.kind = TomlKind::Float;
    out.floating = f->get();
  } else if (const auto* b = node.as_boolean()) {
    out.kind = TomlKind::Boolean;
    out.boolean = b->get();
  } else {
    out.kind = TomlKind::DateTime;
    std::ostringstream text;
    if (const auto* dt = node.as_date_time()) {
      text << dt->get();
    } else if (const auto* d = node.as_date()) {
      text << d->get();
    } else if (const auto* t = node.as_time()) {
      text << t->get();
    }
    out.text = text.str();
  }
  return out;
}

}  // namespace toml_adapter_detail

ConfigRead<TomlValue> toml_adapter_parse(std::string_view text) {
  namespace detail = toml_adapter_detail;
  detail::PositionMap map(text);
  try {
    toml::table root = toml::parse(text);
    TomlValue out = detail::convert(root, map);
    out.kind = TomlKind::Table;
    return out;
  } catch (const toml::parse_error& e) {
    ConfigReadError error = config_read_error(std::string(e.description()), map.range(e.source()));
    error.source = std::string(text);
    return std::unexpected(std::move(error));
  } catch (const std::exception& e) {
    ConfigReadError error = config_read_error(e.what());
    return std::unexpected(std::move(error));
  }
}

std::vector<TomlEntry> toml_adapter_take_entries(TomlValue&& value) {
  if (value.kind == TomlKind::DateTime) {
    TomlValue text;
    text.kind = TomlKind::String;
    text.span = value.span;
    text.text = std::move(value.text);
    std::vector<TomlEntry> entries;
    entries.push_back(TomlEntry{std::string(kTomlDateTimeKey), value.span, std::move(text)});
    return entries;
  }
  return std::move(value.entries);
}

}  // namespace quorvyn::config
