#include "base/error.h"

#include <array>

#include <fmt/format.h>

namespace quorvyn::base {

namespace {

constexpr std::array<std::string_view, 7> kRefusalCodes = {
    "storage_write_conflict", "storage_capacity", "storage_prepared_pin", "storage_snapshot_too_old", "not_leader",
    "outcome_unknown",        "storage",
};

constexpr std::array<std::string_view, 12> kKindCodes = {
    "config",  "validation", "module", "not_implemented", "invalid_request", "auth", "storage", "",
    "timeout", "cancelled",  "io",     "serde",
};

constexpr std::array<std::string_view, 12> kKindNames = {
    "Config",  "Validation", "Module", "NotImplemented", "InvalidRequest", "Auth", "Storage", "StorageRefused",
    "Timeout", "Cancelled",  "Io",     "Serde",
};

}  // namespace

std::string_view storage_refusal_code(StorageRefusalClass c) noexcept {
  return kRefusalCodes[static_cast<std::size_t>(c)];
}

EngineError EngineError::validation(std::string text, std::uint8_t code) {
  EngineError e(Kind::Validation, std::move(text));
  e.validation_code_ = code;
  return e;
}

EngineError EngineError::storage_refused(StorageRefusalClass c, std::string m) {
  EngineError e(Kind::StorageRefused, std::move(m));
  e.class_ = c;
  return e;
}

EngineError EngineError::io(std::error_code ec) { return io(ec, ec.message()); }

EngineError EngineError::io(std::error_code ec, std::string message) {
  EngineError e(Kind::Io, std::move(message));
  e.io_code_ = ec;
  return e;
}

std::string_view EngineError::code() const noexcept {
  if (kind_ == Kind::StorageRefused) return storage_refusal_code(class_);
  return kKindCodes[static_cast<std::size_t>(kind_)];
}

std::string_view EngineError::kind_name(Kind k) noexcept { return kKindNames[static_cast<std::size_t>(k)]; }

std::string EngineError::to_string() const {
  switch (kind_) {
    case Kind::Config:
      return "configuration error: " + message_;
    case Kind::Validation:
      return "validation error: " + message_;
    case Kind::Module:
      return "module error: " + message_;
    case Kind::NotImplemented:
      return "not implemented: " + message_;
    case Kind::InvalidRequest:
      return "invalid request: " + message_;
    case Kind::Auth:
      return "auth error: " + message_;
    case Kind::Storage:
      return "storage error: " + message_;
    case Kind::StorageRefused:
      return fmt::format("storage error [{}]: {}", storage_refusal_code(class_), message_);
    case Kind::Timeout:
      return "timeout: " + message_;
    case Kind::Cancelled:
      return "cancelled: " + message_;
    case Kind::Io:
      return "io error: " + message_;
    case Kind::Serde:
      return "serialization error: " + message_;
  }
  return message_;
}

EngineError core_error_invalid_request(std::string_view text) {
  return EngineError::invalid_request(std::string(text));
}

std::string TransactionFailure::to_string() const {
  return (kind == Kind::Aborted ? "aborted: " : "in doubt: ") + text;
}

std::string AuthFailure::to_string() const {
  switch (kind) {
    case Kind::Unauthenticated:
      return "unauthenticated: " + message;
    case Kind::PermissionDenied:
      return "permission denied: " + message;
    case Kind::Expired:
      return "expired: " + message;
    case Kind::RateLimited:
      return fmt::format("rate limited: {} (retry in {} ms)", message, retry_after_ms);
    case Kind::SubsystemFailure:
      return "subsystem failure: " + message;
  }
  return message;
}

std::string ServiceError::to_string() const {
  switch (kind) {
    case Kind::Storage:
      return "storage: " + text;
    case Kind::Transaction:
      return "transaction: " + transaction.to_string();
    case Kind::Catalog:
      return "catalog: " + text;
    case Kind::Config:
      return "config: " + text;
    case Kind::Auth:
      return "auth: " + text;
    case Kind::AuthDetailed:
      return "auth: " + auth.to_string();
    case Kind::Protocol:
      return "protocol: " + text;
    case Kind::Unavailable:
      return "unavailable: " + text;
    case Kind::Conflict:
      return "conflict: " + text;
    case Kind::SnapshotUnresolved:
      return fmt::format(
          "snapshot unresolved: read at ts {} is above the resolved watermark {} ({} transaction(s) in doubt)", a, b,
          c);
    case Kind::SnapshotTooOld:
      return fmt::format(
          "snapshot too old: ts {} is below the reconstructible floor {}; the append-log retains no history "
          "(V2-ADR-0015)",
          a, b);
    case Kind::Internal:
      return "internal: " + text;
  }
  return text;
}

}  // namespace quorvyn::base
