/*
 * Checks teleport_move_to, which turns a requested target into a landing point and arms the warp
 * towards it. A move is first refused if the object cannot act. Otherwise the old mark is cleared,
 * a landing point is resolved by category and the result is marked again: units take cell centres,
 * infantry take spots within a cell. A move without a landing point returns false and drops the
 * destination, while a missing owner or missing inputs return an error. The last test covers the
 * warp-out animation.
 */
#include "sim/locomotion/teleport_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/ruleset/general.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_grid.h"

namespace {

using namespace sim::locomotion::teleport_process;
using map::entities::EntityCategory;
using rules::locomotor_type::LocomotorKind;
using sim::game_entity::GameEntity;
using sim::locomotion::teleport_movement::TeleportPhase;
using sim::locomotion::teleport_movement::TeleportRuntime;

// The public fields script the answers. Marks, placements, nearby searches and dropped
// destinations are logged, while plain queries are not, so an exact comparison of calls covers the
// side effects and not how often something was asked.
class FakeTeleportHost : public TeleportHost {
 public:
  std::vector<std::string> calls;
  bool latch = false;
  bool warping_in = false;
  bool inputs = true;
  std::optional<std::uint8_t> spot;
  // 0 lets infantry enter the cell; the tests use 1 as a blocked answer.
  util::Result<std::int32_t> can_enter = 0;
  bool mover_enters = true;
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby;
  util::Result<void> spawned;
  std::string spawn_seen;

  void object_raw_receiver_at(std::uint64_t, const DriveCoord& p, bool set) override {
    calls.push_back(fmt::format("{} {} {} {}", set ? "mark" : "clear", p.x, p.y, p.z));
  }
  bool chrono_warp_latch(std::uint64_t) override { return latch; }
  bool is_warping_in(std::uint64_t) override { return warping_in; }
  bool unit_row_linked(std::uint64_t) override { return false; }
  void assign_null_destination(std::uint64_t) override { calls.push_back("null_destination"); }
  bool infantry_destination_inputs_available(std::uint64_t) override { return inputs; }
  bool mission_ready_to_commence(std::uint64_t) override { return false; }
  util::Result<void> commence_mission(std::uint64_t) override { return {}; }
  std::optional<std::uint8_t> place_infantry_in_native_cell(sim::occupancy::RawCell cell, MovementLayer,
                                                            const DriveCoord&, bool) override {
    calls.push_back(fmt::format("place {} {}", cell.x, cell.y));
    return spot;
  }
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t, map::cell_grid::NativeCellIdentity) override {
    return can_enter;
  }
  util::Result<bool> mover_can_enter(std::uint64_t, std::int32_t, std::int32_t) override { return mover_enters; }
  std::optional<TypeMovement> type_movement(std::uint64_t) override { return TypeMovement{}; }
  sim::locomotion::teleport_movement::FoundationSize foundation_size(std::uint64_t) override { return {}; }
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(std::int32_t, std::int32_t, std::uint32_t,
                                                                            TypeMovement, bool) override {
    calls.push_back("nearby");
    return nearby;
  }
  util::Result<DriveCoord> nav_target_coordinate(std::uint64_t) override { return DriveCoord{3 * 256, 128, 0}; }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t) override { return DriveCoord{128, 128, 0}; }
  util::Result<bool> foot_should_be_on_bridge(std::uint64_t) override { return false; }
  util::Result<void> spawn_anim(std::string_view name, std::int16_t cx, std::int16_t cy, std::int32_t fx,
                                std::int32_t fy, std::uint8_t level) override {
    spawn_seen = fmt::format("{} {} {} {} {} {}", name, cx, cy, fx, fy, level);
    return spawned;
  }
};

GameEntity teleporter(EntityCategory category, const DriveCoord& at) {
  GameEntity e;
  e.stable_id = 1;
  e.category = category;
  e.position.put_location({at.x, at.y, at.z});
  sim::movement::locomotor::LocomotorState locomotor;
  locomotor.kind = LocomotorKind::Teleport;
  locomotor.runtime_payload =
      sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Teleport, 0);
  e.locomotor = std::move(locomotor);
  // Gives every object a target to lose, so that a dropped destination can be seen.
  e.navigation.nav_com = sim::components::NavTargetRef::cell(4, 0);
  return e;
}

// world refers to the members above it, so it comes last, and tests change its fields in place to
// switch the extension form, terrain or zones.
struct Bench {
  sim::entity_store::EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  map::resolved_terrain::grid::ResolvedTerrainGrid grid =
      map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(8, 2, path_grid_support::open_cells(8, 2));
  rules::ruleset::general::GeneralRules rules;
  FakeTeleportHost host;
  TeleportWorld world{store, occupancy, &grid, nullptr, rules, false, "WarpOut", host, 0};

  std::uint64_t add(GameEntity e) { return store.insert_with_hot(std::move(e), sim::entity_store::HotRow{}); }
  const TeleportRuntime& runtime(std::uint64_t id) {
    return *store.get(id)->locomotor->runtime_payload.get_if<TeleportRuntime>();
  }
};

