#include "sim/world_movers/movement_wiring/tunnel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "map/tube_facts.h"
#include "movement_neighbours_fake.h"
#include "path_search_world.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/tube_travel.h"
#include "wall_field_support.h"

namespace {

using locomotion_kind = rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::GameEntity;
using sim::locomotion::tunnel_movement::TunnelState;
using sim::world::Simulation;
namespace mw = sim::world::movement_wiring;
using Cell = std::pair<int, int>;

constexpr std::uint64_t kMover = 3;

// The entry test of a unit arriving underground refuses the blocked cell;
// the nearby-cell search of the arrival answers `refuge`; damage calls are
// recorded.
class Neighbours final : public mw::QuietNeighbours {
 public:
  explicit Neighbours(const Simulation& world) : QuietNeighbours(world) {}

  std::optional<Cell> blocked;
  std::optional<sim::world::underground_travel::Cell> refuge;
  std::vector<std::pair<std::uint8_t, sim::world::sim_combat_commit::DamageCall>> damage_calls;

  util::Result<std::int32_t> tunnel_mover_can_enter(Simulation&, std::uint64_t, const DriveCoord& at) override {
    return blocked == Cell{at.x / 256, at.y / 256} ? 1 : 0;
  }
  std::optional<sim::world::underground_travel::Cell> nearby_arrival_cell(const Simulation&, std::uint64_t,
                                                                          const DriveCoord&, bool in_zone) override {
    return in_zone ? refuge : std::nullopt;
  }
  void queue_damage_call(std::uint8_t kind, const sim::world::sim_combat_commit::DamageCall& call) override {
    damage_calls.emplace_back(kind, call);
  }
};

struct Field : wall_field::World<Neighbours> {
  explicit Field(Simulation built) : World(std::move(built)) {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "DIGGER", 300, 8).combat.rot = 5;
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4);
    rules.general.dig_sound = "DIGSND";
    neighbours.speeds.speed = 6;
  }

  // A unit of the type at rest in the cell with the locomotor, marked there.
  GameEntity& add(Cell at, locomotion_kind kind) {
    return wall_field::add_vehicle(world, inputs, neighbours, kMover, at, "DIGGER", 300, kind);
  }

  // An infantryman of its type at rest on the centre spot of the cell,
  // walking, marked there.
  GameEntity& add_walker(Cell at) {
    return wall_field::add_infantry(world, inputs, neighbours, kMover, at, "TROOPER", 100, false);
  }

  GameEntity& mover() { return *world.substrate.store.get_mut(kMover); }
  Cell cell() { return {mover().position.rx, mover().position.ry}; }

  bool order(Cell to) {
    auto taken = wall_field::order_unit(world, inputs, neighbours, kMover, to);
    EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
    return taken.value_or(false);
  }

  // One frame's movement stage as the object turn runs it: the tube turn
  // for a tube traveller, else the locomotor step.
  sim::world::object_turn::MovementOutcome step() {
    ++world.session.binary_frame;
    mw::WorldMovement movement(world, inputs, neighbours);
    const bool in_tube = sim::world::tube_travel::active_tube(mover()) != nullptr;
    auto moved = in_tube ? movement.turn.tube_object_turn(world, inputs, kMover)
                         : movement.turn.process_active_locomotor(world, inputs, kMover);
    EXPECT_TRUE(moved) << (moved ? "" : moved.error().message());
    return moved.value_or(sim::world::object_turn::MovementOutcome{});
  }

  std::set<Cell> listed_cells() { return wall_field::listed_cells(world, kMover); }
  const sim::locomotion::tunnel_movement::TunnelRuntime& tunnel() { return *mover().locomotor->tunnel_runtime(); }
};

struct Burrow {
  std::vector<TunnelState> states;
  std::int32_t deepest = 0;
  bool listed_underground = false;
  std::size_t sounds = 0;
  int frames = 0;
  std::uint64_t digest = 0;
};

// Orders the unit across the wall and steps it until it is at rest again.
Burrow burrow(Field& field, Cell from, Cell to, int frame_limit) {
  field.add(from, locomotion_kind::Tunnel);
  EXPECT_TRUE(field.order(to));
  Burrow run;
  run.states.push_back(field.tunnel().state);
  for (; run.frames < frame_limit && field.world.substrate.store.get(kMover) != nullptr; ++run.frames) {
    EXPECT_TRUE(field.step().processed) << "frame " << run.frames;
    if (::testing::Test::HasFailure()) break;
    const TunnelState state = field.tunnel().state;
    if (state != run.states.back()) run.states.push_back(state);
    const std::int32_t z = field.mover().position.exact_z_leptons.value_or(0);
    run.deepest = std::min(run.deepest, z);
    if (state == TunnelState::Digging && !field.listed_cells().empty()) run.listed_underground = true;
    if (state == TunnelState::Idle) break;
  }
  for (const auto& event : field.world.sound_events.events()) {
    if (event.sound == rules::sound_ini::SoundReference::by_name("DIGSND")) ++run.sounds;
  }
  run.digest = field.world.state_hash();
  return run;
}

