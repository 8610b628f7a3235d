// The response envelope every request is answered with: the request's id, a
// status, a typed payload and the diagnostics the pipeline and the module
// filled in. This is the one JSON form of a response: the native session
// writes it into RESPONSE frames, the client reads it back, the query-result
// cache stores it.
//
// Writer: compact JSON, keys in declaration order; absent optional
// diagnostics are left out (never null), `local_only` only when true.
// Reader: object or positional array for every record, unknown keys skipped,
// repeated keys refused, unit values also as {"name": null}, nesting at most
// 127 levels (the response object is level 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json/record_spec.h"

namespace quorvyn::protocol {

using base::Result;

enum class ResponseStatus : std::uint8_t { Ok, NotImplemented, Error };

std::string_view response_status_name(ResponseStatus s) noexcept;  // "ok", "not_implemented", "error"

// The data module that served a request.
enum class ModuleKind : std::uint8_t { Sql, Document, Cache, Vector, Graph, Llm, Cluster };

std::string_view module_kind_json_name(ModuleKind k) noexcept;  // "Sql" ... "Cluster"

using Bytes = std::vector<std::uint8_t>;

struct ResponseEmpty {
  bool operator==(const ResponseEmpty&) const = default;
};
struct ResponseMessage {
  std::string text;
  bool operator==(const ResponseMessage&) const = default;
};
// Cells are always text, already rendered by the module.
struct ResponseRows {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const ResponseRows&) const = default;
};
struct ResponseDocuments {
  std::vector<nlohmann::json> documents;
  bool operator==(const ResponseDocuments&) const = default;
};
struct ResponseCacheValue {
  std::optional<Bytes> value;
  bool operator==(const ResponseCacheValue&) const = default;
};
struct ResponseCacheValues {
  std::vector<std::optional<Bytes>> values;
  bool operator==(const ResponseCacheValues&) const = default;
};
struct ResponseToon {
  std::string text;
  bool operator==(const ResponseToon&) const = default;
};
struct ResponseJson {
  nlohmann::json value;
  bool operator==(const ResponseJson&) const = default;
};

using ResponseData = std::variant<ResponseEmpty, ResponseMessage, ResponseRows, ResponseDocuments, ResponseCacheValue,
                                  ResponseCacheValues, ResponseToon, ResponseJson>;

struct ResponseDiagnostics {
  std::optional<ModuleKind> module;
  std::string region_id;
  std::string route;
  std::string cache;
  unsigned __int128 elapsed_ms = 0;
  std::vector<std::string> warnings;
  std::optional<std::string> plan;
  std::optional<bool> index_used;
  std::optional<std::string> scan_reason;
  std::optional<std::uint64_t> estimated_rows;
  std::optional<std::uint64_t> rows_examined;
  std::optional<std::uint64_t> rows_returned;
  std::optional<std::string> error_code;
  std::optional<std::string> leader_hint;
  std::optional<std::uint64_t> estimated_cost;
  std::optional<std::string> selected_index;
  std::optional<std::string> scan_source;
  std::optional<std::string> resolved_sql;
  bool local_only = false;

  bool operator==(const ResponseDiagnostics&) const = default;
};

struct QuorvynResponse {
  std::string request_id;
  ResponseStatus status = ResponseStatus::Ok;
  ResponseData data;
  ResponseDiagnostics diagnostics;

  bool operator==(const QuorvynResponse&) const = default;
};

struct ProtocolVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  bool operator==(const ProtocolVersion&) const = default;
};

// Status Ok, the payload, every diagnostic at its default.
QuorvynResponse response_success(std::string_view request_id, ResponseData data);

// Compact JSON text of a response; cannot fail.
std::string response_write_json(const QuorvynResponse& response);
void response_data_write_json(const ResponseData& data, std::string& out);
void protocol_version_write_json(const ProtocolVersion& v, std::string& out);

// Whole text (only white space may follow). Errors are EngineError::Serde
// with "{} at line {} column {}".
base::Result<QuorvynResponse> response_read_json(std::string_view text);
// A payload from an already parsed value (bare errors).
base::Result<ResponseData> response_data_from_value(const nlohmann::json& value);
base::Result<ProtocolVersion> protocol_version_read_json(std::string_view text);

// The declared reader of a version (object {"major","minor"} or array of two).
const base::RecordSpec<ProtocolVersion>& json_reader(base::JsonTag<ProtocolVersion>);

// Appends `s` as a JSON string: quote, backslash, \b \t \n \f \r and the other
// control bytes as \u00xx; everything else copied byte for byte.
void json_append_string(std::string& out, std::string_view s);
// Decimal text of a 128-bit unsigned number.
std::string u128_to_string(unsigned __int128 v);

}  // namespace quorvyn::protocol