TEST(TeleportProcess, RefusedMovesDropTheNavigationTarget) {
  struct Case {
    const char* what;
    void (*set)(GameEntity&, Bench&);
  };
  const Case cases[] = {
      {"emp", [](GameEntity& e, Bench&) { e.emp.write().remaining = 3; }},
      {"paralysed",
       [](GameEntity& e, Bench&) {
         // Started at 0 with a length of 10, so it is still running when the move is requested.
         e.parasite.paralysis = sim::timer::CdTimer{0, 10};
       }},
      {"warped out", [](GameEntity& e, Bench&) { e.being_warped_out = true; }},
      {"warping in", [](GameEntity&, Bench& b) { b.host.warping_in = true; }},
      {"unpowered",
       [](GameEntity& e, Bench& b) {
         // Lost power refuses a move in the extension form alone, so both settings are needed
         // here.
         b.world.onyx_form = true;
         e.locomotor->powered = false;
       }},
  };
  for (const Case& c : cases) {
    Bench bench;
    auto e = teleporter(EntityCategory::Unit, {128, 128, 0});
    c.set(e, bench);
    const auto id = bench.add(std::move(e));
    // The result must hold the value false: a refusal is a normal answer, and an error would fail
    // this comparison.
    EXPECT_EQ(teleport_move_to(bench.world, id, {3 * 256, 128, 0}, false), false) << c.what;
    EXPECT_FALSE(bench.store.get(id)->navigation.nav_com) << c.what;
    // No clear and no mark, so a refused object keeps its place in the cells untouched.
    EXPECT_TRUE(bench.host.calls.empty()) << c.what;
  }
  // Outside the extension form power does not matter.
  Bench bench;
  auto e = teleporter(EntityCategory::Unit, {128, 128, 0});
  e.locomotor->powered = false;
  const auto id = bench.add(std::move(e));
  EXPECT_EQ(teleport_move_to(bench.world, id, {3 * 256, 128, 0}, false), true);
  // An id that is not in the store is an error, unlike the refusals above.
  EXPECT_EQ(teleport_move_to(bench.world, 42, {0, 0, 0}, false).error().message(), "Teleport MoveTo lost owner");
}

TEST(TeleportProcess, UnitsLandOnCellCentresOrKeepTheirOldPoint) {
  Bench bench;
  const auto id = bench.add(teleporter(EntityCategory::Unit, {128, 128, 0}));
  // The target (778, 266) lies in cell (3, 1), whose centre is (896, 384).
  ASSERT_EQ(teleport_move_to(bench.world, id, {3 * 256 + 10, 256 + 10, 0}, false), true);
  EXPECT_EQ(bench.runtime(id).resolved, (DriveCoord{3 * 256 + 128, 256 + 128, 0}));
  EXPECT_EQ(bench.runtime(id).warp->phase, TeleportPhase::Relocate);
  // Nothing was resolved before, so the clear uses the object's own position (128, 128). Later
  // moves clear the last resolved point instead.
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"clear 128 128 0", "mark 896 384 0", "mark 896 384 0"}));

  // Blocked with no passable cell nearby: the previous point holds.
  bench.host.calls.clear();
  bench.host.mover_enters = false;
  ASSERT_EQ(teleport_move_to(bench.world, id, {5 * 256, 256, 0}, false), true);
  EXPECT_EQ(bench.runtime(id).resolved, (DriveCoord{896, 384, 0}));
  // The nearby search sits between the clear and the mark, so the object's own mark is gone while
  // cells are tested. The old point is marked again afterwards, or the object would be left
  // unmarked.
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"clear 896 384 0", "nearby", "mark 896 384 0"}));

  // A nearby cell: its centre.
  bench.host.nearby = std::pair{6, 1};
  ASSERT_EQ(teleport_move_to(bench.world, id, {5 * 256, 256, 0}, false), true);
  EXPECT_EQ(bench.runtime(id).resolved, (DriveCoord{6 * 256 + 128, 384, 0}));

  // A target in cell (0, 0) never resolves a new point; without an old one
  // the move fails and the destination is dropped.
  Bench fresh;
  // The object stands off a cell centre, so the log shows that its own point is restored as it was
  // and not rounded to a centre.
  const auto other = fresh.add(teleporter(EntityCategory::Unit, {300, 300, 0}));
  ASSERT_EQ(teleport_move_to(fresh.world, other, {100, 100, 0}, false), false);
  EXPECT_EQ(fresh.runtime(other).resolved, std::nullopt);
  EXPECT_EQ(fresh.host.calls, (std::vector<std::string>{"clear 300 300 0", "mark 300 300 0", "null_destination"}));
}

