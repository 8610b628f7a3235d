// The JSON form of a Config: one object of 31 members, one per section, member
// names being the record's field names. It exists to compare two configurations
// (a reload reports the dotted paths that differ) and is held in memory only:
// nothing is redacted, so it is never written to a file, a log or a reply.
// Objects keep their members in ascending byte order of the key.
#pragma once

#include <nlohmann/json.hpp>

#include "config/config.h"

namespace quorvyn::config {

// Never fails; equal configurations give equal objects.
nlohmann::json config_to_json(const Config& config);

}  // namespace quorvyn::config
