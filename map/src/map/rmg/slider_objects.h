#pragma once

// The objects the setup page's percentage sliders ask for: extra tech
// buildings, derelict buildings, civilians, animals and wild creatures. Each
// kind draws from its own generator seeded from the map's seed, so the
// sliders never move the rest of the map.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/entities.h"
#include "map/rmg/fairness.h"
#include "map/rmg/forward.h"
#include "map/rmg/urban_catalog.h"
#include "map/rmg/urban_records.h"

namespace map::rmg::embellish {

struct SliderInputs {
  std::int32_t tech = 0;  // percentages; above 100 counts as 100
  std::int32_t derelicts = 0;
  std::int32_t civilians = 0;
  std::int32_t animals = 0;
  std::int32_t wild = 0;
  std::uint16_t seed16 = 0;
};

// The extra tech buildings the slider wants beyond those already placed.
std::int32_t extra_tech(std::int32_t percent, std::size_t tech_placed);

void place_slider_objects(const fairness::FairCtx& ctx, const SliderInputs& input,
                          std::span<const fairness::Start> starts, const urban_catalog::UrbanCatalog& catalog,
                          std::span<const urban_catalog::TechType> tech_types, std::size_t tech_placed,
                          urban_records::ObjectOutput& out);

using Cell = std::pair<std::int32_t, std::int32_t>;
using NamedKind = std::pair<std::string, entities::EntityCategory>;

// Up to `count` objects of the names, shuffled, on cells at least three cells
// apart from every taken one; `taken` grows with every object.
void scatter(grid::RmgGrid& grid, std::span<const Cell> cells, std::span<const NamedKind> names, std::int32_t count,
             rng::RmgRng& rng, urban_records::ObjectOutput& out, std::vector<Cell>& taken);

void spawn_foots(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                 std::span<const Cell> play_cells, const urban_catalog::SpawnFoots& foots, std::int32_t percent,
                 std::uint16_t seed, urban_records::ObjectOutput& out);

}  // namespace map::rmg::embellish
