#pragma once

// A value behind its own allocation that is always present, copies deeply
// and compares by content: the separately allocated runtimes of a
// locomotor payload. Saved exactly as the value.

#include <memory>
#include <utility>

#include "util/save_codec/forms.h"

namespace sim::locomotion::owned {

template <class T>
class Owned {
 public:
  Owned() : value_(std::make_unique<T>()) {}
  explicit Owned(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Owned(const Owned& other) : value_(std::make_unique<T>(*other.value_)) {}
  Owned& operator=(const Owned& other) {
    if (this == &other) return *this;
    if (value_) {
      *value_ = *other.value_;
    } else {
      value_ = std::make_unique<T>(*other.value_);
    }
    return *this;
  }
  // A moved-from value may only be assigned to or destroyed.
  Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~Owned() = default;

  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }

  friend bool operator==(const Owned& a, const Owned& b) { return *a.value_ == *b.value_; }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace sim::locomotion::owned

template <class T>
struct util::save_codec::ProxyForm<sim::locomotion::owned::Owned<T>> {
  using Proxy = T;
  static const T& to_proxy(const sim::locomotion::owned::Owned<T>& value) { return *value; }
  static void from_proxy(sim::locomotion::owned::Owned<T>& value, T&& read) { *value = std::move(read); }
};
