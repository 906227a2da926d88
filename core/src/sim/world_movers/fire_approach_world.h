#pragma once

// The world's answers to a foot approach: the facts come from the entity
// store, the rule set, the houses, the terrain grid, the zones and the fire
// check's range answers; the changes go through the mission authority's
// represented setters and the movement wiring's marks and walk services.
// What no store holds yet answers neutrally, each noted beside its method.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "sim/movement/foot_approach/approach_key.h"
#include "sim/world_movers/fire_approach.h"

namespace sim::world::movement_wiring {
class MovementNeighbours;
class WorldModuleServices;
class WorldWalkServices;
}  // namespace sim::world::movement_wiring
namespace sim::game_entity {
struct GameEntity;
}
namespace rules::object_type {
struct ObjectType;
}

namespace sim::world::fire_approach_world {

namespace foot_approach = movement::foot_approach;
using fire_approach::CellXy;
using fire_approach::DriveCoord;
using fire_approach::InternedId;
using fire_approach::NavTargetRef;
using fire_approach::TargetKind;

// Read-only over the world; safe on many workers while nothing writes it.
class WorldApproachFacts final : public fire_approach::FireApproachFacts {
 public:
  WorldApproachFacts(const Simulation& world, const rules::ruleset::RuleSet& rules,
                     const movement_wiring::MovementNeighbours& movement)
      : world_(world), rules_(rules), movement_(movement) {}

  // Alive is health above 0, active the lifecycle's alive flag; the queued
  // mission and the due handler from the mission record; the veterancy rank
  // from the stored experience. No team, tube, cloak, invulnerability or
  // crush mark is held yet: none of them is set.
  void complete_object(foot_approach::ApproachObject& object) const override;
  // No extension module plays; no rule key gives a crush reach, so 0.
  bool onyx_plays() const override { return false; }
  bool counts_player_control_as_human() const override;
  std::int32_t crush_reach() const override { return 0; }

  // The house's interned id stands for its retained threat data.
  std::optional<foot_approach::ApproachHouse> house(InternedId owner) const override;
  bool allied(InternedId a, InternedId b) const override;
  // The world keeps no terrain objects.
  std::optional<foot_approach::TerrainObjectFacts> terrain_object(std::uint64_t) const override { return std::nullopt; }
  bool is_crusher(std::uint64_t id, std::int32_t rank) const override;
  std::optional<std::int32_t> object_distance(std::uint64_t from, std::uint64_t to) const override;

  // The weapon references are the weapon's index in the rule set and its
  // projectile's (0xFFFFFFFF for none).
  std::optional<foot_approach::WeaponChoice> select_weapon(std::uint64_t mover,
                                                           const TargetKind& target) const override;
  foot_approach::ProjectileFlags projectile_flags(const foot_approach::WeaponRefs& weapon) const override;
  std::int32_t weapon_range(std::uint64_t mover, std::int32_t index) const override;
  bool can_fire_at_object(std::uint64_t mover, std::uint64_t target,
                          const foot_approach::WeaponChoice& weapon) const override;
  std::uint8_t cell_target_in_range(std::uint64_t mover, const foot_approach::CellTarget& cell,
                                    const foot_approach::WeaponChoice& weapon) const override;
  // The weapon's reach (with the air-target and transport bonuses) against
  // the distance from the point to the target's range coordinates, and the
  // minimum range.
  bool weapon_reaches_from(std::uint64_t mover, const TargetKind& target, const foot_approach::WeaponChoice& weapon,
                           const DriveCoord& point) const override;
  std::optional<foot_approach::WeaponReach> weapon_reach(std::uint64_t mover, const TargetKind& target,
                                                         const foot_approach::WeaponChoice& weapon) const override;
  bool flight_predicate(std::uint64_t mover) const override;

  std::optional<DriveCoord> target_coords(std::uint64_t object) const override;
  std::optional<std::int32_t> cell_centre_height(std::int32_t x, std::int32_t y) const override;
  bool range_coords_resolve(const TargetKind& target) const override;
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t mover) const override;
  util::Result<bool> should_be_on_bridge(std::uint64_t mover, const DriveCoord& coordinate) const override;
  bool in_playfield(std::int32_t x, std::int32_t y) const override;
  std::uint8_t cell_passability(std::int32_t x, std::int32_t y, std::uint8_t speed_type, std::int8_t movement_zone,
                                std::uint32_t zone) const override;
  std::optional<std::int32_t> ground_target_z(const DriveCoord& point) const override;
  // The zone route's estimate; no house keeps a threat grid the estimate
  // reads yet, so every cell's retained threat is 0.
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t mover, CellXy from, bool from_bridge, CellXy to,
                                                bool to_bridge,
                                                pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo) const override;
  // The nearby-cell search is not built: none is found, so an exhausted
  // approach gets the null destination.
  std::optional<CellXy> nearby_passable_cell(std::uint64_t, CellXy, bool, std::uint8_t, std::int8_t, std::uint32_t,
                                             std::int32_t, std::int32_t) const override {
    return std::nullopt;
  }

 private:
  const game_entity::GameEntity* entity(std::uint64_t id) const;
  const rules::object_type::ObjectType* type_of(const game_entity::GameEntity& e) const;

  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const movement_wiring::MovementNeighbours& movement_;
};

