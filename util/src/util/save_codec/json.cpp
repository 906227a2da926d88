/*
 * Parses JSON text into a Json tree, prints a tree as text, and supplies the plain functions that
 * the header's templates share for error messages, 128-bit integers and enum tags. Text is touched
 * only at the two ends, parse_json and dump_json; the json_detail functions work on single values
 * and keep no state. Failures are returned, not thrown: errors from the JSON library are reworded
 * or wrapped before they leave.
 */
#include "util/save_codec/json.h"

#include <cmath>

#include <fmt/format.h>

#include "util/json_dom.h"
#include "util/overloaded.h"
#include "util/quoted.h"

namespace util::save_codec {

namespace {

// "one of `a`, `b`, `c`", "`a` or `b`", "`a`".
std::string one_of(std::span<const std::string_view> names) {
  // Callers deal with an empty list first, since without names the text would end as a bare "one
  // of ".
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += fmt::format("`{}`", names[i]);
  }
  return text;
}

}  // namespace

std::expected<Json, JsonError> parse_json(std::string_view text) {
  // A repeated key has to be caught during the parse: a finished object holds each key once, so no
  // later step could see the repetition.
  auto parsed = json_dom::parse<Json>(text, {.max_depth = kMaxJsonDepth});
  if (parsed) return std::move(*parsed);
  return std::unexpected(std::visit(
      overloaded::Overloaded{
          [](json_dom::SyntaxError& e) {
            // For example "[json.exception.parse_error.101] parse error" becomes "parse error".
            // Text that lacks the opening or the closing "] " is kept whole.
            std::string_view what = e.text;
            // Drop the library's "[json.exception.parse_error.101] " prefix.
            if (auto close = what.find("] "); what.starts_with("[json.exception.") && close != std::string_view::npos) {
              what.remove_prefix(close + 2);
            }
            return JsonError{std::string(what)};
          },
          [](json_dom::RepeatedKey& e) { return JsonError{fmt::format("duplicate field `{}`", e.key)}; },
          [](json_dom::TooDeep&) {
            return JsonError{fmt::format("JSON nests more than {} containers deep", kMaxJsonDepth)};
          },
          [](json_dom::TooManyValues&) { return JsonError{"JSON text has too many values"}; },
      },
      parsed.error()));
}

std::expected<std::string, Error> dump_json(const Json& json) {
  // JSON text has no form for NaN or an infinity: written as null, a float
  // would not read back.
  std::vector<const Json*> pending{&json};
  // The walk keeps its own stack of pointers into json, so it needs no recursion. The visiting
  // order does not matter, as one non-finite float refuses the whole tree.
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    if (value->is_number_float() && !std::isfinite(value->get<double>())) {
      return std::unexpected(Error::custom("a non-finite float cannot be written as JSON"));
    }
    if (value->is_structured()) {
      for (const Json& inner : *value) pending.push_back(&inner);
    }
  }
  // dump throws on a string that is not valid UTF-8; the catch turns that into an Error like the
  // one above.
  try {
    return json.dump();
  } catch (const Json::exception& e) {
    return std::unexpected(Error::custom(std::string(e.what())));
  }
}

namespace json_detail {

std::string float_text(double v) {
  std::string text = fmt::format("{}", v);
  // A whole number formatted as "5" becomes "5.0". Texts such as "1e+30", "nan" and "inf" stay as
  // they are, because each contains one of the searched characters.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case Json::value_t::string:
      return "string " + quoted::debug(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

JsonError invalid_type(const Json& value, std::string_view expected) {
  return JsonError{fmt::format("invalid type: {}, expected {}", unexpected(value), expected)};
}

JsonError invalid_value(std::string_view unexpected_text, std::string_view expected) {
  return JsonError{fmt::format("invalid value: {}, expected {}", unexpected_text, expected)};
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
  return JsonError{fmt::format("invalid length {}, expected {}", length, expected)};
}

JsonError unknown_field(std::string_view key, std::span<const std::string_view> expected) {
  if (expected.empty()) return JsonError{fmt::format("unknown field `{}`, there are no fields", key)};
  return JsonError{fmt::format("unknown field `{}`, expected {}", key, one_of(expected))};
}

JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  if (expected.empty()) return JsonError{fmt::format("unknown variant `{}`, there are no variants", name)};
  return JsonError{fmt::format("unknown variant `{}`, expected {}", name, one_of(expected))};
}

JsonError missing_field(std::string_view name) { return JsonError{fmt::format("missing field `{}`", name)}; }

JsonError too_deep() { return JsonError{fmt::format("JSON record nests more than {} records deep", kMaxNesting)}; }

std::string integer_name(bool is_signed, std::size_t size) {
  // The size is in bytes: signed with 4 gives i32, unsigned with 1 gives u8.
  return fmt::format("{}{}", is_signed ? 'i' : 'u', size * 8);
}

std::string u128_text(u128 value) {
  // The largest value, 2^128 - 1, has 39 digits, so 40 characters suffice. Digits are stored from
  // the end, lowest first, and the do loop runs once even for 0, which gives "0".
  char digits[40];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(p, end);
}

std::expected<u128, JsonError> read_u128(const Json& json) {
  constexpr std::string_view kExpected = "a u128 as a string of decimal digits";
  if (!json.is_string()) return std::unexpected(invalid_type(json, kExpected));
  const std::string& text = json.get_ref<const std::string&>();
  const auto refused = [&] { return std::unexpected(invalid_value(unexpected(json), kExpected)); };
  // A leading zero is allowed only in "0" itself, so each number has exactly one accepted
  // spelling.
  if (text.empty() || text.size() > 39 || (text.size() > 1 && text[0] == '0')) return refused();
  constexpr u128 kMax = ~u128{0};
  u128 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return refused();
    const auto digit = static_cast<unsigned>(c - '0');
    // The test comes before the multiplication, which would wrap silently. With a maximum of 255
    // and digit 6 the bound would be (255 - 6) / 10 = 24: 24 goes on to 246, and 25 is refused.
    if (value > (kMax - digit) / 10) return refused();
    value = value * 10 + digit;
  }
  return value;
}

JsonError repeated_key(const Json& key) {
  // The replace handler keeps dump from throwing on invalid UTF-8 in the key while the error text
  // is being built.
  return JsonError{fmt::format("duplicate map key `{}`", key.dump(-1, ' ', false, Json::error_handler_t::replace))};
}

std::expected<Tagged, JsonError> tagged(const Json& json) {
  // A null payload pointer means that no payload was given; an object whose one member is JSON
  // null yields a pointer to that null instead.
  if (json.is_string()) return Tagged{json.get_ref<const std::string&>(), nullptr};
  if (json.is_object()) {
    if (json.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
    auto it = json.begin();
    return Tagged{it.key(), &it.value()};
  }
  return std::unexpected(invalid_type(json, "string or map"));
}

}  // namespace json_detail

}  // namespace util::save_codec
