/*
 * Builds the world that aircraft host tests run in. Types are registered with add_type, and
 * objects that name them are then placed with add, which splits a lepton coordinate into cell and
 * sub-cell parts. Fakes write their calls as strings into one Log, with text giving targets and
 * coordinates a fixed spelling, so a test compares both the calls and their order.
 */
#pragma once

// A small world for the aircraft host tests: types by name, aircraft and
// other objects placed by lepton coordinate, an optional flat terrain, and a
// fake of the occupation marks' neighbours that logs its calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/foot_mark.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"

namespace aircraft_hosts {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::game_entity::GameEntity;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
using Log = std::vector<std::string>;

// Anything that is not a cell is read as an object; std::get would throw if the variant held a
// further kind.
inline std::string text(const std::optional<NavTargetRef>& target) {
  if (!target) return "none";
  if (const auto* c = std::get_if<sim::components::NavCell>(&target->value)) {
    return fmt::format("cell {},{}", c->rx, c->ry);
  }
  return fmt::format("object {}", std::get<sim::components::NavObject>(target->value).id);
}

inline std::string text(const DriveCoord& at) { return fmt::format("{},{},{}", at.x, at.y, at.z); }

// log must point at a Log before the first logged call, since it starts as null. The two empty
// overrides leave no entry, so a test cannot see those calls.
struct FakeMarks final : sim::movement::foot_mark::FootMarkHost {
  Log* log = nullptr;
  bool on_ground_display_layer(const GameEntity&) const override { return true; }
  void discover_at_cell(std::uint64_t id, std::uint16_t x, std::uint16_t y) override {
    log->push_back(fmt::format("discover {} {},{}", id, x, y));
  }
  void foot_mark_raw(std::uint64_t id, bool mark) override { log->push_back(fmt::format("raw {} {}", id, mark)); }
  void recalc_track_cell(std::uint64_t id) override { log->push_back(fmt::format("track {}", id)); }
  void release_locomotor_occupation(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t) override {}
};

struct TypeFlags {
  bool airport_bound = false;
  bool fighter = false;
  bool carryall = false;
};

struct World {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 11});
  // Members are initialised in declaration order, so rules has to stay above inputs, which is
  // built from it.
  FrameInputs inputs{rules, {}, 0, {}};

  World() { world.session.binary_frame = 30; }

  // Open level-0 terrain of 16 × 16 cells; the listed cells carry a bridge
  // deck.
  void terrain(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& bridges = {}) {
    auto cells = path_grid_support::open_cells(16, 16);
    // Cells lie row by row: (3, 3) is index 3 * 16 + 3 = 51. An x of 16 or more would mark a cell
    // in a later row.
    for (const auto& [x, y] : bridges) cells[std::size_t{y} * 16 + x].bridge_facts.raw_flags = 0x100;
    world.install_resolved_terrain_for_new_map(
        map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(16, 16, cells));
  }

  void add_type(rules::object_type::ObjectCategory category, const std::string& name, TypeFlags flags = {}) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    type.movement.airport_bound = flags.airport_bound;
    type.movement.fighter = flags.fighter;
    type.movement.carryall = flags.carryall;
    // Taken before the push, so the size is the position the new type will get: 0 for the first, 1
    // for the second.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
  }

  // A live object out of limbo at the lepton coordinate (x, y), with a locomotor of the
  // kind when one is given.
  GameEntity& add(std::uint64_t id, EntityCategory category, const std::string& type, std::int32_t x, std::int32_t y,
                  std::optional<LocomotorKind> kind = std::nullopt) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    // Lepton 700 becomes cell 2 with 188 left over. Coordinates must not be negative: -300 / 256
    // is -1, which wraps to cell 65535.
    e.position.rx = static_cast<std::uint16_t>(x / 256);
    e.position.ry = static_cast<std::uint16_t>(y / 256);
    e.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(x % 256);
    e.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(y % 256);
    // State and payload are made from the same kind, so the payload matches what the locomotor
    // claims to be.
    if (kind) {
      sim::movement::locomotor::LocomotorState loco;
      loco.kind = *kind;
      loco.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(*kind, 0);
      e.locomotor = std::move(loco);
    }
    // Every category except aircraft gets the unit leaf, infantry included.
    if (category == EntityCategory::Aircraft) {
      e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
    } else {
      e.mission_leaf = sim::mission::leaf::UnitMissionLeaf{};
    }
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    // e has been moved from, so the result is looked up in the store; changes made through it
    // reach the stored object.
    return object(id);
  }

  // Dereferences without a check, so the id must be in the store; find passes the pointer on for
  // ids that may be absent.
  GameEntity& object(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
  const GameEntity* find(std::uint64_t id) const { return world.substrate.store.get(id); }
};

}  // namespace aircraft_hosts
