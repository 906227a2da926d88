#pragma once

// The scenario's resources a saved game carries, so that a load rebuilds the
// match's rules, terrain and map presentation without the map file: the
// processed rule layers, the fixed art INI's content hash, the animation
// roots the art registry schedules, the resolved terrain as a template and
// the map's metadata. The map's source is saved as a compact JSON text (the
// source's members, then "bundled_ice").

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/basic.h"
#include "map/houses.h"
#include "map/lighting.h"
#include "map/ranking.h"
#include "map/resolved_terrain/saved_terrain.h"
#include "map/source/loaded_map_source.h"
#include "map/terrain_objects.h"
#include "rules/campaign_loading.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "util/error.h"
#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/instances.h"

namespace rules::art_data {
struct ArtRegistry;
}

namespace sim::snapshot::scenario_resources {

// Where the map came from (an empty label unless set), and whether its
// terrain uses the system's own ice tiles.
struct SavedMapSource {
  map::source::LoadedMapSource source{map::source::LoadedMapSource::LegacyFallback{}};
  bool bundled_ice = false;

  friend bool operator==(const SavedMapSource&, const SavedMapSource&) = default;
};

// The compact JSON text: the source's members, then "bundled_ice". Fails for
// a source that has no JSON form (a text that is not UTF-8).
util::Result<std::string> to_json_text(const SavedMapSource& source);
// Members that are not "bundled_ice" go to the source; a missing
// "bundled_ice" reads as false, a second one is an error.
util::Result<SavedMapSource> from_json_text(std::string_view text);

// A positioned sound the sound-effects player keeps running.
struct SavedStaticSound {
  std::string sound_id;
  // Leptons, x, y and z.
  std::array<std::int32_t, 3> coordinate{};

  friend bool operator==(const SavedStaticSound&, const SavedStaticSound&) = default;

  static constexpr std::string_view kSavedName = "SavedStaticSound";
  template <class V>
  void fields(V& v) {
    v.field("sound_id", sound_id);
    v.field("coordinate", coordinate);
  }
};

inline constexpr std::int32_t kNoTheme = -1;

struct SavedMapMetadata {
  std::uint64_t map_hash = 0;
  SavedMapSource source;
  map::basic::BasicSection basic;
  map::ranking::RankingSection ranking;
  rules::campaign_loading::CampaignScenarioNames campaign_names;
  std::vector<map::terrain_objects::TerrainObject> terrain_objects;
  map::houses::HouseRoster house_roster;
  // By house name; written in the order of the names' encoded bytes.
  std::map<std::string, map::houses::SavedHouseColor> house_colors;
  map::lighting::LightingConfig lighting;
  // Elapsed play time in units of 16 ms of wall-clock time.
  std::uint32_t elapsed_buckets = 0;
  std::optional<std::string> local_player_name;
  // The current theme and the queued one, each kNoTheme for none.
  std::array<std::int32_t, 2> theme_slots{kNoTheme, kNoTheme};
  // A radar movie holds a pause of the scenario.
  bool radar_pause_credit = false;
  std::vector<SavedStaticSound> static_sounds;

  bool uses_bundled_ice() const { return source.bundled_ice; }

  friend bool operator==(const SavedMapMetadata&, const SavedMapMetadata&) = default;

  static constexpr std::string_view kSavedName = "SavedMapMetadata";
  template <class V>
  void fields(V& v) {
    v.field("map_hash", map_hash);
    v.field("source", source);
    v.field("basic", basic);
    v.field("ranking", ranking);
    v.field("campaign_names", campaign_names);
    v.field("terrain_objects", terrain_objects);
    v.field("house_roster", house_roster);
    v.field("house_colors", house_colors);
    v.field("lighting", lighting);
    v.field("elapsed_buckets", elapsed_buckets);
    v.field("local_player_name", local_player_name);
    v.field("theme_slots", theme_slots);
    v.field("radar_pause_credit", radar_pause_credit);
    v.field("static_sounds", static_sounds);
  }
};

struct SavedScenarioResources {
  rules::native_processing::processed_layers::ProcessedRulesLayers processed_rules;
  std::uint64_t fixed_art_hash = 0;
  // Ascending byte order, each name once.
  std::vector<std::string> scheduler_anim_roots;
  map::resolved_terrain::saved_terrain::SavedTerrainTemplate terrain;
  SavedMapMetadata map;

  static constexpr std::string_view kSavedName = "SavedScenarioResources";
  template <class V>
  void fields(V& v) {
    v.field("processed_rules", processed_rules);
    v.field("fixed_art_hash", fixed_art_hash);
    v.field("scheduler_anim_roots", scheduler_anim_roots);
    v.field("terrain", terrain);
    v.field("map", map);
  }
};

// The resources of the running match: the art registry's scheduled
// animation names in ascending byte order, and the source's "bundled_ice"
// taken from the live terrain (false without one).
SavedScenarioResources capture(const rules::native_processing::processed_layers::ProcessedRulesLayers& processed_rules,
                               const rules::art_data::ArtRegistry& art, std::uint64_t fixed_art_hash,
                               map::resolved_terrain::saved_terrain::SavedTerrainTemplate terrain, SavedMapMetadata map,
                               const map::resolved_terrain::grid::ResolvedTerrainGrid* live);

// The record's bytes and the record read from the start of `bytes`. (Not
// named write and read: argument-dependent lookup would take them for the
// codec's own writer and reader of the record.)
std::expected<std::vector<std::uint8_t>, util::save_codec::Error> to_bytes(const SavedScenarioResources& resources);
std::expected<SavedScenarioResources, util::save_codec::Error> from_bytes(std::span<const std::uint8_t> bytes);

// The load's checks of the resources against what is installed now, in its
// order: present, the fixed art INI's hash, then the terrain template (its
// own validation, then the scenario's map width and height).
util::Result<> check_for_load(const std::optional<SavedScenarioResources>& resources,
                              std::uint64_t installed_fixed_art_hash, std::uint16_t map_width,
                              std::uint16_t map_height);

}  // namespace sim::snapshot::scenario_resources

namespace sim::snapshot::scenario_resources {
// Why a saved map source text is refused.
struct MapSourceRefusal {
  std::string text;
  const std::string& message() const { return text; }
};
}  // namespace sim::snapshot::scenario_resources

template <>
struct util::save_codec::ProxyForm<sim::snapshot::scenario_resources::SavedMapSource> {
  using Proxy = std::string;
  static std::optional<std::string> refuse_write(const sim::snapshot::scenario_resources::SavedMapSource& source);
  static Proxy to_proxy(const sim::snapshot::scenario_resources::SavedMapSource& source);
  static std::expected<void, sim::snapshot::scenario_resources::MapSourceRefusal> from_proxy(
      sim::snapshot::scenario_resources::SavedMapSource& source, Proxy&& text);
};

// The record's codec, compiled once per family (snapshot_parts_saved_<family>.cpp).
TILMARK_SAVE_CODEC_EXTERN(sim::snapshot::scenario_resources::SavedScenarioResources);
