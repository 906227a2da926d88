/*
 * Checks how a walker answers a refused step: it stops close to its destination or scatters the
 * objects in the blocked cell, it names a blocker to override, and it reacts to a path that is
 * short or has failed. The tests build a Fixture whose world points at a real entity store, a
 * small terrain grid and a FakeHost. The host's settings choose the answers and its lists keep the
 * calls, so the order of side effects can be compared as well as the final state of the walker.
 * Errors come back as results and are compared by their text.
 */
#include "sim/movement/walk_admission.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "sim/components/components.h"

// The walk test support names the coordinate type unqualified.
using sim::components::DriveCoord;

#include "walk_test_support.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::entity_store::EntityStore;
using sim::movement::walk_admission::BlockedCell;
using sim::movement::walk_admission::MovementBlocker;
using sim::movement::walk_admission::NativeCellIdentity;
using sim::movement::walk_admission::RepresentedRequest;
using sim::movement::walk_admission::walk_failed_path_receiver;
using sim::movement::walk_admission::walk_lookup_cell;
using sim::movement::walk_admission::walk_override_blocker;
using sim::movement::walk_admission::walk_scatter_or_stop;
using sim::movement::walk_admission::walk_short_path_receiver;
using sim::movement::walk_admission::WalkAdmissionHost;
using sim::movement::walk_admission::WalkAdmissionWorld;
namespace blocker = sim::movement::walk_admission::blocker;
using walk_fake::LocomotorKind;

struct Scatter {
  NativeCellIdentity cell;
  bool bridge_layer;
  std::uint32_t options;
  friend bool operator==(const Scatter&, const Scatter&) = default;
};

// Records every call in order; answers from its settings.
class FakeHost : public WalkAdmissionHost {
 public:
  bool radio = false;
  bool stop_band = true;
  // Makes a stop raise the follow-up count, which is how the code under test can tell that the
  // stop has queued something.
  bool stop_appends = false;
  std::optional<std::string> stop_error;
  bool allied = false;
  bool wall = false;
  const rules::object_type::ObjectType* type = nullptr;
  std::optional<std::string> preflight_error;
  EntityStore* store = nullptr;
  bool retire_on_stop = false;

  std::vector<std::string> calls;
  std::vector<Scatter> scatters;
  std::vector<MovementBlocker> overrides;
  std::vector<RepresentedRequest> requests;
  std::size_t follow_ups = 0;

  bool has_live_radio_contact(std::uint64_t) override { return radio; }
  bool destination_in_stop_band(std::uint64_t, const sim::components::DriveCoord&) override { return stop_band; }
  util::Result<void> walk_stop_moving(std::uint64_t walker) override {
    calls.push_back("stop");
    if (stop_appends) ++follow_ups;
    if (retire_on_stop) store->remove(walker);
    if (stop_error) return util::fail("{}", *stop_error);
    return {};
  }
  std::size_t follow_up_count() const override { return follow_ups; }
  void append_null_destination(std::uint64_t) override {
    ++follow_ups;
    calls.push_back("null follow-up");
  }
  void assign_null_destination(std::uint64_t) override { calls.push_back("null now"); }
  util::Result<void> clear_walk_admission_path(std::uint64_t) override {
    calls.push_back("clear path");
    return {};
  }
  void scatter_cell_objects(NativeCellIdentity cell, bool bridge_layer, std::uint32_t options) override {
    scatters.push_back({cell, bridge_layer, options});
  }
  bool owners_allied(std::uint64_t, std::uint64_t) override { return allied; }
  void override_movement_blocker(std::uint64_t, const MovementBlocker& b) override { overrides.push_back(b); }
  bool cell_holds_wall(NativeCellIdentity) override { return wall; }
  const rules::object_type::ObjectType* object_type(std::uint64_t) override { return type; }
  util::Result<RepresentedRequest> preflight_represented(std::uint64_t, const RepresentedRequest& r) override {
    calls.push_back("preflight " + std::to_string(r.kind) + "," + std::to_string(r.value));
    if (preflight_error) return util::fail("{}", *preflight_error);
    // The answer differs from the question: a value of 3 comes back as 103, so a test can tell
    // whether the checked request or the raw one was appended.
    return RepresentedRequest{r.kind, r.value + 100};
  }
  void append_represented_request(std::uint64_t, const RepresentedRequest& r) override {
    ++follow_ups;
    requests.push_back(r);
    calls.push_back("request follow-up");
  }
};

