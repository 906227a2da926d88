#pragma once

// A 12 x 12 field crossed by a wall, for the world's movement tests: its
// rows, neighbours that refuse the wall's cells, and the builders that
// register types, put movers at rest, order them and list their cells.

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "live_object_support.h"
#include "movement_neighbours_fake.h"
#include "path_search_world.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/walk_head.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/ground_pose.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/world/active_locomotor.h"
#include "sim/world/infantry_destination.h"
#include "sim/world/path_searches.h"
#include "sim/world/simulation.h"
#include "sim/world/unit_destination.h"

namespace wall_field {

using Cell = std::pair<int, int>;

// A wall runs down column 6 from the top and leaves a gap in the bottom two
// rows.
inline const std::vector<std::string_view> kGappedWall = {
    "......#.....", "......#.....", "......#.....", "......#.....", "......#.....", "......#.....",
    "......#.....", "......#.....", "......#.....", "......#.....", "............", "............",
};

// A wall runs down column 6 from edge to edge: nothing drives across it.
inline const std::vector<std::string_view> kFullWall = {
    "......#.....", "......#.....", "......#.....", "......#.....", "......#.....", "......#.....",
    "......#.....", "......#.....", "......#.....", "......#.....", "......#.....", "......#.....",
};

// The entry rules of the field: a wall cell refuses entry (7); a held cell
// must be waited for (2) while the frame lies in the held span. A fresh
// track runs at full speed.
class WallNeighbours : public sim::world::movement_wiring::QuietNeighbours {
 public:
  explicit WallNeighbours(const sim::world::Simulation& world) : QuietNeighbours(world), world_(world) {}

  std::set<Cell> held;
  std::uint32_t held_from = 0;
  std::uint32_t held_until = 0;

  std::uint8_t code(std::int32_t x, std::int32_t y) const {
    if (paths.wall(x, y)) return 7;
    const std::uint32_t frame = world_.session.binary_frame;
    if (frame >= held_from && frame < held_until && held.contains({x, y})) return 2;
    return 0;
  }
  std::uint8_t foot_can_enter_with_facts(const sim::world::Simulation&, std::uint64_t,
                                         ::map::cell_grid::NativeCellIdentity cell,
                                         const sim::locomotion::track_fresh::EntryMoverFacts&) const override {
    const auto [x, y] = world_.resolved_terrain_grid()->native_cell_coord(cell);
    return code(x, y);
  }
  sim::world::frame_hosts::StepResult<std::uint8_t> foot_can_enter(const sim::world::Simulation&, std::uint64_t,
                                                                   std::int32_t x, std::int32_t y, std::uint8_t,
                                                                   std::int32_t) override {
    return code(x, y);
  }
  util::Result<std::uint8_t> foot_can_enter_ahead(sim::world::Simulation&, std::uint64_t,
                                                  sim::world::track_arming::TrackCell cell, std::uint8_t,
                                                  std::int32_t) override {
    return code(cell.x, cell.y);
  }
  void publish_fresh_track_target(sim::world::Simulation& world, std::uint64_t id, std::int32_t,
                                  sim::world::track_arming::TrackCell) override {
    sim::entity_store::GameEntity* e = world.substrate.store.get_mut(id);
    if (e != nullptr && e->locomotor) {
      e->locomotor->store_track_target_fraction_native(false, sim::movement::foot_speed::kF64One);
    }
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(
      const sim::world::Simulation&, std::uint64_t, std::int32_t, sim::world::track_arming::TrackCell) const override {
    return sim::movement::foot_speed::kF64One;
  }

 private:
  const sim::world::Simulation& world_;
};

// The rules, world, frame inputs and neighbours of one field.
template <class Neighbours>
struct World {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world;
  sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
  Neighbours neighbours{world};

  explicit World(const std::vector<std::string_view>& rows) : world(path_search_world::world_on(rows)) {}
  explicit World(sim::world::Simulation built) : world(std::move(built)) {}
};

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
