// Small pure functions over a handler's argument list. An option is an
// argument equal to its name; its value is the next argument, whatever it
// looks like. The first occurrence counts; an option given last is absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/app/dispatch.h"
#include "config/config.h"
#include "model/output_format.h"

namespace quorvyn::cli {

std::optional<std::string> cli_flag_value(const Args& args, std::string_view name);
// The value of every occurrence, in order; a value is never read as an option.
std::vector<std::string> cli_flag_values(const Args& args, std::string_view name);
bool cli_has_flag(const Args& args, std::string_view name);
// True when an argument is exactly "--confirm": commands that can lose or
// invent data do nothing irreversible without it.
bool cli_has_confirm_flag(const Args& args);
// Arguments that are not options or option values. Every argument of two or
// more characters beginning with "--" takes the next argument as its value.
std::vector<std::string> cli_positional_args(const Args& args);

// The first `--format` value (native when absent); an unknown value fails with
// "unknown output format `{}`".
std::expected<model::OutputFormat, std::string> cli_output_format(const Args& args);

// The file named by the first `--config` (loaded and validated), or the
// built-in configuration when there is none. Failure: "failed to load config
// `{}`: {}".
std::expected<config::Config, std::string> load_config_or_defaults(const Args& args);
// load_config_or_defaults, then the first `--data-dir` and `--key-file` override
// [storage] data_dir and encryption_key_file. Nothing is validated here.
std::expected<config::Config, std::string> load_cli_config(const Args& args);

}  // namespace quorvyn::cli
