#pragma once

// A small match on the gapped wall field, built by the composition root:
// the root's own answers everywhere but the movement, whose wall neighbours
// refuse the wall's cells, make held cells wait and run a fresh track at
// full speed.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "map/playfield.h"
#include "path_grid_support.h"
#include "sim/match/match.h"
#include "sim/object_pass/object_pass_wiring.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/simulation.h"
#include "wall_field_support.h"

namespace frame_match {

using Cell = std::pair<int, int>;

// The id of a match's first tank.
inline constexpr std::uint64_t kTank = 3;

// Bounds wide enough for any test field.
inline constexpr map::playfield::PlayfieldBounds kFieldBounds{0, -100, -1, 1000, 1000};

struct Match {
  std::shared_ptr<rules::ruleset::RuleSet> shared_rules = std::make_shared<rules::ruleset::RuleSet>();
  rules::ruleset::RuleSet& rules = *shared_rules;
  std::unique_ptr<sim::match::Match> root = sim::match::build_match_on_terrain(
      shared_rules, path_grid_support::grid_from_rows(wall_field::kGappedWall), kFieldBounds, {.seed = 1});
  sim::world::Simulation& world = root->world();
  wall_field::WallNeighbours movement{world};

  Match() {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    movement.speeds.speed = 15 * 65536 * 24;
    root->override_roles({.movement = &movement});
  }
  Match(const Match&) = delete;

  // The roles the root's frames run over.
  sim::roles::FrameRoles roles() const { return root->frame_roles(); }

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
