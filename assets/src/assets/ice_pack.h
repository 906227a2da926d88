#pragma once

// The system's own ice tile pack: "tilm_ice.mix" with the extra ice tiles
// and "tilm_ice_tiles.ini" declaring them, both in the resource folder
// "Terrain". Each file must be exactly the one this build ships, checked by
// length and SHA-256 digest; an oversized file is refused after reading one
// byte past the expected length.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "util/io_error.h"
#include "util/sha256.h"

namespace assets::ice_pack {

struct PackEntry {
  std::string_view file_name;
  std::uint64_t length = 0;
  util::sha256::Sha256Digest digest{};
};

// The shipped files, archive first.
extern const std::array<PackEntry, 2> kPackTable;

using Bytes = std::vector<std::uint8_t>;

// The archive's bytes and the INI's bytes.
std::expected<std::pair<Bytes, Bytes>, util::IoError> load();

// As load, from the given folder and table.
std::expected<std::pair<Bytes, Bytes>, util::IoError> load_from(const std::filesystem::path& folder,
                                                                std::span<const PackEntry, 2> table);

// The entry's file in the folder when it matches the entry.
std::expected<Bytes, util::IoError> verified_file(const std::filesystem::path& folder, const PackEntry& entry);

// The "Terrain" folder for an executable in `executable_folder`: the packaged
// resource folder, else the source tree's "data/Terrain" when run from a
// build tree, else "Terrain" beside the executable.
std::filesystem::path terrain_folder(const std::filesystem::path& executable_folder);

}  // namespace assets::ice_pack
