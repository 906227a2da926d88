/*
 * Exercises the track functions reached through the `th` alias, from plain accessors to forced
 * tracks, arrival, idle missions and the saved slope state. A typical test configures an entity,
 * moves it into an `EntityStore`, calls one function by id, then checks the answer, the state left
 * in the store and the calls a fake recorded. The fakes stand in for the world, speed, navigation
 * and occupation lookups, and tests steer them through public fields. Where a function takes a
 * `ship` flag, the flag picks which of two separate locomotor runtimes is read or written.
 */
#include "sim/movement/track_host.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/track_continuation.h"
#include "sim/movement/track_speed.h"
#include "util/save_codec/json.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
using sim::movement::track_speed::ModuleSpeedFactor;
using sim::movement::track_speed::WorldXy;
using util::native_x87::NativeF64Bits;
namespace th = sim::movement::track_host;

// An answer that holds no coordinate, as opposed to no answer.
const std::optional<std::optional<DriveCoord>> kAnsweredNone(std::in_place, std::nullopt);
// Tests that need a second entity use `kId + 1`; 99 serves as an id that is never inserted, so it
// must stay unused by any store here.
constexpr std::uint64_t kId = 3;

// Starts from the store test entity, takes it out of limbo and gives it a locomotor whose payload
// matches `kind`. With `retained` false the track state is not installed beforehand, which lets a
// test show what a function does when it meets a locomotor in that condition.
GameEntity driver(LocomotorKind kind = LocomotorKind::Drive, bool retained = true, std::uint64_t id = kId) {
  GameEntity e = store_test::entity(id);
  e.lifecycle.in_limbo = false;
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  if (retained) e.locomotor->ensure_installed_track_state();
  return e;
}

// The applied fraction is kept as raw 64-bit floating-point bits, so it is reinterpreted, not
// converted, before being compared with a double.
double applied(const GameEntity& e) { return std::bit_cast<double>(e.foot_speed.native_applied_fraction()); }

class FakeSpeed final : public sim::movement::track_speed::TrackSpeedHost {
 public:
  // The product is 7,864,320, which fits in 32 bits. `ProcessPrefix` relies on the factor 8: at an
  // applied fraction of 0.5 it expects 8 x 0.5 = 4 leptons, so changing this value changes that
  // expectation.
  std::int32_t adjusted_speed(const GameEntity&) const override { return 15 * 65536 * 8; }
  std::int32_t world_z_leptons(const GameEntity&) const override { return 0; }
  bool cell_has_bridge(WorldXy) const override { return false; }
  std::optional<std::int32_t> ground_surface_z(WorldXy, bool) const override { return std::nullopt; }
  std::optional<ModuleSpeedFactor> module_speed_factor(const GameEntity&) const override { return std::nullopt; }
};

// Answers come from the public fields, while crate and occupation calls are appended to vectors in
// call order. An empty vector therefore proves that a side effect did not happen, and a single
// entry proves it happened once.
class FakeWorld final : public th::TrackHostWorld {
 public:
  bool crate = false;
  std::vector<std::array<std::uint32_t, 3>> crates;
  std::vector<DriveCoord> occupied;
  // Borrowed, not owned: a test that sets it must keep the object type alive as long as this world
  // is used. It stays null in tests that leave it alone.
  const rules::object_type::ObjectType* type = nullptr;
  FakeSpeed speed;
  std::vector<std::uint64_t> followers;
  // Has three outcomes that matter to `track_process_prefix`: false lets processing go on, true
  // ends it without a speed, and an error is handed back to the caller.
  std::expected<bool, util::Error> tube = false;

