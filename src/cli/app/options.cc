#include "cli/app/options.h"

#include <algorithm>

#include <fmt/format.h>

#include "config/config_load.h"

namespace quorvyn::cli {

std::optional<std::string> cli_flag_value(const Args& args, std::string_view name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

std::vector<std::string> cli_flag_values(const Args& args, std::string_view name) {
  std::vector<std::string> values;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) values.push_back(args[++i]);
  }
  return values;
}

bool cli_has_flag(const Args& args, std::string_view name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

bool cli_has_confirm_flag(const Args& args) { return cli_has_flag(args, "--confirm"); }

std::vector<std::string> cli_positional_args(const Args& args) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() >= 2 && a[0] == '-' && a[1] == '-') {
      ++i;  // skip the option's value too
      continue;
    }
    positional.push_back(a);
  }
  return positional;
}

std::expected<model::OutputFormat, std::string> cli_output_format(const Args& args) {
  auto value = cli_flag_value(args, "--format");
  if (!value) return model::OutputFormat::Native;
  if (auto f = model::output_format_from_name(*value)) return *f;
  return std::unexpected(fmt::format("unknown output format `{}`", *value));
}

std::expected<config::Config, std::string> load_config_or_defaults(const Args& args) {
  auto path = cli_flag_value(args, "--config");
  if (!path) return config::config_default();
  auto config = config::config_load_file(*path);
  if (!config) return std::unexpected(fmt::format("failed to load config `{}`: {}", *path, config.error().to_string()));
  return std::move(*config);
}

std::expected<config::Config, std::string> load_cli_config(const Args& args) {
  auto config = load_config_or_defaults(args);
  if (!config) return config;
  if (auto dir = cli_flag_value(args, "--data-dir")) config->storage.data_dir = *dir;
  if (auto key = cli_flag_value(args, "--key-file")) config->storage.encryption_key_file = *key;
  return config;
}

}  // namespace quorvyn::cli
