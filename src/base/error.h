// The one error value every module, the request pipeline and every surface
// report failures with. Each kind has a fixed display text and a short static
// machine code that goes to clients, telemetry and the audit log.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace quorvyn::base {

// Why the storage layer refused an otherwise well-formed read or write.
enum class StorageRefusalClass : std::uint8_t {
  WriteConflict,
  CapacityRefused,
  PreparedPinRefused,
  SnapshotTooOld,
  NotLeader,
  OutcomeUnknown,
  Unclassified,
};

// The class's code, which is also its display text.
std::string_view storage_refusal_code(StorageRefusalClass c) noexcept;

class EngineError {
 public:
  enum class Kind : std::uint8_t {
    Config,
    Validation,
    Module,
    NotImplemented,
    InvalidRequest,
    Auth,
    Storage,
    StorageRefused,
    Timeout,
    Cancelled,
    Io,
    Serde,
  };

  static EngineError config(std::string m) { return {Kind::Config, std::move(m)}; }
  // `code` is the request layer's own classification of the refusal.
  static EngineError validation(std::string text, std::uint8_t code);
  static EngineError module(std::string m) { return {Kind::Module, std::move(m)}; }
  static EngineError not_implemented(std::string m) { return {Kind::NotImplemented, std::move(m)}; }
  static EngineError invalid_request(std::string m) { return {Kind::InvalidRequest, std::move(m)}; }
  static EngineError auth(std::string m) { return {Kind::Auth, std::move(m)}; }
  static EngineError storage(std::string m) { return {Kind::Storage, std::move(m)}; }
  static EngineError storage_refused(StorageRefusalClass c, std::string m);
  static EngineError timeout(std::string m) { return {Kind::Timeout, std::move(m)}; }
  static EngineError cancelled(std::string m) { return {Kind::Cancelled, std::move(m)}; }
  // An operating-system I/O error; `message` is the system's text for it.
  static EngineError io(std::error_code ec);
  static EngineError io(std::error_code ec, std::string message);
  static EngineError serde(std::string m) { return {Kind::Serde, std::move(m)}; }

  Kind kind() const noexcept { return kind_; }
  // The payload text (for Io the operating system's text, for Validation its display).
  const std::string& message() const noexcept { return message_; }
  // Only meaningful for StorageRefused.
  StorageRefusalClass refusal_class() const noexcept { return class_; }
  // Only meaningful for Validation.
  std::uint8_t validation_code() const noexcept { return validation_code_; }
  // Only meaningful for Io.
  std::error_code io_code() const noexcept { return io_code_; }

  bool is_refused(StorageRefusalClass c) const noexcept { return kind_ == Kind::StorageRefused && class_ == c; }

  // The static machine code; for StorageRefused the code of its class.
  std::string_view code() const noexcept;
  // The display text, e.g. "storage error [storage_write_conflict]: ...".
  std::string to_string() const;
  // The kind's name as debug output shows it ("StorageRefused", ...).
  static std::string_view kind_name(Kind k) noexcept;

  bool operator==(const EngineError&) const = default;

 private:
  EngineError(Kind k, std::string m) : kind_(k), message_(std::move(m)) {}

  Kind kind_;
  std::string message_;
  StorageRefusalClass class_ = StorageRefusalClass::Unclassified;
  std::uint8_t validation_code_ = 0;
  std::error_code io_code_{};
};

// The common "bad request" constructor of the query languages.
EngineError core_error_invalid_request(std::string_view text);

// The result of every fallible call. [[nodiscard]]: an error cannot be dropped
// by ignoring the return value; a caller that means to drop one says so
// with `(void)`.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, EngineError> {
 public:
  using std::expected<T, EngineError>::expected;
  Result(std::expected<T, EngineError> e) : std::expected<T, EngineError>(std::move(e)) {}
};
using Status = Result<void>;

inline std::unexpected<EngineError> fail(EngineError e) { return std::unexpected<EngineError>(std::move(e)); }

// ---------------------------------------------------------------------------
// The broader service taxonomy the compute backend produces; start-up turns it
// into EngineError::Config carrying the display text.

struct TransactionFailure {
  enum class Kind : std::uint8_t { Aborted, InDoubt };
  Kind kind;
  std::string text;
  std::string to_string() const;
};

struct AuthFailure {
  enum class Kind : std::uint8_t { Unauthenticated, PermissionDenied, Expired, RateLimited, SubsystemFailure };
  Kind kind;
  std::string message;
  std::uint64_t retry_after_ms = 0;  // RateLimited only
  std::string to_string() const;
};

struct ServiceError {
  enum class Kind : std::uint8_t {
    Storage,
    Transaction,
    Catalog,
    Config,
    Auth,
    AuthDetailed,
    Protocol,
    Unavailable,
    Conflict,
    SnapshotUnresolved,
    SnapshotTooOld,
    Internal,
  };
  Kind kind;
  std::string text;  // the text payload of the plain kinds
  TransactionFailure transaction{TransactionFailure::Kind::Aborted, {}};
  AuthFailure auth{AuthFailure::Kind::Unauthenticated, {}, 0};
  std::uint64_t a = 0, b = 0, c = 0;  // SnapshotUnresolved: read_ts, watermark, in_doubt; SnapshotTooOld: ts, floor

  static ServiceError plain(Kind k, std::string t) { return ServiceError{k, std::move(t)}; }
  static ServiceError transaction_failed(TransactionFailure f) {
    ServiceError e{Kind::Transaction, {}};
    e.transaction = std::move(f);
    return e;
  }
  static ServiceError auth_detailed(AuthFailure f) {
    ServiceError e{Kind::AuthDetailed, {}};
    e.auth = std::move(f);
    return e;
  }
  static ServiceError snapshot_unresolved(std::uint64_t read_ts, std::uint64_t watermark, std::uint64_t in_doubt) {
    ServiceError e{Kind::SnapshotUnresolved, {}};
    e.a = read_ts, e.b = watermark, e.c = in_doubt;
    return e;
  }
  static ServiceError snapshot_too_old(std::uint64_t ts, std::uint64_t floor) {
    ServiceError e{Kind::SnapshotTooOld, {}};
    e.a = ts, e.b = floor;
    return e;
  }

  std::string to_string() const;
  // Start-up's conversion: a Config error carrying the display text.
  EngineError to_engine_error() const { return EngineError::config(to_string()); }
};

}  // namespace quorvyn::base
