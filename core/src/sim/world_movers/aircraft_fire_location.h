#pragma once

// Where an aircraft flies to attack or park: the fire location (a cell
// inside weapon range from which a non-strafing aircraft attacks), the
// attack cell (a free cell near a navigation target to hover or land on),
// the check whether one cell is free for an aircraft, and the claims these
// searches build once per search: the cells and objects other aircraft are
// heading for, and the cells objects stand on. Objects, types, the terrain
// grid, the occupancy and the playfield are the world's own; weapons,
// houses, teams and vision are reached through AircraftFireLocationServices.
// Every random number comes from the generator passed in, so the number of
// draws is part of the simulation.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "map/cell_grid.h"
#include "sim/components/components.h"
#include "sim/movement/foot_coordinate.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::rng {
class SimRng;
}
namespace sim::pathfinding::passability {
class OverlayGridHost;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::aircraft_fire_location {

using components::DriveCoord;
using components::NavTargetRef;
using map::cell_grid::NativeCellIdentity;

// A cell as signed 16-bit coordinates.
using CellXy = std::pair<std::int16_t, std::int16_t>;

// Dense sets cover at most this many cells of their bounding box (512 KiB
// of bits); a larger box keeps the sorted list.
inline constexpr std::uint64_t kDenseCellLimit = std::uint64_t{1} << 22;
// Rings of the attack-cell search.
inline constexpr std::int32_t kAttackRings = 32;

// A set of cells built once from a list: a bit array over the list's
// bounding box when the box holds at most kDenseCellLimit cells, otherwise
// (and for an empty list) the list sorted by x then y without duplicates.
class CellSet {
 public:
  CellSet() = default;
  explicit CellSet(std::vector<CellXy> cells);

  bool contains(std::int32_t x, std::int32_t y) const;
  bool is_dense() const { return dense_; }

 private:
  bool dense_ = false;
  std::int32_t min_x_ = 0;
  std::int32_t min_y_ = 0;
  std::uint64_t width_ = 0;
  std::uint64_t height_ = 0;
  std::vector<std::uint64_t> bits_;
  std::vector<CellXy> sorted_;
};

// What one landing-cell search builds on its first check and reuses for the
// rest: the native indices navigation targets claim (sorted, unique), the
// cells objects stand on, the claimed navigation cells in raw coordinates
// (only without a terrain grid) and whether the dummy cell is claimed.
struct LandingCellClaims {
  std::vector<std::uint64_t> claimed_indices;
  CellSet occupied;
  CellSet claimed_cells;
  bool dummy_claimed = false;
};

// Real identities by index first, then the dummy.
bool identity_less(NativeCellIdentity a, NativeCellIdentity b);

// What other aircraft are heading for: their NavCom cells as native
// identities and their NavCom objects, each sorted and unique.
struct AircraftNavClaims {
  std::vector<NativeCellIdentity> cells;
  std::vector<std::uint64_t> objects;

  bool claims_cell(NativeCellIdentity cell) const;
  bool claims_object(std::uint64_t id) const;
};

// What the searches read of subsystems the world does not hold yet. Calls
// run on the simulation thread and only read.
class AircraftFireLocationServices {
 public:
  virtual ~AircraftFireLocationServices() = default;

  // `combat_weapon::aircraft_strafes`: whether the aircraft's primary
  // weapon at the rank value (0, 100 or 200) strafes.
  virtual bool aircraft_strafes(const Simulation& world, std::uint64_t aircraft, std::int32_t rank) const = 0;
  // `combat_weapon::weapon_range`: the range in leptons of the weapon at the
  // index, attach effects included.
  virtual std::int32_t weapon_range(const Simulation& world, std::uint64_t aircraft, std::int32_t index) const = 0;
  // The rule policy's campaign-discovery bit.
  virtual bool uses_campaign_discovery() const = 0;
  // The world's discovery mode; 1 and 2 are the network modes.
  virtual std::int32_t discovery_mode(const Simulation& world) const = 0;
  // Whether the player house exists, has a vision plane, and the cell lies
  // in that plane and carries its flag 0x10. A read while the plane's
  // writes are pending stops the program.
  virtual bool player_sees_cell(const Simulation& world, std::int32_t x, std::int32_t y) const = 0;
  // `actions::member_team_is_moving_outside_playfield` for the aircraft.
  virtual bool team_moving_outside_playfield(const Simulation& world, std::uint64_t aircraft) const = 0;
  // What a NavCom coordinate reads beyond the entity store.
  virtual movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() = 0;
  // The live overlay records the landing zone's passability reads; null
  // when the map has none.
  virtual const pathfinding::passability::OverlayGridHost* overlays() const = 0;
};

// The cell of a lepton position, each axis divided by 256 toward zero.
CellXy cell_of_leptons(std::int32_t x, std::int32_t y);

// The cell through the terrain grid's native identity and back to its
// coordinate; unchanged without a grid.
CellXy canonical_cell(const Simulation& world, CellXy cell);

// For a cell target the cell's ground coordinate, for an object target the
// object's coordinate (a structure's foundation centre); none when the
// object is missing.
std::optional<DriveCoord> fire_location_center(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const NavTargetRef& target);

// The target itself for a strafing aircraft, else a cell inside weapon
// range of the target chosen ring by ring, or none. Draws once from `rng`
// for the first ring that has a candidate.
std::optional<NavTargetRef> aircraft_find_fire_location(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                        std::uint64_t aircraft,
                                                        const std::optional<NavTargetRef>& target, rng::SimRng& rng,
                                                        AircraftFireLocationServices& services);

// Whether the cell is free for the aircraft to park on. The first check of
// a search builds `claims` (absent at the start) with that check's
// exclusions; later checks of the search reuse it. A missing aircraft or
// an unresolved type stops the program.
bool aircraft_cell_free_for_landing(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                    std::uint64_t aircraft, std::int32_t x, std::int32_t y, bool include_self,
                                    std::optional<LandingCellClaims>& claims);

// The NavComs of every other stored aircraft that is alive and out of limbo.
AircraftNavClaims aircraft_nav_claims(const Simulation& world, std::uint64_t aircraft);

// The cell of the aircraft's NavCom coordinate; none when the aircraft is
// missing or has no NavCom.
std::optional<CellXy> aircraft_nav_cell(const Simulation& world, std::uint64_t aircraft,
                                        AircraftFireLocationServices& services);
// The landing check of the aircraft's NavCom cell, itself included, with a
// fresh claims cache.
bool aircraft_nav_cell_free(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t aircraft,
                            AircraftFireLocationServices& services);

// A free cell near the target where the aircraft may hover or land, or the
// target unchanged: without a search while `scenario_init` is not zero or
// the aircraft's team moves outside the playfield, for a missing aircraft,
// when the target's own cell is free, and after 32 rings without a cell. Each ring draws once
// from `rng`; without playfield bounds the 32 draws are made and the target
// comes back.
std::optional<NavTargetRef> aircraft_find_attack_cell(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                      std::uint64_t aircraft, const std::optional<NavTargetRef>& target,
                                                      std::uint32_t scenario_init, rng::SimRng& rng,
                                                      AircraftFireLocationServices& services);

}  // namespace sim::world::aircraft_fire_location
