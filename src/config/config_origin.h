// The configuration file a process started from, remembered once, and the
// re-read of that file that says which settings changed since start-up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "config/config.h"

namespace quorvyn::config {

// The remembered start: the (absolute) path of the file and the JSON form of
// what it held then, or null when that form could not be built.
struct ConfigOrigin {
  std::string path;
  nlohmann::json snapshot;
};

// Offers the record to the process-wide slot. The first offer wins; later ones
// are dropped without error. Safe to race.
void config_origin_offer(std::string path, nlohmann::json snapshot);

// The remembered record, or null when no file was loaded. Lock-free once set.
const ConfigOrigin* config_origin() noexcept;

struct ConfigReload {
  Config config;
  // Dotted paths of the settings that differ from the start-up file.
  std::vector<std::string> changed_paths;
};

// Nothing when the process did not start from a file; otherwise the re-read
// file's configuration and its changes against the start-up snapshot, or the
// error of reading, parsing or validating it. The slot is never updated.
std::optional<base::Result<ConfigReload>> config_reload_as_json();

}  // namespace quorvyn::config