// A 16 x 16 map of level-1 cells; (5, 5) carries a high bridge.
ResolvedTerrainGrid test_grid() {
  // Cells are stored row by row, so (x, y) is at y * 16 + x and the bridge cell (5, 5) is entry
  // 85.
  auto cells = path_grid_support::open_cells(16, 16);
  for (auto& cell : cells) cell.level = 1;
  cells[5 * 16 + 5].bridge_facts.raw_flags = 0x100;
  return ResolvedTerrainGrid::from_cells(16, 16, std::move(cells));
}

// The centre of cell (5, 6), at 256 leptons to a cell, standing at the height of one level, 104.
constexpr sim::components::DriveCoord kAt{5 * 256 + 128, 6 * 256 + 128, 104};

// The world keeps the address of the grid and refers to the store and the host, so these have to
// be declared before it. A Fixture must also stay where it was built, since a copy would still
// point into the old one. The 640 is the CloseEnough distance that the stop test compares with.
struct Fixture {
  EntityStore store;
  ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  WalkAdmissionWorld world{store, &grid, host, 640};
  std::uint64_t id = 0;

  explicit Fixture(std::optional<sim::components::DriveCoord> destination) {
    id = walk_fake::insert(store, walk_fake::walker(7, LocomotorKind::Walk, kAt));
    auto& walk = walk_fake::walk_of(store, id);
    walk.destination = destination;
    walk.head = kAt;
    walk.moving = true;
    store.get_mut(id)->foot_speed.set_speed_fraction(65536);
    host.store = &store;
  }
};

TEST(WalkAdmission, StopsStrictlyWithinCloseEnoughElseScatters) {
  struct Case {
    const char* name;
    // The destination lies this far from the walker along x alone, so dx is the whole distance:
    // 639 is below 640 and stops, 640 itself does not.
    std::int32_t dx;
    bool radio;
    bool stop_band;
    bool stops;
  };
  const Case cases[] = {
      {"within", 639, false, true, true},
      {"exactly CloseEnough", 640, false, true, false},
      {"radio contact", 100, true, true, false},
      {"outside the stop band", 100, false, false, false},
  };
  for (const Case& c : cases) {
    Fixture f(sim::components::DriveCoord{kAt.x + c.dx, kAt.y, kAt.z});
    f.host.radio = c.radio;
    f.host.stop_band = c.stop_band;
    ASSERT_TRUE(walk_scatter_or_stop(f.world, {5, 5}, f.id)) << c.name;
    const auto& walk = walk_fake::walk_of(f.store, f.id);
    if (c.stops) {
      // The stop queued nothing here, so the destination is nulled at once, between the stop and
      // the clearing of the path.
      EXPECT_EQ(f.host.calls, (std::vector<std::string>{"stop", "null now", "clear path"})) << c.name;
      EXPECT_EQ(walk.head, std::nullopt) << c.name;
      EXPECT_EQ(f.store.get(f.id)->foot_speed.applied_fraction(), 0u) << c.name;
      EXPECT_TRUE(f.host.scatters.empty()) << c.name;
    } else {
      EXPECT_TRUE(f.host.calls.empty()) << c.name;
      EXPECT_EQ(walk.head, kAt) << c.name;
      EXPECT_EQ(f.host.scatters.size(), 1u) << c.name;
    }
  }
}

TEST(WalkAdmission, AStopThatQueuedFollowUpsNullsTheDestinationBehindThem) {
  Fixture f(sim::components::DriveCoord{kAt.x + 10, kAt.y, kAt.z});
  // The stop raises the follow-up count from 0 to 1. The null destination then has to be queued
  // too; nulled at once, it would take effect ahead of the work the stop had queued.
  f.host.stop_appends = true;
  ASSERT_TRUE(walk_scatter_or_stop(f.world, {5, 5}, f.id));
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"stop", "null follow-up", "clear path"}));
}

TEST(WalkAdmission, StopErrorsKeepTheClearedHead) {
  Fixture f(sim::components::DriveCoord{kAt.x + 10, kAt.y, kAt.z});
  // The head is gone although the stop failed, so a caller that gets this error must not expect
  // the walker's old state back.
  f.host.stop_error = "walk stop failed";
  const auto result = walk_scatter_or_stop(f.world, {5, 5}, f.id);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "walk stop failed");
  EXPECT_EQ(walk_fake::walk_of(f.store, f.id).head, std::nullopt);

  Fixture retired(sim::components::DriveCoord{kAt.x + 10, kAt.y, kAt.z});
  // Here the stop itself succeeds but removes the walker from the store. The walker has to be
  // looked up again after the call, and its absence is an error of its own.
  retired.host.retire_on_stop = true;
  const auto gone = walk_scatter_or_stop(retired.world, {5, 5}, retired.id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "Walk code6 owner retired during its callback");
}

