// The walk plans against the serial walk road: every frame of a walk across
// a small map, the same world is advanced once by the movement pass's plan
// and once by the locomotor turn, and the two worlds are compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "move_plan_support.h"
#include "movement_neighbours_fake.h"
#include "path_search_world.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/game_entity/wire.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/parallel_pass.h"
#include "sim/movement/path_batch.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash_entity.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/path_searches.h"
#include "util/save_codec/json.h"
#include "wall_field_support.h"

namespace {

using sim::entity_store::GameEntity;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::movement::locomotor::MovementLayer;
using sim::world::Simulation;
namespace mw = sim::world::movement_wiring;
namespace pp = sim::movement::parallel_pass;
using move_plan_support::kind_name;
using move_plan_support::OpenGate;
using Cell = std::pair<int, int>;

constexpr std::uint64_t kWalker = 4;
constexpr std::uint64_t kOther = 7;

// A wall runs down from the top in column 6 and leaves a gap in the bottom
// two rows.
const std::vector<std::string_view>& kField = wall_field::kGappedWall;
constexpr int kSide = 12;

// The kind, with how a wait or an admission takes its path.
std::string plan_name(const pp::MovePlan& plan) {
  if (const auto* fresh = std::get_if<pp::plan::WalkFreshHead>(&plan)) {
    return fresh->from_route ? "WalkFreshHead route" : "WalkFreshHead";
  }
  if (const auto* blocked = std::get_if<pp::plan::WalkBlocked>(&plan)) {
    if (blocked->route_mode != 2) return fmt::format("WalkBlocked route {}", blocked->route_mode);
    return blocked->request_kind != 255 ? "WalkBlocked request" : "WalkBlocked";
  }
  return kind_name(plan);
}

// A wall cell refuses entry (7); a held cell must be waited for (2) while
// the frame lies in the held span.
using Neighbours = wall_field::WallNeighbours;

// The field has no overlays to recalculate and no shroud.
struct ClearCrossing final : pp::WalkCrossHost {
  bool on_ground_layer(const GameEntity&) const override { return true; }
  bool cell_recalc_clean(std::uint16_t, std::uint16_t) const override { return true; }
  bool discovery_is_noop(const GameEntity&, std::uint16_t, std::uint16_t) const override { return true; }
};

// The entry answers the serial road asks, for the walker at its level.
struct FieldEntry final : pp::WalkEntryHost {
  const Simulation& world;
  Neighbours& neighbours;
  FieldEntry(const Simulation& w, Neighbours& n) : world(w), neighbours(n) {}
  std::optional<std::uint8_t> foot_entry_code(const GameEntity& walker, map::cell_grid::NativeCellIdentity cell,
                                              std::uint8_t direction) const override {
    const auto [x, y] = world.resolved_terrain_grid()->native_cell_coord(cell);
    const auto code = neighbours.foot_can_enter(world, walker.stable_id, x, y, direction, walker.position.z);
    if (!code) return std::nullopt;
    return *code;
  }
  bool crate_pickup_due(const GameEntity&, std::uint16_t x, std::uint16_t y) const override {
    return neighbours.crate_mark_at(
        world, sim::world::track_arming::TrackCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
};

// One world of the field with its neighbours and rules.
struct Side : wall_field::World<Neighbours> {
  Side() : World(kField) {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "STROLLER", 100, 4);
    neighbours.speeds.speed = 15 * 65536 * 24;
  }

  // A walker at rest at the offsets in the cell (its centre by default),
  // marked there.
  void add_walker(std::uint64_t id, Cell at, std::pair<int, int> offsets = {128, 128}) {
    wall_field::add_infantry(world, inputs, neighbours, id, at, "STROLLER", 100, true, offsets);
  }

  void order(std::uint64_t id, Cell to) {
    auto taken = wall_field::order_infantry(world, inputs, neighbours, id, to);
    ASSERT_TRUE(taken) << taken.error().message();
  }

  // The start of a frame: the frame number moves on and, with batching on,
  // the waiting path searches are answered.
  void begin_frame() {
    ++world.session.binary_frame;
    if (!world.path_batch) return;
    mw::WorldMovement movement(world, inputs, neighbours);
    wall_field::answer_waiting_searches(world, rules, movement.services);
  }

  void serial_step(std::uint64_t id) {
    auto moved = wall_field::serial_step(world, inputs, neighbours, id);
    ASSERT_TRUE(moved) << moved.error().message();
  }

  // The movement pass over the movers: their plans, applied in order, and
  // the refused ones run serially. Returns the plans.
  std::vector<pp::MovePlan> pass_step(const std::vector<std::uint64_t>& ids, bool no_route_peek) {
    mw::WorldMovement movement(world, inputs, neighbours);
    const sim::world::path_searches::WorldPathBatchHost batch_host(world, rules, movement.services);
    const OpenGate gate;
    const ClearCrossing crossing;
    const FieldEntry entry(world, neighbours);
    const auto* terrain = world.resolved_terrain_grid();
    pp::ParallelMoveView view{world.substrate.store, gate, terrain, terrain->shared_cell_dummy_handle(),
                              world.session.binary_frame};
    const mw::WorldFootSpeeds speeds(neighbours.foot_speed_host());
    view.speeds = &speeds;
    view.rules_speed = sim::movement::foot_speed::kF64One;
    view.path_grid = movement.services.path_grid();
    view.crossing = &crossing;
    view.raw = &world.substrate.raw_occupation;
    view.entry = &entry;
    view.path_batch = world.path_batch ? &*world.path_batch : nullptr;
    view.path_host = &batch_host;
    view.occupancy = &world.substrate.occupancy;
    view.foot_paths = &movement.services.foot_path_host();
    view.blockage_path_delay = rules.general.blockage_path_delay;
    view.path_delay = rules.general.path_delay_ticks();
    view.no_route_peek = no_route_peek;
    std::vector<pp::MovementJob> jobs;
    for (const std::uint64_t id : ids) {
      const auto slot = world.substrate.store.focused_slot(id);
      jobs.push_back({id, slot.index, slot.generation, false, std::nullopt});
    }
    std::vector<pp::MovePlan> plans;
    pp::compute_movement_batch(view, jobs, plans);
    pp::MoveWorld parts{world.substrate.store, world.slope_samples, world.session.binary_frame,
                        &world.substrate.occupancy};
    parts.raw = &world.substrate.raw_occupation;
    parts.terrain = terrain;
    parts.path_grid = movement.services.path_grid();
    parts.path_batch = world.path_batch ? &*world.path_batch : nullptr;
    const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);
    for (const std::size_t i : result.serial) {
      serial_step(jobs[i].id);
      plans[i] = pp::plan::Serial{};
    }
    return plans;
  }
};

// Everything of the world a movement step writes: each object's digest and
// saved record, the cell lists, the raw marks and the path batch with its
// ready answers.
std::vector<std::string> state_of(const Simulation& world) {
  std::vector<std::string> out;
  out.push_back(fmt::format("hash {}", world.state_hash()));
  const auto objects = sim::world::world_hash::stored_objects(world.substrate.store);
  for (const std::uint64_t digest :
       sim::world::world_hash::entity_digests_serial(world.substrate.store, {}, world.session, objects)) {
    out.push_back(fmt::format("digest {}", digest));
  }
  for (const GameEntity* e : objects) {
    out.push_back(*util::save_codec::to_json_text(sim::game_entity::wire::GameEntityWireRef::from_parts(*e, {}, 0)));
  }
  for (std::uint16_t y = 0; y < kSide; ++y) {
    for (std::uint16_t x = 0; x < kSide; ++x) {
      if (const auto* cell = world.substrate.occupancy.get(x, y)) {
        for (const auto& o : cell->occupants()) {
          out.push_back(fmt::format("list {},{}: {} layer {} spot {}", x, y, o.entity_id, static_cast<int>(o.layer),
                                    o.spot ? static_cast<int>(*o.spot) : -1));
        }
      }
      for (const auto layer : {MovementLayer::Ground, MovementLayer::Bridge}) {
        const auto o = world.substrate.raw_occupation.occupant_at(sim::occupancy::RawCell::at(x, y), layer);
        if (o.bits != 0 || o.owner) {
          out.push_back(fmt::format("raw {},{},{}: {:#x} {}", x, y, static_cast<int>(layer), o.bits,
                                    o.owner ? static_cast<std::int64_t>(o.owner->value) : -1));
        }
      }
    }
  }
  if (world.path_batch) {
    out.push_back(*util::save_codec::to_json_text(*world.path_batch));
    for (const auto& [id, slot] : world.path_batch->ready) {
      out.push_back(fmt::format("ready {}: key {} claimed {} kind {} urgency {}", id, slot.key.has_value(),
                                slot.claimed, slot.kind, slot.urgency));
    }
  }
  return out;
}

// The first line where the two states differ.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return fmt::format("road: {}\npass: {}", a[i], b[i]);
  }
  return fmt::format("{} lines against {}", a.size(), b.size());
}

