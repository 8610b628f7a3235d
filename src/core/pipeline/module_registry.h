// The modules of a running engine, at most one per kind, in registration order
// (the order of starting, listing and routing searches), with an optional
// switch table that the administration surface flips at run time. The list is
// filled and started once at start-up and read without a lock afterwards; the
// switches are atomics read on every request.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "core/pipeline/log_sink.h"
#include "core/pipeline/module.h"

namespace quorvyn::core {

// One flag per ModuleKind, shared between the registry and the administration
// surface. All switches start on.
struct ModuleSwitches {
  std::array<std::atomic<bool>, kModuleKindCount> on;

  ModuleSwitches() {
    for (auto& s : on) s.store(true, std::memory_order_relaxed);
  }
  bool is_on(ModuleKind kind) const noexcept {
    return on[static_cast<std::size_t>(kind)].load(std::memory_order_relaxed);
  }
  void set(ModuleKind kind, bool value) noexcept {
    on[static_cast<std::size_t>(kind)].store(value, std::memory_order_relaxed);
  }
};

struct ModuleRegistry {
  std::vector<std::unique_ptr<Module>> modules;
  // Absent: every registered module is available.
  std::shared_ptr<ModuleSwitches> switches;
  // Where registration refusals and start-up rollbacks are logged.
  std::shared_ptr<PipelineLogSink> log = pipeline_process_log_sink();

  // The first registered module of the kind, or nullptr.
  Module* find(ModuleKind kind) const noexcept;
  bool switched_on(ModuleKind kind) const noexcept { return !switches || switches->is_on(kind); }
};

// Appends the module unless one of its kind is registered; a refused module is
// destroyed and the refusal is a Module error.
base::Status pipeline_register_module(ModuleRegistry& registry, std::unique_ptr<Module> module);
// The same, writing a refusal to the general log (WARN, target "module")
// instead of returning it, so start-up goes on with the accepted modules.
void pipeline_register_module_logged(ModuleRegistry& registry, std::unique_ptr<Module> module);

std::vector<ModuleKind> pipeline_module_kinds(const ModuleRegistry& registry);
// Only the kinds whose switch is on.
std::vector<ModuleKind> pipeline_enabled_module_kinds(const ModuleRegistry& registry);

// Starts every module in order; when one fails, those started before it are
// stopped again in reverse order and the start error is returned unchanged.
base::Status pipeline_start_modules(ModuleRegistry& registry, const ModuleContext& context);

// Hands the request to the module of its kind, refusing a kind that has no
// module or whose switch is off.
base::Result<protocol::QuorvynResponse> pipeline_module_route(const ModuleRegistry& registry,
                                                              protocol::QuorvynRequest request);

}  // namespace quorvyn::core
