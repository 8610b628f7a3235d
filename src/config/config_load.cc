#include "config/config_load.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "config/config_json.h"
#include "config/config_origin.h"
#include "config/config_read_record.h"
#include "config/config_validate.h"
#include "platform/fs.h"

namespace quorvyn::config {

namespace config_load_detail {

bool valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > bytes.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

base::EngineError to_engine_error(ConfigReadError error) {
  return base::EngineError::config(config_read_error_text(error));
}

const std::string& section_list_text() {
  static const std::string text = config_name_list(kConfigSectionNames);
  return text;
}

}  // namespace config_load_detail

ConfigRead<Config> config_deserialize(TomlValue&& root) {
  Config config = config_default();
  for (auto& entry : root.entries) {
    bool known = false;
    ConfigReadStatus status;
    const auto value_span = entry.value.span;
    config_visit_sections(config, [&](std::string_view name, auto& section) {
      if (known || name != entry.key) return;
      known = true;
      status = config_read_into(std::move(entry.value), section, name);
    });
    if (!known) {
      return std::unexpected(config_read_error(
          fmt::format("unknown field `{}`, expected {}", entry.key, config_load_detail::section_list_text()),
          entry.key_span));
    }
    if (!status) {
      ConfigReadError error = std::move(status.error());
      if (!error.position) error.position = value_span ? value_span : entry.key_span;
      error.key_path.insert(error.key_path.begin(), entry.key);
      return std::unexpected(std::move(error));
    }
  }
  return config;
}

base::Result<Config> config_parse_toml(std::string_view text) {
  auto root = toml_adapter_parse(text);
  if (!root) return std::unexpected(config_load_detail::to_engine_error(std::move(root.error())));
  const auto root_span = root->span;
  auto config = config_deserialize(std::move(*root));
  if (!config) {
    ConfigReadError error = std::move(config.error());
    if (!error.position) error.position = root_span;
    error.source = std::string(text);
    return std::unexpected(config_load_detail::to_engine_error(std::move(error)));
  }
  if (auto valid = config_validate(*config); !valid) return std::unexpected(std::move(valid.error()));
  return std::move(*config);
}

std::string config_absolute_path(std::string_view path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return std::string(path);
  return absolute.lexically_normal().string();
}

base::Result<Config> config_load_file(std::string_view path) {
  const std::string absolute = config_absolute_path(path);
  auto text = platform::read_file(absolute);
  // The operating system's own text, as for any I/O error; callers name the path.
  if (!text) return std::unexpected(base::EngineError::io(text.error().io_code()));
  if (!config_load_detail::valid_utf8(*text)) {
    return std::unexpected(base::EngineError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                                 "stream did not contain valid UTF-8"));
  }
  auto config = config_parse_toml(*text);
  if (config) config_origin_offer(absolute, config_to_json(*config));
  return config;
}

}  // namespace quorvyn::config
