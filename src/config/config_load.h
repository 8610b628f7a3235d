// Loading a configuration: text in, validated Config out. Parsing, reading the
// 31 sections and validation stop at the first fault. A fault of parsing or
// reading comes back as EngineError::Config whose message is laid out like a
// TOML error report (line, column, the offending line with carets, the
// message); a broken validation rule comes back as config_validate made it.
// Sections the text does not name take their built-in defaults.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "config/config.h"
#include "config/config_read_error.h"
#include "config/toml_adapter.h"

namespace quorvyn::config {

// Parses, reads and validates a whole configuration text.
base::Result<Config> config_parse_toml(std::string_view text);

// Reads the root table of a parsed document into a Config (not validated).
// Unknown top-level keys are refused with the list of the 31 section names.
ConfigRead<Config> config_deserialize(TomlValue&& root);

// Reads the file at `path` (made absolute first, so a later change of working
// directory cannot redirect a reload to another file) and loads it with
// config_parse_toml. An unreadable file or one that is not UTF-8 is an Io error.
// The first successful load of a process is remembered (config_origin.h)
// with that absolute path and the JSON form of what it held.
base::Result<Config> config_load_file(std::string_view path);

// `path` resolved against the current working directory, lexically normalised.
std::string config_absolute_path(std::string_view path);

}  // namespace quorvyn::config
