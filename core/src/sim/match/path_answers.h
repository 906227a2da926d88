#pragma once

// The path searches' and the speeds' hosts over the world's reads: movers,
// their cells and types come from the store and the rules, passability from
// the resolved terrain (a cell whose ground walk is blocked refuses entry)
// and the world's path grid. What belongs to a subsystem not built yet
// answers neutrally: no team, no threat, no house multiplier, no mission
// consent asked, no follow-up queued.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "sim/movement/foot_path.h"
#include "sim/world_movers/movement_wiring/speeds.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::path_answers {

namespace foot_path = movement::foot_path;
using components::DriveCoord;
using foot_path::Cell;
using util::native_x87::NativeF64Bits;

class WorldPathAnswers final : public foot_path::FootPathHost,
                               public foot_path::FootPathActions,
                               public foot_path::FootStopWorld,
                               public foot_path::FootCoreSearchWorld,
                               public foot_path::FootThreatWorld,
                               public foot_path::FootReachWorld,
                               public foot_path::FootEntryReceiver {
 public:
  WorldPathAnswers(const world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), rules_(rules) {}

  // The world's path grid as it is now: rebuilds replace it.
  const pathfinding::core::PathGrid* grid() const;
  // Whether the cell refuses a walker: off the map, or its ground walk blocked.
  bool blocked(std::int32_t x, std::int32_t y) const;

  // FootPathHost and FootReachWorld.
  std::optional<foot_path::FootRequester> requester(std::uint64_t id) const override;
  foot_path::RedirectThresholds thresholds() const override;
  util::Result<bool> can_reach_navigation_cell(std::uint64_t, Cell, rules::locomotor_type::MovementZone,
                                               bool) const override {
    return true;
  }
  bool has_map_cells() const override;
  util::Result<std::uint8_t> foot_can_enter_with_facts(std::uint64_t, Cell cell) const override {
    return entry_code(cell.first, cell.second);
  }
  util::Result<std::optional<Cell>> nearby_passable_cell(std::uint64_t, Cell,
                                                         rules::locomotor_type::MovementZone) const override {
    return std::optional<Cell>{};
  }
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t, Cell, bool, Cell, bool) const override { return 1; }
  std::uint32_t raw_cell_flags(Cell) const override { return 0; }
  bool ground_building_at(Cell) const override { return false; }
  std::optional<foot_path::EdgeFacts> edge_facts(std::uint64_t id) const override;
  bool member_team_is_moving_outside_playfield(std::uint64_t) const override { return false; }
  util::Result<DriveCoord> navigation_coordinate(std::uint64_t id) const override;
  util::Result<bool> navigation_should_be_on_bridge(std::uint64_t, const DriveCoord&) const override { return false; }

  // FootPathActions: the mission authority consents and queues nothing.
  util::Result<> preflight_destination(std::uint64_t, Cell) override { return {}; }
  void queue_destination_follow_up(std::uint64_t, Cell) override {}
  std::optional<FailureFacts> failure_facts(std::uint64_t id) const override;
  std::optional<bool> drive_hold(std::uint64_t) const override { return false; }
  void set_drive_hold(std::uint64_t, bool) override {}
  void team_remove_member(std::uint64_t) override {}
  void queue_failure_tail_follow_up(std::uint64_t, bool) override {}
  void assign_null_destination(std::uint64_t) override {}
  util::Result<> preflight_target_clear(std::uint64_t) override { return {}; }
  void queue_target_clear_follow_up(std::uint64_t) override {}
  bool owner_counts_as_human(std::uint64_t) const override { return true; }
  void mission_queue_exact(std::uint64_t, rules::mission_data::MissionType) override {}
  bool game_mode_nonzero() const override { return false; }
  std::optional<Cell> house_return_cell(std::uint64_t) const override { return std::nullopt; }
  util::Result<> leave_destination(std::uint64_t, Cell) override { return {}; }

  // FootStopWorld.
  std::optional<map::entities::EntityCategory> category(std::uint64_t id) const override;
  void infantry_stop_driver(std::uint64_t) override {}
  void locomotor_stop_moving(std::uint64_t) override {}

  // FootCoreSearchWorld and FootThreatWorld.
  std::optional<foot_path::CoreSearchRequester> core_requester(std::uint64_t id, std::int32_t) const override;
  const foot_path::FootEntryReceiver& entry_receiver(std::uint64_t) const override { return *this; }
  std::function<movement::path_markers::BridgeMarkerSearch()> bridge_markers(std::uint64_t) const override {
    return {};
  }
  const foot_path::FootThreatWorld& threat_world() const override { return *this; }
  const foot_path::FootReachWorld& reach_world() const override { return *this; }
  std::optional<DriveCoord> search_start(const game_entity::GameEntity& e) const override;
  bool member_avoids_threats(std::uint64_t) const override { return false; }
  std::optional<NativeF64Bits> threat_avoidance_coefficient(std::uint64_t) const override {
    return NativeF64Bits::from_bits(0);
  }

  // FootEntryReceiver.
  util::Result<std::uint8_t> classify_foot_entry_step(foot_path::NativeCellIdentity, foot_path::NativeCellIdentity,
                                                      const foot_path::SearchStep& step) const override {
    return entry_code(step.x, step.y);
  }
  util::Result<std::uint8_t> full_foot_entry(bool, std::uint32_t, const foot_path::SearchStep& step) const override {
    return entry_code(step.x, step.y);
  }
  util::Result<std::int32_t> hierarchy_house_threat(std::int32_t, NativeF64Bits) const override { return 0; }
  util::Result<std::int32_t> house_threat_at_cell(std::uint16_t, std::uint16_t) const override { return 0; }
  foot_path::EntryFactSwitches fact_switches() const override { return {}; }

 private:
  std::uint8_t entry_code(std::int32_t x, std::int32_t y) const { return blocked(x, y) ? 7 : 0; }

  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// The objects a code-2 chain meets, from the store: a Unit or an Infantry
// is a foot object, its speed the applied speed fraction, its facing the
// body facing at the world's frame and its first pending direction the path
// queue's live head; terrain objects from the terrain-object store's cells.
class WorldChainMembers final : public foot_path::Code2ChainWorld {
 public:
  explicit WorldChainMembers(const world::Simulation& world) : world_(world) {}

  std::optional<foot_path::ChainMember> member(std::uint64_t id,
                                               std::optional<entity_store::EntitySlot> slot) const override;
  bool terrain_objects_at(std::uint16_t x, std::uint16_t y) const override;

 private:
  const world::Simulation& world_;
};

// The speed answers: the mover's type from the rules; no house multiplier;
// the veterancy function's neutral answer, the type's Speed at full scale
// (Speed x 15 x 2^16, which the movement's current speed turns back into
// Speed leptons a frame); flat ground without bridges.
class WorldSpeeds final : public world::movement_wiring::TrackSpeedNeighbours,
                          public world::movement_wiring::FootSpeedNeighbours {
 public:
  WorldSpeeds(const world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}

  std::int32_t adjusted_speed(const game_entity::GameEntity& entity) const override;
  std::int32_t world_z_leptons(const game_entity::GameEntity&) const override { return 0; }
  bool cell_has_bridge(movement::ground_pose::WorldXy) const override { return false; }
  std::optional<std::int32_t> ground_surface_z(movement::ground_pose::WorldXy, bool) const override { return 0; }
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const movement::foot_speed::VeterancySpeedInputs& inputs,
                               const game_entity::GameEntity&) const override;
  const rules::object_type::ObjectType* object_type(const game_entity::GameEntity& mover) const override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::match::path_answers
