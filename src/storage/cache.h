// LruCache: a bounded least-recently-used map from key bytes to a payload.
//
// Slots live in one growable array linked by indexes (no per-entry pointers);
// vacant slots are reused from a free stack before the array grows, and clear()
// keeps the allocations. The map and the slot share one immutable copy of the
// key; the map's hash is keyed randomly per cache. Bounded by an entry count
// and, optionally, by a byte budget over the weights callers give each entry:
// an insert evicts least-recently-used entries until both bounds hold again
// (the newest entry always stays, even when it alone exceeds the byte budget).
//
// Not thread-safe: each cache sits behind its owner's mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <xxhash.h>

#include "platform/random.h"

namespace quorvyn::storage {

template <typename Payload>
class LruCache {
 public:
  // capacity: entry limit, max(1, capacity). max_bytes: byte budget over the
  // weights given at insert; 0 means no byte limit.
  explicit LruCache(std::size_t capacity, std::uint64_t max_bytes = 0)
      : capacity_(capacity == 0 ? 1 : capacity), max_bytes_(max_bytes), map_(16, SeededHash{platform::random_u64()}) {}

  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  std::size_t len() const noexcept { return map_.size(); }
  std::size_t capacity() const noexcept { return capacity_; }
  std::uint64_t bytes() const noexcept { return bytes_; }

  // The payload of `key`, made most recently used; nullptr on a miss. The
  // pointer is valid until the next mutating call.
  Payload* lookup(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return nullptr;
    std::int64_t i = it->second;
    if (i != head_) {
      unlink(i);
      push_front(i);
    }
    return &slots_[static_cast<std::size_t>(i)].payload;
  }

  // Inserts or replaces; `weight` counts against the byte budget.
  void insert(std::string key, Payload payload, std::uint64_t weight = 0) {
    auto it = map_.find(std::string_view(key));
    if (it != map_.end()) {
      Slot& s = slots_[static_cast<std::size_t>(it->second)];
      bytes_ = bytes_ - s.weight + weight;
      s.payload = std::move(payload);
      s.weight = weight;
      if (it->second != head_) {
        unlink(it->second);
        push_front(it->second);
      }
      evict_over_budget();
      return;
    }
    if (map_.size() >= capacity_ && tail_ != -1) evict_tail();
    auto shared = std::make_shared<const std::string>(std::move(key));
    std::int64_t i;
    if (!free_.empty()) {
      i = free_.back();
      free_.pop_back();
    } else {
      i = static_cast<std::int64_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[static_cast<std::size_t>(i)];
    s.payload = std::move(payload);
    s.key = shared;
    s.weight = weight;
    s.live = true;
    s.prev = s.next = -1;
    map_.emplace(std::string_view(*shared), i);
    bytes_ += weight;
    push_front(i);
    evict_over_budget();
  }

  void remove(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return;
    std::int64_t i = it->second;
    map_.erase(it);
    release_slot(i);
  }

  void clear() {
    map_.clear();
    slots_.clear();
    free_.clear();
    head_ = tail_ = -1;
    bytes_ = 0;
  }

  // Keys from most to least recently used (tests and diagnostics).
  std::vector<std::string> keys_by_recency() const {
    std::vector<std::string> out;
    for (std::int64_t i = head_; i != -1; i = slots_[static_cast<std::size_t>(i)].next) {
      out.push_back(*slots_[static_cast<std::size_t>(i)].key);
    }
    return out;
  }

 private:
  struct Slot {
    Payload payload{};
    std::shared_ptr<const std::string> key;
    std::uint64_t weight = 0;
    std::int64_t prev = -1;
    std::int64_t next = -1;
    bool live = false;
  };
  struct SeededHash {
    std::uint64_t seed = 0;
    std::size_t operator()(std::string_view s) const noexcept {
      return static_cast<std::size_t>(XXH3_64bits_withSeed(s.data(), s.size(), seed));
    }
  };

  void push_front(std::int64_t i) {
    Slot& s = slots_[static_cast<std::size_t>(i)];
    s.prev = -1;
    s.next = head_;
    if (head_ == -1) {
      head_ = tail_ = i;
    } else {
      slots_[static_cast<std::size_t>(head_)].prev = i;
      head_ = i;
    }
  }

  void unlink(std::int64_t i) {
    Slot& s = slots_[static_cast<std::size_t>(i)];
    if (s.prev == -1) {
      head_ = s.next;
    } else {
      slots_[static_cast<std::size_t>(s.prev)].next = s.next;
    }
    if (s.next == -1) {
      tail_ = s.prev;
    } else {
      slots_[static_cast<std::size_t>(s.next)].prev = s.prev;
    }
    s.prev = s.next = -1;
  }

  void release_slot(std::int64_t i) {
    unlink(i);
    Slot& s = slots_[static_cast<std::size_t>(i)];
    bytes_ -= s.weight;
    s.payload = Payload{};
    s.key.reset();
    s.weight = 0;
    s.live = false;
    free_.push_back(i);
  }

  void evict_tail() {
    std::int64_t i = tail_;
    map_.erase(std::string_view(*slots_[static_cast<std::size_t>(i)].key));
    release_slot(i);
  }

  void evict_over_budget() {
    while (max_bytes_ != 0 && bytes_ > max_bytes_ && tail_ != head_) evict_tail();
  }

  std::size_t capacity_;
  std::uint64_t max_bytes_;
  std::uint64_t bytes_ = 0;
  std::vector<Slot> slots_;
  std::vector<std::int64_t> free_;
  std::unordered_map<std::string_view, std::int64_t, SeededHash> map_;
  std::int64_t head_ = -1;
  std::int64_t tail_ = -1;
};

}  // namespace quorvyn::storage
