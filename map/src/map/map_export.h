#pragma once

// Writes a generated map as the text of a multiplayer map file that the
// map reader reads back: a fixed [Basic] and [Map] head, the sections of
// the map's kept INI, the start header and preview, waypoints, terrain
// objects, object lists, derelict marks and the three packed sections.
// Writing cannot fail; values that do not fit (an overlay entry outside the
// grid, a preview whose bytes do not match its size) are left out.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "map/map_file.h"
#include "map/preview.h"

namespace map::map_export {

// Characters of a base64 line of a packed section.
inline constexpr std::size_t kPackLineLength = 70;
// Input bytes of one compressed chunk.
inline constexpr std::size_t kPackChunkSize = 8192;

std::string multiplayer_map_text(const map_file::MapFile& map, std::string_view name, std::uint32_t min_players,
                                 std::uint32_t max_players, const preview::DecodedPreview* preview,
                                 const preview::PreviewSourceBounds* start_bounds);

// Appends the section `name` holding `bytes` as numbered base64 lines.
void push_pack(std::string& out, std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace map::map_export
