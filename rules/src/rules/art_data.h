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

// A section of at least one entry whose every written line has one of those
// keys (exact case): the system's own pictures, never read for play.
bool tilm_only_section(const ini_parser::IniSection& section);
// The art INI's section of that name unless it is missing or picture-only.
const ini_parser::IniSection* sim_art_section(const ini_parser::IniFile& art, std::string_view name);

}  // namespace rules::art_data
