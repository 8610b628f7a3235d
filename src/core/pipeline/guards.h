// The four guards every request passes before it is routed anywhere, in this
// order: validation, the TOON output gate, authorisation (auditing every
// denial) and the request limits (payload cap, per-operation result limits).
// None of them reads storage.
#pragma once

#include <optional>
#include <string>

#include "core/pipeline/pipeline.h"
#include "protocol/validation.h"

namespace quorvyn::core {

std::expected<void, protocol::RequestValidationError> pipeline_validate_request(const protocol::QuorvynRequest& request,
                                                                                const RegionDirectory& regions);

// The refusal text when the request asks for TOON output that is switched off.
std::optional<std::string> pipeline_toon_gate(const PipelineSettings& settings,
                                              const protocol::QuorvynRequest& request);

// Asks the installed authoriser; a denial writes "auth.deny" and fails with
// Auth, an authoriser error is returned unchanged. Without an authoriser every
// request is denied ("no authoriser is installed").
base::Status pipeline_authorize(const Pipeline& pipeline, const RequestContext& context, const model::RequestOp& op);

// The refusal text of the first limit the operation passes, or nothing.
std::optional<std::string> pipeline_check_limits(const RequestLimits& limits, const model::RequestOp& op);

// An authoriser that applies the built-in and stored role grants of the
// request's principal (an absent principal holds no roles).
Authorizer pipeline_role_authorizer();

// Allows every request: only for embedded, single-user use, where the caller
// already owns the data directory.
Authorizer pipeline_allow_all_authorizer();

}  // namespace quorvyn::core