  bool cell_has_crate(std::uint16_t, std::uint16_t) const override { return crate; }
  void crate_follow_up(std::uint64_t id, std::uint16_t x, std::uint16_t y) override {
    // The id is narrowed to 32 bits so that it shares one array with the two cell coordinates; the
    // small ids used here lose nothing.
    crates.push_back({static_cast<std::uint32_t>(id), x, y});
  }
  void track_apply_occupation_at(std::uint64_t, const DriveCoord& at) override { occupied.push_back(at); }
  const rules::object_type::ObjectType* type_of(const GameEntity&) const override { return type; }
  const sim::movement::track_speed::TrackSpeedHost& speed_host() const override { return speed; }
  std::vector<std::uint64_t> track_followers(std::uint64_t) const override { return followers; }
  std::expected<bool, util::Error> track_tube_head(std::uint64_t) override { return tube; }
};

// Checks that reads and writes through the store reach the right runtime, and that an entity
// without track state, or an unknown id, yields a default coordinate or an empty progress instead
// of failing.
TEST(TrackHost, Accessors) {
  EntityStore store;
  store.insert_with_hot(driver(), HotRow{});
  EXPECT_EQ(th::head(store, kId, false), DriveCoord{});
  EXPECT_FALSE(th::progress(store, kId, false));  // no track runs
  th::set_head(store, kId, false, DriveCoord{5, 6, 7});
  th::set_track_valid(store, kId, false, true);
  EXPECT_EQ(th::head(store, kId, false), (DriveCoord{5, 6, 7}));
  EXPECT_EQ(store.get(kId)->locomotor->track_valid(false), std::optional<bool>(true));
  // The ship runtime is another runtime.
  EXPECT_EQ(th::head(store, kId, true), DriveCoord{});

  // Skips `driver()`, so none of its locomotor setup is applied. The later `set_head` is accepted
  // without effect: the head still reads back as the default, not (1, 1, 1).
  GameEntity bare = store_test::entity(kId + 1);
  store.insert_with_hot(std::move(bare), HotRow{});
  EXPECT_FALSE(th::progress(store, kId + 1, false));
  th::set_head(store, kId + 1, false, DriveCoord{1, 1, 1});
  EXPECT_EQ(th::head(store, kId + 1, false), DriveCoord{});
  EXPECT_EQ(th::head(store, 99, false), DriveCoord{});
}

// Survival needs all three conditions at once: alive, not in limbo and not falling. After the
// first row, each row breaks exactly one of them, so a dropped condition shows up as one failing
// case.
TEST(TrackHost, WorldQuestions) {
  struct Case {
    bool alive;
    bool limbo;
    bool falling;
    bool survives;
  };
  const Case cases[] = {
      {true, false, false, true}, {false, false, false, false}, {true, true, false, false}, {true, false, true, false}};
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = driver();
    e.lifecycle.object_alive = c.alive;
    e.lifecycle.in_limbo = c.limbo;
    if (c.falling) e.fall.write().falling = true;
    store.insert_with_hot(std::move(e), HotRow{});
    EXPECT_EQ(th::track_survives(store, kId), c.survives) << c.alive << c.limbo << c.falling;
  }
  EntityStore store;
  GameEntity e = driver();
  HotRow hot;
  // The occupation switch is read from the hot row stored beside the entity, so it has to be set
  // on the row passed at insertion.
  hot.foot_occupation_enabled = true;
  store.insert_with_hot(e, hot);
  EXPECT_TRUE(th::track_navigation_idles(store, kId));
  EXPECT_TRUE(th::track_occupation_enabled(store, kId));
  // An unknown id answers false to all three questions, so a caller can't take a missing entity
  // for an idle or surviving one.
  EXPECT_FALSE(th::track_survives(store, 99));
  EXPECT_FALSE(th::track_navigation_idles(store, 99));
  EXPECT_FALSE(th::track_occupation_enabled(store, 99));
  // Idling depends on the navigation target being empty. Giving the stored entity a target cell is
  // enough to turn the earlier true into false.
  store.get_mut(kId)->navigation.nav_com = sim::components::NavTargetRef::cell(1, 1);
  EXPECT_FALSE(th::track_navigation_idles(store, kId));
}

