#pragma once

// An error made of alternative structs. `Kinds` declares the alternatives and
// `using Variant = std::variant<...>` of them; the error derives from
// VariantError<Kinds>, inherits its constructor and adds its message():
//
//   struct ThingErrorKinds {
//     struct Truncated {};
//     using Variant = std::variant<Truncated>;
//   };
//   struct ThingError : util::VariantError<ThingErrorKinds> {
//     using VariantError::VariantError;
//     std::string message() const;
//   };
//
// Every alternative converts implicitly, so `return std::unexpected(
// ThingError::Truncated{})` works from a function returning the error.

#include <concepts>
#include <utility>
#include <variant>

namespace util {

template <class Kinds>
struct VariantError : Kinds {
  using Variant = typename Kinds::Variant;

  Variant value;

  template <class V>
    requires std::constructible_from<Variant, V&&>
  VariantError(V&& v) : value(std::forward<V>(v)) {}  // NOLINT(google-explicit-constructor)

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value);
  }

  friend bool operator==(const VariantError& a, const VariantError& b)
    requires std::equality_comparable<Variant>
  {
    return a.value == b.value;
  }
};

}  // namespace util
