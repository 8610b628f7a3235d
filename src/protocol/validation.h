// The envelope rules every dispatched request must pass before authorisation,
// the payload cap, routing and execution, and the byte-counting sink that
// measures an operation against max_request_bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "protocol/request.h"

namespace quorvyn::protocol {

// This node's region and the region names the pipeline knows.
struct RegionTable {
  std::string local_region;
  std::set<std::string> known_regions;
};

// What request validation reports; travels inside EngineError::Validation.
struct RequestValidationError {
  enum class Kind : std::uint8_t {
    EmptyRequestId,
    EmptyDatabase,
    UnknownRegion,
    WriteNotCacheable,
    NonReadOutputFormat,
    InvalidTimeout,
    NulInIdentifier,
  };
  Kind kind = Kind::EmptyRequestId;
  std::string text;         // region name or output format, where the kind has one
  std::uint64_t value = 0;  // the timeout of InvalidTimeout
  std::string_view label;   // static label of NulInIdentifier ("database", ...)

  static RequestValidationError empty_request_id() { return {Kind::EmptyRequestId, {}, 0, {}}; }
  static RequestValidationError empty_database() { return {Kind::EmptyDatabase, {}, 0, {}}; }
  static RequestValidationError unknown_region(std::string r) { return {Kind::UnknownRegion, std::move(r), 0, {}}; }
  static RequestValidationError write_not_cacheable() { return {Kind::WriteNotCacheable, {}, 0, {}}; }
  static RequestValidationError non_read_output_format(std::string f) {
    return {Kind::NonReadOutputFormat, std::move(f), 0, {}};
  }
  static RequestValidationError invalid_timeout(std::uint64_t ms) { return {Kind::InvalidTimeout, {}, ms, {}}; }
  static RequestValidationError nul_in_identifier(std::string_view label) {
    return {Kind::NulInIdentifier, {}, 0, label};
  }

  std::string to_string() const;
  // The EngineError::Validation that carries this refusal.
  base::EngineError to_engine_error() const;
  bool operator==(const RequestValidationError&) const = default;
};

// The request-validation kind an EngineError carries, if it is a Validation error.
std::optional<RequestValidationError::Kind> proto_validation_kind(const base::EngineError& error);

// Runs the rules in order and returns the first failure: blank request id,
// blank database, NUL in the database or a resource identifier, write rules
// (cache policy, then output format), region hint, timeout range.
std::expected<void, RequestValidationError> proto_validate_request(const QuorvynRequest& request,
                                                                   const RegionTable& regions);

// Trims Unicode White_Space at both ends (the text is taken as UTF-8).
std::string_view proto_trim_unicode_space(std::string_view text);

// Counts bytes without keeping them; a write that takes the count past the
// limit fails ("request payload over budget") but the count still grows.
class PayloadBudgetWriter {
 public:
  explicit PayloadBudgetWriter(std::uint64_t limit) : limit_(limit) {}
  base::Status write(std::string_view bytes);
  std::uint64_t count() const noexcept { return count_; }
  std::uint64_t limit() const noexcept { return limit_; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t limit_;
};

}  // namespace quorvyn::protocol