TEST(WalkAdmission, ScatterPicksTheBridgeLayerByHeight) {
  struct Case {
    const char* name;
    BlockedCell cell;
    std::int32_t height;
    bool bridge_layer;
  };
  // The cells stand at level 1; a deck four levels up is level 5.
  const Case cases[] = {
      {"on the deck", {5, 5}, 5 * 104, true},         {"three levels up", {5, 5}, 4 * 104, true},
      {"two levels up", {5, 5}, 3 * 104, false},      {"on the ground below", {5, 5}, 104, false},
      {"high but no bridge", {4, 5}, 5 * 104, false},
  };
  for (const Case& c : cases) {
    Fixture f(std::nullopt);
    // The layer follows from the walker's height over the cell's level, at 104 a level: 4 * 104 is
    // level 4, three above level 1, and counts as the bridge; 3 * 104 is two above and counts as
    // the ground. Height alone is not enough, as the cell without a bridge shows.
    f.store.get_mut(f.id)->position.exact_z_leptons = c.height;
    ASSERT_TRUE(walk_scatter_or_stop(f.world, c.cell, f.id)) << c.name;
    ASSERT_EQ(f.host.scatters.size(), 1u) << c.name;
    EXPECT_EQ(f.host.scatters[0].bridge_layer, c.bridge_layer) << c.name;
    EXPECT_EQ(f.host.scatters[0].options, 257u) << c.name;
    // The identity is the cell's index in the grid, y * 16 + x, so (4, 5) gives 84 and (5, 5)
    // gives 85.
    EXPECT_EQ(f.host.scatters[0].cell, NativeCellIdentity::real(static_cast<std::uint64_t>(c.cell.y) * 16 + c.cell.x))
        << c.name;
  }
}

TEST(WalkAdmission, ScatterSkipsCellsWithANegativeCoordinate) {
  // A negative coordinate has no index in the grid; the call still succeeds and just scatters
  // nothing.
  Fixture f(std::nullopt);
  ASSERT_TRUE(walk_scatter_or_stop(f.world, {-1, 3}, f.id));
  EXPECT_TRUE(f.host.scatters.empty());
}

TEST(WalkAdmission, OverrideByRefusalCode) {
  struct Case {
    const char* name;
    std::int32_t code;
    bool allied;
    bool wall;
    std::optional<MovementBlocker> blocker;
  };
  // Code 0 names the blocking object unless its owner is allied, code 2 names the cell only if it
  // holds a wall, and another code, such as 5, is handed on as a bare number.
  const Case cases[] = {
      {"enemy object", 0, false, false, blocker::Object{9}},
      {"allied object", 0, true, false, std::nullopt},
      {"wall", 2, false, true, blocker::WallCell{4, 3}},
      {"blocking cell without a wall", 2, false, false, std::nullopt},
      {"other code", 5, false, false, blocker::Code{5}},
  };
  for (const Case& c : cases) {
    Fixture f(std::nullopt);
    const std::uint64_t other = walk_fake::insert(f.store, walk_fake::walker(9, LocomotorKind::Walk, kAt));
    f.host.allied = c.allied;
    f.host.wall = c.wall;
    ASSERT_TRUE(walk_override_blocker(f.world, c.code, {4, 3}, f.id, other)) << c.name;
    if (c.blocker) {
      EXPECT_EQ(f.host.overrides, std::vector<MovementBlocker>{*c.blocker}) << c.name;
    } else {
      EXPECT_TRUE(f.host.overrides.empty()) << c.name;
    }
  }
}

TEST(WalkAdmission, ErrorTexts) {
  Fixture f(std::nullopt);
  const std::uint64_t missing = 999;
  auto message = [](const util::Result<void>& r) { return r ? std::string("ok") : r.error().message(); };
  // The text tells which lookup failed. The override takes the walker before the blocker, so the
  // two calls with swapped ids give different messages.
  EXPECT_EQ(message(walk_scatter_or_stop(f.world, {5, 5}, missing)), "retired Walk code6 owner");
  EXPECT_EQ(message(walk_override_blocker(f.world, 0, {5, 5}, missing, f.id)), "retired Walk override owner");
  EXPECT_EQ(message(walk_override_blocker(f.world, 0, {5, 5}, f.id, missing)), "retired Walk blocker");
  EXPECT_EQ(message(walk_short_path_receiver(f.world, missing)), "retired Walk short-path receiver");
  EXPECT_EQ(message(walk_failed_path_receiver(f.world, missing)), "retired Walk failed-path receiver");

  WalkAdmissionWorld no_map{f.store, nullptr, f.host, 640};
  EXPECT_EQ(message(walk_scatter_or_stop(no_map, {5, 5}, f.id)), "Walk scatter requires map cells");
  EXPECT_EQ(message(walk_override_blocker(no_map, 2, {5, 5}, f.id, f.id)), "Walk response requires map cells");
  const auto lookup = walk_lookup_cell(nullptr, 1, 1);
  ASSERT_FALSE(lookup);
  EXPECT_EQ(lookup.error().message(), "Walk response requires map cells");
  EXPECT_EQ(walk_lookup_cell(&f.grid, 2, 1), NativeCellIdentity::real(18));
}

