#include "protocol/validation.h"

#include <limits>

#include <fmt/format.h>

#include "base/unicode_text.h"
#include "protocol/op_facts.h"

namespace quorvyn::protocol {

namespace {

// Index of the first byte of the last code point ending at `end`.
std::size_t validation_last_start(std::string_view s, std::size_t end) {
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
  return i;
}

}  // namespace

std::string_view proto_trim_unicode_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t len = 1;
    if (!base::unicode_is_white_space(base::utf8_decode_at(s, begin, len))) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = validation_last_start(s, end);
    if (start < begin) start = end - 1;
    std::size_t len = 1;
    char32_t c = base::utf8_decode_at(s, start, len);
    if (start + len != end || !base::unicode_is_white_space(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string RequestValidationError::to_string() const {
  switch (kind) {
    case Kind::EmptyRequestId:
      return "request_id must not be empty";
    case Kind::EmptyDatabase:
      return "database must not be empty";
    case Kind::UnknownRegion:
      return fmt::format("unknown region `{}`", text);
    case Kind::WriteNotCacheable:
      return "write operations cannot use a read-through/refresh cache policy";
    case Kind::NonReadOutputFormat:
      return fmt::format("output format `{}` is only allowed for read operations", text);
    case Kind::InvalidTimeout:
      return fmt::format("timeout_ms `{}` is out of range (expected 1..=3_600_000)", value);
    case Kind::NulInIdentifier:
      return fmt::format("{} must not contain a NUL byte (0x00)", label);
  }
  return {};
}

base::EngineError RequestValidationError::to_engine_error() const {
  return base::EngineError::validation(to_string(), static_cast<std::uint8_t>(kind));
}

std::optional<RequestValidationError::Kind> proto_validation_kind(const base::EngineError& error) {
  if (error.kind() != base::EngineError::Kind::Validation) return std::nullopt;
  return static_cast<RequestValidationError::Kind>(error.validation_code());
}

std::expected<void, RequestValidationError> proto_validate_request(const QuorvynRequest& r,
                                                                   const RegionTable& regions) {
  using E = RequestValidationError;
  if (proto_trim_unicode_space(r.request_id).empty()) return std::unexpected(E::empty_request_id());
  if (proto_trim_unicode_space(r.database).empty()) return std::unexpected(E::empty_database());
  if (r.database.find('\0') != std::string::npos) return std::unexpected(E::nul_in_identifier("database"));
  for (const auto& [label, value] : proto_op_resource_labels(r.op)) {
    if (value.find('\0') != std::string::npos) return std::unexpected(E::nul_in_identifier(label));
  }
  if (proto_op_is_write(r.op)) {
    auto mode = r.options.cache.mode;
    if (mode == model::CachePolicy::Mode::ReadThrough || mode == model::CachePolicy::Mode::Refresh) {
      return std::unexpected(E::write_not_cacheable());
    }
    if (r.options.output == model::OutputFormat::Toon) return std::unexpected(E::non_read_output_format("Toon"));
    if (r.options.output == model::OutputFormat::Markdown) {
      return std::unexpected(E::non_read_output_format("Markdown"));
    }
  }
  if (r.region_hint && *r.region_hint != regions.local_region && !regions.known_regions.contains(*r.region_hint)) {
    return std::unexpected(E::unknown_region(*r.region_hint));
  }
  if (r.options.timeout_ms && (*r.options.timeout_ms == 0 || *r.options.timeout_ms > 3'600'000)) {
    return std::unexpected(E::invalid_timeout(*r.options.timeout_ms));
  }
  return {};
}

base::Status PayloadBudgetWriter::write(std::string_view bytes) {
  std::uint64_t n = bytes.size();
  count_ =
      n > std::numeric_limits<std::uint64_t>::max() - count_ ? std::numeric_limits<std::uint64_t>::max() : count_ + n;
  if (count_ <= limit_) return {};
  return base::fail(base::EngineError::io(std::make_error_code(std::errc::io_error), "request payload over budget"));
}

}  // namespace quorvyn::protocol