struct Walk {
  // Per plan kind (Serial for the refused ones), the frames it was made on.
  std::map<std::string, int> plans;
  std::vector<std::string> differences;
  bool arrived = false;
  // The most directions a route plan left on the walker's path.
  std::size_t longest_route = 0;
};

// Walks the walker (and a second one, when given) to its cell: every frame
// the pass's world starts as a copy of the road's, and both take the frame.
struct Course {
  std::string name;
  bool batched = false;
  std::set<Cell> held = {};
  std::uint32_t held_from = 0;
  std::uint32_t held_until = 0;
  bool no_route_peek = false;
  std::pair<int, int> offsets = {128, 128};
  // The walker's ready routes are lengthened to 30 directions by steps east
  // and back west.
  bool long_routes = false;
  std::optional<Cell> other_from = std::nullopt;
  std::optional<Cell> other_to = std::nullopt;
};

Walk walk(const Course& course, Cell from, Cell to, int frame_limit) {
  Side road;
  Side pass;
  for (Side* side : {&road, &pass}) {
    side->neighbours.held = course.held;
    side->neighbours.held_from = course.held_from;
    side->neighbours.held_until = course.held_until;
  }
  if (course.batched) sim::world::path_searches::batch_path_searches(road.world);
  road.add_walker(kWalker, from, course.offsets);
  std::vector<std::uint64_t> ids = {kWalker};
  if (course.other_from) {
    road.add_walker(kOther, *course.other_from);
    ids.push_back(kOther);
  }
  road.order(kWalker, to);
  if (course.other_to) road.order(kOther, *course.other_to);
  Walk out;
  for (int frame = 0; frame < frame_limit; ++frame) {
    road.begin_frame();
    if (course.long_routes && road.world.path_batch && road.world.path_batch->ready.contains(kWalker)) {
      auto* route = std::get_if<sim::movement::path_batch::Route>(&road.world.path_batch->ready.at(kWalker).answer);
      while (route != nullptr && route->size() < 30) route->push_back(route->size() % 2 == 0 ? 2 : 6);
    }
    pass.world = road.world.clone();
    for (const std::uint64_t id : ids) road.serial_step(id);
    const std::vector<pp::MovePlan> plans = pass.pass_step(ids, course.no_route_peek);
    if (::testing::Test::HasFatalFailure()) return out;
    std::string kinds;
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const std::string name = plan_name(plans[i]);
      kinds += name + "; ";
      ++out.plans[name];
      if (name.find("route") != std::string::npos) {
        const auto& path = pass.world.substrate.store.get(ids[i])->navigation.path_replay;
        out.longest_route = std::max(out.longest_route, path.directions.size());
      }
    }
    const auto a = state_of(road.world);
    const auto b = state_of(pass.world);
    if (a != b) {
      out.differences.push_back(fmt::format("{} frame {} ({}):\n{}", course.name, road.world.session.binary_frame,
                                            kinds, first_difference(a, b)));
    }
    const GameEntity& w = *road.world.substrate.store.get(kWalker);
    const auto* runtime = w.locomotor->runtime_payload.get_if<WalkRuntime>();
    if (Cell{w.position.rx, w.position.ry} == to && runtime != nullptr && !runtime->destination && !runtime->head) {
      out.arrived = true;
      break;
    }
  }
  return out;
}

