// The one entry through which every surface runs a request on this node. Around
// the dispatcher it retargets database-level SQL statements (CREATE/DROP
// DATABASE) to the database they name, keeps the request out of objects a
// cross-model transaction holds, and records the telemetry of every failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/pipeline/pipeline.h"

namespace quorvyn::core {

// Re-entrant: many threads call it at once on one pipeline.
base::Result<protocol::QuorvynResponse> pipeline_execute(Pipeline& pipeline, protocol::QuorvynRequest request);

// The database a CREATE DATABASE / DROP DATABASE statement names, when the
// text has one of the four statement shapes and the name is made of ASCII
// letters, digits, "_" and "-" only.
std::optional<std::string> pipeline_database_statement_target(std::string_view sql);

// Applies the above to an Exec (never a Query): replaces the request's database.
void pipeline_retarget_database_statement(protocol::QuorvynRequest& request);

}  // namespace quorvyn::core
