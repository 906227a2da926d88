#pragma once

// The generator's phases in their fixed order: water, regions and plateaus,
// cliffs, ground cover, starts, tech buildings, ore, towns, hills, patches,
// trees and rocks, then the late passes. Every phase draws from the one main
// generator, so the order of the calls is part of the map. Progress is told
// to an observer after each of the eighteen stages.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "map/rmg/emit.h"
#include "map/rmg/fairness.h"
#include "map/rmg/forward.h"
#include "map/rmg/urban_catalog.h"
#include "map/rmg/urban_records.h"
#include "map/rmg/zones.h"
#include "map/rmg_construction_trace.h"

namespace util::retail_trig {
class TrigTable;
}

namespace map::rmg::pipeline {

using Stage = std::uint8_t;
inline constexpr Stage kLastStage = 17;
inline constexpr Stage kBeforeFirstStage = 255;

// A town source: the catalog and the pick generator's words.
struct UrbanSource {
  const urban_catalog::UrbanCatalog* catalog = nullptr;
  urban_records::PickWord pick;
};

struct PipelineInput {
  std::optional<std::uint8_t> farm_fence;
  std::optional<std::uint8_t> town_fence;
  std::string fair_tech_name;
  std::int32_t tech_count = 0;
  std::int32_t derelicts = 0;
  std::int32_t civilians = 0;
  std::int32_t animals = 0;
  std::int32_t wild = 0;
  std::uint16_t seed16 = 0;
  std::uint8_t base_room = 0;
  std::uint8_t roads = 0;
  std::uint8_t fair_derricks = 0;
  std::uint8_t landmark = 0;
  std::uint8_t centre_gems = 0;
  std::uint8_t countryside = 0;
  std::uint8_t town_fences = 0;
  std::optional<std::int32_t> tilm_presence;
  std::array<bool, 16> wheel_impassable{};
  const tiles::TileIds* tiles = nullptr;
  const tile_blocks::TileBlocks* tile_blocks = nullptr;
  std::function<bool(std::int32_t)> is_morphable;
  std::span<const zones::OverlayZoneFacts> zone_facts;
  std::span<const urban_catalog::TechType> tech_types;
  const urban_catalog::UrbanCatalog* urban_catalog = nullptr;
  const util::retail_trig::TrigTable* trig = nullptr;
  std::optional<UrbanSource> urban_source;
  std::int32_t map_type = 0;
  std::int32_t accessibility = 0;
  std::int32_t region_size = 0;
  std::int32_t theater = 0;
  std::int32_t players = 0;
  std::int32_t water = 0;
  std::int32_t resources = 0;
  std::int32_t tiberium = 0;
  std::int32_t min_tiberium = 0;
  std::int32_t max_tiberium = 0;
  std::int32_t tiberium_layout = 0;
  std::int32_t ruggedness = 0;
  std::int32_t vegetation = 0;
  std::int32_t width_index = 0;
  std::int32_t max_trees = 0;
  std::int32_t urban_presence = 0;
  bool fair_starts = false;
  bool sea_access = false;
  std::uint8_t waterfalls = 0;
  std::uint8_t urban_enabled = 0;
  std::uint8_t cliff_back = 0;
  std::uint8_t ore_variant = 0;
  std::uint8_t town_variant = 0;
};

struct PipelineOutput {
  std::vector<emit::StartMarker> markers;
  std::vector<emit::NamedCell> terrain;
  std::vector<emit::NamedCell> placed_buildings;
  rmg_construction_trace::RmgConstructionTrace trace;
  std::vector<urban_records::UrbanObject> objects;
  fairness::FairnessReport fairness;
  std::uint64_t missing_starts = 0;
};

using Observer = std::function<void(Stage, const grid::RmgGrid&, std::span<const emit::StartMarker>,
                                    std::span<const emit::NamedCell>)>;

// The map's zone numbers are the one input-driven failure.
std::expected<PipelineOutput, zones::ZoneError> run_pipeline(grid::RmgGrid& grid, grid::RmgScratch& scratch,
                                                             rng::RmgRng& rng, x87::Gaussian& gaussian,
                                                             std::int32_t width, std::int32_t height,
                                                             const PipelineInput& input, const Observer& observer);

}  // namespace map::rmg::pipeline
