// The configuration as the text of a complete TOML file: all 31 sections and
// every key that holds a value, defaults included, in declaration order.
#pragma once

#include <string>

#include "base/error.h"
#include "config/config.h"

namespace quorvyn::config {

// Fails (EngineError::Config, "out-of-range value for u64 type") only when a
// 64-bit value is above the largest TOML integer.
base::Result<std::string> config_serialize_toml(const Config& config);

// The same text with `default_admin_password` shown as "<redacted>" under a
// comment saying where to set it. What `config print-default` prints.
base::Result<std::string> config_dump_redacted(const Config& config);

}  // namespace quorvyn::config
