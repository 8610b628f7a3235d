#include "core/pipeline/log_sink.h"

namespace quorvyn::core {

bool PipelineLogSink::general_ready() const noexcept { return log::logger_installed() != nullptr; }

void PipelineLogSink::write(const log::LogRecord& record) noexcept { log::pipeline_log_write(record); }

bool PipelineLogSink::audit_ready() const noexcept {
  const log::Logger* logger = log::logger_installed();
  return logger != nullptr && logger->has_audit_file();
}

void PipelineLogSink::audit(std::string_view action, std::span<const log::LogField> fields) noexcept {
  log::pipeline_audit_event(action, fields);
}

std::shared_ptr<PipelineLogSink> pipeline_process_log_sink() {
  static const std::shared_ptr<PipelineLogSink> sink = std::make_shared<PipelineLogSink>();
  return sink;
}

void pipeline_sink_line(PipelineLogSink& sink, config::LogLevel level, std::string_view target,
                        std::string_view message) noexcept {
  sink.write(log::LogRecord{target, message, {}, level});
}

}  // namespace quorvyn::core
