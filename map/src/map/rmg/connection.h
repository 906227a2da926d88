#pragma once

// On plateau maps, makes every plateau reachable: each pair of touching land
// regions on different levels gets one to three ramps from the higher down
// to the lower, as the accessibility option asks; a water region between two
// land regions on its own level is where low bridge decks would go.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "map/rmg/connector.h"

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
  // (water region, land region, land region) that call for a low bridge
  // deck, in the order they would be laid.
  std::vector<std::array<std::int32_t, 3>> bridge_sites;
};

ConnectionOutcome connect_regions(connector::CarveContext& context, const regions::Regions& regions,
                                  std::int32_t accessibility);

}  // namespace map::rmg::carve_driver
