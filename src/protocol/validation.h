// The envelope rules every dispatched request must pass before authorisation,
// the payload cap, routing and execution, and the byte-counting sink that
// measures an operation against max_request_bytes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "core/error.h"
#include "protocol/request.h"

namespace quorvyn::protocol {

// This node's region and the region names the pipeline knows.
struct RegionTable {
  std::string local_region;
  std::set<std::string> known_regions;
};

// Runs the rules in order and returns the first failure: blank request id,
// blank database, NUL in the database or a resource identifier, write rules
// (cache policy, then output format), region hint, timeout range.
std::expected<void, core::RequestValidationError> proto_validate_request(const QuorvynRequest& request,
                                                                         const RegionTable& regions);

// Trims Unicode White_Space at both ends (the text is taken as UTF-8).
std::string_view proto_trim_unicode_space(std::string_view text);

// Counts bytes without keeping them; a write that takes the count past the
// limit fails ("request payload over budget") but the count still grows.
class PayloadBudgetWriter {
 public:
  explicit PayloadBudgetWriter(std::uint64_t limit) : limit_(limit) {}
  core::Status write(std::string_view bytes);
  std::uint64_t count() const noexcept { return count_; }
  std::uint64_t limit() const noexcept { return limit_; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t limit_;
};

}  // namespace quorvyn::protocol
