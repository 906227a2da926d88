#pragma once

// The save codec's error: every failure of its writer, its reader and of the
// record forms built on them. Texts are fixed; see message().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace util::save_codec {

// Why a byte run is not UTF-8: the length of its valid prefix and, for a
// bad sequence, its length (none when the input ends inside a sequence).
struct Utf8Error {
  std::size_t valid_up_to = 0;
  std::optional<std::uint8_t> error_len;

  std::string message() const;
  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

// Checks that the bytes are UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
std::optional<Utf8Error> validate_utf8(std::string_view bytes);

class Error {
 public:
  enum class Kind {
    UnexpectedEnd,
    InvalidBool,
    InvalidOptionTag,
    InvalidChar,
    InvalidUtf8,
    LengthOverflow,
    UnknownLength,
    NotSelfDescribing,
    Custom,
  };

  static Error unexpected_end() { return Error(Kind::UnexpectedEnd, {}); }
  static Error invalid_bool(std::uint8_t byte) { return Error(Kind::InvalidBool, byte); }
  static Error invalid_option_tag(std::uint8_t tag) { return Error(Kind::InvalidOptionTag, tag); }
  static Error invalid_char() { return Error(Kind::InvalidChar, {}); }
  static Error invalid_utf8(Utf8Error e) { return Error(Kind::InvalidUtf8, e); }
  static Error length_overflow(std::uint64_t length) { return Error(Kind::LengthOverflow, length); }
  static Error unknown_length() { return Error(Kind::UnknownLength, {}); }
  // `request` names what was asked for; it must outlive the error.
  static Error not_self_describing(std::string_view request) { return Error(Kind::NotSelfDescribing, request); }
  static Error custom(std::string message) { return Error(Kind::Custom, std::move(message)); }
  template <class... Args>
  static Error custom(fmt::format_string<Args...> format, Args&&... args) {
    return custom(fmt::format(format, std::forward<Args>(args)...));
  }
  // "invalid length N, expected ..." (a counted reader got too few values).
  static Error invalid_length(std::uint64_t count, std::string_view expected);
  // "invalid value: ..., expected ..." (`unexpected` as the framework words
  // it, e.g. "integer `5`").
  static Error invalid_value(std::string_view unexpected, std::string_view expected);
  // The out-of-range variant index of an enum of `variant_count` variants.
  static Error invalid_variant_index(std::uint64_t index, std::size_t variant_count);

  Kind kind() const { return kind_; }
  std::string message() const;
  // The variant name, with its payload in parentheses when it has one.
  std::string debug() const;
  // The underlying error: the UTF-8 error of InvalidUtf8, nothing otherwise.
  const Utf8Error* source() const { return std::get_if<Utf8Error>(&payload_); }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  using Payload = std::variant<std::monostate, std::uint8_t, std::uint64_t, Utf8Error, std::string_view, std::string>;
  Error(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

}  // namespace util::save_codec
