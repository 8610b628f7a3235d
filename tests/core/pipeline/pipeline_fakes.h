// Small fakes for the request pipeline's tests: a module that records what it
// was asked and answers with a scripted response, a log sink that keeps every
// line and audit event, and request builders.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/pipeline/log_sink.h"
#include "core/pipeline/module.h"
#include "model/op_copy.h"

namespace quorvyn::core::pipeline_test {

struct ModuleJournal {
  std::mutex mu;
  std::vector<std::string> events;  // "start sql", "stop document", "execute sql r1 main"
  void add(std::string e) {
    std::lock_guard lock(mu);
    events.push_back(std::move(e));
  }
};

class FakeModule : public Module {
 public:
  FakeModule(ModuleKind kind, std::shared_ptr<ModuleJournal> journal) : kind_(kind), journal_(std::move(journal)) {}

  std::string_view name() const override { return "fake"; }
  ModuleKind kind() const override { return kind_; }
  base::Status start(ModuleContext context) override {
    journal_->add("start " + std::string(module_kind_name(kind_)));
    started_with = context;
    if (fail_start) return base::fail(base::EngineError::module("boom"));
    running_ = true;
    return {};
  }
  base::Status stop() override {
    journal_->add("stop " + std::string(module_kind_name(kind_)));
    running_ = false;
    if (fail_stop) return base::fail(base::EngineError::module("stuck"));
    return {};
  }
  bool is_running() const override { return running_; }
  base::Result<protocol::QuorvynResponse> execute(protocol::QuorvynRequest request) override {
    journal_->add("execute " + std::string(module_kind_name(kind_)) + " " + request.request_id + " " +
                  request.database);
    if (answer) return answer(request);
    return protocol::response_success(request.request_id, protocol::ResponseMessage{"done"});
  }

  bool fail_start = false;
  bool fail_stop = false;
  ModuleContext started_with;
  std::function<base::Result<protocol::QuorvynResponse>(const protocol::QuorvynRequest&)> answer;

 private:
  ModuleKind kind_;
  std::shared_ptr<ModuleJournal> journal_;
  bool running_ = false;
};

struct LoggedLine {
  config::LogLevel level;
  std::string target;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;
};

class RecordingLogSink : public PipelineLogSink {
 public:
  bool general_ready() const noexcept override { return true; }
  void write(const log::LogRecord& r) noexcept override {
    std::lock_guard lock(mu);
    LoggedLine line{r.level, std::string(r.target), std::string(r.message), {}};
    for (const auto& [k, v] : r.fields) line.fields.emplace_back(std::string(k), std::string(v));
    lines.push_back(std::move(line));
  }
  bool audit_ready() const noexcept override { return true; }
  void audit(std::string_view action, std::span<const log::LogField> fields) noexcept override {
    std::lock_guard lock(mu);
    LoggedLine line{config::LogLevel::Info, "audit", std::string(action), {}};
    for (const auto& [k, v] : fields) line.fields.emplace_back(std::string(k), std::string(v));
    audits.push_back(std::move(line));
  }

  std::mutex mu;
  std::vector<LoggedLine> lines;
  std::vector<LoggedLine> audits;
};

inline protocol::QuorvynRequest make_request(model::RequestOp op, std::string id = "r1", std::string db = "main") {
  protocol::QuorvynRequest r;
  r.request_id = std::move(id);
  r.database = std::move(db);
  r.op = std::move(op);
  return r;
}

inline model::RequestOp sql_query(std::string text) { return model::SqlOp{model::SqlQuery{std::move(text), {}}}; }
inline model::RequestOp sql_exec(std::string text) { return model::SqlOp{model::SqlExec{std::move(text), {}}}; }

}  // namespace quorvyn::core::pipeline_test
