#include "config/config_toml_writer.h"

#include <map>
#include <optional>
#include <type_traits>

#include "config/config_enums.h"
#include "config/config_fields.h"
#include "config/toml_writer.h"

namespace quorvyn::config {

namespace config_toml_writer_detail {

template <typename T>
concept NamedValue = std::is_enum_v<T> && requires(T t) {
  config_name(t);
};

TomlWriteTable record_table(const auto& record);

// One key of a record, added to the table being built.
struct FieldWriter {
  TomlWriteTable& table;

  template <typename T>
  void operator()(const char* key, const T& value, FieldFlag flag = FieldFlag::None) {
    if constexpr (requires { value.empty(); }) {
      if (flag == FieldFlag::OmitWhenEmpty && value.empty()) return;
    }
    if (auto node = make(value)) table.push_back({key, std::move(*node)});
  }

  static std::optional<TomlWriteNode> make(const std::string& v) { return TomlWriteNode::string(v); }
  static std::optional<TomlWriteNode> make(bool v) { return TomlWriteNode::bool_value(v); }
  static std::optional<TomlWriteNode> make(std::uint16_t v) { return TomlWriteNode::integer_value(v); }
  static std::optional<TomlWriteNode> make(std::uint32_t v) { return TomlWriteNode::integer_value(v); }
  static std::optional<TomlWriteNode> make(std::uint64_t v) { return TomlWriteNode::integer_value(v); }
  static std::optional<TomlWriteNode> make(const std::vector<std::string>& v) { return TomlWriteNode::string_array(v); }

  template <NamedValue E>
  static std::optional<TomlWriteNode> make(E v) {
    return TomlWriteNode::string(std::string(config_name(v)));
  }

  // Unset optional values add no key.
  template <typename T>
  static std::optional<TomlWriteNode> make(const std::optional<T>& v) {
    if (!v) return std::nullopt;
    return make(*v);
  }

  template <ConfigRecord R>
  static std::optional<TomlWriteNode> make(const R& record) {
    return TomlWriteNode::table_value(record_table(record));
  }

  // A list of records: an array of tables, or "[]" when empty.
  template <ConfigRecord R>
  static std::optional<TomlWriteNode> make(const std::vector<R>& records) {
    if (records.empty()) return TomlWriteNode::string_array({});
    std::vector<TomlWriteTable> tables;
    tables.reserve(records.size());
    for (const auto& r : records) tables.push_back(record_table(r));
    return TomlWriteNode::table_array(std::move(tables));
  }

  // A named-entry map: one sub-table per entry, in the map's (byte) order.
  template <ConfigRecord R>
  static std::optional<TomlWriteNode> make(const std::map<std::string, R>& entries) {
    TomlWriteTable t;
    for (const auto& [name, r] : entries) t.push_back({name, TomlWriteNode::table_value(record_table(r))});
    return TomlWriteNode::table_value(std::move(t));
  }
};

TomlWriteTable record_table(const auto& record) {
  TomlWriteTable t;
  config_visit_fields(record, FieldWriter{t});
  return t;
}

constexpr const char* kPlaceholder = "<redacted>";
constexpr const char* kRedactionComment = "# never printed; set it in your own config file, or use `auth init-admin`";

}  // namespace config_toml_writer_detail

base::Result<std::string> config_serialize_toml(const Config& config) {
  using config_toml_writer_detail::FieldWriter;
  TomlWriteTable document;
  config_visit_sections(config, FieldWriter{document});
  return toml_render(document);
}

base::Result<std::string> config_dump_redacted(const Config& config) {
  using namespace config_toml_writer_detail;
  Config copy = config;
  copy.security.default_admin_password = kPlaceholder;
  auto text = config_serialize_toml(copy);
  if (!text) return text;
  const std::string marker = std::string("default_admin_password = \"") + kPlaceholder + "\"";
  auto at = text->find(marker);
  if (at != std::string::npos) text->insert(at, std::string(kRedactionComment) + "\n");
  return text;
}

}  // namespace quorvyn::config
