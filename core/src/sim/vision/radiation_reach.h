#pragma once

// What the damage code asks of radiation at a cell: whether a site's level
// reaches a building or a foot unit on this frame, and the cell's levels in
// the order their damage is applied.

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/vision/radiation.h"

namespace sim::vision::radiation {

// True when some site of the cell has a level of 1 or more, its type names
// a site warhead the rules hold (failing that, "<RadiationDefault>" must
// exist), and either the rules use the global application delay or the type's
// delay (for buildings, its building delay) is at least 1 and divides the
// frame.
bool radiation_reaches(const RadiationState& state, std::uint16_t x, std::uint16_t y, std::uint32_t frame,
                       const rules::ruleset::RuleSet& rules, bool building);

// The cell's (site, level) pairs, highest level first; equal levels keep
// ascending ids.
std::vector<std::pair<RadSiteId, std::int32_t>> levels_by_damage_order(const RadiationState& state, std::uint16_t x,
                                                                       std::uint16_t y);

}  // namespace sim::vision::radiation
