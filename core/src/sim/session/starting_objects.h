#pragma once

// The objects a launch house starts with: its construction vehicle (or, in
// the Unholy class, every base unit) near its start cell, and the extra
// starting units bought from the unit-count budget. Placement searches
// outwards from the start with draws on the world's scenario generator, so
// its order of tests and draws is part of the match's determinism.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/session/start_positions.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
class RevealIdle;
}

namespace sim::session {

struct LaunchHouse;

// Cells a placement search reaches out to.
inline constexpr std::int32_t kLastStartRadius = 31;

// Whether an object of the rules category (0 infantry, 1 vehicle, 3
// building) may stand on the cell: in the playfield, free (infantry may join
// infantry while the cell holds at most 4), and on open ground or a walkable
// bridge deck.
bool starting_cell_admits(const world::Simulation& world, std::uint32_t category, std::int32_t x, std::int32_t y);

// Places a new object of the type for the house on the cell nearest the
// origin that admits it: the origin, then rings of radius `radius` to 31,
// each swept from a drawn direction and then jittered. The placed object's
// id, or none when the type is unknown or no cell admits it. With an idle
// entry the placed object enters idle mode as it is revealed.
std::optional<std::uint64_t> place_starting_object_near_base(world::Simulation& world,
                                                             const rules::ruleset::RuleSet& rules,
                                                             std::string_view type, const LaunchHouse& house,
                                                             std::uint16_t x, std::uint16_t y, std::int32_t radius,
                                                             const NativeStartBounds& bounds,
                                                             world::lifecycle::RevealIdle* idle = nullptr);

// The first [General]BaseUnit vehicle the country owns.
std::optional<std::string> launch_mcv_type_for_country(std::uint16_t country, const rules::ruleset::RuleSet& rules);

struct StartingUnitCandidate {
  std::string name;
  std::int32_t cost = 0;
};
struct StartingUnitCandidates {
  std::vector<StartingUnitCandidate> vehicles;
  std::vector<StartingUnitCandidate> infantry;
};

// The types a country may start with at the tech level.
StartingUnitCandidates starting_unit_candidates_for_country(const rules::ruleset::RuleSet& rules, std::uint16_t country,
                                                            std::int32_t tech_level);

// Buys each playing house's extra units from a budget of the average unit
// cost times the unit count, vehicles for the first two thirds, infantry
// after; what is left goes to the house's credits. The units placed, each
// entering idle mode through the idle entry when there is one.
std::uint32_t seed_starting_extra_units(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                        std::span<LaunchHouse> houses, std::int32_t unit_count, std::int32_t tech_level,
                                        const NativeStartBounds& bounds, world::lifecycle::RevealIdle* idle = nullptr);

}  // namespace sim::session
