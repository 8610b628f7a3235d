// The interface every module of the engine implements (one per family of work:
// sql, document, cache, vector, graph, llm, cluster), the kind a request's
// operation belongs to, and the names of the kinds used in every message and in
// telemetry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/request_op.h"
#include "protocol/request.h"
#include "protocol/response.h"

namespace quorvyn::core {

using ModuleKind = protocol::ModuleKind;

inline constexpr std::size_t kModuleKindCount = 7;

inline constexpr std::array<std::string_view, kModuleKindCount> kModuleKindNames = {
    "sql", "document", "cache", "vector", "graph", "llm", "cluster"};

// "sql", "document", ... "cluster".
inline std::string_view module_kind_name(ModuleKind kind) noexcept {
  return kModuleKindNames[static_cast<std::size_t>(kind)];
}

// The module that serves an operation's family; Admin and TwoPc share cluster.
ModuleKind module_kind_of(const model::RequestOp& op) noexcept;

// What a module receives when it starts; a fresh copy for every module.
struct ModuleContext {
  std::string node_id;
  std::string region_id;
  std::uint64_t number = 0;
};

class Module {
 public:
  virtual ~Module() = default;

  // Static text, e.g. "quorvyn-sql".
  virtual std::string_view name() const = 0;
  // Constant for the module's life.
  virtual ModuleKind kind() const = 0;
  virtual base::Status start(ModuleContext context) = 0;
  virtual base::Status stop() = 0;
  virtual bool is_running() const = 0;
  // Called from many request threads at once; the module owns the request.
  virtual base::Result<protocol::QuorvynResponse> execute(protocol::QuorvynRequest request) = 0;
};

}  // namespace quorvyn::core
