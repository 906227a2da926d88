#include "sim/world_movers/movement_wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "movement_neighbours_fake.h"
#include "path_search_world.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/walk_head.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/path_batch.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/path_searches.h"
#include "sim/world_movers/track_marks.h"
#include "wall_field_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::NavTargetRef;
using sim::entity_store::GameEntity;
namespace mw = sim::world::movement_wiring;
using Cell = std::pair<int, int>;

constexpr std::uint64_t kTank = 3;
constexpr std::uint64_t kWalker = 4;
constexpr std::uint64_t kSkimmer = 5;
constexpr std::uint64_t kStrider = 6;

// The open field the tank crosses: a wall runs down from the top in
// column 6 and leaves a gap in the bottom two rows.
const std::vector<std::string_view>& kField = wall_field::kGappedWall;

// The entry rules of the map (a wall cell refuses a vehicle) and the
// terrain speed of a fresh track (full speed everywhere) are answered.
using Neighbours = wall_field::WallNeighbours;

struct Field : wall_field::World<Neighbours> {
  Field() : World(kField) {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    neighbours.speeds.speed = 15 * 65536 * 24;
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "STROLLER", 100, 4);
  }

  // A walker at rest on the centre spot of the cell, marked there.
  void add_walker(Cell at) { wall_field::add_infantry(world, inputs, neighbours, kWalker, at, "STROLLER", 100, true); }

  GameEntity& walker() { return *world.substrate.store.get_mut(kWalker); }
  Cell walker_cell() { return {walker().position.rx, walker().position.ry}; }

  bool order_walker(Cell to) {
    auto taken = wall_field::order_infantry(world, inputs, neighbours, kWalker, to);
    EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
    return taken.value_or(false);
  }

  // A tank (or a hover of the same type) at rest in the cell, marked there.
  void add_tank(Cell at, std::uint64_t id = kTank, LocomotorKind kind = LocomotorKind::Drive) {
    std::optional<sim::entity_store::HotRow> hot;
    if (kind == LocomotorKind::Mech) {
      // No death count runs for it.
      hot.emplace();
      hot->unit_death_counter = 0xFFFFFFFF;
    }
    wall_field::add_vehicle(world, inputs, neighbours, id, at, "ROVER", 300, kind, hot);
  }

  GameEntity& tank() { return *world.substrate.store.get_mut(kTank); }
  Cell cell() { return {tank().position.rx, tank().position.ry}; }

  bool order(Cell to, std::uint64_t id = kTank) {
    auto taken = wall_field::order_unit(world, inputs, neighbours, id, to);
    EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
    return taken.value_or(false);
  }

  // One frame: with batching on, the object pass first answers the waiting
  // path searches; then the tank's movement step.
  void step(std::uint64_t id = kTank) {
    ++world.session.binary_frame;
    mw::WorldMovement movement(world, inputs, neighbours);
    wall_field::answer_waiting_searches(world, rules, movement.services);
    auto moved = sim::world::active_locomotor::turn_movement_step(world, inputs, id, movement.hosts());
    ASSERT_TRUE(moved) << moved.error().message();
  }

  // The cells holding the tank in the occupancy grid, and the cells whose
  // raw vehicle bit is set.
  std::set<Cell> listed_cells(std::uint64_t id = kTank) { return wall_field::listed_cells(world, id); }
  std::set<Cell> raw_cells() { return wall_field::raw_track_cells(world); }
};

bool neighbouring(Cell a, Cell b) { return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1; }

struct Drive {
  std::vector<Cell> cells;
  std::uint64_t digest = 0;
  int frames = 0;
  // A path came from the batch's answers.
  bool batch_answered = false;
};