Simulation walled() { return path_search_world::world_on(wall_field::kFullWall); }

TEST(MovementWiringTunnel, AnOrderedTunnellerDigsUnderTheWallAndSurfacesAtItsCell) {
  Field field(walled());
  const Burrow run = burrow(field, {2, 4}, {9, 4}, 400);
  ASSERT_EQ(field.tunnel().state, TunnelState::Idle) << "after " << run.frames << " frames";
  EXPECT_EQ(run.states, (std::vector<TunnelState>{TunnelState::PreDigIn, TunnelState::DiggingIn, TunnelState::DugIn,
                                                  TunnelState::Digging, TunnelState::PreDigOut, TunnelState::DiggingOut,
                                                  TunnelState::Idle}));
  // It went one cell's depth down, off the map's occupancy while under it,
  // and stands on the ground at its cell, listed there alone.
  EXPECT_EQ(run.deepest, -256);
  EXPECT_FALSE(run.listed_underground);
  EXPECT_EQ(field.cell(), (Cell{9, 4}));
  EXPECT_EQ(field.mover().position.exact_z_leptons.value_or(0), 0);
  EXPECT_EQ(field.listed_cells(), (std::set<Cell>{{9, 4}}));
  EXPECT_FALSE(field.mover().navigation.nav_com);
  // The dig sound played twice digging in and once coming up through the
  // surface layer.
  EXPECT_EQ(run.sounds, 3u);
  EXPECT_TRUE(field.neighbours.damage_calls.empty());
}

TEST(MovementWiringTunnel, TheSameBurrowGivesTheSameWorld) {
  Field first(walled());
  Field second(walled());
  const Burrow a = burrow(first, {2, 4}, {9, 4}, 400);
  const Burrow b = burrow(second, {2, 4}, {9, 4}, 400);
  EXPECT_EQ(a.states, b.states);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.digest, b.digest);
}

TEST(MovementWiringTunnel, AnOrderIsRefusedWhileTheUnitCannotMove) {
  struct Case {
    const char* name;
    void (*hold)(GameEntity&, std::int32_t frame);
    bool refused;
  };
  const Case cases[] = {
      {"free", [](GameEntity&, std::int32_t) {}, false},
      {"under EMP", [](GameEntity& e, std::int32_t) { e.emp.write().remaining = 5; }, true},
      {"warped out", [](GameEntity& e, std::int32_t) { e.being_warped_out = true; }, true},
      {"held by a parasite",
       [](GameEntity& e, std::int32_t frame) { e.parasite.paralysis = sim::timer::CdTimer::started(frame, 10); }, true},
      {"parasite time run out",
       [](GameEntity& e, std::int32_t frame) { e.parasite.paralysis = sim::timer::CdTimer::started(frame - 20, 10); },
       false},
  };
  for (const Case& c : cases) {
    Field field(walled());
    field.world.session.binary_frame = 100;
    c.hold(field.add({2, 4}, locomotion_kind::Tunnel), 100);
    mw::WorldMovement movement(field.world, field.inputs, field.neighbours);
    movement.services.tunnel_move_to(kMover, DriveCoord{9 * 256 + 128, 4 * 256 + 128, 0});
    EXPECT_EQ(field.tunnel().state, c.refused ? TunnelState::Idle : TunnelState::PreDigIn) << c.name;
    EXPECT_EQ(field.tunnel().destination == DriveCoord{}, c.refused) << c.name;
  }
}

TEST(MovementWiringTunnel, ABlockedArrivalSurfacesNearbyOrDestroysTheUnit) {
  struct Case {
    const char* name;
    std::optional<sim::world::underground_travel::Cell> refuge;
    std::optional<Cell> surfaces_at;
  };
  for (const Case& c : {Case{"a passable cell nearby", sim::world::underground_travel::Cell{10, 5}, Cell{10, 5}},
                        Case{"nowhere to come up", std::nullopt, std::nullopt}}) {
    Field field(walled());
    field.neighbours.blocked = Cell{9, 4};
    field.neighbours.refuge = c.refuge;
    const Burrow run = burrow(field, {2, 4}, {9, 4}, 400);
    if (c.surfaces_at) {
      EXPECT_EQ(field.tunnel().state, TunnelState::Idle) << c.name;
      EXPECT_EQ(field.cell(), *c.surfaces_at) << c.name;
      EXPECT_EQ(field.listed_cells(), std::set<Cell>{*c.surfaces_at}) << c.name;
      EXPECT_TRUE(field.neighbours.damage_calls.empty()) << c.name;
      continue;
    }
    // The unit deals itself its own health as a damage call and waits at the
    // arrival point underground, unlisted.
    ASSERT_FALSE(field.neighbours.damage_calls.empty()) << c.name;
    const auto& [kind, call] = field.neighbours.damage_calls.front();
    EXPECT_EQ(kind, sim::world::sim_combat_commit::kDamageCallFollowUp) << c.name;
    EXPECT_EQ(call.entity, kMover) << c.name;
    EXPECT_EQ(call.damage, 300) << c.name;
    EXPECT_EQ(field.cell(), (Cell{9, 4})) << c.name;
    EXPECT_EQ(field.mover().position.exact_z_leptons, -256) << c.name;
    EXPECT_TRUE(field.listed_cells().empty()) << c.name;
    EXPECT_GT(run.frames, 0) << c.name;
  }
}