TEST(WalkPlanRoad, EveryAppliedPlanGivesTheWorldOfTheSerialRoad) {
  // The cells around the walker's start, held for its first frames.
  const std::set<Cell> around = {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}};
  // The gap at the wall's end, held while the walker gets there.
  const std::set<Cell> gap = {{6, 10}, {6, 11}};
  struct Case {
    Course course;
    // Kinds the walk must have applied at least once.
    std::vector<std::string> kinds;
    // Kinds it must not have made.
    std::vector<std::string> never = {};
  };
  const std::vector<Case> cases = {
      {{.name = "searched at once"}, {"WalkStep", "WalkCrossCell", "WalkFreshHead"}},
      {{.name = "batched", .batched = true}, {"WalkDeferPath", "WalkStep", "WalkCrossCell", "WalkFreshHead"}},
      // Off the centre of its cell, its first admission takes the batched
      // route in the pass.
      {{.name = "batched, off the centre", .batched = true, .offsets = {200, 60}},
       {"WalkDeferPath", "WalkFreshHead route"}},
      {{.name = "batched, long routes", .batched = true, .offsets = {200, 60}, .long_routes = true},
       {"WalkFreshHead route"}},
      {{.name = "held, searched at once", .held = around, .held_from = 0, .held_until = 150}, {"WalkBlocked"}},
      // The route's first cell is held: the wait restarts its timer and asks
      // again; later waits take the next batched routes.
      {{.name = "held, batched", .batched = true, .held = around, .held_from = 0, .held_until = 150},
       {"WalkBlocked", "WalkBlocked request", "WalkBlocked route 0", "WalkBlocked route 1"}},
      {{.name = "held at the gap, batched", .batched = true, .held = gap, .held_from = 0, .held_until = 250},
       {"WalkBlocked", "WalkBlocked request", "WalkBlocked route 1"}},
      {{.name = "held, batched, no route peek",
        .batched = true,
        .held = around,
        .held_from = 0,
        .held_until = 150,
        .no_route_peek = true},
       {"WalkBlocked request"},
       {"WalkBlocked route 0", "WalkBlocked route 1", "WalkFreshHead route"}},
      {{.name = "two walkers, batched", .batched = true, .other_from = Cell{3, 4}, .other_to = Cell{9, 4}},
       {"WalkStep", "WalkCrossCell", "WalkFreshHead", "WalkIdle"}},
  };
  for (const Case& c : cases) {
    const Walk run = walk(c.course, {2, 3}, {9, 3}, 900);
    EXPECT_TRUE(run.arrived) << c.course.name;
    // A route of 30 directions keeps its first 24.
    if (c.course.long_routes) {
      EXPECT_EQ(run.longest_route, 24u) << c.course.name;
    }
    for (const std::string& difference : run.differences) ADD_FAILURE() << difference;
    for (const std::string& kind : c.kinds) EXPECT_TRUE(run.plans.contains(kind)) << c.course.name << ": " << kind;
    for (const std::string& kind : c.never) EXPECT_FALSE(run.plans.contains(kind)) << c.course.name << ": " << kind;
  }
}

}  // namespace