TEST(TeleportProcess, InfantryLandOnSpotsOrBesideTheirNavigationObject) {
  Bench bench;
  const auto id = bench.add(teleporter(EntityCategory::Infantry, {128, 128, 0}));
  bench.host.spot = 3;
  ASSERT_EQ(teleport_move_to(bench.world, id, {4 * 256 + 20, 20, 0}, false), true);
  // Spot 3 lies at (64, 192) within the cell, so in cell (4, 0) it is (1088, 192), wherever in the
  // cell the target was.
  EXPECT_EQ(bench.runtime(id).resolved, (DriveCoord{4 * 256 + 64, 192, 0}));

  // A blocked landing without a navigation object: no landing point.
  bench.host.calls.clear();
  bench.host.can_enter = 1;
  ASSERT_EQ(teleport_move_to(bench.world, id, {5 * 256 + 20, 20, 0}, false), false);
  // Unlike a unit, infantry does not keep the previous point: the resolved spot of the first move
  // is gone.
  EXPECT_EQ(bench.runtime(id).resolved, std::nullopt);

  // With one but no zone grid the resolution fails, which counts as no
  // landing point.
  bench.store.get_mut(id)->navigation.nav_com = sim::components::NavTargetRef::object(9);
  bench.host.nearby = std::pair{2, 1};
  // Called directly, the fallback reports why it failed. The move below turns the same failure
  // into a plain false, so its caller cannot tell it from a blocked cell.
  EXPECT_EQ(teleport_infantry_object_fallback(bench.world, id, false, false).error().message(),
            "Teleport resolution requires zone topology");
  ASSERT_EQ(teleport_move_to(bench.world, id, {5 * 256 + 20, 20, 0}, false), false);

  // With zones: a spot in the passable cell beside the object.
  const auto path = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(bench.grid, nullptr);
  auto zones = sim::pathfinding::zone_map::ZoneGrid::build_with_native_map_context(
      path, bench.grid, {}, std::nullopt, map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000});
  ASSERT_TRUE(zones.has_value()) << zones.error().message();
  // A pointer to the local zones, which must outlive the calls below.
  bench.world.zones = &*zones;
  ASSERT_EQ(teleport_move_to(bench.world, id, {5 * 256 + 20, 20, 0}, false), true);
  // The same spot 3, now in cell (2, 1): 512 + 64 = 576 and 256 + 192 = 448. The navigation object
  // survived the failed moves because the fake logs a dropped destination without clearing it in
  // the store.
  EXPECT_EQ(bench.runtime(id).resolved, (DriveCoord{2 * 256 + 64, 256 + 192, 0}));

  // Missing class inputs or missing terrain surface as errors, where a failed fallback counted as
  // no landing point. The inputs are restored first so that the second error can come from the
  // terrain alone.
  bench.host.inputs = false;
  EXPECT_EQ(teleport_move_to(bench.world, id, {0, 0, 0}, false).error().message(),
            "Teleport Infantry resolution requires available class inputs");
  bench.host.inputs = true;
  bench.world.terrain = nullptr;
  EXPECT_EQ(teleport_move_to(bench.world, id, {0, 0, 0}, false).error().message(),
            "Teleport resolution requires map cells");
}

TEST(TeleportProcess, LatchedMovesKeepTheirLandingPoint) {
  Bench bench;
  bench.host.latch = true;
  auto e = teleporter(EntityCategory::Unit, {128, 128, 0});
  // The point is not a cell centre and is far from the target (1280, 256), so a fresh resolution
  // would change it visibly.
  e.locomotor->runtime_payload.get_if<TeleportRuntime>()->resolved = DriveCoord{700, 700, 0};
  const auto id = bench.add(std::move(e));
  ASSERT_EQ(teleport_move_to(bench.world, id, {5 * 256, 256, 0}, false), true);
  EXPECT_TRUE(bench.runtime(id).requested);
  // A latched move records the request but arms no warp.
  EXPECT_FALSE(bench.runtime(id).warp);
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"clear 700 700 0", "mark 700 700 0", "mark 700 700 0"}));

  // Without a landing point only the current position is marked, never
  // (0, 0, 0), and the destination is dropped.
  Bench bare;
  // The runtime starts with no resolved point, so there is nothing for the latch to keep.
  bare.host.latch = true;
  const auto other = bare.add(teleporter(EntityCategory::Unit, {128, 128, 0}));
  ASSERT_EQ(teleport_move_to(bare.world, other, {5 * 256, 256, 0}, false), false);
  EXPECT_EQ(bare.host.calls, (std::vector<std::string>{"clear 128 128 0", "mark 128 128 0", "null_destination"}));
}

TEST(TeleportProcess, WarpOutSpawnsAtTheObjectsPoint) {
  Bench bench;
  bench.world.warp_out = "warpOut";
  // The point splits into cell and offset: 320 is cell 1 plus 64 and 544 is cell 2 plus 32. The
  // offsets are passed shifted left by 16 bits, so 64 becomes 4194304 and 32 becomes 2097152.
  // Height 300 arrives as level 2, which fits 104 units a level, rounded down.
  const auto id = bench.add(teleporter(EntityCategory::Unit, {256 + 64, 512 + 32, 300}));
  teleport_warp_out(bench.world, id);
  EXPECT_EQ(bench.host.spawn_seen, "WARPOUT 1 2 4194304 2097152 2");
  // A failed spawn must not stop the warp, so returning normally is what this last call checks.
  bench.host.spawned = std::unexpected(util::Error("no such animation"));
  teleport_warp_out(bench.world, id);  // logged only
}

}  // namespace
