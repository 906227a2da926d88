/*
 * Loads a theater by finding its INI, building the tile sets, reading the palettes and gathering
 * the special sets into one TheaterData. The public loaders differ in how they choose a mode and
 * whether they fall back; they all end in load_theater_with, which wraps the internal load. The
 * asset store is the shared state: load activates the theater's archives in it and, outside
 * Installed mode, pins names to chosen archives before the later reads go through the store. That
 * order matters, because the variant chains and palettes are looked up after the pins are in
 * place.
 */
#include "map/theater.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "assets/ice_pack.h"
#include "assets/mix_archive.h"
#include "assets/mix_hash.h"
#include "rules/retail_sources/shipped_inis.h"
#include "rules/theater.h"
#include "util/ascii.h"
#include "util/log.h"

namespace map::theater {

namespace {

using assets::asset_manager::AssetStore;
using assets::asset_manager::PinnedNames;
using assets::pal_file::Palette;
using rules::ini_parser::IniFile;

constexpr std::string_view kIcePackIni = "snowmd.ini";
constexpr std::string_view kIcePackArchive = "tilm_ice.mix";
// Caps the per-set log lines; the closing summary still gives the full counts.
constexpr std::size_t kLoggedSets = 15;

// The result refers either to an archive held elsewhere or to the one inside the argument, so it
// must not outlive the argument or be used after that is moved.
const assets::mix_archive::MixArchive& archive_of(const PinnedNames::Offered& offered) {
  if (const auto* borrowed = std::get_if<const assets::mix_archive::MixArchive*>(&offered.archive)) return **borrowed;
  return std::get<assets::mix_archive::MixArchive>(offered.archive);
}

// The registered retail archives, then the theater's archives found without mounting.
std::vector<PinnedNames::Offered> retail_candidates(const AssetStore& store, std::span<const std::string> archives) {
  // Order is priority: load takes the INI from the first candidate that lists it, so a registered
  // retail archive beats one found unmounted.
  std::vector<PinnedNames::Offered> candidates;
  for (auto& record : rules::retail_sources::registered_retail(store)) {
    candidates.push_back({std::move(record.source), std::move(record.inner), std::move(record.archive)});
  }
  for (auto& unmounted : store.theater_archives_unmounted(archives)) {
    // A borrowed archive passes on as a pointer, while an owned one is moved so that the candidate
    // keeps it alive after this list of unmounted archives is gone.
    if (const auto* borrowed = std::get_if<const assets::mix_archive::MixArchive*>(&unmounted.archive)) {
      candidates.push_back({std::move(unmounted.name), std::nullopt, *borrowed});
    } else if (auto* owned = std::get_if<assets::mix_archive::MixArchive>(&unmounted.archive)) {
      candidates.push_back({std::move(unmounted.name), std::nullopt, std::move(*owned)});
    }
  }
  return candidates;
}

std::string optional_text(std::optional<std::uint16_t> value) {
  return value ? fmt::format("{}", *value) : std::string("none");
}

// The range of a 16-bit tile number; a negative value such as -1 counts as missing.
bool valid_tile_number(std::int32_t value) { return value >= 0 && value <= 65'535; }

void log_sets(std::string_view name, const tileset::TilesetLookup& sets) {
  const std::size_t shown = std::min(sets.set_count(), kLoggedSets);
  for (std::size_t s = 0; s < shown; ++s) {
    // An empty set has no tile of its own, and its first_tile may belong to another set, so no
    // file name is looked up for it.
    const auto file = sets.bounds[s].count != 0 ? sets.filename(sets.bounds[s].first_tile) : std::nullopt;
    util::log::info(kLogTarget, "Theater {}: set {} first tile {} count {} '{}' file {}", name, s,
                    sets.bounds[s].first_tile, sets.bounds[s].count, sets.set_names[s],
                    file ? std::string(*file) : std::string("(blank)"));
  }
  util::log::info(kLogTarget, "Theater {}: {} sets, {} tiles", name, sets.set_count(), sets.len());
}

void log_bridges(std::string_view name, const TheaterData& data) {
  // The rim tiles are dereferenced next, so load must fill high_bridge_rim_tiles before calling
  // this.
  if (!data.bridge_set && !data.wood_bridge_set) return;
  const auto& middle = data.high_bridge_rim_tiles->middle;
  util::log::info(kLogTarget, "Theater {}: BridgeSet={}, WoodBridgeSet={}, BridgeMiddle={}/{}, Tunnels={}/{}/{}/{}",
                  name, optional_text(data.bridge_set), optional_text(data.wood_bridge_set), middle[0], middle[1],
                  data.tunnels, data.track_tunnels, data.dirt_tunnels, data.dirt_track_tunnels);
  if (!data.bridge_set) return;
  const bool first = valid_tile_number(middle[0]);
  const bool second = valid_tile_number(middle[1]);
  if (first && second) return;
  // The suffix names the missing entry: middle values of -1 and 300 report BridgeMiddle1, and two
  // missing values report BridgeMiddle1+2.
  util::log::warn(
      kLogTarget,
      "Theater {}: BridgeSet present but BridgeMiddle{} missing — bridgehead anchor damage visuals disabled", name,
      !first && !second ? "1+2" : (!first ? "1" : "2"));
}

// Does the work for one mode and may return an error after pinning names; load_theater_with clears
// the pins in that case.
util::Result<TheaterData> load(AssetStore& store, std::string_view name, TheaterLoadMode mode,
                               const IcePackLoader& ice_pack) {
  const rules::theater::TheaterDef* def = rules::theater::theater_def(name);
  if (def == nullptr) return util::fail("Unknown map theater {}", name);
  const std::vector<std::string> archives(def->mix_files().begin(), def->mix_files().end());
  // Comes before any lookup by name, so that the INI name and the files below can be resolved with
  // this theater's archives active.
  store.activate_theater_archives(name, archives);

  // IcePack uses a fixed INI name whatever the theater, so the caller has to pick that mode for
  // snow only.
  const std::string ini_name = mode == TheaterLoadMode::IcePack
                                   ? std::string(kIcePackIni)
                                   : rules::theater::theater_ini_name(store, def->base_name);

  std::optional<IniFile> ini;
  std::optional<tileset::TilesetLookup> sets;
  if (mode != TheaterLoadMode::Installed) {
    std::vector<PinnedNames::Offered> candidates = retail_candidates(store, archives);
    const std::int32_t id = assets::mix_hash::mix_id(ini_name);
    std::optional<std::span<const std::uint8_t>> bytes;
    for (const auto& candidate : candidates) {
      // The first archive listing the id ends the search, even if its bytes then cannot be had;
      // later candidates are not tried.
      if (!archive_of(candidate).contains_id(id)) continue;
      bytes = archive_of(candidate).get_by_id(id);
      break;
    }
    if (!bytes)
      return util::fail("Could not find retail {}. Check your game data folder in Options and try again.", ini_name);
    // The bytes are a view into one of the candidates, so they are parsed before the list is
    // changed or moved away.
    auto parsed = IniFile::from_bytes(*bytes);
    if (!parsed) return std::unexpected(util::Error(parsed.error()));
    ini = std::move(*parsed);

    if (mode == TheaterLoadMode::IcePack) {
      auto pack = ice_pack();
      if (!pack) {
        return std::unexpected(
            util::Error(pack.error())
                .context("This map needs TILM’s ice tiles. Reinstall TILMARK to restore its Terrain folder."));
      }
      // The pack's first part is the archive and its second the INI that goes with it.
      auto archive = assets::mix_archive::MixArchive::from_bytes(std::move(pack->first), store.mix_key());
      if (!archive) return std::unexpected(util::Error(archive.error()));
      auto pack_ini = IniFile::from_bytes(std::span<const std::uint8_t>(pack->second));
      if (!pack_ini) return std::unexpected(util::Error(pack_ini.error()));
      // Merged before the tile sets are parsed, so sets, file names and [General] keys all come
      // from the combined INI.
      ini->merge(*pack_ini);
      // Put at the front so that the pack's archive is offered ahead of the retail ones.
      candidates.insert(candidates.begin(),
                        PinnedNames::Offered{std::string(kIcePackArchive), std::nullopt, std::move(*archive)});
    }

    auto parsed_sets = tileset::parse_tileset_sections(*ini, def->extension);
    if (!parsed_sets) return std::unexpected(util::Error(parsed_sets.error()));
    sets = std::move(*parsed_sets);

    // The names depend on the parsed sets, which is why the INI is taken straight from an archive
    // above instead of through the store. The unit and theater palettes are not added to this
    // list.
    const std::vector<std::string> names = original_terrain_names(ini_name, def->iso_palette, *sets);
    const std::vector<std::string_view> views(names.begin(), names.end());
    store.set_pinned_names(PinnedNames(views, std::move(candidates)));
  }

  // Only a log: it tells when the INI name in force differs from the one being read. IcePack is
  // left out because its name is fixed.
  if (mode != TheaterLoadMode::IcePack) {
    const std::string roots_name = rules::retail_sources::gameplay_roots_in_force(store).theater_ini(def->base_name);
    if (roots_name != ini_name) {
      util::log::warn(kLogTarget, "Theater {}: INI '{}' not found; reading '{}'", name, roots_name, ini_name);
    }
  }

  // All modes need this read for the source recorded in the result, and fail without it. Only
  // Installed parses these bytes; the other modes keep the INI parsed above, which for IcePack
  // already holds the merged pack.
  auto read = store.get_with_source(ini_name);
  if (!read) return util::fail("Could not find {} for the {} theater", ini_name, name);
  util::log::info(kLogTarget, "Theater {}: INI '{}' from {}", name, ini_name, read->second);
  if (mode == TheaterLoadMode::Installed) {
    auto parsed = IniFile::from_bytes(std::span<const std::uint8_t>(read->first));
    if (!parsed) return std::unexpected(util::Error(parsed.error()));
    ini = std::move(*parsed);
    auto parsed_sets = tileset::parse_tileset_sections(*ini, def->extension);
    if (!parsed_sets) return std::unexpected(util::Error(parsed_sets.error()));
    sets = std::move(*parsed_sets);
  }

  log_sets(name, *sets);
  tileset::resolve_contiguous_variant_chains(*sets, store);

  // Both palettes are tried before either is tested, so the log reports each one that is missing.
  auto iso = load_exact_palette(store, def->iso_palette, name, "iso");
  auto unit = load_exact_palette(store, def->unit_palette, name, "unit");
  if (!iso || !unit) {
    return util::fail("Could not find the {} theater palettes. Check your game data folder in Options and try again.",
                      name);
  }
  // Optional, unlike the other two: a missing one is replaced by a generated palette below.
  auto theater_palette = load_exact_palette(store, def->theater_palette, name, "theater");

  const rules::ini_parser::IniSection* general = ini->section("General");
  theater_general::TheaterGeneralKeys keys =
      theater_general::read_general_keys(general, *sets, def->name == "LUNAR", def->name == "SNOW");
  // Checked on the merged INI: the ice sets must match the expected ones exactly, and having none
  // also fails.
  if (mode == TheaterLoadMode::IcePack && keys.ice_sets != theater_general::kIcePackIceSets) {
    return util::fail(
        "This map needs the snow terrain of the retail expansion, whose ice sets this snow theater does not have. "
        "Check your game data folder in Options and try again.");
  }

  TheaterData data;
  // Uses the bridge set from cliff_ranges, not the raw set number in keys.bridge_set; -1 stands
  // for no bridge set.
  const std::int32_t bridge_base =
      keys.cliff_ranges.bridge_set ? static_cast<std::int32_t>(*keys.cliff_ranges.bridge_set) : -1;
  data.high_bridge_rim_tiles = bridge_rim_tiles::HighBridgeRimTiles::read(bridge_base, general);
  // The sets are moved out here, after their last use by read_general_keys.
  data.tilesets = std::move(*sets);
  data.ini_source = std::move(read->second);
  data.ice_sets = keys.ice_sets;
  data.extension = std::string(def->extension);
  data.iso_palette = *iso;
  data.unit_palette = *unit;
  data.theater_palette = theater_palette ? *theater_palette : native_missing_theater_palette();
  data.tunnels = keys.tunnels;
  data.track_tunnels = keys.track_tunnels;
  data.dirt_tunnels = keys.dirt_tunnels;
  data.dirt_track_tunnels = keys.dirt_track_tunnels;
  data.bridge_set = keys.bridge_set;
  data.wood_bridge_set = keys.wood_bridge_set;
  data.slope_set_pieces = keys.slope_set_pieces;
  data.cliff_ranges = keys.cliff_ranges;
  data.tile_keys = keys.tile_keys;
  data.load_mode = mode;
  log_bridges(name, data);
  return data;
}

}  // namespace

IcePackLoader installed_ice_pack() {
  return [] { return assets::ice_pack::load(); };
}

util::Result<TheaterData> load_theater_with(AssetStore& store, std::string_view name, TheaterLoadMode mode,
                                            const IcePackLoader& ice_pack) {
  // Pins left by an earlier theater would otherwise redirect this load's lookups.
  store.set_pinned_names(std::nullopt);
  auto data = load(store, name, mode, ice_pack);
  // A load can fail after pinning, for instance on a missing palette, and must not leave its pins
  // behind.
  if (!data) store.set_pinned_names(std::nullopt);
  return data;
}

util::Result<TheaterData> load_theater(AssetStore& store, std::string_view name) {
  auto data = load_theater_with(store, name, TheaterLoadMode::Installed);
  if (!data) util::log::warn(kLogTarget, "Theater {}: {}", name, data.error().message());
  return data;
}

util::Result<TheaterData> load_theater_for_play(AssetStore& store, std::string_view name, bool prefer_retail) {
  if (prefer_retail && !store.mod_folder()) {
    // A failed attempt has its pins cleared by load_theater_with, so the installed load that
    // follows starts unpinned.
    auto retail = load_theater_with(store, name, TheaterLoadMode::Retail);
    if (retail) return retail;
    util::log::warn(kLogTarget, "Theater {}: retail terrain unavailable, reading the installed terrain: {}", name,
                    retail.error().message());
  }
  return load_theater(store, name);
}

util::Result<TheaterData> load_theater_with_bundled_ice(AssetStore& store, std::string_view name, bool wants_ice_pack,
                                                        bool prefer_retail, const IcePackLoader& ice_pack) {
  if (wants_ice_pack && util::ascii::equals_ignore_case(name, "SNOW")) {
    return load_theater_with(store, name, TheaterLoadMode::IcePack, ice_pack);
  }
  return load_theater_for_play(store, name, prefer_retail);
}

util::Result<TheaterData> load_scenario_theater(AssetStore& store, std::string_view name, const IniFile& map_ini,
                                                bool prefer_retail, const IcePackLoader& ice_pack) {
  const bool snow = util::ascii::equals_ignore_case(name, "SNOW");
  // A map without [Map] or without the key reads as false, and the key is ignored for other
  // theaters.
  const bool wants_ice_pack = snow && map_ini.section_or_empty("Map").read_bool("TilmIce", false);
  return load_theater_with_bundled_ice(store, name, wants_ice_pack, prefer_retail, ice_pack);
}

std::optional<Palette> load_exact_palette(const AssetStore& store, std::string_view file, std::string_view theater,
                                          std::string_view kind) {
  // A file that is absent and one that does not parse end in the same warning and an empty result.
  if (auto read = store.get_with_source(file)) {
    if (auto palette = Palette::from_bytes(read->first)) {
      util::log::info(kLogTarget, "Theater {}: {} palette '{}' from {}", theater, kind, file, read->second);
      return *palette;
    }
  }
  util::log::warn(kLogTarget, "Theater {}: {} palette '{}' unavailable", theater, kind, file);
  return std::nullopt;
}

// Activates no archives, so it finds only palettes the store can already reach.
std::optional<std::pair<Palette, Palette>> load_theater_unit_and_iso_palettes(const AssetStore& store,
                                                                              std::string_view name) {
  const auto names = theater_palette_names(name);
  if (!names) return std::nullopt;
  auto iso = load_exact_palette(store, names->iso, name, "iso");
  auto unit = load_exact_palette(store, names->unit, name, "unit");
  if (!iso || !unit) return std::nullopt;
  return std::pair{*iso, *unit};
}

std::optional<TheaterPaletteNames> theater_palette_names(std::string_view name) {
  const rules::theater::TheaterDef* def = rules::theater::theater_def(name);
  if (def == nullptr) return std::nullopt;
  return TheaterPaletteNames{def->iso_palette, def->unit_palette, def->theater_palette};
}

// Worked entry: i = 100 gives (100, 155, 144), since 400 wraps to 144 in a byte.
Palette native_missing_theater_palette() {
  return Palette::from_rgb([](std::uint8_t i) {
    return assets::pal_file::Color::rgb(i, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(4 * i));
  });
}

// Tiles with no file name add nothing. One named tile file gives 29 names: the INI, the iso
// palette, the file itself and its 26 lettered forms.
std::vector<std::string> original_terrain_names(std::string_view ini_name, std::string_view iso_palette,
                                                const tileset::TilesetLookup& sets) {
  std::vector<std::string> names = {std::string(ini_name), std::string(iso_palette)};
  for (const auto& file : sets.file_names) {
    if (!file) continue;
    std::vector<std::string> forms = PinnedNames::with_letter_variants(*file);
    names.insert(names.end(), std::make_move_iterator(forms.begin()), std::make_move_iterator(forms.end()));
  }
  return names;
}

}  // namespace map::theater