Drive drive(Field& field, Cell from, Cell to, int frame_limit, bool batched = false) {
  if (batched) sim::world::path_searches::batch_path_searches(field.world);
  field.add_tank(from);
  EXPECT_TRUE(field.order(to));
  Drive run;
  run.cells.push_back(field.cell());
  for (; run.frames < frame_limit && field.cell() != to; ++run.frames) {
    field.step();
    if (::testing::Test::HasFailure()) break;
    run.batch_answered = run.batch_answered || (field.world.path_batch && field.world.path_batch->stats.answered > 0);
    const Cell now = field.cell();
    EXPECT_FALSE(field.neighbours.paths.wall(now.first, now.second)) << fmt::format("{},{}", now.first, now.second);
    EXPECT_TRUE(neighbouring(run.cells.back(), now));
    if (now != run.cells.back()) run.cells.push_back(now);
    // The occupancy listing follows it cell by cell; its raw bits hold the
    // cell its track heads for, and on a curve the cell it is leaving, never
    // more than two cells away.
    EXPECT_EQ(field.listed_cells(), std::set<Cell>{now}) << "frame " << run.frames;
    const std::set<Cell> raw = field.raw_cells();
    EXPECT_LE(raw.size(), 3u) << "frame " << run.frames;
    for (const Cell& c : raw) {
      EXPECT_LE(std::max(std::abs(c.first - now.first), std::abs(c.second - now.second)), 2) << "frame " << run.frames;
    }
    if (const auto head = field.tank().locomotor->track_head(false).value_or(std::nullopt)) {
      EXPECT_TRUE(raw.contains({head->x / 256, head->y / 256})) << "frame " << run.frames;
    }
  }
  run.digest = field.world.state_hash();
  return run;
}

TEST(MovementWiring, AnOrderedTankDrivesAroundTheWallToItsCell) {
  // Searched at once, or waiting in the path batch for the next pass.
  for (const bool batched : {false, true}) {
    Field field;
    const Drive run = drive(field, {2, 3}, {9, 3}, 600, batched);
    ASSERT_EQ(field.cell(), (Cell{9, 3})) << "after " << run.frames << " frames, batched " << batched;
    EXPECT_EQ(run.batch_answered, batched);
    // Around the wall's end: down to the gap and back up, never through it.
    bool through_gap = false;
    for (const Cell& c : run.cells) through_gap = through_gap || (c.first == 6 && c.second >= 10);
    EXPECT_TRUE(through_gap);
    EXPECT_LT(run.cells.size(), 24u);
    // At rest it is listed and raw-marked in its cell alone.
    for (int i = 0; i < 30; ++i) field.step();
    EXPECT_EQ(field.cell(), (Cell{9, 3}));
    EXPECT_EQ(field.listed_cells(), (std::set<Cell>{{9, 3}}));
    EXPECT_EQ(field.raw_cells(), (std::set<Cell>{{9, 3}}));
  }
}

TEST(MovementWiring, TheSameOrderGivesTheSameWorld) {
  Field first;
  Field second;
  const Drive a = drive(first, {2, 3}, {9, 3}, 600);
  const Drive b = drive(second, {2, 3}, {9, 3}, 600);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.digest, b.digest);
}

// The cells and spots whose raw infantry bits are set, as (cell, spot).
std::set<std::pair<Cell, int>> raw_spots(Field& field) {
  std::set<std::pair<Cell, int>> spots;
  for (std::uint16_t y = 0; y < kField.size(); ++y) {
    for (std::uint16_t x = 0; x < kField[0].size(); ++x) {
      const auto* raw = field.world.substrate.raw_occupation.cells().get(x, y);
      if (raw == nullptr) continue;
      for (const int spot : {0, 2, 3, 4}) {
        if ((raw->ground & (1u << spot)) != 0) spots.insert({{x, y}, spot});
      }
    }
  }
  return spots;
}

Drive walk(Field& field, Cell from, Cell to, int frame_limit, bool batched = false) {
  if (batched) sim::world::path_searches::batch_path_searches(field.world);
  field.add_walker(from);
  EXPECT_TRUE(field.order_walker(to));
  Drive run;
  run.cells.push_back(field.walker_cell());
  for (; run.frames < frame_limit; ++run.frames) {
    field.step(kWalker);
    if (::testing::Test::HasFailure()) break;
    run.batch_answered = run.batch_answered || (field.world.path_batch && field.world.path_batch->stats.answered > 0);
    const Cell now = field.walker_cell();
    // The spots it heads for are never on the wall; on a diagonal step past
    // the wall's end its straight line may cut the corner of a wall cell.
    const auto* runtime =
        field.walker().locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>();
    if (runtime != nullptr && runtime->head) {
      const Cell head{runtime->head->x / 256, runtime->head->y / 256};
      EXPECT_FALSE(field.neighbours.paths.wall(head.first, head.second))
          << fmt::format("{},{}", head.first, head.second);
      EXPECT_TRUE(neighbouring(head, now)) << "frame " << run.frames;
    }
    EXPECT_TRUE(neighbouring(run.cells.back(), now));
    if (now != run.cells.back()) run.cells.push_back(now);
    // Listed in its own cell alone; its raw bits mark the spot it stands on
    // or the one it heads for, never more than one cell away.
    EXPECT_EQ(field.listed_cells(kWalker), std::set<Cell>{now}) << "frame " << run.frames;
    const auto spots = raw_spots(field);
    EXPECT_EQ(spots.size(), 1u) << "frame " << run.frames;
    for (const auto& [cell, spot] : spots) {
      EXPECT_TRUE(neighbouring(cell, now)) << "frame " << run.frames;
    }
    if (now == to && runtime != nullptr && !runtime->destination && !runtime->head) break;
  }
  run.digest = field.world.state_hash();
  return run;
}

