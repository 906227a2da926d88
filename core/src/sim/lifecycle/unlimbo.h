#pragma once

// Placing an object constructed in limbo at the position it was built for:
// a building upgrade merges into the building standing there, any other
// object finds its spot (infantry a free sub-cell), passes the placement
// check and is revealed. During map construction (a set-up depth of at
// least 1) mobile objects are placed without an entry check.

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/game_entity/motion/ground_pose.h"
#include "sim/lifecycle/limbo.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::movement::bump_crush {
class CrushHost;
}

namespace sim::world::lifecycle {

// Verdicts of the placement check, handed to the reveal as its mode.
inline constexpr std::uint8_t kPlacementRefused = 0;
inline constexpr std::uint8_t kPlacementChecked = 3;
inline constexpr std::uint8_t kPlacementPlaced = 4;

// The tag of an outcome: 0 revealed, 1 absorbed, 2 not in limbo, 3 refused.
std::uint8_t outcome_tag(const RevealOutcome& outcome);

struct UnlimboOutcome {
  std::uint64_t id = 0;
  RevealOutcome outcome;
};

// The run-time entry answers the placement check asks (0 clear, higher is
// worse); a map placement asks none of them.
class UnlimboEntryChecks {
 public:
  virtual ~UnlimboEntryChecks() = default;
  virtual std::uint8_t aircraft_can_enter_cell(const Simulation& world, std::uint64_t id, std::uint16_t x,
                                               std::uint16_t y) const = 0;
  virtual util::Result<std::uint8_t> foot_can_enter(const Simulation& world, std::uint64_t id, std::uint16_t x,
                                                    std::uint16_t y) const = 0;
};

// What the placement needs beyond the context.
struct UnlimboHosts {
  // Chooses an infantry's sub-cell; without one an infantry keeps its
  // preferred spot.
  const movement::bump_crush::CrushHost* crush = nullptr;
  // Without them a run-time placement of a mobile object is refused.
  const UnlimboEntryChecks* entry = nullptr;
};

// The sub-cell latch number of an in-cell lepton point: 0 near the centre
// (closer than 60 leptons) or with neither coordinate above 128; else 1,
// plus 1 when x is above 128, plus 2 when y is.
std::uint8_t infantry_sub_cell_number(std::int32_t lepton_x, std::int32_t lepton_y);

// The lepton coordinate of a position with its height: the exact height,
// else the level times 104.
movement::ground_pose::WorldCoord wall_coordinate(const movement::ground_pose::Position& position);

// Whether a stored Structure is an upgrade and the building it would join:
// 0 an upgrade without a host, 1 host found (with its id), 2 not an upgrade.
struct UpgradeHost {
  std::uint8_t answer = 2;
  std::optional<std::uint64_t> host;
};
UpgradeHost constructed_upgrade_host(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                     const movement::ground_pose::Position& position, bool aircraft_check);

// The placement check's verdict for the object at the position.
std::uint8_t constructor_unlimbo_placement(const Simulation& world, std::uint64_t id,
                                           const movement::ground_pose::Position& position, const UnlimboHosts& hosts);

// The object's position adjusted for its class and the verdict (mode 3 asks
// the placement check, any other mode is the verdict); none when an
// infantry finds no sub-cell.
std::optional<std::pair<movement::ground_pose::Position, std::uint8_t>> unlimbo_class_entry(
    Simulation& world, std::uint64_t id, movement::ground_pose::Position position, std::uint8_t mode,
    const UnlimboHosts& hosts);

// Places the constructed object. From the map, the whole operation runs
// with a set-up depth of at least 1. The context carries the rules.
UnlimboOutcome unlimbo_constructed_parent(Simulation& world, std::uint64_t id,
                                          const movement::ground_pose::Position& position, bool from_map,
                                          UninitContext& context, const UnlimboHosts& hosts);

}  // namespace sim::world::lifecycle
