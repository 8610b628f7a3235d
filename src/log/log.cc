#include "log/log.h"

#include <atomic>
#include <cstdio>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "log/redact.h"

namespace quorvyn::log {

namespace log_detail {

// Secrets never reach a log file in the clear, whatever the caller passes.
std::string_view field_value(const LogField& field) {
  return pipeline_is_sensitive_key(field.first) ? kRedactedText : field.second;
}

void append_text_value(std::string& line, std::string_view value) {
  if (value.find(' ') == std::string_view::npos) {
    line.append(value);
    return;
  }
  // Quoted so the value reads as one token; inner quotes would end it early.
  line.push_back('"');
  for (char ch : value) line.push_back(ch == '"' ? '\'' : ch);
  line.push_back('"');
}

std::string dump_compact(const nlohmann::json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void print_to_stderr(std::string_view text) noexcept {
  // A failure to print here is ignored: logging must not stop the process.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::atomic<Logger*> installed_logger{nullptr};

void log_or_fall_back(config::LogLevel level, std::string_view target, std::string_view message) noexcept {
  if (Logger* logger = installed_logger.load(std::memory_order_acquire)) {
    logger->write(LogRecord{target, message, {}, level});
    return;
  }
  try {
    std::string line = log_fallback_line(level, target, message);
    line.push_back('\n');
    print_to_stderr(line);
  } catch (...) {
  }
}

}  // namespace log_detail

std::string log_format_text_line(std::string_view ts, const LogRecord& record) {
  std::string line = fmt::format("{} [{}] {}: {}", ts, log_level_label(record.level), record.target, record.message);
  for (const auto& field : record.fields) {
    line.push_back(' ');
    line.append(field.first);
    line.push_back('=');
    log_detail::append_text_value(line, log_detail::field_value(field));
  }
  return line;
}

std::string log_format_json_line(std::string_view ts, const LogRecord& record) {
  nlohmann::json object = nlohmann::json::object();
  object["ts"] = ts;
  object["level"] = log_level_label(record.level);
  object["target"] = record.target;
  object["msg"] = record.message;
  for (const auto& field : record.fields) object[std::string(field.first)] = log_detail::field_value(field);
  return log_detail::dump_compact(object);
}

std::string log_format_audit_line(std::string_view ts, std::string_view action, std::span<const LogField> fields) {
  nlohmann::json object = nlohmann::json::object();
  object["ts"] = ts;
  object["action"] = action;
  for (const auto& field : fields) object[std::string(field.first)] = log_detail::field_value(field);
  return log_detail::dump_compact(object);
}

std::string log_fallback_line(config::LogLevel level, std::string_view target, std::string_view message) {
  return fmt::format("[{}] {}: {}", log_level_label(level), target, message);
}

Logger::Logger(const LogOptions& options)
    : to_stderr_(options.to_stderr),
      request_log_(options.request_log),
      format_(options.format),
      level_(options.level) {}

std::unique_ptr<Logger> Logger::open(const LogOptions& options, const std::filesystem::path& data_dir) {
  std::unique_ptr<Logger> logger(new Logger(options));
  std::filesystem::path dir = !options.log_dir           ? data_dir / "logs"
                              : options.log_dir->empty() ? std::filesystem::path(".")
                                                         : std::filesystem::path(*options.log_dir);
  if (options.to_file) {
    logger->general_.file =
        log_file_open(dir, options.file_name, options.max_file_bytes, options.max_files, "general log");
  }
  if (options.audit.enabled) {
    logger->audit_.file =
        log_file_open(dir, options.audit.file_name, options.max_file_bytes, options.max_files, "audit log");
  }
  return logger;
}

void Logger::write_to(GuardedFile& target, std::string_view line) noexcept {
  if (!target.file) return;
  std::lock_guard lock(target.mu);
  log_file_write_line(*target.file, line);
}

void Logger::write(const LogRecord& record) noexcept {
  if (level_ == config::LogLevel::Off || record.level < level_) return;
  try {
    std::string ts = log_timestamp_now();
    std::string line =
        format_ == config::LogFormat::Json ? log_format_json_line(ts, record) : log_format_text_line(ts, record);
    if (to_stderr_) {
      line.push_back('\n');
      log_detail::print_to_stderr(line);
      line.pop_back();
    }
    write_to(general_, line);
  } catch (...) {
    // Out of memory while building a line: the line is lost, the caller is not.
  }
}

void Logger::audit(std::string_view action, std::span<const LogField> fields) noexcept {
  if (!audit_.file) return;
  try {
    std::string ts = log_timestamp_now();
    write_to(audit_, log_format_audit_line(ts, action, fields));
  } catch (...) {
  }
}

std::unique_ptr<Logger> pipeline_open_logs(const LogOptions& options, const std::filesystem::path& data_dir) {
  return Logger::open(options, data_dir);
}

bool logger_install(std::unique_ptr<Logger> logger) {
  if (!logger) return false;
  Logger* expected = nullptr;
  if (!log_detail::installed_logger.compare_exchange_strong(expected, logger.get(), std::memory_order_acq_rel)) {
    return false;  // the loser's files close as `logger` goes away
  }
  // Installed for the rest of the process; never freed.
  (void)logger.release();
  return true;
}

bool logger_is_installed() noexcept { return log_detail::installed_logger.load(std::memory_order_acquire) != nullptr; }

Logger* logger_installed() noexcept { return log_detail::installed_logger.load(std::memory_order_acquire); }

void pipeline_log_write(const LogRecord& record) noexcept {
  if (Logger* logger = logger_installed()) logger->write(record);
}

void pipeline_log_write(config::LogLevel level, std::string_view target, std::string_view message,
                        std::initializer_list<LogField> fields) noexcept {
  pipeline_log_write(LogRecord{target, message, std::span<const LogField>(fields.begin(), fields.size()), level});
}

void pipeline_audit_event(std::string_view action, std::span<const LogField> fields) noexcept {
  if (Logger* logger = logger_installed()) logger->audit(action, fields);
}

void pipeline_audit_event(std::string_view action, std::initializer_list<LogField> fields) noexcept {
  pipeline_audit_event(action, std::span<const LogField>(fields.begin(), fields.size()));
}

void pipeline_log_info(std::string_view target, std::string_view message) noexcept {
  log_detail::log_or_fall_back(config::LogLevel::Info, target, message);
}

void pipeline_log_warn(std::string_view target, std::string_view message) noexcept {
  log_detail::log_or_fall_back(config::LogLevel::Warn, target, message);
}

void pipeline_log_error(std::string_view target, std::string_view message) noexcept {
  log_detail::log_or_fall_back(config::LogLevel::Error, target, message);
}

}  // namespace quorvyn::log
