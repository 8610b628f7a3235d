// The process-wide log writer: a general log (level, target, message and
// key/value fields, as text or JSON lines) and an audit log (one JSON record
// per security-relevant event), each an optional rotating file in one log
// directory; general lines may also be echoed to standard error.
//
// A Logger is built once from the logging options and installed into a
// process-wide slot that is filled at most once. Nothing here ever reports an
// error to its caller. Field values whose key names a secret (see
// pipeline_is_sensitive_key) are written as "[REDACTED]" in both logs, so a
// caller cannot leak a password or token into a file by naming it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "log/log_file.h"
#include "log/log_level.h"

namespace quorvyn::log {

// The [logging.audit] options.
struct LogAuditOptions {
  bool enabled = false;
  std::string file_name = "audit.log";
};

// The [logging] options with their defaults; the configuration fills them.
struct LogOptions {
  config::LogLevel level = config::LogLevel::Info;
  // Absent: the directory "logs" inside the data directory. Empty: the
  // current directory.
  std::optional<std::string> log_dir;
  bool to_stderr = true;
  bool to_file = true;
  std::string file_name = "quorvyn.log";
  config::LogFormat format = config::LogFormat::Text;
  // Rotation limits shared by both files; 0 in either means never rotate.
  std::uint64_t max_file_bytes = 10485760;
  std::uint32_t max_files = 5;
  // Whether request telemetry writes one general-log line per request.
  bool request_log = false;
  LogAuditOptions audit;
};

// One key/value pair of a log record or audit event, borrowed for the call.
using LogField = std::pair<std::string_view, std::string_view>;

// What a caller hands to the general log; everything is borrowed for the call.
struct LogRecord {
  std::string_view target;
  std::string_view message;
  std::span<const LogField> fields;
  config::LogLevel level = config::LogLevel::Info;
};

class Logger {
 public:
  // Builds a Logger; a file that cannot be opened is reported on standard
  // error and left out.
  static std::unique_ptr<Logger> open(const LogOptions& options, const std::filesystem::path& data_dir);

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The general-log writer: drops records below the level, echoes to standard
  // error when asked, appends to the general file when it is open.
  void write(const LogRecord& record) noexcept;
  // The audit writer: appends one JSON record when the audit file is open.
  void audit(std::string_view action, std::span<const LogField> fields) noexcept;

  config::LogLevel level() const noexcept { return level_; }
  config::LogFormat format() const noexcept { return format_; }
  bool to_stderr() const noexcept { return to_stderr_; }
  bool request_log() const noexcept { return request_log_; }
  bool has_general_file() const noexcept { return general_.file.has_value(); }
  bool has_audit_file() const noexcept { return audit_.file.has_value(); }

 private:
  struct GuardedFile {
    std::mutex mu;
    std::optional<RotatingLogFile> file;
  };

  explicit Logger(const LogOptions& options);
  static void write_to(GuardedFile& target, std::string_view line) noexcept;

  GuardedFile general_;
  GuardedFile audit_;
  bool to_stderr_;
  bool request_log_;
  config::LogFormat format_;
  config::LogLevel level_;
};

// Builds the Logger from the logging options (see Logger::open).
std::unique_ptr<Logger> pipeline_open_logs(const LogOptions& options, const std::filesystem::path& data_dir);

// Fills the process-wide slot if it is empty and returns true; otherwise the
// given Logger is dropped (its files closed), the installed one stays, and the
// result is false. Safe against concurrent first calls.
bool logger_install(std::unique_ptr<Logger> logger);
bool logger_is_installed() noexcept;
// The installed Logger, or nullptr.
Logger* logger_installed() noexcept;

// Writes a general-log record through the installed Logger; does nothing
// without one.
void pipeline_log_write(const LogRecord& record) noexcept;
void pipeline_log_write(config::LogLevel level, std::string_view target, std::string_view message,
                        std::initializer_list<LogField> fields = {}) noexcept;

// Writes an audit record through the installed Logger; dropped without one.
void pipeline_audit_event(std::string_view action, std::span<const LogField> fields) noexcept;
void pipeline_audit_event(std::string_view action, std::initializer_list<LogField> fields) noexcept;

// Info, warn and error lines without fields. Before a Logger is installed they
// print "[LEVEL] target: message" and a line end to standard error instead.
void pipeline_log_info(std::string_view target, std::string_view message) noexcept;
void pipeline_log_warn(std::string_view target, std::string_view message) noexcept;
void pipeline_log_error(std::string_view target, std::string_view message) noexcept;

// Line builders (no line end), shared by the writers and exposed for tests.
// `ts` is the time stamp text.
std::string log_format_text_line(std::string_view ts, const LogRecord& record);
std::string log_format_json_line(std::string_view ts, const LogRecord& record);
std::string log_format_audit_line(std::string_view ts, std::string_view action, std::span<const LogField> fields);
// The line the convenience calls print before a Logger is installed.
std::string log_fallback_line(config::LogLevel level, std::string_view target, std::string_view message);

}  // namespace quorvyn::log
