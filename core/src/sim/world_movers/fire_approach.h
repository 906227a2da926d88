#pragma once

// The world's Approach_Target for ground movers: a mover with an attack
// target it cannot yet fire on takes the parallel pass's answer, or runs
// the full approach (unit heads, deploying infantry, the target clear rule,
// the navigation reset, queued destinations, cliff targets, the ring search
// at 25 angles and the fallback). The view the approach reads is built from
// the world's stores; what belongs to subsystems the world does not hold
// yet goes through `FireApproachFacts` (read-only) and
// `FireApproachServices` (changes).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>

#include "sim/movement/foot_approach.h"
#include "sim/movement/foot_approach/approach_cells.h"
#include "sim/movement/foot_approach/approach_head.h"
#include "sim/movement/foot_approach/batched.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::fire_approach {

namespace foot_approach = movement::foot_approach;
using components::DriveCoord;
using components::NavTargetRef;
using foot_approach::CellXy;
using foot_approach::TargetKind;
using intern::InternedId;

// Mission numbers the approach tests.
inline constexpr std::int32_t kMissionAttack = 1;
inline constexpr std::int32_t kMissionSticky = 6;
inline constexpr std::int32_t kMissionAreaGuard = 11;
inline constexpr std::int32_t kMissionHunt = 15;

// What an approach reads of subsystems the world does not hold yet
// (weapons, ranges, houses, teams, cells and paths). Every method only
// reads and may be called from many worker threads at once while nothing
// writes the world; the contracts are those of the same-named methods of
// `foot_approach::ApproachView`.
class FireApproachFacts {
 public:
  virtual ~FireApproachFacts() = default;

  // Fills the facts of the object that the entity record does not hold:
  // alive and active, the lift's object, the tube state, the queued
  // mission and the due mission handler, team membership and its threat
  // avoidance, the veterancy rank, cloak, invulnerability, the flag-row bit
  // 24 and the crush marks.
  virtual void complete_object(foot_approach::ApproachObject& object) const = 0;
  // The rule values the rule set does not carry yet: whether the Onyx
  // extension plays, `RulePolicy::counts_player_control_as_human`, and the
  // crush reach.
  virtual bool onyx_plays() const = 0;
  virtual bool counts_player_control_as_human() const = 0;
  virtual std::int32_t crush_reach() const = 0;

  virtual std::optional<foot_approach::ApproachHouse> house(InternedId owner) const = 0;
  virtual bool allied(InternedId a, InternedId b) const = 0;
  virtual std::optional<foot_approach::TerrainObjectFacts> terrain_object(std::uint64_t id) const = 0;
  virtual bool is_crusher(std::uint64_t id, std::int32_t rank) const = 0;
  virtual std::optional<std::int32_t> object_distance(std::uint64_t from, std::uint64_t to) const = 0;

  virtual std::optional<foot_approach::WeaponChoice> select_weapon(std::uint64_t mover,
                                                                   const TargetKind& target) const = 0;
  virtual foot_approach::ProjectileFlags projectile_flags(const foot_approach::WeaponRefs& weapon) const = 0;
  // `combat_weapon::weapon_range` of the mover's weapon at the index.
  virtual std::int32_t weapon_range(std::uint64_t mover, std::int32_t index) const = 0;
  // `in_range::can_fire_at_target_in_query`.
  virtual bool can_fire_at_object(std::uint64_t mover, std::uint64_t target,
                                  const foot_approach::WeaponChoice& weapon) const = 0;
  // `in_range::cell_target_in_range`: 0 no, 1 yes, 2 undecidable.
  virtual std::uint8_t cell_target_in_range(std::uint64_t mover, const foot_approach::CellTarget& cell,
                                            const foot_approach::WeaponChoice& weapon) const = 0;
  virtual bool weapon_reaches_from(std::uint64_t mover, const TargetKind& target,
                                   const foot_approach::WeaponChoice& weapon, const DriveCoord& point) const = 0;
  virtual std::optional<foot_approach::WeaponReach> weapon_reach(std::uint64_t /*mover*/, const TargetKind& /*target*/,
                                                                 const foot_approach::WeaponChoice& /*weapon*/) const {
    return std::nullopt;
  }
  // `air_movement::query_flight_predicate` with last argument 1.
  virtual bool flight_predicate(std::uint64_t mover) const = 0;

