/*
 * Keeps a T in its own heap allocation, where a null pointer means no value. Copies allocate a
 * second T, so two boxes never share one, while moves hand over the pointer and leave the source
 * empty. The save form at the end goes through std::optional, so an empty box is restored as
 * empty.
 */
#pragma once

// An optional value behind its own allocation that copies deeply and
// compares by content: the boxes of the entity record, which exist only
// while a feature uses them.

#include <memory>
#include <optional>
#include <utility>

namespace sim::game_entity {

template <class T>
class Boxed {
 public:
  Boxed() = default;
  explicit Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed& operator=(const Boxed& other) {
    // A fresh allocation replaces the old one, so pointers and references taken from this box
    // earlier dangle afterwards.
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  explicit operator bool() const { return value_ != nullptr; }
  bool has_value() const { return value_ != nullptr; }
  const T* get() const { return value_.get(); }
  T* get() { return value_.get(); }
  // Needs a value: dereferencing an empty box is undefined, so test it first.
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }

  T& emplace(T value = T()) {
    value_ = std::make_unique<T>(std::move(value));
    return *value_;
  }
  void reset() { value_.reset(); }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    // Two empty boxes are equal, and an empty one never equals a full one, even one holding a
    // default T.
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return *a.value_ == *b.value_;
  }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace sim::game_entity

namespace util::save_codec {
template <class T>
struct ProxyForm;
}

// Saved as an optional value.
template <class T>
struct util::save_codec::ProxyForm<sim::game_entity::Boxed<T>> {
  using Proxy = std::optional<T>;
  static Proxy to_proxy(const sim::game_entity::Boxed<T>& box) { return box ? Proxy(*box) : std::nullopt; }
  static void from_proxy(sim::game_entity::Boxed<T>& box, Proxy&& value) {
    if (value) {
      box.emplace(std::move(*value));
    } else {
      box.reset();
    }
  }
};