// An open field whose tube runs east from (2, 5) to its exit at (8, 5).
Simulation tubed() {
  auto grid = path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"));
  map::tube_facts::TubeFact tube;
  tube.entry = {2, 5};
  tube.exit = {8, 5};
  tube.direction = 2;
  tube.path_steps.assign(6, 2);
  grid.tube_facts.push_back(std::move(tube));
  grid.cells.at_mut(5 * 12 + 2).tube_index = map::tube_facts::TubeId{0};
  return path_search_world::world_on(grid);
}

struct Ride {
  std::vector<Cell> cells;
  bool listed_inside = false;
  int frames = 0;
  std::uint64_t digest = 0;
};

// A unit whose foot path takes the tube step on the entrance enters through
// the drive-track tube head and rides until it is out.
// An infantryman enters through the walk tube head instead.
Ride ride(Field& field, int frame_limit, bool infantry = false) {
  GameEntity& e = infantry ? field.add_walker({2, 5}) : field.add({2, 5}, locomotion_kind::Drive);
  if (!infantry) e.locomotor->ensure_installed_track_state();
  e.navigation.path_replay.directions = {8};
  e.navigation.path_replay.cursor = 0;
  {
    mw::WorldMovement movement(field.world, field.inputs, field.neighbours);
    auto entered =
        infantry ? mw::walk_tube_head(movement.services, kMover) : mw::track_tube_head(movement.services, kMover);
    EXPECT_TRUE(entered && *entered) << (entered ? "" : entered.error().message());
  }
  Ride run;
  run.cells.push_back(field.cell());
  for (; run.frames < frame_limit && sim::world::tube_travel::active_tube(field.mover()) != nullptr; ++run.frames) {
    if (!field.listed_cells().empty()) run.listed_inside = true;
    EXPECT_TRUE(field.step().processed) << "frame " << run.frames;
    if (::testing::Test::HasFailure()) break;
    if (field.cell() != run.cells.back()) run.cells.push_back(field.cell());
  }
  run.digest = field.world.state_hash();
  return run;
}

TEST(MovementWiringTunnel, AUnitOnATubeEntranceRidesTheTubeAndComesOutAtItsExit) {
  Field field(tubed());
  const Ride run = ride(field, 300);
  ASSERT_FALSE(field.mover().low_bridge_tube_state) << "after " << run.frames << " frames";
  // Cell by cell along the tube, unlisted inside, then listed at the exit's
  // centre alone, at full speed and facing along the tube's exit.
  EXPECT_EQ(run.cells, (std::vector<Cell>{{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}));
  EXPECT_FALSE(run.listed_inside);
  const auto xy = sim::movement::ground_pose::position_world_xy(field.mover().position);
  EXPECT_EQ(xy, (sim::movement::ground_pose::WorldXy{8 * 256 + 128, 5 * 256 + 128}));
  EXPECT_EQ(field.listed_cells(), (std::set<Cell>{{8, 5}}));
  EXPECT_EQ(field.mover().foot_speed.applied_fraction(), 65536u);
  // After the exit the unit's turn is its locomotor step again.
  EXPECT_TRUE(field.step().processed);
  EXPECT_EQ(field.cell(), (Cell{8, 5}));
}

TEST(MovementWiringTunnel, AnInfantrymanOnATubeEntranceWalksOutAtItsExit) {
  Field field(tubed());
  const Ride run = ride(field, 300, true);
  ASSERT_FALSE(field.mover().low_bridge_tube_state) << "after " << run.frames << " frames";
  EXPECT_EQ(run.cells, (std::vector<Cell>{{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}));
  EXPECT_FALSE(run.listed_inside);
  // It stands on a spot of the exit cell that it holds, listed there alone.
  const GameEntity& e = field.mover();
  const auto xy = sim::movement::ground_pose::position_world_xy(e.position);
  EXPECT_EQ(field.cell(), (Cell{8, 5}));
  EXPECT_TRUE(e.seldom->sub_cell.held);
  EXPECT_EQ(field.listed_cells(), (std::set<Cell>{{8, 5}}));
  const auto* raw = field.world.substrate.raw_occupation.cells().get(8, 5);
  ASSERT_NE(raw, nullptr);
  EXPECT_NE(raw->ground & 0x1F, 0) << fmt::format("{},{}", xy.x, xy.y);
}

TEST(MovementWiringTunnel, TheSameRideGivesTheSameWorld) {
  Field first(tubed());
  Field second(tubed());
  const Ride a = ride(first, 300);
  const Ride b = ride(second, 300);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.digest, b.digest);
}

}  // namespace