  virtual std::optional<DriveCoord> target_coords(std::uint64_t object) const = 0;
  virtual std::optional<std::int32_t> cell_centre_height(std::int32_t x, std::int32_t y) const = 0;
  virtual bool range_coords_resolve(const TargetKind& target) const = 0;
  virtual util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t mover) const = 0;
  virtual util::Result<bool> should_be_on_bridge(std::uint64_t mover, const DriveCoord& coordinate) const = 0;
  virtual bool in_playfield(std::int32_t x, std::int32_t y) const = 0;
  virtual std::uint8_t cell_passability(std::int32_t x, std::int32_t y, std::uint8_t speed_type,
                                        std::int8_t movement_zone, std::uint32_t zone) const = 0;
  virtual std::optional<std::int32_t> ground_target_z(const DriveCoord& point) const = 0;
  virtual util::Result<std::int32_t> estimate_zone_cost(
      std::uint64_t mover, CellXy from, bool from_bridge, CellXy to, bool to_bridge,
      pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo) const = 0;
  virtual std::optional<CellXy> nearby_passable_cell(std::uint64_t mover, CellXy near, bool bridge,
                                                     std::uint8_t speed_type, std::int8_t movement_zone,
                                                     std::uint32_t zone, std::int32_t bound_a,
                                                     std::int32_t bound_b) const = 0;
};

// The approach's read-only view over the world: objects from the entity
// store, types from the rule set, the terrain grid's cells, cliffs and
// size, the zone grid's zones; the rest from `FireApproachFacts`. It owns
// nothing and only reads, so many workers may use one at once while
// nothing writes the world.
class WorldApproachView final : public foot_approach::ApproachView {
 public:
  WorldApproachView(const Simulation& world, const rules::ruleset::RuleSet& rules, const FireApproachFacts& facts);

  const foot_approach::ApproachRules& rules() const override { return rule_values_; }
  std::int32_t frame() const override;
  std::optional<foot_approach::ApproachObject> object(std::uint64_t id) const override;
  bool holds_object(std::uint64_t id) const override;
  std::optional<foot_approach::ApproachType> type_of(InternedId type_ref) const override;
  std::optional<foot_approach::ApproachHouse> house(InternedId owner) const override { return facts_.house(owner); }
  bool allied(InternedId a, InternedId b) const override { return facts_.allied(a, b); }
  std::optional<foot_approach::TerrainObjectFacts> terrain_object(std::uint64_t id) const override {
    return facts_.terrain_object(id);
  }
  bool has_terrain_grid() const override;
  bool has_zone_grids() const override;
  std::optional<std::pair<std::int32_t, std::int32_t>> map_size() const override;
  bool is_crusher(std::uint64_t id, std::int32_t rank) const override { return facts_.is_crusher(id, rank); }
  std::optional<std::int32_t> object_distance(std::uint64_t from, std::uint64_t to) const override {
    return facts_.object_distance(from, to);
  }
  std::optional<foot_approach::WeaponChoice> select_weapon(std::uint64_t mover,
                                                           const TargetKind& target) const override {
    return facts_.select_weapon(mover, target);
  }
  foot_approach::ProjectileFlags projectile_flags(const foot_approach::WeaponRefs& weapon) const override {
    return facts_.projectile_flags(weapon);
  }
  std::int32_t weapon_range(std::uint64_t mover, std::int32_t index) const override {
    return facts_.weapon_range(mover, index);
  }
  bool can_fire_at_object(std::uint64_t mover, std::uint64_t target,
                          const foot_approach::WeaponChoice& weapon) const override {
    return facts_.can_fire_at_object(mover, target, weapon);
  }
  std::uint8_t cell_target_in_range(std::uint64_t mover, const foot_approach::CellTarget& cell,
                                    const foot_approach::WeaponChoice& weapon) const override {
    return facts_.cell_target_in_range(mover, cell, weapon);
  }
  bool weapon_reaches_from(std::uint64_t mover, const TargetKind& target, const foot_approach::WeaponChoice& weapon,
                           const DriveCoord& point) const override {
    return facts_.weapon_reaches_from(mover, target, weapon, point);
  }
  std::optional<foot_approach::WeaponReach> weapon_reach(std::uint64_t mover, const TargetKind& target,
                                                         const foot_approach::WeaponChoice& weapon) const override {
    return facts_.weapon_reach(mover, target, weapon);
  }
  bool flight_predicate(std::uint64_t mover) const override { return facts_.flight_predicate(mover); }
  std::optional<DriveCoord> target_coords(std::uint64_t object) const override { return facts_.target_coords(object); }
  std::optional<std::int32_t> cell_centre_height(std::int32_t x, std::int32_t y) const override {
    return facts_.cell_centre_height(x, y);
  }
  bool range_coords_resolve(const TargetKind& target) const override { return facts_.range_coords_resolve(target); }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t mover) const override {
    return facts_.foot_navigation_coordinate(mover);
  }
  util::Result<bool> should_be_on_bridge(std::uint64_t mover, const DriveCoord& coordinate) const override {
    return facts_.should_be_on_bridge(mover, coordinate);
  }
  std::optional<bool> cell_bridge_bit(std::int32_t x, std::int32_t y) const override;
  bool is_destroyable_cliff(std::int32_t x, std::int32_t y) const override;
  std::optional<std::uint32_t> zone_id(std::int32_t x, std::int32_t y, std::int8_t movement_zone,
                                       std::uint8_t on_bridge) const override;
  bool in_playfield(std::int32_t x, std::int32_t y) const override { return facts_.in_playfield(x, y); }
  std::uint8_t cell_passability(std::int32_t x, std::int32_t y, std::uint8_t speed_type, std::int8_t movement_zone,
                                std::uint32_t zone) const override {
    return facts_.cell_passability(x, y, speed_type, movement_zone, zone);
  }
  std::optional<std::int32_t> ground_target_z(const DriveCoord& point) const override {
    return facts_.ground_target_z(point);
  }
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t mover, CellXy from, bool from_bridge, CellXy to,
                                                bool to_bridge,
                                                pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo) const override {
    return facts_.estimate_zone_cost(mover, from, from_bridge, to, to_bridge, memo);
  }
  std::optional<CellXy> nearby_passable_cell(std::uint64_t mover, CellXy near, bool bridge, std::uint8_t speed_type,
                                             std::int8_t movement_zone, std::uint32_t zone, std::int32_t bound_a,
                                             std::int32_t bound_b) const override {
    return facts_.nearby_passable_cell(mover, near, bridge, speed_type, movement_zone, zone, bound_a, bound_b);
  }

 private:
  const Simulation& world_;
  const rules::ruleset::RuleSet& rule_set_;
  const FireApproachFacts& facts_;
  foot_approach::ApproachRules rule_values_;
};

