// The operation a request carries: exactly one operation of one of eight
// families, in this declaration order: Sql, Document, Cache, Vector, Graph,
// Llm, Admin, TwoPc. In JSON it is an object with one member named after the
// family whose value is the family's operation, itself externally tagged:
//
//   {"Sql": {"Query": {"sql": "select 1"}}}     {"Admin": "Ping"}
//
// Two readers: the value form reads a parsed JSON value (objects walked in key
// order, bare errors); the text form reads JSON text token by token (document
// order, errors with " at line {} column {}", the reader's nesting limit) and
// never builds an intermediate value. Both stop at the first error and return
// nothing partial. The shape errors of a bare family or variant name ("invalid
// type: unit variant, expected ...") carry no position from the text form; a
// caller that wants one (the request envelope) adds it.
//
// The Cache, Vector and Graph families are refused with an invalid
// request error until their operations exist (op_family_unavailable).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/json/json_text.h"
#include "model/admin_op.h"
#include "model/llm_op.h"
#include "model/request_op_families.h"
#include "model/sql_op.h"
#include "model/twopc_op.h"

namespace quorvyn::model {

using RequestOp = std::variant<SqlOp, DocumentOp, CacheOp, VectorOp, GraphOp, LlmOp, AdminOp, TwoPcOp>;

enum class OpFamily : std::uint8_t { Sql, Document, Cache, Vector, Graph, Llm, Admin, TwoPc };

inline constexpr std::array<std::string_view, 8> kRequestOpFamilyNames = {"Sql",   "Document", "Cache", "Vector",
                                                                          "Graph", "Llm",      "Admin", "TwoPc"};

inline OpFamily op_family(const RequestOp& op) noexcept { return static_cast<OpFamily>(op.index()); }

// The family a name denotes (exact, case-sensitive), or the bare error
// "unknown variant `{}`, expected one of `Sql`, `Document`, ...".
base::Result<OpFamily> op_family_variant_id(std::string_view name);

// Value form. Any error is a bare message.
base::Result<RequestOp> op_request_op_from_value(const nlohmann::json& value);

// Text form, the reader positioned before the operation (white space may come
// first); on success it stands just after the operation's closing brace and
// what follows is the caller's.
base::Result<RequestOp> op_request_op_field_read(base::JsonText& t);

// Text form after the opening brace of the operation object: reads its one
// member and leaves the closing brace unread.
base::Result<RequestOp> op_request_op_visit_enum_a(base::JsonText& t);

// The operation alone as a whole text (the gRPC call's op_json): only white
// space may follow it ("trailing characters").
base::Result<RequestOp> op_request_op_from_text(std::string_view text, base::JsonInput input = base::JsonInput::Text);

}  // namespace quorvyn::model
