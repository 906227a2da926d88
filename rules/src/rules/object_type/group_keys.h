#pragma once

// The value kinds that the techno type's key groups share: owned names and
// lists, singles, minutes as frames and 16.16 fixed-point singles.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::object_type::group_keys {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// The last layer's non-blank value cut to size - 1 bytes and trimmed, owned.
std::optional<std::string> read_name(const ini_parser::IniSection& section, std::string_view key, std::size_t size);
// That name split at commas, empty pieces dropped, pieces as written.
std::vector<std::string> read_list(const ini_parser::IniSection& section, std::string_view key, std::size_t size);
// The same with each piece trimmed of blanks.
std::vector<std::string> read_trimmed_list(const ini_parser::IniSection& section, std::string_view key,
                                           std::size_t size);
// A double of minutes times 900, truncated to an integer by the x87 (NaN
// and infinities give 0, values past the 32-bit range wrap).
std::int32_t read_frames(const ini_parser::IniSection& section, std::string_view key, double fallback_minutes);

// The double narrowed to a single with the x87's truncating store.
NativeF32Bits chop_to_single(double value);
// The double bits of a double value (the readers carry doubles as values).
inline NativeF64Bits bits_of(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }
inline double double_of(NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }

}  // namespace rules::object_type::group_keys
