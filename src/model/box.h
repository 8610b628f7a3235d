// A single owned value held on the heap, for records that contain a value of
// their own type (a filter inside a filter). Unlike std::unique_ptr it copies
// deeply and compares by value, so the records holding it keep plain value
// semantics. A Box always holds a value, except after it was moved from.
#pragma once

#include <memory>
#include <utility>

namespace quorvyn::model {

template <typename T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  // Implicit, so that a record field of type Box<T> is assigned a T directly.
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Box(const Box& other) : p_(std::make_unique<T>(*other.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = std::make_unique<T>(*other.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() noexcept { return *p_; }
  const T& operator*() const noexcept { return *p_; }
  T* operator->() noexcept { return p_.get(); }
  const T* operator->() const noexcept { return p_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a.p_ == *b.p_; }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace quorvyn::model
