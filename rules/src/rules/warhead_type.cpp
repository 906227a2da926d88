#include "rules/warhead_type.h"

#include <bit>

#include "rules/ini_value.h"

namespace rules::warhead_type {

using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

namespace {

constexpr WarheadWeb kWebDefaults{false, 300, 25, 2};
constexpr NativeF64Bits kOne = NativeF64Bits::from_bits(0x3FF0000000000000ull);
// The double nearest to 0.01.
constexpr std::uint64_t kHundredthBits = 0x3F847AE147AE147Bull;

bool is_blank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Blanks, one optional sign, then digits into a wrapping 32-bit integer.
std::int32_t percent_integer(std::string_view token) {
  std::size_t at = 0;
  while (at < token.size() && is_blank(token[at])) ++at;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
  std::uint32_t value = 0;
  for (; at < token.size() && token[at] >= '0' && token[at] <= '9'; ++at) {
    value = value * 10u + static_cast<std::uint32_t>(token[at] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<WarheadWeb> WarheadWeb::read_pass(const std::optional<WarheadWeb>& previous,
                                                const ini_parser::IniSection& section) {
  WarheadWeb web = previous.value_or(kWebDefaults);
  web.webby = section.read_bool("Webby", web.webby);
  if (web.webby) {
    web.duration = section.read_int("WebDuration", web.duration);
    web.duration_variation = section.read_int("WebDurationVariation", web.duration_variation);
    web.radius = section.read_int("WebRadius", web.radius);
    return web;
  }
  if (web.duration == kWebDefaults.duration && web.duration_variation == kWebDefaults.duration_variation &&
      web.radius == kWebDefaults.radius) {
    return std::nullopt;
  }
  return web;
}

NativeF64Bits verses_value(std::string_view token) {
  if (token.find('%') != std::string_view::npos) {
    const auto product =
        X87Chop53::mul(X87Chop53::load_i32(percent_integer(token)), *X87Chop53::load_f64(kHundredthBits));
    // A 32-bit integer times 0.01 is always a finite double.
    return NativeF64Bits::from_bits(*X87Chop53::store_f64(product));
  }
  const auto value = ini_value::try_parse_leading_f64(token, false);
  return NativeF64Bits::from_bits(value ? std::bit_cast<std::uint64_t>(*value) : 0);
}

Verses read_verses(const ini_parser::IniSection& section, const Verses& defaults) {
  const auto value = section.read_name("Verses", 128);
  if (!value) return defaults;
  Verses verses;
  verses.fill(kOne);
  const std::string text(*value);
  std::size_t armor = 0;
  auto pieces = ini_value::strtok(text, ",");
  while (armor < verses.size()) {
    const auto piece = pieces.next();
    if (!piece) break;
    verses[armor++] = verses_value(*piece);
  }
  return verses;
}

}  // namespace rules::warhead_type