// The handoff coordinate is the track's jump point added to the origin, with the height argument
// passed through. It is offered only while the cursor is still before the jump point and the track
// is not reversed.
TEST(TrackHost, HandoffAtTheJumpPoint) {
  using Xyz = std::array<std::int32_t, 3>;
  struct Case {
    bool ship;
    TrackProgress progress;
    std::optional<Xyz> at;
  };
  // With this origin, row 1 gives 1000 - 256 = 744 and 2000 + 373 = 2373. Row 7 mirrors x, giving
  // 1000 + 256 = 1256 with the same y. Cursor 0 and cursor 11 yield the same point, since the
  // cursor decides whether there is an answer, not where it lies; cursor 12 is already too late.
  const std::array<std::int32_t, 2> origin{1000, 2000};
  const Case cases[] = {
      // Row 1 drives raw track 3; its jump point 12 is (-256, 373).
      {false, {.turn_index = 1, .cursor = 0}, Xyz{744, 2373, 50}},
      {true, {.turn_index = 1, .cursor = 11}, Xyz{744, 2373, 50}},
      {false, {.turn_index = 1, .cursor = 12}, std::nullopt},
      // Row 7 negates x.
      {false, {.turn_index = 7, .cursor = 0}, Xyz{1256, 2373, 50}},
      {false, {.turn_index = 1, .cursor = 0, .reversed = true}, std::nullopt},
      // Straight rows and the rows from 64 on have no jump point.
      {false, {.turn_index = 0, .cursor = 0}, std::nullopt},
      {false, {.turn_index = 64, .cursor = 0}, std::nullopt},
      {true, {.turn_index = 64, .cursor = 0}, std::nullopt},
      {false, {.turn_index = 72, .cursor = 0}, std::nullopt},
      {false, {.turn_index = TrackProgress::kNone, .cursor = 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(th::track_handoff_coord(c.ship, c.progress, origin, 50), c.at)
        << c.progress.turn_index << " " << c.progress.cursor;
  }
}

// `force_track` returns true only in the block where the entity is out of limbo, drives on tracks
// and gets a real destination. A false result does not mean nothing changed: two of the other
// blocks still find the new turn index stored.
TEST(TrackHost, ForcingATrack) {
  const DriveCoord dest{640, 1300, 0};
  {
    // No destination: the track is set, nothing else.
    EntityStore store;
    // The track state is deliberately left uninstalled, yet the progress can be read back
    // afterwards, so forcing a track must not depend on an earlier installation.
    GameEntity e = driver(LocomotorKind::Drive, false);
    store.insert_with_hot(std::move(e), HotRow{});
    FakeWorld world;
    EXPECT_FALSE(th::force_track(store, world, kId, 9, DriveCoord{}));
    const auto& loco = *store.get(kId)->locomotor;
    EXPECT_EQ(loco.track_progress(false), (TrackProgress{.turn_index = 9, .cursor = 0}));
    // The outer optional says the runtime answered, the inner one that it holds no head. Comparing
    // with a plain `std::nullopt` would test only the outer layer and miss that difference.
    EXPECT_EQ(loco.track_head(false), kAnsweredNone);
    EXPECT_TRUE(world.occupied.empty());
  }
  {
    EntityStore store;
    GameEntity e = driver(LocomotorKind::Ship);
    // Every progress field starts with a distinctive value, so the check can tell which ones
    // survive. Forcing track 5 replaces the turn index and restarts the cursor, but keeps
    // `reversed` and the residual of 3.
    e.locomotor->store_track_progress(true,
                                      TrackProgress{.turn_index = 2, .cursor = 7, .reversed = true, .residual = 3});
    store.insert_with_hot(std::move(e), HotRow{});
    FakeWorld world;
    world.crate = true;
    EXPECT_TRUE(th::force_track(store, world, kId, 5, dest));
    const auto& loco = *store.get(kId)->locomotor;
    EXPECT_EQ(loco.track_progress(true),
              (TrackProgress{.turn_index = 5, .cursor = 0, .reversed = true, .residual = 3}));
    EXPECT_EQ(loco.track_head(true), std::optional<std::optional<DriveCoord>>(dest));
    EXPECT_EQ(loco.track_destination(true), std::optional<std::optional<DriveCoord>>(dest));
    EXPECT_EQ(loco.track_valid(true), std::optional<bool>(true));
    // These are the bits of the double 1.0, so a forced track asks for the full speed fraction.
    // Comparing bits keeps the check exact.
    EXPECT_EQ(loco.track_target_fraction_native(true), NativeF64Bits::from_bits(0x3FF0000000000000ull));
    EXPECT_EQ(world.occupied, std::vector<DriveCoord>{dest});
    // The crate cell comes from the destination at 256 leptons per cell: 640 / 256 = 2 and 1300 /
    // 256 = 5. The entity's own position plays no part in the expected cell.
    EXPECT_EQ(world.crates, (std::vector<std::array<std::uint32_t, 3>>{{kId, 2, 5}}));
  }
  {
    // In limbo: head and validity cleared.
    EntityStore store;
    GameEntity e = driver();
    e.lifecycle.in_limbo = true;
    // A head is stored first so that the later empty answer proves it was cleared, not merely
    // never set.
    e.locomotor->store_track_head(false, DriveCoord{1, 2, 3});
    store.insert_with_hot(std::move(e), HotRow{});
    FakeWorld world;
    EXPECT_FALSE(th::force_track(store, world, kId, 5, dest));
    const auto& loco = *store.get(kId)->locomotor;
    EXPECT_EQ(loco.track_head(false), kAnsweredNone);
    EXPECT_EQ(loco.track_valid(false), std::optional<bool>(false));
    EXPECT_EQ(loco.track_progress(false)->turn_index, 5u);
    EXPECT_TRUE(world.occupied.empty());
  }
  {
    EntityStore store;
    // A hover locomotor has no track to force, and id 99 has no entity; both are turned down with
    // false.
    store.insert_with_hot(driver(LocomotorKind::Hover, false), HotRow{});
    FakeWorld world;
    EXPECT_FALSE(th::force_track(store, world, kId, 5, dest));
    EXPECT_FALSE(th::force_track(store, world, 99, 5, dest));
  }
}

// The packed cell holds x in its low 16 bits and y in its high 16 bits, so 0x00070003 is cell (3,
// 7). The first call finds no crate and must leave the record empty; the second must report
// exactly one pickup.
TEST(TrackHost, LeavingACratePickup) {
  FakeWorld world;
  th::leave_crate_pickup(world, kId, 0x00070003u);
  EXPECT_TRUE(world.crates.empty());
  world.crate = true;
  th::leave_crate_pickup(world, kId, 0x00070003u);
  EXPECT_EQ(world.crates, (std::vector<std::array<std::uint32_t, 3>>{{kId, 3, 7}}));
}

// The result has two layers: an error, or a success that may hold no speed. A missing speed means
// processing stops quietly for this step, which callers must keep apart from a failure.
TEST(TrackHost, ProcessPrefix) {
  const auto setup = [](EntityStore& store, bool valid) {
    GameEntity e = driver();
    e.category = sim::game_entity::EntityCategory::Unit;
    // The residual of 4 is there to be seen disappearing: the refused case expects it to be 0
    // afterwards.
    e.locomotor->store_track_progress(false, TrackProgress{.turn_index = 3, .cursor = 0, .residual = 4});
    e.locomotor->store_track_valid(false, valid);
    e.locomotor->store_track_target_fraction_native(false, NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.5)));
    e.seldom->unit_follower = kId + 1;
    store.insert_with_hot(std::move(e), HotRow{});
    GameEntity follower = driver(LocomotorKind::Drive, true, kId + 1);
    store.insert_with_hot(std::move(follower), HotRow{});
  };
  rules::object_type::ObjectType type;
  // The applied fraction starts at 0, so one acceleration step of 0.5 lands exactly on the target
  // fraction of 0.5 and the expected values need no rounding tolerance.
  type.movement.acceleration_factor = NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.5));
  type.movement.slowdown_distance = 0;
  {
    EntityStore store;
    setup(store, true);
    FakeWorld world;
    world.type = &type;
    // Id 77 is not in the store and must be skipped without upsetting the call. The follower that
    // does exist receives the leader's applied fraction, although no target fraction was set on
    // it.
    world.followers = {kId + 1, 77};
    const auto speed = th::track_process_prefix(store, world, kId);
    ASSERT_TRUE(speed);
    // One step of 0.5 reaches the wanted 0.5: 8 x 0.5 leptons.
    EXPECT_EQ(*speed, std::optional<std::int32_t>(4));
    EXPECT_EQ(applied(*store.get(kId)), 0.5);
    EXPECT_EQ(applied(*store.get(kId + 1)), 0.5);
  }
  {
    // Refused admission: no speed, the residual cleared.
    EntityStore store;
    setup(store, false);
    FakeWorld world;
    EXPECT_EQ(th::track_process_prefix(store, world, kId).value(), std::nullopt);
    EXPECT_EQ(store.get(kId)->locomotor->track_progress(false)->residual, 0);
    EXPECT_EQ(applied(*store.get(kId)), 0.0);
  }
  {
    EntityStore store;
    setup(store, true);
    FakeWorld world;
    world.tube = true;
    EXPECT_EQ(th::track_process_prefix(store, world, kId).value(), std::nullopt);
    world.tube = std::unexpected(util::Error("tube"));
    EXPECT_EQ(th::track_process_prefix(store, world, kId).error().root(), "tube");
    // The fake still holds the tube error here, yet the answer is an empty success. The entity
    // lookup therefore has to come before the tube question, or an unknown id would report that
    // error.
    EXPECT_EQ(th::track_process_prefix(store, world, 99).value(), std::nullopt);
  }
}

}  // namespace

