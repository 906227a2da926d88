#pragma once

// Art data: here only the native checksum of the art INI, which leaves out
// the system's own picture and model keys so that adding art does not change
// it.

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/ini_parser.h"

namespace rules::art_data {

// The keys the checksum leaves out.
inline constexpr std::array<std::string_view, 7> kArtCrcSkippedKeys = {
    "Picture", "PictureSize", "CameoPicture", "AltCameoPicture", "Model", "ModelSize", "ModelVoxels"};

// crc_engine over the SHA-1 of the canonical text without those keys.
std::int32_t art_native_crc(const ini_parser::IniFile& art);

}  // namespace rules::art_data
