// The object pass's movement batch: the movement plans' read-only view over
// the world and their apply stage.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "rules/overlay_types.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/locomotion/track_fresh.h"
#include "sim/movement/parallel_pass.h"
#include "sim/movement/path_batch.h"
#include "sim/object_pass/object_pass_wiring.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/path_searches.h"
#include "sim/world_movers/track_arming.h"

namespace sim::world::object_pass_wiring {

namespace {

namespace pp = movement::parallel_pass;
using game_entity::GameEntity;

// The foot speeds of the movement neighbours, with the object types of the
// world's rules and the world's module modifiers.
class WorldPassSpeeds final : public movement::foot_speed::SpeedHost {
 public:
  WorldPassSpeeds(const Simulation& world, const rules::ruleset::RuleSet& rules,
                  const movement_wiring::FootSpeedNeighbours& neighbours)
      : world_(world), rules_(rules), neighbours_(neighbours) {}
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(
      intern::InternedId owner) const override {
    return neighbours_.country_speed_mults(owner);
  }
  std::int32_t veterancy_speed(const movement::foot_speed::VeterancySpeedInputs& inputs,
                               const GameEntity& mover) const override {
    return neighbours_.veterancy_speed(inputs, mover);
  }
  std::optional<util::native_x87::NativeF64Bits> speed_modifier(const GameEntity& mover) const override {
    return movement_wiring::module_speed_modifier(mover);
  }
  const rules::object_type::ObjectType* object_type(const GameEntity& mover) const override {
    return world_reads::object_type_of(world_, rules_, mover);
  }

 private:
  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const movement_wiring::FootSpeedNeighbours& neighbours_;
};

// A cell crossing: the display layer from the movement neighbours; the
// cell recalculation is clean without overlays and refused without terrain.
class WorldPassCrossing final : public pp::WalkCrossHost {
 public:
  WorldPassCrossing(const Simulation& world, const movement_wiring::MovementNeighbours& movement,
                    const roles::FrameRoles& roles)
      : world_(world), movement_(movement), roles_(roles) {}
  bool on_ground_layer(const GameEntity& entity) const override { return movement_.on_ground_display_layer(entity); }
  bool cell_recalc_clean(std::uint16_t x, std::uint16_t y) const override {
    if (world_.resolved_terrain_grid() == nullptr) return false;
    if (!movement_.has_overlay_grid(world_)) return true;
    return roles_.substrate->track_cell_recalc_clean(world_, x, y);
  }
  bool discovery_is_noop(const GameEntity& entity, std::uint16_t x, std::uint16_t y) const override {
    return roles_.vision->discovery_is_noop(world_, entity.stable_id, x, y);
  }

