#pragma once

// The four value readers of a spawn file: every key is read through one of
// them, and each refusal names the section in square brackets.

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/ini_parser/section.h"
#include "util/error.h"

namespace app::launch::spawn_values {

using rules::ini_parser::IniSection;

// The value cut to 4,097 bytes and trimmed; it must hold 1 to 4,096 bytes.
util::Result<std::string> text(const IniSection& section, std::string_view key);
// An absent key gives `fallback`; every value the key holds must be a
// "$" hexadecimal, a hexadecimal with a trailing "h" or a signed decimal
// that fits 32 bits.
util::Result<std::int32_t> integer(const IniSection& section, std::string_view key, std::int32_t fallback);
// `integer`, then the value (the fallback too) must lie in min..=max.
util::Result<std::int32_t> ranged(const IniSection& section, std::string_view key, std::int32_t fallback,
                                  std::int32_t min, std::int32_t max);
util::Result<bool> boolean(const IniSection& section, std::string_view key, bool fallback);

// Whether `value`, cut to 511 bytes and trimmed, is one of the integer forms.
bool is_integer_text(std::string_view value);

}  // namespace app::launch::spawn_values
