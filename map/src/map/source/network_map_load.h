#pragma once

// Network maps: a map loaded for the setup room (at most a transfer's 8 MiB,
// includes resolved only inside the map's own archive), whether received
// text is a usable map, the effective digest peers compare (for a random-map
// seed the digest of its normalised options, not of the file), and a local
// copy of a map with a known logical name and SHA-256 found again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "map/map_lookup.h"
#include "map/source/seed_options_host.h"
#include "rules/ini_parser/file.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}  // namespace assets::asset_manager

namespace map::source::network_map_load {

inline constexpr std::size_t kNetworkMapLimit = 8 * 1024 * 1024;

using map_lookup::is_seed_selection;

// The map search bounded to kNetworkMapLimit, for a logical map name only
// ("invalid logical multiplayer map name" otherwise); text that is not a map gives
// an empty INI. Unless the name is a seed, includes are expanded inside the
// map's archive and one that cannot be resolved there refuses the map.
util::Result<map_lookup::LoadedMapIni> load_network_map_ini(const std::filesystem::path& game_folder,
                                                            std::string_view name,
                                                            const assets::asset_manager::AssetStore& assets);

// Unless a seed, the INI's includes expanded (with no archive: any include
// refuses it).
util::Result<map_lookup::LoadedMapIni> resolve_network_map_ini(map_lookup::LoadedMapIni loaded,
                                                               const assets::asset_manager::AssetStore& assets,
                                                               bool is_seed, std::string_view name);

// A seed passes; any other INI must parse as a map.
util::Result<void> validate_network_map_content(const rules::ini_parser::IniFile& ini, bool is_seed);

// The multiplayer digest of the INI less its [Digest] section, or for a seed
// that of its normalised options re-read as INI. A seed whose options cannot
// be read or written back is an error.
util::Result<std::string> effective_network_map_digest(const rules::ini_parser::IniFile& ini, bool is_seed,
                                                       bool urban_areas, const SeedOptionsHost& seeds);

// The file named `logical_name` (exact or ASCII case-insensitive, no
// extension added) in the mod folder, then the game folder, whose SHA-256
// is `sha256`; none for a name that is not a logical map name or a digest
// that is not 64 lower-case hex digits.
std::optional<std::filesystem::path> matching_loose_map_path(const std::filesystem::path& game_folder,
                                                             const std::optional<std::filesystem::path>& mod_folder,
                                                             std::string_view logical_name, std::string_view sha256);

}  // namespace map::source::network_map_load