// A mover whose extension-module terms modify its speed moves at the
// changed speed, driving and walking: twice as fast it arrives sooner, at
// half speed later, and without terms as it does with a factor of 1.
TEST(MovementWiring, AModuleSpeedFactorChangesTheMoversSpeed) {
  const Cell from{1, 1};
  const Cell to{5, 1};
  const auto frames_to_arrive = [&](std::optional<double> factor, std::uint64_t id) {
    Field field;
    if (id == kTank) {
      field.add_tank(from);
    } else {
      field.add_walker(from);
    }
    GameEntity& mover = *field.world.substrate.store.get_mut(id);
    if (factor) {
      EXPECT_TRUE(mover.seldom->module_modifiers.emplace().set_speed_factor(*factor));
    }
    EXPECT_TRUE(id == kTank ? field.order(to) : field.order_walker(to));
    const auto at = [&] {
      const GameEntity& e = *field.world.substrate.store.get(id);
      return Cell{e.position.rx, e.position.ry};
    };
    int frames = 0;
    for (; frames < 400 && at() != to && !::testing::Test::HasFailure(); ++frames) field.step(id);
    EXPECT_EQ(at(), to) << "factor " << factor.value_or(1.0);
    return frames;
  };
  for (const std::uint64_t id : {kTank, kWalker}) {
    const int plain = frames_to_arrive(std::nullopt, id);
    EXPECT_EQ(frames_to_arrive(1.0, id), plain) << id;
    EXPECT_LT(frames_to_arrive(2.0, id), plain) << id;
    EXPECT_GT(frames_to_arrive(0.5, id), plain) << id;
  }
}

// A burrowing tank's orders go through the world's burrowing setter: at
// rest, between cells that allow digging, it takes the cell as given (its
// NavQueue emptied); driving, a new order makes it stop at the cell it
// stands in, the new cell put first in its waypoint list.
TEST(MovementWiring, ABurrowingTanksOrdersGoThroughTheBurrowingSetter) {
  Field field;
  field.rules.objects[0].movement.movement_zone = rules::locomotor_type::MovementZone::Subterranean;
  field.add_tank({2, 3});
  sim::movement::navcom::push_nav_queue_front(field.tank(), NavTargetRef::cell(1, 1));
  ASSERT_TRUE(field.order({9, 3}));
  EXPECT_EQ(field.tank().navigation.nav_com, NavTargetRef::cell(9, 3));
  EXPECT_TRUE(field.tank().navigation.nav_queue().empty());
  EXPECT_TRUE(field.tank().navigation.nav_list().empty());

  for (int i = 0; i < 5; ++i) field.step();
  ASSERT_EQ(sim::movement::motion_query::is_moving(field.tank()), sim::movement::motion_query::kTrue);
  const Cell stand = field.cell();
  field.order({4, 8});
  EXPECT_EQ(field.tank().navigation.nav_com,
            NavTargetRef::cell(static_cast<std::uint16_t>(stand.first), static_cast<std::uint16_t>(stand.second)));
  ASSERT_EQ(field.tank().navigation.nav_list().size(), 1u);
  EXPECT_EQ(field.tank().navigation.nav_list()[0], NavTargetRef::cell(4, 8));

  // A unit whose type no longer resolves cannot be adjusted: the order
  // fails with the setter's error, the unit named.
  field.tank().type_ref = field.world.interner.intern("UNKNOWN");
  mw::WorldMovement movement(field.world, field.inputs, field.neighbours);
  const auto refused = sim::world::unit_destination::set_unit_destination(field.world, kTank, NavTargetRef::cell(9, 3),
                                                                          field.inputs, true, movement.services);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().cause, "Unit 3 burrowing destination: burrowing Unit type disappeared");
  EXPECT_EQ(refused.error().entity_id, kTank);
}

