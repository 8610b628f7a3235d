#include "core/pipeline/module_registry.h"

#include <fmt/format.h>

namespace quorvyn::core {

Module* ModuleRegistry::find(ModuleKind kind) const noexcept {
  for (const auto& m : modules) {
    if (m->kind() == kind) return m.get();
  }
  return nullptr;
}

base::Status pipeline_register_module(ModuleRegistry& registry, std::unique_ptr<Module> module) {
  ModuleKind kind = module->kind();
  if (registry.find(kind) != nullptr) {
    // A second module of one kind could never be dispatched to.
    return base::fail(base::EngineError::module(
        fmt::format("a module of kind `{}` is already registered; the registry dispatches by kind, so a second one "
                    "could never serve a request and would only hold its resources",
                    module_kind_name(kind))));
  }
  registry.modules.push_back(std::move(module));
  return {};
}

void pipeline_register_module_logged(ModuleRegistry& registry, std::unique_ptr<Module> module) {
  auto registered = pipeline_register_module(registry, std::move(module));
  if (!registered) {
    pipeline_sink_line(*registry.log, config::LogLevel::Warn, "module", registered.error().to_string());
  }
}

std::vector<ModuleKind> pipeline_module_kinds(const ModuleRegistry& registry) {
  std::vector<ModuleKind> kinds;
  for (const auto& m : registry.modules) kinds.push_back(m->kind());
  return kinds;
}

std::vector<ModuleKind> pipeline_enabled_module_kinds(const ModuleRegistry& registry) {
  std::vector<ModuleKind> kinds;
  for (const auto& m : registry.modules) {
    if (registry.switched_on(m->kind())) kinds.push_back(m->kind());
  }
  return kinds;
}

base::Status pipeline_start_modules(ModuleRegistry& registry, const ModuleContext& context) {
  for (std::size_t i = 0; i < registry.modules.size(); ++i) {
    Module& failing = *registry.modules[i];
    auto started = failing.start(context);
    if (started) continue;
    for (std::size_t j = i; j-- > 0;) {
      Module& earlier = *registry.modules[j];
      auto stopped = earlier.stop();
      if (!stopped) {
        pipeline_sink_line(*registry.log, config::LogLevel::Error, "module",
                           fmt::format("module `{}` failed to stop while rolling back a partial"
                                       "                              startup ({}); it may still hold resources",
                                       module_kind_name(earlier.kind()), stopped.error().to_string()));
      }
    }
    pipeline_sink_line(*registry.log, config::LogLevel::Error, "module",
                       fmt::format("module `{}` failed to start ({}); the {} module(s) started before it"
                                   "                      were stopped again, so the registry holds nothing",
                                   module_kind_name(failing.kind()), started.error().to_string(), i));
    return started;
  }
  return {};
}

base::Result<protocol::QuorvynResponse> pipeline_module_route(const ModuleRegistry& registry,
                                                              protocol::QuorvynRequest request) {
  ModuleKind kind = module_kind_of(request.op);
  Module* module = registry.find(kind);
  if (module == nullptr) {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("no module registered for kind `{}` (is it enabled in config?)", module_kind_name(kind))));
  }
  if (!registry.switched_on(kind)) {
    return base::fail(base::EngineError::invalid_request(fmt::format(
        "module `{}` is switched off (turn it on in Studio → Engines or via /admin/modules)", module_kind_name(kind))));
  }
  return module->execute(std::move(request));
}

}  // namespace quorvyn::core
