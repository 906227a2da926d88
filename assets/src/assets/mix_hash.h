#pragma once

// MIX ids: the retail engine's CRC-32 name checksum. An archive entry is
// keyed by the id of its file name, so equal names in any ASCII letter case
// give equal ids.

#include <cstdint>
#include <span>
#include <string_view>

namespace assets::mix_hash {

// The id of a bare file name (no directory is stripped): ASCII letters are
// upper-cased, other bytes kept, then padded as crc_engine pads.
std::uint32_t mix_hash(std::string_view name);

// The retail name checksum of the bytes as given: no bytes give 0; a length
// that is not a multiple of 4 is padded with one byte of value (length mod 4)
// and copies of the first byte of the last incomplete group.
std::uint32_t crc_engine(std::span<const std::uint8_t> bytes);

// The plain reflected CRC-32 (polynomial 0xEDB88320), no padding; 0 for no bytes.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// The id as the archive index stores it.
inline std::int32_t mix_id(std::string_view name) { return static_cast<std::int32_t>(mix_hash(name)); }

}  // namespace assets::mix_hash
