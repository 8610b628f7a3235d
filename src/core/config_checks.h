// Small configuration services: the [chat_model] section rule of the
// validation chain and the listing of the process-wide project table. (The
// Config-kind error constructor is config_validation_error and the changed
// settings comparison is config_json_changed_paths, in core/config/.)
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"

namespace quorvyn::core {

// Nothing when the section is acceptable: no url at all, or an http:// or
// https:// url with a model. Otherwise the refusal text.
std::optional<std::string> config_chat_model_rule(const config::ChatModelConfig& chat_model);

using ProjectListing = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Every project with a copy of its database list (in stored order), sorted by
// project name in byte order; empty when no table is installed.
ProjectListing project_table_list();

}  // namespace quorvyn::core
