#pragma once

// The multiplayer map that ships with the application, copied once into the
// downloaded-maps folder so that the map lists find it like any other. A
// marker file remembers the copy, so a map the user deletes stays deleted.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "util/error.h"

namespace map::installed {

inline constexpr std::string_view kArcticMapName = "Arctic_Circle_16_Ice_Passages.map";
inline constexpr std::string_view kArcticMarkerName = ".Arctic_Circle_16_Ice_Passages.installed";

// The packaged map is a multiplayer map: no larger than a map transfer.
inline constexpr std::uint64_t kMaxPackagedMapSize = 8 * 1024 * 1024;

// Finds the packaged map (the "Maps" resource folder beside the executable,
// or "data/Maps" of a development tree that is the working folder) and
// installs it; without one, nothing is done.
util::Result<void> install_desktop_map(const std::filesystem::path& destination);

// Installs the packaged map into `destination` unless the marker is there;
// a map of that name in any letter case is kept as it is.
util::Result<void> install_arctic_map(const std::filesystem::path& destination, const std::filesystem::path& packaged);

// Creates the file with the bytes; an existing file is success, unchanged.
util::Result<void> write_if_absent(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace map::installed
