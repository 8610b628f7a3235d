#include "core/config_checks.h"

#include <algorithm>

#include "config/config_validate.h"
#include "protocol/roles.h"

namespace quorvyn::core {

std::optional<std::string> config_chat_model_rule(const config::ChatModelConfig& chat_model) {
  // One rule with the validation chain, which also lets a model server be
  // reached over TLS so its API key never crosses the network in clear.
  return config::pipeline_is_plain_http_url(chat_model);
}

ProjectListing project_table_list() {
  ProjectListing out;
  auto table = protocol::proto_projects_snapshot();
  if (!table) return out;
  out.reserve(table->size());
  for (const auto& [name, project] : *table) out.emplace_back(name, project.databases);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

}  // namespace quorvyn::core
