/*
 * Builds the codec's composed errors and turns any error into text. Each error pairs a kind with a
 * payload, and both text methods switch on the kind to know which payload type to take out.
 * message() gives a sentence for people, while debug() gives the kind's name with its payload.
 */
#include "util/save_codec/error.h"

#include "util/utf8.h"

namespace util::save_codec {

std::string Utf8Error::message() const {
  if (error_len) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
  return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

// Returns nothing for valid text, so a result means failure. For "ab" followed by the first two
// bytes of a three-byte character, valid_up_to is 2 and there is no length, which message() words
// as incomplete.
std::optional<Utf8Error> validate_utf8(std::string_view text) {
  const utf8::Check check = utf8::check(text);
  if (check.valid_up_to == text.size()) return std::nullopt;
  if (!check.error_len) return Utf8Error{check.valid_up_to, std::nullopt};
  return Utf8Error{check.valid_up_to, static_cast<std::uint8_t>(*check.error_len)};  // at most 3
}

Error Error::invalid_length(std::uint64_t count, std::string_view expected) {
  return custom(fmt::format("invalid length {}, expected {}", count, expected));
}

// The result has kind Custom, so callers can tell it from other custom errors only by its text.
Error Error::invalid_value(std::string_view unexpected, std::string_view expected) {
  return custom(fmt::format("invalid value: {}, expected {}", unexpected, expected));
}

Error Error::invalid_variant_index(std::uint64_t index, std::size_t variant_count) {
  // Index 5 of an enum with 3 variants reads "invalid value: integer `5`, expected variant index 0
  // <= i < 3".
  return invalid_value(fmt::format("integer `{}`", index), fmt::format("variant index 0 <= i < {}", variant_count));
}

std::string Error::message() const {
  // std::get throws when the payload is of another type, so a new kind needs its factory, this
  // switch and the one in debug() to agree on the type. fmt prints the std::uint8_t payloads as
  // numbers, not characters.
  switch (kind_) {
    case Kind::UnexpectedEnd:
      return "unexpected end of input";
    case Kind::InvalidBool:
      return fmt::format("invalid bool byte {}", std::get<std::uint8_t>(payload_));
    case Kind::InvalidOptionTag:
      return fmt::format("invalid Option tag {}", std::get<std::uint8_t>(payload_));
    case Kind::InvalidChar:
      return "invalid char encoding";
    case Kind::InvalidUtf8:
      return "invalid UTF-8 string: " + std::get<Utf8Error>(payload_).message();
    case Kind::LengthOverflow:
      return fmt::format("length {} does not fit in memory", std::get<std::uint64_t>(payload_));
    case Kind::UnknownLength:
      return "a sequence or map must know its length before its first element";
    case Kind::NotSelfDescribing:
      return fmt::format("{} needs a self-describing format", std::get<std::string_view>(payload_));
    case Kind::Custom:
      return std::get<std::string>(payload_);
  }
  return {};
}

std::string Error::debug() const {
  switch (kind_) {
    case Kind::UnexpectedEnd:
      return "UnexpectedEnd";
    case Kind::InvalidBool:
      return fmt::format("InvalidBool({})", std::get<std::uint8_t>(payload_));
    case Kind::InvalidOptionTag:
      return fmt::format("InvalidOptionTag({})", std::get<std::uint8_t>(payload_));
    case Kind::InvalidChar:
      return "InvalidChar";
    case Kind::InvalidUtf8: {
      const auto& e = std::get<Utf8Error>(payload_);
      std::string len = e.error_len ? fmt::format("Some({})", *e.error_len) : std::string("None");
      // Doubled braces print as single ones, so the incomplete sequence above gives
      // "InvalidUtf8(Utf8Error { valid_up_to: 2, error_len: None })".
      return fmt::format("InvalidUtf8(Utf8Error {{ valid_up_to: {}, error_len: {} }})", e.valid_up_to, len);
    }
    case Kind::LengthOverflow:
      return fmt::format("LengthOverflow({})", std::get<std::uint64_t>(payload_));
    case Kind::UnknownLength:
      return "UnknownLength";
    case Kind::NotSelfDescribing:
      return fmt::format("NotSelfDescribing(\"{}\")", std::get<std::string_view>(payload_));
    case Kind::Custom:
      return fmt::format("Custom(\"{}\")", std::get<std::string>(payload_));
  }
  return {};
}

}  // namespace util::save_codec
