#pragma once

// The optional extras laid once the terrain is final: start bases cleared
// of trees, roads from every start to a hub near the middle, a fair tech
// building per start, one landmark, a gem field in the middle, farmsteads,
// fence runs in towns and fences linked to their neighbours. Every step that
// draws has a generator of its own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "map/rmg/fairness.h"
#include "map/rmg/urban_catalog.h"
#include "map/rmg/urban_records.h"

namespace map::rmg::embellish {

struct EmbellishInputs {
  std::uint8_t base_room = 0;
  std::uint8_t roads = 0;
  std::uint8_t fair_tech = 0;
  std::uint8_t landmark = 0;
  std::uint8_t centre_gems = 0;  // 1: up to 70 cells, 2: up to 160
  std::uint8_t countryside = 0;
  std::uint8_t town_fences = 0;
  std::uint16_t seed16 = 0;
  std::string fair_tech_name;
  std::optional<std::uint8_t> farm_fence;  // overlay types
  std::optional<std::uint8_t> town_fence;
};

// Whether any of the pass's extras is on.
bool wanted(const EmbellishInputs& input);

// True when a road paved some cell.
bool run(const fairness::FairCtx& ctx, const EmbellishInputs& input, std::span<const fairness::Start> starts,
         const urban_catalog::UrbanCatalog& catalog, std::span<const urban_catalog::TechType> tech_types,
         urban_records::ObjectOutput& out);

}  // namespace map::rmg::embellish
