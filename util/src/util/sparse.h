#pragma once

// Holders of rarely used per-object components. An absent component costs
// one pointer and reads as its type's shared default; it is allocated only
// by the first write. Saved forms write the value that reading gives (no
// presence marker) and loading goes through from_value, so a present
// component holding its default comes back absent.

#include <concepts>
#include <memory>
#include <utility>

namespace util::sparse {

// The one process-wide default instance that absent holders of T read. The
// primary template builds it once, on the first call from any thread
// (concurrent first callers wait on that one construction), and never frees
// it. A type whose default is a compile-time constant may specialise this
// with a constant instance; either way it equals T's default constructor's
// value.
template <class T>
struct SparseDefault {
  static const T& sparse_default() {
    static const T* const instance = new T();
    return *instance;
  }
};

template <class T>
class Sparse {
 public:
  // Absent.
  Sparse() = default;

  // Present with the value, whatever it is.
  static Sparse filled(T value) { return Sparse(std::make_unique<T>(std::move(value))); }

  // Absent when the value equals T's default (by T's equality), otherwise
  // present with it.
  static Sparse from_value(T value)
    requires std::equality_comparable<T>
  {
    if (value == SparseDefault<T>::sparse_default()) return Sparse();
    return filled(std::move(value));
  }

  Sparse(const Sparse& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Sparse& operator=(const Sparse& other) {
    if (this == &other) return *this;
    if (!other.value_) {
      value_.reset();
    } else if (value_) {
      *value_ = *other.value_;
    } else {
      value_ = std::make_unique<T>(*other.value_);
    }
    return *this;
  }
  Sparse(Sparse&&) noexcept = default;
  Sparse& operator=(Sparse&&) noexcept = default;
  ~Sparse() = default;

  // The owned value, or the shared default when absent; never allocates.
  const T& get() const { return value_ ? *value_ : SparseDefault<T>::sparse_default(); }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }

  // The owned value for writing; an absent holder first becomes present with
  // a fresh default value. It stays present even if written back to the
  // default.
  T& write() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

  bool is_present() const { return value_ != nullptr; }

 private:
  explicit Sparse(std::unique_ptr<T> value) : value_(std::move(value)) {}

  std::unique_ptr<T> value_;
};

}  // namespace util::sparse

namespace util::save_codec {
template <class T>
struct ProxyForm;
}

// In every form a holder is the value that reading gives (the shared default
// when absent), with T's own record name and layout; a value read back goes
// through from_value.
template <class T>
struct util::save_codec::ProxyForm<util::sparse::Sparse<T>> {
  using Proxy = T;
  static const T& to_proxy(const util::sparse::Sparse<T>& holder) { return holder.get(); }
  static void from_proxy(util::sparse::Sparse<T>& holder, T&& value) {
    holder = util::sparse::Sparse<T>::from_value(std::move(value));
  }
};
