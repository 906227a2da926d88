#pragma once

// The builders of the wall field's movement tests without the field: they
// register types, put movers at rest, order them and list their cells.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/walk_head.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/path_batch.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/infantry_destination.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/path_searches.h"
#include "sim/world_movers/unit_destination.h"

namespace wall_field {

using Cell = std::pair<int, int>;

// Registers a type of the category under its name, at the next handle, and
// returns it for the fields a test sets besides.
inline rules::object_type::ObjectType& add_type(rules::ruleset::RuleSet& rules,
                                                rules::object_type::ObjectCategory category, std::string_view name,
                                                std::int32_t strength, std::int32_t speed) {
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules::object_type::ObjectType type;
  type.category = category;
  type.id = std::string(name);
  type.name = std::string(name);
  type.role.strength = strength;
  type.movement.speed = speed;
  rules.objects.push_back(std::move(type));
  rules.category_index.insert(static_cast<std::uint32_t>(category), std::string(name),
                              rules.issue<rules::ruleset::TypeHandle>(index));
  rules.type_handles.insert_or_assign(std::string(name), rules.issue<rules::ruleset::TypeHandle>(index));
  return rules.objects.back();
}

// The position of the offsets in the cell.
inline sim::movement::ground_pose::WorldXy in_cell(Cell at, std::pair<int, int> offsets = {128, 128}) {
  return {at.first * 256 + offsets.first, at.second * 256 + offsets.second};
}

inline void give_locomotor(sim::entity_store::GameEntity& e, rules::locomotor_type::LocomotorKind kind) {
  sim::movement::locomotor::LocomotorState loco;
  loco.kind = kind;
  loco.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(kind, 0);
  e.locomotor = std::move(loco);
}

inline void mark(sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs& inputs,
                 sim::world::movement_wiring::MovementNeighbours& neighbours, std::uint64_t id, bool vehicle) {
  sim::world::movement_wiring::WorldModuleServices services(world, inputs, neighbours);
  auto marks = sim::movement::foot_mark::MarkWorld{world.substrate.store, world.substrate.occupancy,
                                                   world.resolved_terrain_grid(), services.foot_mark_host()};
  sim::movement::foot_mark::foot_mark_put(marks, id, vehicle);
}

// A unit of the type at full strength at rest on the centre of the cell with
// the locomotor, marked there. With `hot`, it is stored again with that hot
// row before it is set up.
inline sim::entity_store::GameEntity& add_vehicle(sim::world::Simulation& world,
                                                  sim::world::frame_inputs::FrameInputs& inputs,
                                                  sim::world::movement_wiring::MovementNeighbours& neighbours,
                                                  std::uint64_t id, Cell at, std::string_view type,
                                                  std::int32_t strength, rules::locomotor_type::LocomotorKind kind,
                                                  const std::optional<sim::entity_store::HotRow>& hot = std::nullopt) {
  sim::entity_store::GameEntity* added = &live_object::add(world, id, sim::entity_store::EntityCategory::Unit);
  if (hot) {
    auto stored = world.substrate.store.remove(id);
    world.substrate.store.insert_with_hot(std::move(*stored), *hot);
    added = world.substrate.store.get_mut(id);
  }
  sim::entity_store::GameEntity& e = *added;
  e.type_ref = world.interner.intern(type);
  e.health.current = strength;
  e.position.put_world_xy(in_cell(at));
  give_locomotor(e, kind);
  mark(world, inputs, neighbours, id, true);
  return *world.substrate.store.get_mut(id);
}

// An infantryman of the type at full strength at rest at the offsets in the
// cell, walking, marked there; with `raw_mark` also in the raw occupation.
inline sim::entity_store::GameEntity& add_infantry(sim::world::Simulation& world,
                                                   sim::world::frame_inputs::FrameInputs& inputs,
                                                   sim::world::movement_wiring::MovementNeighbours& neighbours,
                                                   std::uint64_t id, Cell at, std::string_view type,
                                                   std::int32_t strength, bool raw_mark,
                                                   std::pair<int, int> offsets = {128, 128}) {
  sim::entity_store::GameEntity& e = live_object::add(world, id, sim::entity_store::EntityCategory::Infantry);
  e.type_ref = world.interner.intern(type);
  e.health.current = strength;
  e.infantry.emplace();
  e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{};
  e.position.put_world_xy(in_cell(at, offsets));
  give_locomotor(e, rules::locomotor_type::LocomotorKind::Walk);
  mark(world, inputs, neighbours, id, false);
  if (raw_mark) {
    sim::locomotion::walk_head::raw_at(world.substrate.raw_occupation, e.owner,
                                       sim::locomotion::walk_head::current_point(e), true,
                                       world.resolved_terrain_grid(), nullptr);
  }
  return *world.substrate.store.get_mut(id);
}

inline sim::components::NavTargetRef cell_target(Cell to) {
  return sim::components::NavTargetRef::cell(static_cast<std::uint16_t>(to.first),
                                             static_cast<std::uint16_t>(to.second));
}

// A unit's order to the cell, as a player's move order gives it.
inline sim::world::frame_hosts::StepResult<bool> order_unit(sim::world::Simulation& world,
                                                            sim::world::frame_inputs::FrameInputs& inputs,
                                                            sim::world::movement_wiring::MovementNeighbours& neighbours,
                                                            std::uint64_t id, Cell to) {
  sim::world::movement_wiring::WorldMovement movement(world, inputs, neighbours);
  return sim::world::unit_destination::set_unit_destination(world, id, cell_target(to), inputs, true,
                                                            movement.services);
}

// An infantryman's order to the cell.
inline util::Result<bool> order_infantry(sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs& inputs,
                                         sim::world::movement_wiring::MovementNeighbours& neighbours, std::uint64_t id,
                                         Cell to) {
  sim::world::movement_wiring::WorldMovement movement(world, inputs, neighbours);
  sim::world::movement_wiring::WorldWalkServices walk(movement.services, neighbours);
  return sim::world::infantry_destination::assign_infantry_destination(world, inputs, id, cell_target(to), walk);
}

// With batching on, the object pass's answers to the waiting path searches.
inline void answer_waiting_searches(sim::world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                    sim::world::movement_wiring::WorldModuleServices& services) {
  if (!world.path_batch) return;
  const sim::world::target_scans::BatchedWorkHost<int>::SideWork none;
  sim::world::path_searches::answer_path_searches_within<int>(world, rules, {}, none, services);
}

// The mover's movement step of one frame through its locomotor.
inline sim::world::frame_hosts::StepResult<sim::world::object_turn::MovementOutcome> serial_step(
    sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs& inputs,
    sim::world::movement_wiring::MovementNeighbours& neighbours, std::uint64_t id) {
  sim::world::movement_wiring::WorldMovement movement(world, inputs, neighbours);
  return sim::world::active_locomotor::turn_movement_step(world, inputs, id, movement.hosts());
}

// The cells of a field of the side that list the object in the occupancy
// grid.
inline std::set<Cell> listed_cells(const sim::world::Simulation& world, std::uint64_t id, int side = 12) {
  std::set<Cell> cells;
  for (std::uint16_t y = 0; y < side; ++y) {
    for (std::uint16_t x = 0; x < side; ++x) {
      if (world.substrate.occupancy.contains_entity(x, y, id)) cells.insert({x, y});
    }
  }
  return cells;
}

// The cells of a field of the side whose raw vehicle bit is set.
inline std::set<Cell> raw_track_cells(const sim::world::Simulation& world, int side = 12) {
  std::set<Cell> cells;
  for (std::uint16_t y = 0; y < side; ++y) {
    for (std::uint16_t x = 0; x < side; ++x) {
      const auto* raw = world.substrate.raw_occupation.cells().get(x, y);
      if (raw != nullptr && (raw->ground & sim::occupancy::kTrackBit) != 0) cells.insert({x, y});
    }
  }
  return cells;
}

}  // namespace wall_field