 private:
  const Simulation& world_;
  const movement_wiring::MovementNeighbours& movement_;
  const roles::FrameRoles& roles_;
};

// A walker's admission: the entry code at the walker's height, as the
// serial admission asks it, and the crate marks.
class WorldPassEntry final : public pp::WalkEntryHost {
 public:
  WorldPassEntry(const Simulation& world, const roles::FrameRoles& roles) : world_(world), roles_(roles) {}
  std::optional<std::uint8_t> foot_entry_code(const GameEntity& walker, map::cell_grid::NativeCellIdentity cell,
                                              std::uint8_t direction) const override {
    const auto* terrain = world_.resolved_terrain_grid();
    if (terrain == nullptr) return std::nullopt;
    const auto [x, y] = terrain->native_cell_coord(cell);
    return roles_.movement->foot_entry_code(world_, walker.stable_id, x, y, direction, std::int32_t{walker.position.z});
  }
  bool crate_pickup_due(const GameEntity&, std::uint16_t x, std::uint16_t y) const override {
    return roles_.substrate->crate_marked(world_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }

 private:
  const Simulation& world_;
  const roles::FrameRoles& roles_;
};

// A drive-track mover's entry question, asked of the movement neighbours'
// object-entry answer as the serial cell test asks it: with the mover kind
// of a track entry, the mover's layer byte and the level of the move. The
// overlays and the fresh target fraction come from the movement neighbours'
// reads, the overlay types from the rules, the crate marks from the turn
// neighbours', as the walkers' take them.
class WorldPassTrackEntry final : public pp::TrackEntryHost {
 public:
  WorldPassTrackEntry(const Simulation& world, const rules::ruleset::RuleSet& rules,
                      const movement_wiring::MovementNeighbours& movement, const roles::FrameRoles& roles)
      : world_(world), rules_(rules), movement_(movement), roles_(roles) {}
  std::optional<std::uint8_t> track_entry_code(const GameEntity& mover, map::cell_grid::NativeCellIdentity cell,
                                               std::uint8_t layer, std::int32_t level) const override {
    return movement_.foot_can_enter_with_facts(
        world_, mover.stable_id, cell,
        locomotion::track_fresh::EntryMoverFacts{kTrackEntryKind, layer, static_cast<std::uint32_t>(level)});
  }
  std::optional<std::int32_t> track_overlay(std::uint16_t x, std::uint16_t y) const override {
    return movement_.overlay_id(world_, x, y);
  }
  const rules::overlay_types::OverlayTypeFlags* track_overlay_type(std::int32_t overlay) const override {
    return track_arming::overlay_type_flags(rules_, overlay);
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const GameEntity& mover, std::int32_t type_speed,
                                                                    std::uint16_t x, std::uint16_t y) const override {
    return movement_.fresh_track_target(world_, mover.stable_id, type_speed,
                                        {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
  bool crate_marked(std::uint16_t x, std::uint16_t y) const override {
    return roles_.substrate->crate_marked(world_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }

 private:
  // The mover kind of the serial drive-track cell test.
  static constexpr std::uint8_t kTrackEntryKind = 2;
  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const movement_wiring::MovementNeighbours& movement_;
  const roles::FrameRoles& roles_;
};

}  // namespace

frame_hosts::MovementApplied WorldObjectPass::run_movement_batch(
    Simulation& world, FrameInputs& inputs, std::span<const frame_hosts::MoveCandidate> candidates) {
  const rules::ruleset::RuleSet& rules = inputs.rules;
  // Requests left held by a pass that stopped early are filed first.
  file_held_requests(world, SIZE_MAX);
  held_requests_ = {};
  batch_ids_.clear();
  batch_cursor_ = 0;
  for (const frame_hosts::MoveCandidate& c : candidates) batch_ids_.push_back(c.id);
  std::vector<pp::MovementJob> jobs;
  jobs.reserve(candidates.size());
  // The visit flags are the row byte the serial road reads.
  for (const frame_hosts::MoveCandidate& c : candidates) jobs.push_back({c.id, c.slot, c.generation, true, {}});

  movement_wiring::WorldModuleServices services(world, inputs, movement_);
  const path_searches::WorldPathBatchHost batch_host(world, rules, services);
  const Simulation& reading = world;
  const WorldMoveGate gate(world_reads::frame_of(world));
  const WorldPassSpeeds speeds(reading, rules, movement_.foot_speed_host());
  const movement_wiring::WorldTrackSpeeds track_speeds(movement_.track_speed_host());
  const WorldPassCrossing crossing(reading, movement_, roles_);
  const WorldPassEntry entry(reading, roles_);
  const WorldPassTrackEntry track_entry(reading, rules, movement_, roles_);
  const auto* terrain = reading.resolved_terrain_grid();
  const auto* batch = reading.path_batch ? &*reading.path_batch : nullptr;

  pp::ParallelMoveView view{reading.substrate.store, gate, terrain, reading.effective_shared_cell_dummy(),
                            reading.session.binary_frame};
  view.onyx_plays = rules.onyx_plays;
  // The world holds no Zavido freeze rules: the gate is never asked.
  view.zavido_plays = false;
  view.serial_only = roles_.modules->modules_hold_movers(reading);
  view.no_route_peek = roles_.modules->modules_block_route_peek(reading);
  view.speeds = &speeds;
  // The serial road's rules speed.
  view.rules_speed = movement::foot_speed::kF64One;
  view.path_grid = movement_.path_grid();
  view.crossing = &crossing;
  view.onyx_form = rules.reads_onyx_way;
  view.raw = &reading.substrate.raw_occupation;
  view.entry = &entry;
  view.path_batch = batch;
  view.path_host = &batch_host;
  view.track_speeds = &track_speeds;
  view.occupancy = &reading.substrate.occupancy;
  view.foot_paths = &movement_.foot_path_host();
  view.blockage_path_delay = rules.general.blockage_path_delay;
  view.path_delay = rules.general.path_delay_ticks();
  view.track_entry = &track_entry;
  pp::compute_movement_batch(view, jobs, plans_);
  const std::vector<pp::MovePlan>& plans = plans_;

  pp::MoveWorld parts{world.substrate.store, world.slope_samples, world.session.binary_frame,
                      &world.substrate.occupancy};
  parts.raw = &world.substrate.raw_occupation;
  parts.terrain = world.resolved_terrain_grid();
  parts.path_grid = movement_.path_grid();
  parts.path_batch = world.path_batch ? &*world.path_batch : nullptr;
  parts.onyx_form = rules.reads_onyx_way;
  parts.held_requests = &held_requests_;
  const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);

  frame_hosts::MovementApplied applied;
  applied.refused = result.serial;
  applied.processed.assign(candidates.size(), 0);
  applied.gone.assign(candidates.size(), 0);
  for (std::size_t i = 0; i < result.applied.size(); ++i) {
    const std::uint64_t id = candidates[i].id;
    if (result.applied[i] != 0) {
      ++applied_plans_;
      const bool stored = world.substrate.store.contains(id);
      applied.processed[i] = stored ? 1 : 0;
      applied.gone[i] = stored ? 0 : 1;
    } else if (std::holds_alternative<pp::plan::Skip>(plans[i])) {
      // As the serial road's check before a locomotor step finds it.
      const auto looked = world.substrate.store.get_and_quiet(id);
      const bool steady = looked && (looked->second & pp::kVisitSteady) != 0;
      applied.gone[i] = pp::serial_turn_due(world.substrate.store, gate, id, steady) ? 0 : 1;
    }
  }
  return applied;
}

}  // namespace sim::world::object_pass_wiring
