#pragma once

// Neutral tech buildings scattered over a generated map: one per start
// region without players on archipelagos, then a random number in the
// player regions or on open ground. Every attempt is traced before it is
// tried, so the trace's order (failed attempts included) is part of the map.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map/rmg/forward.h"
#include "map/rmg/urban_catalog.h"
#include "map/rmg_construction_trace.h"

namespace map::rmg::regions {
struct Regions;
}

namespace map::rmg::tech_buildings {

inline constexpr std::uint8_t kSourceTech = 1;

struct TechPlacement {
  std::string name;
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const TechPlacement&, const TechPlacement&) = default;
};

struct TechInputs {
  std::int32_t map_type = 0;
  std::int32_t map_width = 0;
  std::int32_t local_x = 2;
  std::int32_t local_y = 5;
  std::int32_t local_width = 0;
  std::int32_t local_height = 0;
  std::int32_t side = 0;
  std::uint8_t cliff_back = 0;
};

struct TechContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tile_blocks::TileBlocks& blocks;
  rng::RmgRng& rng;
  const regions::Regions& regions;
  std::span<const urban_catalog::TechType> types;
};

using Trace = rmg_construction_trace::RmgConstructionTrace;

std::vector<TechPlacement> run_start_flips_traced(TechContext& context, const TechInputs& inputs,
                                                  std::span<const std::uint64_t> start_regions, Trace& trace,
                                                  std::uint64_t base);
std::vector<TechPlacement> run_traced(TechContext& context, const TechInputs& inputs, Trace& trace, std::uint64_t base);
bool place_from_region(TechContext& context, const TechInputs& inputs, std::size_t region,
                       std::vector<TechPlacement>& placements, Trace& trace, std::uint64_t base);
bool try_place(TechContext& context, const TechInputs& inputs, std::size_t type, std::int32_t x, std::int32_t y,
               std::vector<TechPlacement>& placements);

}  // namespace map::rmg::tech_buildings