namespace {

using rules::mission_data::MissionType;

// `nav` can be swapped for another coordinate or for an error, which lets a test drive both the
// comparison and the failure path. Refreshing the destination is ignored, so nothing written that
// way can be observed.
class FakeNav final : public sim::movement::track_continuation::TrackContinuationHost {
 public:
  std::expected<DriveCoord, util::Error> nav = DriveCoord{1408, 1408, 0};
  bool object_crushable_by_unit(const GameEntity&, const GameEntity&) const override { return false; }
  std::expected<DriveCoord, util::Error> nav_target_coordinate(const GameEntity&) const override { return nav; }
  void refresh_drive_destination_coord(std::uint64_t, const DriveCoord&) override {}
};

class FakeArrival final : public th::TrackArrivalHost {
 public:
  std::expected<DriveCoord, util::Error> foot = DriveCoord{1408, 1408, 100};
  std::expected<DriveCoord, util::Error> foot_navigation_coordinate(const GameEntity&) const override { return foot; }
};

// Arrival needs a navigation target, a stored destination, both in the same cell, and a height
// difference below 208. Cells are 256 leptons wide: 1408 and 1300 both fall in cell 5, while 1664
// falls in cell 6 and fails.
TEST(TrackHost, ReachedDestination) {
  struct Case {
    const char* name;
    bool nav_com;
    std::optional<DriveCoord> destination;
    DriveCoord nav;
    std::int32_t foot_z;
    bool reached;
  };
  const Case cases[] = {
      {"arrived", true, DriveCoord{1408, 1408, 0}, {1408, 1408, 0}, 207, true},
      {"arrived below", true, DriveCoord{1408, 1408, 0}, {1300, 1300, 0}, -207, true},
      {"208 apart", true, DriveCoord{1408, 1408, 0}, {1408, 1408, 0}, 208, false},
      {"NavCom in another cell", true, DriveCoord{1408, 1408, 0}, {1664, 1408, 0}, 0, false},
      {"no destination", true, std::nullopt, {1408, 1408, 0}, 0, false},
      {"no NavCom", false, DriveCoord{1408, 1408, 0}, {1408, 1408, 0}, 0, false},
  };
  for (const Case& c : cases) {
    // The whole table runs against both runtimes, with the locomotor kind matched to the flag, so
    // the two must agree on every rule.
    for (const bool ship : {false, true}) {
      EntityStore store;
      GameEntity e = driver(ship ? LocomotorKind::Ship : LocomotorKind::Drive);
      e.position.rx = 5;
      e.position.ry = 5;
      if (c.nav_com) e.navigation.nav_com = sim::components::NavTargetRef::cell(5, 5);
      if (c.destination) e.locomotor->store_track_destination(ship, *c.destination);
      store.insert_with_hot(std::move(e), HotRow{});
      FakeNav nav;
      nav.nav = c.nav;
      FakeArrival arrival;
      // Only the height of the foot coordinate matters: x and y are 0, far from cell 5, and the
      // arrived cases still pass. 207 and -207 are accepted and 208 is not, so the limit applies
      // to the absolute difference.
      arrival.foot = DriveCoord{0, 0, c.foot_z};
      const auto reached = th::track_reached_destination(store, nav, arrival, kId, ship);
      ASSERT_TRUE(reached) << c.name;
      EXPECT_EQ(*reached, c.reached) << c.name << ship;
    }
  }
  EntityStore store;
  GameEntity e = driver();
  e.navigation.nav_com = sim::components::NavTargetRef::cell(0, 0);
  e.locomotor->store_track_destination(false, DriveCoord{128, 128, 0});
  store.insert_with_hot(std::move(e), HotRow{});
  FakeNav nav;
  // 100 / 256 and 128 / 256 are both 0, so target and destination share a cell and the check goes
  // on to ask for the foot coordinate, whose error must reach the caller.
  nav.nav = DriveCoord{100, 100, 0};
  FakeArrival arrival;
  arrival.foot = std::unexpected(util::Error("no foot coordinate"));
  EXPECT_EQ(th::track_reached_destination(store, nav, arrival, kId, false).error().root(), "no foot coordinate");
  // Both lookups now fail, and the target's error is the one returned. That fixes the order: the
  // navigation target is resolved before the foot coordinate.
  nav.nav = std::unexpected(util::Error("no NavCom coordinate"));
  EXPECT_EQ(th::track_reached_destination(store, nav, arrival, kId, false).error().root(), "no NavCom coordinate");
}

class FakeOccupation final : public th::TrackOccupationHost {
 public:
  // Mutable because the host method that records the head is const. It lets a test confirm which
  // head was passed on, not just which cells came back.
  mutable DriveCoord asked;
  std::array<std::optional<DriveCoord>, 2> coords{};
  std::array<std::optional<DriveCoord>, 2> track_occupation_coords(const GameEntity&,
                                                                   const DriveCoord& head) const override {
    asked = head;
    return coords;
  }
  // Turns leptons into cells by integer division by 256 and picks the bridge layer from a height
  // of 416 upwards. The division truncates toward zero, which is harmless for the non-negative
  // coordinates used here.
  th::OccupiedCell raw_occupation_plane(const DriveCoord& at) const override {
    return {at.x / 256, at.y / 256,
            at.z >= 416 ? sim::movement::locomotor::MovementLayer::Bridge
                        : sim::movement::locomotor::MovementLayer::Ground};
  }
};

TEST(TrackHost, OccupationCellsAroundTheHead) {
  using sim::movement::locomotor::MovementLayer;
  EntityStore store;
  GameEntity e = driver();
  store.insert_with_hot(std::move(e), HotRow{});
  FakeOccupation host;
  // The empty first slot must be skipped, not turned into a cell. The second gives 700 / 256 = 2
  // and 300 / 256 = 1, and its height sits exactly on the bridge limit.
  host.coords = {std::nullopt, DriveCoord{700, 300, 416}};
  EXPECT_EQ(th::track_occupation_cleared(store, host, kId, false),
            (std::vector<th::OccupiedCell>{{2, 1, MovementLayer::Bridge}}));
  EXPECT_EQ(host.asked, DriveCoord{});
  th::set_head(store, kId, false, DriveCoord{9, 8, 7});
  // With both slots filled, the cells come back in slot order. The recorded head must now be the
  // stored (9, 8, 7), where the earlier call passed on the default head.
  host.coords = {DriveCoord{300, 300, 0}, DriveCoord{600, 300, 0}};
  EXPECT_EQ(th::track_occupation_cleared(store, host, kId, false),
            (std::vector<th::OccupiedCell>{{1, 1, MovementLayer::Ground}, {2, 1, MovementLayer::Ground}}));
  EXPECT_EQ(host.asked, (DriveCoord{9, 8, 7}));
  EXPECT_TRUE(th::track_occupation_cleared(store, host, 99, false).empty());
}

// Area guard can be earned through the owner's IQ, the type's default, or an ability matching the
// unit's rank. Being in a team, a slave, bunkered or a slave manager overrides these and gives
// plain guard.
TEST(TrackHost, UnitIdleGuardPick) {
  rules::object_type::ObjectType plain;
  rules::object_type::ObjectType area;
  area.behaviour.default_to_guard_area = true;
  rules::object_type::ObjectType veteran_guard;
  veteran_guard.veteran_abilities.set(rules::object_type::Ability::GuardArea);
  rules::object_type::ObjectType elite_guard;
  elite_guard.elite_abilities.set(rules::object_type::Ability::GuardArea);
  constexpr std::uint32_t kRookie = 0;
  // Veterancy is stored as 32-bit float bits: this pattern is 1.0 and the elite one below is 2.0.
  // An elite ability has no effect at 1.0.
  constexpr std::uint32_t kVeteran = 0x3F800000;
  constexpr std::uint32_t kElite = 0x40000000;
  struct Case {
    const char* name;
    std::optional<std::int32_t> iq;
    const rules::object_type::ObjectType* type;
    std::uint32_t rank;
    th::IdleGuardFacts facts;
    MissionType pick;
  };
  // The last three rows combine a high IQ with a type that defaults to area guard, so only the
  // extra flag can explain the plain guard result.
  const Case cases[] = {
      {"clever owner", 3, nullptr, kRookie, {}, MissionType::AreaGuard},
      {"simple owner", 1, &plain, kRookie, {}, MissionType::Guard},
      {"unknown owner, no type", std::nullopt, nullptr, kRookie, {}, MissionType::Guard},
      {"default area guard", 1, &area, kRookie, {}, MissionType::AreaGuard},
      {"veteran ability", 1, &veteran_guard, kVeteran, {}, MissionType::AreaGuard},
      {"veteran ability, rookie", 1, &veteran_guard, kRookie, {}, MissionType::Guard},
      {"elite ability, veteran", 1, &elite_guard, kVeteran, {}, MissionType::Guard},
      {"elite ability, elite", 1, &elite_guard, kElite, {}, MissionType::AreaGuard},
      {"in a team", 3, &area, kRookie, {.team_member = true}, MissionType::Guard},
      {"a slave", 3, &area, kRookie, {.slave = true}, MissionType::Guard},
      {"bunkered", 3, &area, kRookie, {.bunkered = true}, MissionType::Guard},
  };
  for (const Case& c : cases) {
    GameEntity e = driver();
    e.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(c.rank);
    th::IdleGuardFacts facts = c.facts;
    facts.owner_iq = c.iq;
    // The threshold of 2 lies between the IQ values in the table: 3 earns area guard by itself,
    // while 1 leaves the decision to the type and its abilities. An unknown IQ does not count as
    // reaching it.
    facts.guard_area_iq = 2;
    EXPECT_EQ(th::unit_idle_guard_pick(&e, c.type, facts), c.pick) << c.name;
  }
  EXPECT_EQ(th::unit_idle_guard_pick(nullptr, nullptr, {}), MissionType::Guard);
  GameEntity manager = driver();
  // The slave manager is found on the entity itself, not in the facts, and here it leads to plain
  // guard even with an owner IQ of 5.
  manager.slave_manager.emplace();
  EXPECT_EQ(th::unit_idle_guard_pick(&manager, nullptr, {.owner_iq = 5}), MissionType::Guard);
}

// The answer is optional: an empty one means no mission is picked, as with radio contact, a
// harvest mission already queued or no entity. That differs from `Guard`, which is a real choice.
TEST(TrackHost, HarvesterIdleSelection) {
  rules::object_type::ObjectType harvester;
  harvester.building_services.harvester = true;
  rules::object_type::ObjectType weeder;
  weeder.building_services.weeder = true;
  struct Case {
    const char* name;
    const rules::object_type::ObjectType* type;
    th::HarvesterIdleFacts facts;
    std::optional<MissionType> pick;
  };
  // A human's unit resumes harvesting only on the land its type gathers, so a weeder on ore gets
  // guard but on weeds gets harvest. A computer's harvester needs no such cell. Player control
  // counts as human only through the pair of flags set together, and skipping the owner test gives
  // harvest even without a type.
  const Case cases[] = {
      {"computer harvester", &harvester, {.owner_known = true}, MissionType::Harvest},
      {"human harvester elsewhere", &harvester, {.owner_known = true, .owner_is_human = true}, MissionType::Guard},
      {"human harvester on ore",
       &harvester,
       {.owner_known = true, .owner_is_human = true, .cell_land_type = th::kLandTiberium},
       MissionType::Harvest},
      {"human weeder on ore",
       &weeder,
       {.owner_known = true, .owner_is_human = true, .cell_land_type = th::kLandTiberium},
       MissionType::Guard},
      {"human weeder on weeds",
       &weeder,
       {.owner_known = true, .owner_is_human = true, .cell_land_type = th::kLandWeeds},
       MissionType::Harvest},
      {"no owner", nullptr, {}, MissionType::Guard},
      {"owner test skipped", nullptr, {.skip_owner_test = true}, MissionType::Harvest},
      {"player control as human",
       &harvester,
       {.owner_known = true, .player_control_is_human = true, .owner_player_control = true},
       MissionType::Guard},
      {"radio contact", &harvester, {.has_radio_contact = true, .owner_known = true}, std::nullopt},
  };
  for (const Case& c : cases) {
    GameEntity e = driver();
    EXPECT_EQ(th::harvester_idle_selection(&e, c.type, c.facts), c.pick) << c.name;
  }
  GameEntity harvesting = driver();
  harvesting.mission.queued = static_cast<std::int32_t>(MissionType::Harvest);
  EXPECT_EQ(th::harvester_idle_selection(&harvesting, &harvester, {.owner_known = true}), std::nullopt);
  EXPECT_EQ(th::harvester_idle_selection(nullptr, &harvester, {}), std::nullopt);
}

}  // namespace