TEST(MovementWiring, AnOrderedWalkerWalksAroundTheWallToItsCell) {
  // Searched at once, or waiting in the path batch for the next pass.
  for (const bool batched : {false, true}) {
    Field field;
    const Drive run = walk(field, {2, 3}, {9, 3}, 900, batched);
    ASSERT_EQ(field.walker_cell(), (Cell{9, 3})) << "after " << run.frames << " frames, batched " << batched;
    EXPECT_EQ(run.batch_answered, batched);
    bool through_gap = false;
    for (const Cell& c : run.cells) through_gap = through_gap || (c.first == 6 && c.second >= 10);
    EXPECT_TRUE(through_gap);
    EXPECT_LT(run.cells.size(), 24u);
    // At rest it stands on the spot it recorded, listed and raw-marked there.
    const GameEntity& w = field.walker();
    const auto xy = sim::movement::ground_pose::position_world_xy(w.position);
    const auto spot = sim::locomotion::walk_head::spot_of(xy.x, xy.y);
    EXPECT_EQ(w.seldom->sub_cell, (decltype(w.seldom->sub_cell){true, spot}));
    EXPECT_EQ(raw_spots(field), (std::set<std::pair<Cell, int>>{{{9, 3}, spot}}));
    for (int i = 0; i < 30; ++i) field.step(kWalker);
    EXPECT_EQ(field.walker_cell(), (Cell{9, 3}));
    EXPECT_EQ(field.listed_cells(kWalker), (std::set<Cell>{{9, 3}}));
  }
}

TEST(MovementWiring, TheSameWalkGivesTheSameWorld) {
  Field first;
  Field second;
  const Drive a = walk(first, {2, 3}, {9, 3}, 900);
  const Drive b = walk(second, {2, 3}, {9, 3}, 900);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.digest, b.digest);
}

Drive glide(Field& field, Cell from, Cell to, int frame_limit, std::uint64_t id = kSkimmer,
            LocomotorKind kind = LocomotorKind::Hover) {
  field.add_tank(from, id, kind);
  EXPECT_TRUE(field.order(to, id));
  Drive run;
  run.cells.push_back(from);
  for (; run.frames < frame_limit && run.cells.back() != to; ++run.frames) {
    field.step(id);
    if (::testing::Test::HasFailure()) break;
    const GameEntity& e = *field.world.substrate.store.get(id);
    const Cell now{e.position.rx, e.position.ry};
    EXPECT_FALSE(field.neighbours.paths.wall(now.first, now.second)) << fmt::format("{},{}", now.first, now.second);
    EXPECT_TRUE(neighbouring(run.cells.back(), now)) << "frame " << run.frames;
    EXPECT_EQ(field.listed_cells(id), std::set<Cell>{now}) << "frame " << run.frames;
    if (now != run.cells.back()) run.cells.push_back(now);
  }
  run.digest = field.world.state_hash();
  return run;
}

TEST(MovementWiring, AnOrderedHoverGlidesAroundTheWallToItsCell) {
  Field field;
  const Drive run = glide(field, {2, 3}, {9, 3}, 900);
  ASSERT_EQ(run.cells.back(), (Cell{9, 3})) << "after " << run.frames << " frames";
  bool through_gap = false;
  for (const Cell& c : run.cells) through_gap = through_gap || (c.first == 6 && c.second >= 10);
  EXPECT_TRUE(through_gap);
  EXPECT_LT(run.cells.size(), 24u);
  // It settles in its cell and stays listed there alone.
  for (int i = 0; i < 60; ++i) field.step(kSkimmer);
  const GameEntity& e = *field.world.substrate.store.get(kSkimmer);
  EXPECT_EQ((Cell{e.position.rx, e.position.ry}), (Cell{9, 3}));
  EXPECT_EQ(field.listed_cells(kSkimmer), (std::set<Cell>{{9, 3}}));
}

TEST(MovementWiring, TheSameHoverOrderGivesTheSameWorld) {
  Field first;
  Field second;
  const Drive a = glide(first, {2, 3}, {9, 3}, 900);
  const Drive b = glide(second, {2, 3}, {9, 3}, 900);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.digest, b.digest);
}

TEST(MovementWiring, AnOrderedMechStridesAroundTheWallToItsCell) {
  Field field;
  const Drive run = glide(field, {2, 3}, {9, 3}, 900, kStrider, LocomotorKind::Mech);
  ASSERT_EQ(run.cells.back(), (Cell{9, 3})) << "after " << run.frames << " frames";
  bool through_gap = false;
  for (const Cell& c : run.cells) through_gap = through_gap || (c.first == 6 && c.second >= 10);
  EXPECT_TRUE(through_gap);
}

}  // namespace