// What an approach changes in subsystems the world does not hold yet. Every
// call runs on the simulation thread with exclusive access to the world and
// may queue follow-ups, which the approach applies after it. A refusal of
// the mission authority is an error carrying the authority's message.
class FireApproachServices {
 public:
  virtual ~FireApproachServices() = default;

  virtual const FireApproachFacts& facts() const = 0;
  // The serial steps' host (marks, infantry spots and deploys) and the
  // mission authority's preflight of a unit head.
  virtual foot_approach::ApproachStepHost& step_host() = 0;
  virtual foot_approach::HeadAuthority& head_authority() = 0;
  // Applies the represented destination effects a unit head appended, in
  // order.
  virtual util::Result<void> apply_head_effects(std::span<const foot_approach::HeadEffect> effects) = 0;

  // The parallel pass's validated answer for the mover
  // (`ApproachBatch::take_validated_batched_approach`), consumed; none
  // when it left none.
  virtual std::optional<foot_approach::TakenApproach> take_batched_approach(std::uint64_t mover) = 0;
  // The mission authority's preflight of a batched answer and then its
  // effect: the cell as destination, or the target cleared. False when the
  // preflight refuses.
  virtual bool batched_destination(std::uint64_t mover, CellXy cell) = 0;
  virtual bool batched_target_clear(std::uint64_t mover) = 0;

  // `Simulation::assign_target_represented`: the attack target, none to
  // drop it.
  virtual util::Result<void> assign_target(std::uint64_t mover, const std::optional<TargetKind>& target) = 0;
  // `Simulation::assign_destination_represented`.
  virtual util::Result<void> assign_destination(std::uint64_t mover, const NavTargetRef& destination) = 0;
  // `Simulation::assign_destination_keeping_queue`.
  virtual util::Result<void> assign_destination_keeping_queue(std::uint64_t mover, const NavTargetRef& destination) = 0;
  // `track_path::assign_null_destination` with the world's
  // null-destination host.
  virtual void assign_null_destination(std::uint64_t mover) = 0;

  // `Simulation::place_infantry_spot_in_cell`: the free spot of the cell
  // at the point chosen from `from`, none when the cell has none.
  virtual util::Result<std::optional<DriveCoord>> infantry_spot_at(std::uint64_t mover, const DriveCoord& point,
                                                                   const DriveCoord& from) = 0;
  // The extension modules' say on an approach point (`paths::approach_point_ask`,
  // decided by `Simulation::decide`, `paths::approach_point_answer`): the
  // cell to go to, the offered one when no module replaces it.
  virtual CellXy approach_point(std::uint64_t mover, CellXy cell) = 0;
  // The threat memo of the key for the serial approach
  // (`ApproachThreatMemoCache::memo_for` under the zone revisions).
  virtual pathfinding::zone_hierarchy::ThreatPrecheckMemo& threat_memo(const foot_approach::ThreatMemoKey& key) = 0;
  // The bounds the fallback's nearby-cell search takes.
  virtual foot_approach::ApproachBounds approach_bounds() const = 0;
  // The cells of the destroyable-cliff search.
  virtual const foot_approach::CliffCells& cliff_cells() const = 0;
};

// `Simulation::approach_foot_target` for the mover; errors carry the texts
// of the steps that failed.
std::expected<void, util::Error> approach_foot_target(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                      std::uint64_t mover, FireApproachServices& services);

// `Simulation::approach_target`: an approach error ends the match; it comes
// back as "ordinary Foot approach requires valid live map/navigation
// state: " followed by the error.
std::expected<void, util::Error> approach_target(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                 std::uint64_t mover, FireApproachServices& services);

}  // namespace sim::world::fire_approach
