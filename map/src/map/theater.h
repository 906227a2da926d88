#pragma once

// A map's theater loaded for play: its tile sets read from the theater INI,
// its three palettes, the special tile sets of its [General] section and the
// way it was loaded. Loading goes through the asset store as installed, or
// pins the terrain to the retail archives, or (for a snow map) lays the
// system's own ice pack over the retail snow terrain.
//
// Every load clears the store's pinned names first; the Retail and IcePack
// modes then pin the new theater's INI, iso palette and tile files to the
// archives that hold them. The theater's archives stay activated.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/pal_file.h"
#include "map/bridge_rim_tiles.h"
#include "map/theater_general.h"
#include "map/tileset.h"
#include "rules/ini_parser/file.h"
#include "util/error.h"
#include "util/io_error.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace map::theater {

inline constexpr std::string_view kLogTarget = "tilmark_map::map::theater";

// Stored as one byte.
enum class TheaterLoadMode : std::uint8_t {
  Installed = 0,
  Retail = 1,   // terrain pinned to the retail archives
  IcePack = 2,  // retail snow terrain and the system's ice pack
};

struct TheaterData {
  tileset::TilesetLookup tilesets;
  std::string ini_source;  // where the theater INI was read from
  std::optional<std::array<std::uint16_t, 3>> ice_sets;
  std::string extension;
  assets::pal_file::Palette iso_palette;
  assets::pal_file::Palette unit_palette;
  assets::pal_file::Palette theater_palette;
  std::int32_t tunnels = -1;
  std::int32_t track_tunnels = -1;
  std::int32_t dirt_tunnels = -1;
  std::int32_t dirt_track_tunnels = -1;
  std::optional<std::uint16_t> bridge_set;  // raw set numbers
  std::optional<std::uint16_t> wood_bridge_set;
  std::optional<std::uint16_t> slope_set_pieces;
  theater_general::TheaterCliffRanges cliff_ranges;
  theater_general::ResolvedTileKeys tile_keys;
  std::optional<bridge_rim_tiles::HighBridgeRimTiles> high_bridge_rim_tiles;
  TheaterLoadMode load_mode = TheaterLoadMode::Installed;

  bool uses_bundled_ice() const { return load_mode == TheaterLoadMode::IcePack; }
};

// The system's ice pack: the archive's bytes and the INI's bytes.
using IcePackLoader =
    std::function<std::expected<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>, util::IoError>()>;

// The pack beside the executable.
IcePackLoader installed_ice_pack();

// The whole load in one mode.
util::Result<TheaterData> load_theater_with(assets::asset_manager::AssetStore& store, std::string_view name,
                                            TheaterLoadMode mode, const IcePackLoader& ice_pack = installed_ice_pack());

// Mode Installed; a failure is also logged as a warning.
util::Result<TheaterData> load_theater(assets::asset_manager::AssetStore& store, std::string_view name);

// Retail first when no mod folder is active and `prefer_retail` is set; a
// Retail failure is logged with its reason and the installed terrain is
// loaded instead, whose error (if any) is the result.
util::Result<TheaterData> load_theater_for_play(assets::asset_manager::AssetStore& store, std::string_view name,
                                                bool prefer_retail);

// Mode IcePack for SNOW when the ice pack is wanted (its error as is, no
// fallback); otherwise as load_theater_for_play.
util::Result<TheaterData> load_theater_with_bundled_ice(assets::asset_manager::AssetStore& store, std::string_view name,
                                                        bool wants_ice_pack, bool prefer_retail,
                                                        const IcePackLoader& ice_pack = installed_ice_pack());

// As load_theater_with_bundled_ice, wanting the ice pack when a SNOW map's
// [Map] section sets "TilmIce".
util::Result<TheaterData> load_scenario_theater(assets::asset_manager::AssetStore& store, std::string_view name,
                                                const rules::ini_parser::IniFile& map_ini, bool prefer_retail,
                                                const IcePackLoader& ice_pack = installed_ice_pack());

// The file parsed as a PAL file, or none (logged). `kind` is "iso", "unit" or "theater".
std::optional<assets::pal_file::Palette> load_exact_palette(const assets::asset_manager::AssetStore& store,
                                                            std::string_view file, std::string_view theater,
                                                            std::string_view kind);

// The iso and unit palettes; none for an unknown theater or a missing palette.
std::optional<std::pair<assets::pal_file::Palette, assets::pal_file::Palette>> load_theater_unit_and_iso_palettes(
    const assets::asset_manager::AssetStore& store, std::string_view name);

struct TheaterPaletteNames {
  std::string_view iso;
  std::string_view unit;
  std::string_view theater;
  friend bool operator==(const TheaterPaletteNames&, const TheaterPaletteNames&) = default;
};

std::optional<TheaterPaletteNames> theater_palette_names(std::string_view name);

// Stands in for a missing theater palette: entry i is (i, 255 - i, 4i mod 256).
assets::pal_file::Palette native_missing_theater_palette();

// The INI name, the iso palette, and every tile file with its 26 lettered
// forms, as the Retail and IcePack modes pin them.
std::vector<std::string> original_terrain_names(std::string_view ini_name, std::string_view iso_palette,
                                                const tileset::TilesetLookup& sets);

}  // namespace map::theater
