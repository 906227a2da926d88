#pragma once

// Errors as values. A library reports failures with its own small error type
// (an enumeration or struct with a message()); application code converts them
// to util::Error and adds context as they travel up. A chain prints outermost
// first, joined by ": ", e.g. "cannot load rules: read rulesmd.ini: not found".

#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace util {

template <class E>
concept HasMessage = requires(const E& e) {
  { e.message() } -> std::convertible_to<std::string_view>;
};

class Error {
 public:
  explicit Error(std::string message) : root_(std::move(message)) {}

  // Any library error with a message() converts implicitly, so a function
  // returning Result<T> can return std::unexpected(library_error).
  template <HasMessage E>
    requires(!std::same_as<std::remove_cvref_t<E>, Error>)
  Error(const E& e) : root_(std::string(e.message())) {}  // NOLINT(google-explicit-constructor)

  // Adds an outer context to the chain.
  Error& context(std::string outer) & {
    contexts_.push_back(std::move(outer));
    return *this;
  }
  Error&& context(std::string outer) && {
    contexts_.push_back(std::move(outer));
    return std::move(*this);
  }

  // The innermost message, as the failing library gave it.
  const std::string& root() const { return root_; }

  // Contexts, outermost first.
  std::vector<std::string> contexts() const { return {contexts_.rbegin(), contexts_.rend()}; }

  // The whole chain: contexts outermost first, then the root, joined by ": ".
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string root_;
  std::vector<std::string> contexts_;  // innermost first
};

template <class T = void>
using Result = std::expected<T, Error>;

// A failed Result with a formatted root message.
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(Error(fmt::format(format, std::forward<Args>(args)...)));
}

// Converts any expected into a Result, adding the context on failure only
// (the context is formatted only then).
template <class T, class E, class... Args>
Result<T> with_context(std::expected<T, E>&& result, fmt::format_string<Args...> format, Args&&... args) {
  if (result) {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(*result);
    }
  }
  Error error = [&]() -> Error {
    if constexpr (std::same_as<E, Error>) {
      return std::move(result.error());
    } else {
      return Error(result.error());
    }
  }();
  error.context(fmt::format(format, std::forward<Args>(args)...));
  return std::unexpected(std::move(error));
}

}  // namespace util

template <>
struct fmt::formatter<util::Error> : fmt::formatter<std::string_view> {
  auto format(const util::Error& e, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};

#define TILMARK_CONCAT_INNER(a, b) a##b
#define TILMARK_CONCAT(a, b) TILMARK_CONCAT_INNER(a, b)

// TILMARK_TRY(auto value, expression): evaluates an expected; on failure
// returns its error from the enclosing function, otherwise binds the value.
#define TILMARK_TRY(lhs, expr)                                                         \
  auto TILMARK_CONCAT(tilmark_try_, __LINE__) = (expr);                                \
  if (!TILMARK_CONCAT(tilmark_try_, __LINE__))                                         \
    return std::unexpected(std::move(TILMARK_CONCAT(tilmark_try_, __LINE__).error())); \
  lhs = std::move(*TILMARK_CONCAT(tilmark_try_, __LINE__))

// TILMARK_TRY_VOID(expression): as TILMARK_TRY for an expected<void, E>.
#define TILMARK_TRY_VOID(expr)                                                            \
  do {                                                                                    \
    auto tilmark_try_void_ = (expr);                                                      \
    if (!tilmark_try_void_) return std::unexpected(std::move(tilmark_try_void_.error())); \
  } while (false)
