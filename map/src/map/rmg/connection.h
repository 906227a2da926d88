#pragma once

// On plateau maps, makes every plateau reachable: each pair of touching land
// regions on different levels gets one to three ramps from the higher down
// to the lower, as the accessibility option asks; a water region between two
// large land regions on its own level gets low bridge decks.

#include <cstdint>
#include <utility>
#include <vector>

#include "map/rmg/connector.h"
#include "map/rmg/emit.h"
#include "map/rmg_construction_trace.h"

namespace map::rmg::regions {
struct Regions;
}

namespace map::rmg::adjacency {

// The ids 0 <= k < count, k != region, that a border cell of the region
// touches (eight neighbours, inside the map), ascending.
std::vector<std::int32_t> neighbour_ids(const grid::RmgScratch& scratch, std::int32_t region, std::int32_t count);

}  // namespace map::rmg::adjacency

namespace map::rmg::carve_driver {

struct ConnectionOutcome {
  std::int32_t ramps = 0;
  std::int32_t bridge_decks = 0;
};

// The decks' huts go to `placed_buildings` and the trace.
ConnectionOutcome connect_regions(connector::CarveContext& context, const regions::Regions& regions,
                                  std::int32_t accessibility, std::vector<emit::NamedCell>& placed_buildings,
                                  rmg_construction_trace::RmgConstructionTrace& trace);

}  // namespace map::rmg::carve_driver
