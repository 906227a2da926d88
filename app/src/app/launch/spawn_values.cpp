/*
 * Reads typed values from an INI section and reports a malformed one as an error naming the
 * section and key. integer checks the raw text first and then leaves the conversion to the
 * section's read_int, and ranged adds bounds on top of integer. An absent key gives the caller's
 * fallback, except in text, which refuses it.
 */
#include "app/launch/spawn_values.h"

#include <limits>
#include <vector>

#include "util/ascii.h"

namespace app::launch::spawn_values {
namespace {

// The INI reader's string buffer: the value is cut to one byte less.
constexpr std::size_t kTextBuffer = 4098;
// One less than the longest string the buffer returns, so an over-long value is noticed instead of
// silently cut: 5000 bytes read as 4097 and are refused.
constexpr std::size_t kMostText = 4096;
constexpr std::size_t kIntegerBytes = 511;

bool all_hex(std::string_view digits) {
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (!util::ascii::is_hex_digit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Hexadecimal digits whose value fits in 32 bits (leading zeros allowed).
bool hex_fits(std::string_view digits) {
  if (!all_hex(digits)) return false;
  std::uint64_t value = 0;
  for (const char c : digits) {
    value = value * 16 + *util::ascii::hex_value(static_cast<unsigned char>(c));
    // Tested after each digit, so the 64-bit value can't wrap however long the text is.
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  return true;
}

bool decimal_fits(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
  const std::uint64_t most = negative ? 2147483648ULL : 2147483647ULL;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > most) return false;
  }
  return true;
}

std::vector<std::string_view> values_of(const IniSection& section, std::string_view key) {
  // An absent or empty projected list falls through to the single stored value.
  if (auto projected = section.projected_values(key); projected && projected->size() != 0) {
    return projected->to_vector();
  }
  if (auto value = section.get(key)) return {*value};
  return {};
}

}  // namespace

bool is_integer_text(std::string_view value) {
  const std::string_view v = util::ascii::trim(value.substr(0, kIntegerBytes));
  if (v.empty()) return false;
  // The marker picks the form: "$1F" and "1Fh" pass, but a bare "1F" is tried as decimal and
  // fails. Hexadecimal takes no sign.
  if (v.front() == '$') return hex_fits(v.substr(1));
  if (v.back() == 'h' || v.back() == 'H') return hex_fits(v.substr(0, v.size() - 1));
  return decimal_fits(v);
}

util::Result<std::string> text(const IniSection& section, std::string_view key) {
  std::string value = section.read_string(key, "", kTextBuffer);
  if (value.empty()) return util::fail("[{}] {} is required", section.name(), key);
  if (value.size() > kMostText) return util::fail("[{}] {} is too long", section.name(), key);
  return value;
}

util::Result<std::int32_t> integer(const IniSection& section, std::string_view key, std::int32_t fallback) {
  if (!section.is_present(key)) return fallback;
  for (const std::string_view value : values_of(section, key)) {
    if (!is_integer_text(value)) return util::fail("[{}] {} is not an integer", section.name(), key);
  }
  return section.read_int(key, fallback);
}

util::Result<std::int32_t> ranged(const IniSection& section, std::string_view key, std::int32_t fallback,
                                  std::int32_t min, std::int32_t max) {
  auto value = integer(section, key, fallback);
  if (!value) return value;
  if (*value < min || *value > max) {
    return util::fail("[{}] {}={} must be in {}..={}", section.name(), key, *value, min, max);
  }
  return value;
}

util::Result<bool> boolean(const IniSection& section, std::string_view key, bool fallback) {
  if (!section.is_present(key)) return fallback;
  // The fallback is for absent keys only; a present value that can't be read is an error.
  if (auto value = section.read_bool_value(key)) return *value;
  return util::fail("[{}] {} is not a boolean", section.name(), key);
}

}  // namespace app::launch::spawn_values