namespace {

// Pins the exact binary and text layout of the slope state, because a change in field order, width
// or key names would stop existing saves from loading correctly.
TEST(TrackHost, SlopeTransitionForms) {
  using sim::locomotion::slope_transition::SlopeTransitionState;
  // Each byte of the start frame differs, so a wrong byte order can't go unnoticed. 0x01020304 is
  // written low byte first as 4, 3, 2, 1, and appears in the text form as 16909060. The other
  // three fields take one byte each, for seven bytes in all.
  const SlopeTransitionState slope{
      .previous_slope = 1, .current_slope = 2, .start_frame = 0x01020304, .transition_total = 3};
  const auto bytes = util::save_codec::serialize(slope);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{1, 2, 4, 3, 2, 1, 3}));
  // Going back from either form must rebuild an equal value, so the checks cover reading as well
  // as writing.
  EXPECT_EQ(util::save_codec::deserialize<SlopeTransitionState>(*bytes)->value, slope);
  const auto text = util::save_codec::to_json_text(slope);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"previous_slope":1,"current_slope":2,"start_frame":16909060,"transition_total":3})");
  EXPECT_EQ(util::save_codec::from_json_text<SlopeTransitionState>(*text), slope);
  // A transition never started keeps all 32 bits set.
  const auto unset = util::save_codec::serialize(SlopeTransitionState{});
  ASSERT_TRUE(unset);
  EXPECT_EQ(*unset, (std::vector<std::uint8_t>{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
}

}  // namespace
