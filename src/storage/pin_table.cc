#include "storage/pin_table.h"

#include <fmt/format.h>

#include "storage/key.h"

namespace quorvyn::storage {

namespace pin_table_detail {

thread_local bool pin_bypass_active = false;

}  // namespace pin_table_detail

std::map<std::string, std::string> PinTable::pins() const {
  std::shared_lock lock(mu_);
  return {pins_.begin(), pins_.end()};
}

namespace pin_table_detail {

std::optional<std::string> refusal_if_pinned(const std::map<std::string, std::string, std::less<>>& pins,
                                             std::string_view encoded_key) {
  auto it = pins.find(encoded_key);
  if (it == pins.end()) return std::nullopt;
  return fmt::format("write refused: key {} is staged by prepared transaction `{}`, which must commit or abort first",
                     storage_utf8_lossy(encoded_key), it->second);
}

}  // namespace pin_table_detail

base::Status PinWriteScope::check(std::string_view encoded_key) const {
  if (table_->pinned_count() == 0 || PinBypass::active()) return {};
  if (auto refusal = pin_table_detail::refusal_if_pinned(table_->pins_, encoded_key)) {
    return base::fail(storage_pin_refusal(std::move(*refusal)));
  }
  return {};
}

std::optional<std::string> storage_pins_check(const PinTable& table, std::string_view encoded_key) {
  if (table.pinned_count() == 0 || PinBypass::active()) return std::nullopt;
  std::shared_lock lock(table.mu_);
  return pin_table_detail::refusal_if_pinned(table.pins_, encoded_key);
}

std::optional<std::string> storage_pins_acquire(PinTable& table, const std::vector<std::string>& keys,
                                                std::string_view txn_id) {
  std::unique_lock lock(table.mu_);
  for (const auto& key : keys) {
    auto it = table.pins_.find(key);
    if (it != table.pins_.end() && it->second != txn_id) {
      return fmt::format("key {} is already pinned by prepared transaction `{}`", storage_utf8_lossy(key), it->second);
    }
  }
  for (const auto& key : keys) table.pins_.insert_or_assign(key, std::string(txn_id));
  table.pinned_count_.store(table.pins_.size(), std::memory_order_release);
  return std::nullopt;
}

void storage_pins_release(PinTable& table, std::string_view txn_id) {
  std::unique_lock lock(table.mu_);
  std::erase_if(table.pins_, [&](const auto& entry) { return entry.second == txn_id; });
  table.pinned_count_.store(table.pins_.size(), std::memory_order_release);
}

void storage_pins_restore(PinTable& table, std::map<std::string, std::string> pins) {
  std::unique_lock lock(table.mu_);
  table.pins_.clear();
  for (auto& [key, holder] : pins) table.pins_.emplace(key, std::move(holder));
  table.pinned_count_.store(table.pins_.size(), std::memory_order_release);
}

base::EngineError storage_pin_refusal(std::string message) {
  return base::EngineError::storage_refused(base::StorageRefusalClass::PreparedPinRefused, std::move(message));
}

PinBypass::PinBypass() : previous_(pin_table_detail::pin_bypass_active) { pin_table_detail::pin_bypass_active = true; }

PinBypass::~PinBypass() { pin_table_detail::pin_bypass_active = previous_; }

bool PinBypass::active() noexcept { return pin_table_detail::pin_bypass_active; }

}  // namespace quorvyn::storage
