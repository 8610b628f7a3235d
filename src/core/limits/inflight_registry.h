// The running executions a CANCEL can reach, keyed by the owning session's key
// and the request id. The server registers each execution it starts for a
// session with a key and removes it when the execution ends; a cancel moves
// the matching contexts from Running to Cancelled and the executing threads
// notice at their next check.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/limits/exec_budget.h"

namespace quorvyn::core {

class InflightRegistry {
 public:
  class Registration;

  // Registers `context` under (session key, request id) until the returned
  // registration is destroyed. Several executions may share one pair.
  Registration add(std::string session_key, std::string request_id, std::shared_ptr<ExecContext> context);

  // Moves every matching Running context to Cancelled; the count of moves.
  std::size_t cancel(std::string_view session_key, std::string_view request_id);

  std::size_t size() const;

 private:
  using Key = std::pair<std::string, std::string>;
  using Map = std::multimap<Key, std::shared_ptr<ExecContext>>;

  void remove(Map::iterator it);

  mutable std::mutex mu_;
  Map entries_;
};

class InflightRegistry::Registration {
 public:
  Registration() = default;
  Registration(Registration&& o) noexcept : registry_(o.registry_), it_(o.it_) { o.registry_ = nullptr; }
  Registration& operator=(Registration&& o) noexcept;
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() { reset(); }

  void reset();

 private:
  friend class InflightRegistry;
  Registration(InflightRegistry* registry, Map::iterator it) : registry_(registry), it_(it) {}

  InflightRegistry* registry_ = nullptr;
  Map::iterator it_{};
};

// What the request executor holds while one request runs: the request's
// context installed on the thread and, for a session with a key, its entry in
// the registry. Both are undone when it goes away, on every path.
class RequestExecution {
 public:
  RequestExecution(std::shared_ptr<ExecContext> context, InflightRegistry* registry,
                   std::optional<std::string> session_key, std::string request_id);
  RequestExecution(const RequestExecution&) = delete;
  RequestExecution& operator=(const RequestExecution&) = delete;

  const std::shared_ptr<ExecContext>& context() const noexcept { return context_; }

 private:
  std::shared_ptr<ExecContext> context_;
  ExecContextScope scope_;
  InflightRegistry::Registration registration_;
};

std::shared_ptr<InflightRegistry> pipeline_new_inflight_registry();

// The number of running executions this call moved to Cancelled; one that
// already timed out or was cancelled is not counted.
std::size_t pipeline_cancel_inflight(InflightRegistry& registry, std::string_view session_key,
                                     std::string_view request_id);

}  // namespace quorvyn::core
