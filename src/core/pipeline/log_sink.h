// Where the pipeline writes its general-log lines and audit events. The
// default sink forwards to the process-wide Logger (and drops everything while
// none is installed); tests and embedders may hand the pipeline their own.
// Writing never fails and never throws.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "log/log.h"

namespace quorvyn::core {

class PipelineLogSink {
 public:
  virtual ~PipelineLogSink() = default;

  // Whether a general log is set up at all.
  virtual bool general_ready() const noexcept;
  virtual void write(const log::LogRecord& record) noexcept;
  // Whether an audit log is set up at all.
  virtual bool audit_ready() const noexcept;
  virtual void audit(std::string_view action, std::span<const log::LogField> fields) noexcept;
};

// The shared sink that forwards to the process-wide Logger.
std::shared_ptr<PipelineLogSink> pipeline_process_log_sink();

// A general-log line without fields.
void pipeline_sink_line(PipelineLogSink& sink, config::LogLevel level, std::string_view target,
                        std::string_view message) noexcept;

}  // namespace quorvyn::core
