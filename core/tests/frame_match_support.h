#pragma once

// A small match on the gapped wall field with the frame driver's hosts
// installed: the world's logic steps over the neutral roles and the late
// stages with no roles, whose commit advances the frame. The wall's cells
// refuse a vehicle, held cells must be waited for, and a fresh track runs at
// full speed.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "neutral_roles.h"
#include "path_search_world.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/late_stages.h"
#include "sim/world/object_pass_wiring.h"
#include "sim/world/simulation.h"
#include "turn_neighbours_fake.h"
#include "wall_field_support.h"

namespace frame_match {

using Cell = std::pair<int, int>;

// The id of a match's first tank.
inline constexpr std::uint64_t kTank = 3;

struct Match {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world = path_search_world::world_on(wall_field::kGappedWall);
  wall_field::WallNeighbours movement{world};
  neutral_roles::NeutralRoles neutral;
  sim::world::object_pass_wiring::QuietInfantryTurn infantry;
  sim::world::frame_wiring::WorldLogicSteps logic{movement, roles()};
  sim::world::late_stages::LateStages late{{}};

  Match() {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    movement.speeds.speed = 15 * 65536 * 24;
    world.hosts.steps = &logic;
    world.hosts.late = &late;
  }
  Match(const Match&) = delete;

  // The neutral roles with the quiet infantry services.
  sim::roles::FrameRoles roles() {
    sim::roles::FrameRoles set = neutral.roles();
    set.infantry_turn = &infantry;
    return set;
  }

  // A tank at rest in the cell, marked there and on the logic list.
  void add_tank(Cell at, std::uint64_t id = kTank) {
    sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
    wall_field::add_vehicle(world, inputs, movement, id, at, "ROVER", 300, rules::locomotor_type::LocomotorKind::Drive);
    world.logic.join(id);
  }
  // Whether the tank took the order to the cell.
  bool order(Cell to, std::uint64_t id = kTank) {
    sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
    auto taken = wall_field::order_unit(world, inputs, movement, id, to);
    EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
    return taken.value_or(false);
  }
  sim::world::Simulation::FrameResult frame() { return world.advance_app_frame({}, rules, 0, false, {}); }
  const sim::entity_store::GameEntity& tank(std::uint64_t id = kTank) const { return *world.substrate.store.get(id); }
  Cell cell(std::uint64_t id = kTank) const { return {tank(id).position.rx, tank(id).position.ry}; }
};

}  // namespace frame_match
