#include "core/limits/inflight_registry.h"

namespace quorvyn::core {

InflightRegistry::Registration& InflightRegistry::Registration::operator=(Registration&& o) noexcept {
  if (this != &o) {
    reset();
    registry_ = o.registry_;
    it_ = o.it_;
    o.registry_ = nullptr;
  }
  return *this;
}

void InflightRegistry::Registration::reset() {
  if (registry_ != nullptr) {
    registry_->remove(it_);
    registry_ = nullptr;
  }
}

InflightRegistry::Registration InflightRegistry::add(std::string session_key, std::string request_id,
                                                     std::shared_ptr<ExecContext> context) {
  std::lock_guard lock(mu_);
  auto it = entries_.emplace(Key{std::move(session_key), std::move(request_id)}, std::move(context));
  return Registration(this, it);
}

void InflightRegistry::remove(Map::iterator it) {
  std::lock_guard lock(mu_);
  entries_.erase(it);
}

std::size_t InflightRegistry::cancel(std::string_view session_key, std::string_view request_id) {
  std::lock_guard lock(mu_);
  std::size_t moved = 0;
  auto [first, last] = entries_.equal_range(Key{std::string(session_key), std::string(request_id)});
  for (auto it = first; it != last; ++it) {
    if (it->second && it->second->move_from_running(ExecState::Cancelled)) ++moved;
  }
  return moved;
}

std::size_t InflightRegistry::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

RequestExecution::RequestExecution(std::shared_ptr<ExecContext> context, InflightRegistry* registry,
                                   std::optional<std::string> session_key, std::string request_id)
    : context_(std::move(context)), scope_(context_) {
  if (registry != nullptr && session_key) {
    registration_ = registry->add(std::move(*session_key), std::move(request_id), context_);
  }
}

std::shared_ptr<InflightRegistry> pipeline_new_inflight_registry() { return std::make_shared<InflightRegistry>(); }

std::size_t pipeline_cancel_inflight(InflightRegistry& registry, std::string_view session_key,
                                     std::string_view request_id) {
  return registry.cancel(session_key, request_id);
}

}  // namespace quorvyn::core