// The changes of one approach, on the simulation thread. No batch answers
// ahead and no extension module replaces an approach point.
class WorldApproachServices final : public fire_approach::FireApproachServices,
                                    public foot_approach::ApproachStepHost,
                                    public foot_approach::HeadAuthority,
                                    public foot_approach::CliffCells {
 public:
  WorldApproachServices(Simulation& world, frame_inputs::FrameInputs& inputs,
                        movement_wiring::MovementNeighbours& movement);
  ~WorldApproachServices() override;

  const fire_approach::FireApproachFacts& facts() const override { return facts_; }
  foot_approach::ApproachStepHost& step_host() override { return *this; }
  foot_approach::HeadAuthority& head_authority() override { return *this; }
  util::Result<void> apply_head_effects(std::span<const foot_approach::HeadEffect> effects) override;
  std::optional<foot_approach::TakenApproach> take_batched_approach(std::uint64_t) override { return std::nullopt; }
  bool batched_destination(std::uint64_t mover, CellXy cell) override;
  bool batched_target_clear(std::uint64_t mover) override;
  util::Result<void> assign_target(std::uint64_t mover, const std::optional<TargetKind>& target) override;
  util::Result<void> assign_destination(std::uint64_t mover, const NavTargetRef& destination) override;
  util::Result<void> assign_destination_keeping_queue(std::uint64_t mover, const NavTargetRef& destination) override;
  void assign_null_destination(std::uint64_t mover) override;
  util::Result<std::optional<DriveCoord>> infantry_spot_at(std::uint64_t mover, const DriveCoord& point,
                                                           const DriveCoord& from) override;
  CellXy approach_point(std::uint64_t, CellXy cell) override { return cell; }
  pathfinding::zone_hierarchy::ThreatPrecheckMemo& threat_memo(const foot_approach::ThreatMemoKey& key) override;
  // The fallback's search is not built; its bounds are 0.
  foot_approach::ApproachBounds approach_bounds() const override { return {}; }
  const foot_approach::CliffCells& cliff_cells() const override { return *this; }

  // The step host.
  void foot_mark_remove_with(std::uint64_t mover) override;
  void techno_mark_after_object(std::uint64_t mover) override;
  void foot_place_down(std::uint64_t mover) override;
  std::optional<bool> cell_marked(std::uint64_t mover) const override;
  void set_cell_marked(std::uint64_t mover) override;
  util::Result<std::optional<DriveCoord>> place_infantry_spot_in_cell(std::uint64_t infantry) override;
  util::Result<void> foot_force_immediate_destination(std::uint64_t infantry, const DriveCoord& spot) override;
  bool can_fire_at(std::uint64_t infantry, const TargetKind& target, std::int32_t weapon) const override;
  std::optional<bool> weapon_is_area_fire(std::uint64_t infantry, std::int32_t weapon) const override;
  util::Result<void> infantry_do_action_from(std::uint64_t infantry, std::int32_t doing) override;
  bool is_moving(std::uint64_t infantry) const override;
  util::Result<void> locomotor_stop_moving(std::uint64_t infantry) override;
  // Deploy, through the movement's infantry actions.
  util::Result<void> infantry_request_deploy(std::uint64_t infantry) override;
  std::size_t pending_event_count() const override { return events_; }
  // Nobody reads the pending event list yet: only its length is kept.
  void append_pending_event(std::int32_t, std::uint64_t) override { ++events_; }

  // The head authority: the represented destination's preflight.
  bool preflight_represented(std::uint64_t mover, std::int32_t effect_kind, const NavTargetRef& head) override;

  // The destroyable cliffs of the terrain grid.
  std::optional<foot_approach::CliffTile> destroyable_cliff_tile(std::int32_t x, std::int32_t y) const override;
  std::optional<bool> playfield_contains(std::int32_t x, std::int32_t y) const override;

 private:
  movement_wiring::WorldModuleServices& module();
  movement_wiring::WorldWalkServices& walk();
  util::Result<std::optional<DriveCoord>> spot_in_cell(std::uint64_t mover, std::int32_t x, std::int32_t y);

  Simulation& world_;
  frame_inputs::FrameInputs& inputs_;
  movement_wiring::MovementNeighbours& movement_;
  WorldApproachFacts facts_;
  foot_approach::ApproachThreatMemoCache memos_;
  std::unique_ptr<movement_wiring::WorldModuleServices> module_;
  std::unique_ptr<movement_wiring::WorldWalkServices> walk_;
  std::size_t events_ = 0;
};

// Whether the foot approach runs for the mover at all: a vehicle or
// infantry with a target that still exists, a locomotor and a type, not in
// a deploy action, on a map with zones.
bool owns_foot_approach(const Simulation& world, const rules::ruleset::RuleSet& rules,
                        const movement_wiring::MovementNeighbours& movement, std::uint64_t mover);

// Approach_Target for the mover with the world's answers. An approach
// error is logged and ends the approach where it failed; the match goes on.
void approach_target(Simulation& world, frame_inputs::FrameInputs& inputs,
                     movement_wiring::MovementNeighbours& movement, std::uint64_t mover);

}  // namespace sim::world::fire_approach_world