TEST(WalkAdmission, ShortPathOfAJumpjetInfantryOnItsOwnLocomotor) {
  rules::object_type::ObjectType jumpjet_type;
  jumpjet_type.movement.jump_jet = true;
  rules::object_type::ObjectType plain_type;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> directions;
    std::uint16_t cursor;
    bool stashed;
    const rules::object_type::ObjectType* type;
    bool refused;
  };
  // What counts is the number of steps from the cursor to the 255 end marker. Three are refused
  // and four pass, and a cursor of 1 in a path of four leaves three. With a stashed locomotor, or
  // a type without JumpJet, even a single step is not refused.
  const Case cases[] = {
      {"three steps left", {2, 2, 2, 255}, 0, false, &jumpjet_type, true},
      {"four steps left", {2, 2, 2, 2, 255}, 0, false, &jumpjet_type, false},
      {"four past the cursor's one", {2, 2, 2, 2, 255}, 1, false, &jumpjet_type, true},
      {"walking on a stash", {2, 255}, 0, true, &jumpjet_type, false},
      {"not a JumpJet type", {2, 255}, 0, false, &plain_type, false},
  };
  for (const Case& c : cases) {
    Fixture f(std::nullopt);
    f.host.type = c.type;
    auto* e = f.store.get_mut(f.id);
    e->locomotor->kind = LocomotorKind::Jumpjet;
    if (c.stashed) e->locomotor->piggyback = sim::movement::locomotor::StashedLocomotor(*e->locomotor);
    e->navigation.path_replay.directions = c.directions;
    e->navigation.path_replay.cursor = c.cursor;
    const auto result = walk_short_path_receiver(f.world, f.id);
    EXPECT_EQ(!result, c.refused) << c.name;
    if (!result) {
      EXPECT_EQ(result.error().message(), "Infantry+4F8 JumpJet short-path continuation requires its locomotor owner");
    }
  }
}

TEST(WalkAdmission, FailedPathOfAHunterAsksToRetryAndNullsTheDestination) {
  struct Case {
    const char* name;
    std::int32_t current;
    std::int32_t queued;
    bool acts;
  };
  // Mission 15 is the hunt and -1 means none. The queued mission is looked at only when there is
  // no current one, so 5 with a queued 15 does nothing.
  const Case cases[] = {
      {"hunting", 15, -1, true},
      {"queued hunt", -1, 15, true},
      {"current mission first", 5, 15, false},
      {"no mission", -1, -1, false},
  };
  for (const Case& c : cases) {
    Fixture f(std::nullopt);
    f.store.get_mut(f.id)->mission.current = c.current;
    f.store.get_mut(f.id)->mission.queued = c.queued;
    ASSERT_TRUE(walk_failed_path_receiver(f.world, f.id)) << c.name;
    if (c.acts) {
      // The request is checked before anything is queued, and the null destination goes in behind
      // it, so the retry comes first in the queue.
      EXPECT_EQ(f.host.calls, (std::vector<std::string>{"preflight 2,3", "request follow-up", "null follow-up"}))
          << c.name;
      EXPECT_EQ(f.host.requests, (std::vector<RepresentedRequest>{{2, 103}})) << c.name;
    } else {
      EXPECT_TRUE(f.host.calls.empty()) << c.name;
    }
  }
  Fixture refused(std::nullopt);
  refused.store.get_mut(refused.id)->mission.current = 15;
  refused.host.preflight_error = "AuthorityUnavailable";
  const auto result = walk_failed_path_receiver(refused.world, refused.id);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "AuthorityUnavailable");
  // A refused preflight ends the answer before either follow-up is appended, so the destination is
  // not nulled.
  EXPECT_EQ(refused.host.calls, std::vector<std::string>{"preflight 2,3"});
}

}  // namespace
