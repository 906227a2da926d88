#pragma once

// The engine's name CRC (assets::mix_hash::crc_engine: CRC-32 with the
// engine's padding of a last incomplete group) computed eight bytes at a
// time, since every key of every INI line goes through it.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rules::ini_parser::detail {

std::uint32_t engine_crc(const std::uint8_t* bytes, std::size_t length);

// engine_crc of the bytes before the first zero byte, when none of them is
// from 0x80 (nothing otherwise), in the same pass as the scan.
std::optional<std::uint32_t> engine_crc_ascii(const std::uint8_t* bytes, std::size_t length);

}  // namespace rules::ini_parser::detail
