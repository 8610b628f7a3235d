#include "core/pipeline/log_sink.h"

namespace quorvyn::core {

bool PipelineLogSink::general_ready() const noexcept { return logger_installed() != nullptr; }

void PipelineLogSink::write(const LogRecord& record) noexcept { pipeline_log_write(record); }

bool PipelineLogSink::audit_ready() const noexcept {
  const Logger* logger = logger_installed();
  return logger != nullptr && logger->has_audit_file();
}

void PipelineLogSink::audit(std::string_view action, std::span<const LogField> fields) noexcept {
  pipeline_audit_event(action, fields);
}

std::shared_ptr<PipelineLogSink> pipeline_process_log_sink() {
  static const std::shared_ptr<PipelineLogSink> sink = std::make_shared<PipelineLogSink>();
  return sink;
}

void pipeline_sink_line(PipelineLogSink& sink, LogLevel level, std::string_view target,
                        std::string_view message) noexcept {
  sink.write(LogRecord{target, message, {}, level});
}

}  // namespace quorvyn::core
