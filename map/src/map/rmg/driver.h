#pragma once

// The generator's front door: options, settings and a theater's resolved
// inputs in, a finished map with its trace, lighting, start markers,
// fairness report and the generator's final state out. With fair starts
// (or base room or sea access) several candidates from neighbouring seeds
// are generated, on worker threads where the inputs allow, and the first
// acceptable or else the best-scoring one is kept.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "map/map_file.h"
#include "map/mapgen_rng_continuation.h"
#include "map/rmg/emit.h"
#include "map/rmg/fairness.h"
#include "map/rmg/forward.h"
#include "map/rmg/options.h"
#include "map/rmg/pipeline.h"
#include "map/rmg/tiles.h"
#include "map/rmg/urban_catalog.h"
#include "map/rmg/zones.h"
#include "map/rmg_construction_trace.h"

namespace rules::terrain_rules {
struct TerrainRules;
}
namespace rules::overlay_types {
class OverlayTypeRegistry;
}
namespace map::tileset {
struct TilesetLookup;
}
namespace map::rmg::settings {
struct RmgSettings;
}

namespace map::rmg::driver {

struct GenerationObjects {
  std::vector<urban_catalog::TechType> tech;
  const urban_catalog::UrbanCatalog* urban = nullptr;  // an outside catalog, never handed to another thread
  bool urban_enabled = false;

  static GenerationObjects tech_only(std::vector<urban_catalog::TechType> tech, bool urban_enabled) {
    return {std::move(tech), nullptr, urban_enabled};
  }
};

struct ResolvedTheaterInputs {
  std::vector<zones::OverlayZoneFacts> zone_facts;
  std::vector<bool> tile_morphable;
  std::optional<std::uint8_t> farm_fence;
  std::optional<std::uint8_t> town_fence;
  tiles::TileIds tiles;
  std::array<bool, 16> wheel_impassable{};
  const util::retail_trig::TrigTable* trig = nullptr;
  std::uint8_t cliff_back = 0;

  // The theater's tile sets and ids, the rules' land types and the overlay
  // registry's types; the fences by the extras settings' names.
  static ResolvedTheaterInputs from_theater(const tileset::TilesetLookup& tilesets, const tiles::TileIds& tiles,
                                            const rules::terrain_rules::TerrainRules& terrain,
                                            const rules::overlay_types::OverlayTypeRegistry& overlays,
                                            std::uint8_t cliff_back, const extras::ExtrasSettings& extras);
};

// Per land type: wheeled units cannot move there.
std::array<bool, 16> wheel_impassable_from_rules(const rules::terrain_rules::TerrainRules& terrain);
// Per overlay index from 0 until the registry has no more types.
std::vector<zones::OverlayZoneFacts> zone_facts_from_registry(
    const rules::overlay_types::OverlayTypeRegistry& overlays);

struct Lighting {
  std::int32_t ambient = 0;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  std::int32_t level = 0;
  friend bool operator==(const Lighting&, const Lighting&) = default;
};

struct GeneratedMap {
  map_file::MapFile map;
  rmg_construction_trace::RmgConstructionTrace trace;
  std::optional<Lighting> lighting;
  std::vector<emit::StartMarker> markers;
  std::optional<fairness::FairnessReport> fairness;
  std::uint64_t missing_starts = 0;
};

struct GeneratedMapRun {
  GeneratedMap generated;
  mapgen_rng_continuation::MapGenRngContinuation continuation;

  const GeneratedMap& map() const { return generated; }
  std::pair<GeneratedMap, mapgen_rng_continuation::MapGenRngContinuation> into_parts() && {
    return {std::move(generated), continuation};
  }
};

struct GenerationSnapshot {
  map_file::MapFile map;
  std::vector<emit::StartMarker> markers;
};

// What the observer sees at a progress point.
struct GenerationPointView {
  const options::RmgOptions& options;
  const grid::RmgGrid& grid;
  std::span<const emit::StartMarker> markers;
  std::span<const emit::NamedCell> terrain;
  std::int32_t width = 0;
  std::int32_t height = 0;
  pipeline::Stage stage = pipeline::kBeforeFirstStage;

  pipeline::Stage point() const { return stage; }
  GenerationSnapshot snapshot() const;
};

// Called on the caller's thread only.
using GenerationObserver = std::function<void(const GenerationPointView&)>;

struct GenerationError {
  std::uint16_t seed = 0;
  zones::ZoneError zones;
  std::string message() const;
  friend bool operator==(const GenerationError&, const GenerationError&) = default;
};

using GenerationResult = std::expected<GeneratedMapRun, GenerationError>;

// The seeds of the fair-start candidates of normalised options (one without
// a search).
std::vector<std::uint16_t> candidate_seeds(const options::RmgOptions& options);

GenerationResult generate_map(const options::RmgOptions& options, const settings::RmgSettings& settings,
                              const ResolvedTheaterInputs& theater, const tile_blocks::TileBlocks& blocks,
                              const GenerationObjects& objects);
GenerationResult generate_map_observed(const options::RmgOptions& options, const settings::RmgSettings& settings,
                                       const ResolvedTheaterInputs& theater, const tile_blocks::TileBlocks& blocks,
                                       const GenerationObjects& objects, const GenerationObserver& observer);
// One generation of normalised options.
GenerationResult generate_once(const options::RmgOptions& options, const settings::RmgSettings& settings,
                               const ResolvedTheaterInputs& theater, const tile_blocks::TileBlocks& blocks,
                               const GenerationObjects& objects, const GenerationObserver& observer);

// The first acceptable run, else the first of the highest score.
std::size_t select_candidate(std::span<const fairness::FairnessReport> reports);

}  // namespace map::rmg::driver
