#pragma once

// Base64 in the standard alphabet of RFC 4648: a strict encoder and decoder,
// and the lenient decoder of the retail map files' packed sections.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace util::base64 {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Skips TAB, LF, FF, CR and space.
util::Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The 6-bit value of a standard-alphabet character.
std::optional<std::uint8_t> sextet(char c);

// Lazy decoder of a base64-packed map section: four characters a group
// (whatever they are), characters outside the alphabet give no bits, a "="
// ends the group's bits; a group yields 3, 2 or 1 bytes for 4, 3 or fewer
// valid characters. Never fails.
class PackedSectionBytes {
 public:
  explicit PackedSectionBytes(std::string_view text) : text_(text) {}

  // The next byte, or nothing at the end of the text.
  std::optional<std::uint8_t> next();

 private:
  void fill();

  std::string_view text_;
  std::size_t position_ = 0;
  std::uint8_t pending_[3] = {};
  std::uint8_t pending_count_ = 0;
  std::uint8_t pending_index_ = 0;
};

inline PackedSectionBytes packed_section_bytes(std::string_view text) { return PackedSectionBytes(text); }

}  // namespace util::base64
