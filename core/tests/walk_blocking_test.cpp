/*
 * Checks what a walking unit does when its next cell is refused and when a step is complete:
 * waiting and searching for a new path, ending a path and asking again, stopping the animation,
 * recording the spot reached, and scolding. A Fixture joins a real Simulation to FakeServices,
 * which shares one log with the arrival fake. Many expectations are therefore whole logs, in which
 * a queued follow-up is followed by an apply line once it has been run. The last test sends
 * answers through apply_admission and the world host, so that pieces tested on their own also run
 * together.
 */
#include "sim/world_movers/walk_blocking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cell_arrival_fake.h"
#include "fmt/format.h"
#include "frame_test_support.h"
#include "null_destination_fake.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/movement/track_path.h"
#include "walk_test_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::FootPathQueue;
using sim::entity_store::GameEntity;
using sim::timer::CdTimer;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
using Lines = std::vector<std::string>;
namespace wb = sim::world::walk_blocking;
namespace pb = sim::movement::path_batch;
namespace doing = sim::movement::infantry_action::doing;

constexpr std::uint64_t kWalker = 7;
constexpr std::int32_t kFrame = 100;
// A Code2Ladder request, as "kind/urgency".
std::string request_text(const pb::WaitingRequest& r) {
  return fmt::format("{}/{}", pb::request_kind(r), pb::request_payload(r));
}
std::string coord_text(const DriveCoord& c) { return fmt::format("{},{},{}", c.x, c.y, c.z); }

class FakeNull final : public null_destination_fake::QuietNullDestination {
 public:
  explicit FakeNull(arrival_fake::Fake& log) : log_(log) {}
  void set_infantry_null_destination(std::uint64_t id) override { log_.say(fmt::format("null destination {}", id)); }

 private:
  arrival_fake::Fake& log_;
};

// Logs every call into the arrival fake's log, so the order across the
// arrival is visible; calls that queue follow-ups mark them pending.
class FakeServices final : public wb::WalkAdmissionServices {
 public:
  explicit FakeServices(arrival_fake::Fake& arrival) : arrival_(arrival), null_(arrival) {}

  bool batch_takes = false;
  // An urgency given here replaces the one worked out from the blocked timer, even with a lower
  // number such as 0 in place of 2.
  std::optional<std::int8_t> ready_urgency;
  bool found = false;
  bool zones_ok = true;
  // Removes the walker during the search.
  bool retire_in_search = false;
  std::optional<std::string> sub_cell_error;
  // The admission answer named here fails with its own name as the text.
  std::string failing;

  bool defer_path_search(Simulation&, std::uint64_t id, const pb::WaitingRequest& r) override {
    arrival_.say(fmt::format("defer {} {}", id, request_text(r)));
    return batch_takes;
  }
  std::optional<std::int8_t> ready_code2_urgency(const Simulation&, std::uint64_t) override { return ready_urgency; }
  util::Result<bool> foot_find_path(Simulation& world, FrameInputs&, const wb::WalkFindPath& r) override {
    arrival_.say(fmt::format("find {} {} head {} extra {}", r.walker, request_text(r.kind),
                             r.head ? coord_text(*r.head) : "none", r.extra));
    // The walker goes away while its caller is still working, so the caller has to look it up
    // again afterwards.
    if (retire_in_search) world.substrate.store.remove(r.walker);
    return found;
  }
  util::Result<bool> foot_path_zone_precheck(Simulation&, std::uint64_t, const DriveCoord& target) override {
    arrival_.say(fmt::format("zones {}", coord_text(target)));
    return zones_ok;
  }
  util::Result<void> walk_failed_path_receiver(Simulation&, FrameInputs&, std::uint64_t) override {
    // Written with queue rather than say: the follow-up stays pending, and the log gets an apply
    // line when the caller runs it. If that line is missing, the caller has left the work undone.
    arrival_.queue("failed receiver");
    return {};
  }
  util::Result<void> walk_short_path_receiver(Simulation&, FrameInputs&, std::uint64_t) override {
    arrival_.say("short receiver");
    return {};
  }
  sim::movement::track_path::NullDestinationHost& null_destination() override { return null_; }
  void foot_mark_remove_with(Simulation&, std::uint64_t, bool recalc) override {
    arrival_.say(fmt::format("unmark {}", recalc));
  }
  void foot_mark_put(Simulation&, std::uint64_t) override { arrival_.say("mark"); }
  // Really moves the entity as well as logging, and takes for granted that the walker is still in
  // the store.
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    arrival_.say(fmt::format("locate {}", coord_text(at)));
    world.substrate.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  const sim::pathfinding::core::PathGrid* bridges(const Simulation&) override { return nullptr; }
  util::Result<bool> walk_find_sub_cell_dest(Simulation&, FrameInputs&, std::uint64_t) override {
    arrival_.queue("sub-cell dest");
    if (sub_cell_error) return std::unexpected(util::Error(*sub_cell_error));
    return true;
  }
  util::Result<void> finish_walk_navigation(Simulation&, FrameInputs&, std::uint64_t) override {
    arrival_.queue("finish navigation");
    return {};
  }
  void mech_crush_ahead(Simulation&, FrameInputs&, std::uint64_t) override { arrival_.say("crush ahead"); }
  util::Result<void> finish_failed_walk_stop(Simulation&, std::uint64_t) override {
    arrival_.say("failed stop");
    return {};
  }
  util::Result<void> finish_failed_walk_after_receiver(Simulation&, std::uint64_t) override {
    arrival_.say("failed after receiver");
    return {};
  }
  // The arrival fake doubles as the arrival services, which puts its lines and those of this class
  // into one log in the order they happen.
  sim::world::cell_arrival::CellArrivalServices& cell_arrival() override { return arrival_; }

  void clear_walk_speed(Simulation&, std::uint64_t) override { arrival_.say("clear speed"); }
  void clear_pending_head(Simulation&, std::uint64_t) override { arrival_.say("clear head"); }
  void set_admission_wait(Simulation&, std::uint64_t, std::uint32_t frames) override {
    arrival_.say(fmt::format("wait {}", frames));
  }
  void walk_lookup_cell(Simulation&, std::uint64_t) override { arrival_.say("lookup"); }
  util::Result<void> uncloak_cell_contacts(Simulation&, FrameInputs&, std::uint64_t) override {
    arrival_.say("uncloak");
    return answer("uncloak");
  }
  void request_gate_open_for_cell(Simulation&, FrameInputs&, std::uint64_t) override { arrival_.say("gate"); }
  void find_blocking_object(Simulation&, std::uint64_t) override { arrival_.say("blocker"); }
  util::Result<void> walk_override_blocker(Simulation&, FrameInputs&, std::uint64_t) override {
    arrival_.queue("override");
    return answer("override");
  }
  util::Result<void> walk_stop_moving(Simulation&, FrameInputs&, std::uint64_t) override {
    arrival_.queue("stop moving");
    return answer("stop moving");
  }
  util::Result<void> walk_scatter_or_stop(Simulation&, FrameInputs&, std::uint64_t) override {
    arrival_.queue("scatter");
    return answer("scatter");
  }

 private:
  // Called after the log line is written, so a failing call still appears in the log, as its last
  // entry.
  util::Result<void> answer(const std::string& name) const {
    if (failing == name) return std::unexpected(util::Error(name));
    return {};
  }

  arrival_fake::Fake& arrival_;
  FakeNull null_;
};

// Members are built in the order they are declared: arrival stands before services, which takes a
// reference to it, and rules before inputs, which is built from it.
struct Fixture {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 3});
  FrameInputs inputs{rules, {}, 0, {}};
  arrival_fake::Fake arrival;
  FakeServices services{arrival};

  Fixture() {
    arrival.install(world);
    world.session.binary_frame = kFrame;
  }
  // An infantry walker, alive, its current action Walk.
  GameEntity& walker(LocomotorKind kind = LocomotorKind::Walk, DriveCoord at = {2 * 256 + 128, 3 * 256 + 128, 0}) {
    GameEntity e = walk_fake::walker(kWalker, kind, at);
    e.lifecycle.object_alive = true;
    sim::mission::leaf::InfantryMissionLeaf leaf;
    leaf.doing = doing::kWalk;
    e.mission_leaf = leaf;
    walk_fake::insert(world.substrate.store, std::move(e));
    return entity();
  }
  GameEntity& entity() { return *world.substrate.store.get_mut(kWalker); }
  sim::locomotion::runtime_payload::WalkRuntime& walk() { return walk_fake::walk_of(world.substrate.store, kWalker); }
  // 0xABCD is 43981, the number that shows up as extra in the logged searches, which proves that
  // it is passed through unchanged. The head 10,20,30 serves as the target of the zone check only
  // if the walker has no destination.
  wb::WalkRequest request(bool retry = false) { return wb::WalkRequest{kWalker, {10, 20, 30}, retry, 0xABCDull, {}}; }
};

// Each case sets the timers and the answers of the services and compares the whole log. The order
// is fixed: a running movement timer ends the call, then the batch is offered the search, then the
// walker searches itself, and only a search that found nothing leads to the zone check.
TEST(WalkBlocking, BlockedDelayTimersAndSearch) {
  const DriveCoord kDest{900, 1000, 0};
  struct Case {
    const char* name;
    // Frames since the movement and the blocked timer started; none: not
    // started (and the path not yet blocked).
    std::optional<std::int32_t> movement_age;
    std::optional<std::int32_t> blocked_age;
    bool batch_takes;
    std::optional<std::int8_t> ready;
    bool found;
    // Decides what a failed search leads to: within the zone the failed-path receiver runs and its
    // follow-ups are applied, outside it the walker's destination is nulled.
    bool zones_ok;
    bool destination;
    Lines log;
    // The movement timer restarted with PathDelay.
    bool restarted;
  };
  // The blocked timer lasts 60 frames: started 10 frames ago it is still running and gives urgency
  // 1, started 70 frames ago it has run out and gives 2. The requests then read 1/1 and 1/2.
  const Case cases[] = {
      {"movement timer running", 5, std::nullopt, false, std::nullopt, true, true, true, {}, false},
      {"first block searches with urgency 1",
       std::nullopt,
       std::nullopt,
       false,
       std::nullopt,
       true,
       true,
       true,
       {"defer 7 1/1", "find 7 1/1 head 900,1000,0 extra 43981", "short receiver"},
       true},
      {"blocked timer run out is urgency 2",
       std::nullopt,
       70,
       true,
       std::nullopt,
       true,
       true,
       true,
       {"defer 7 1/2"},
       false},
      {"the ready answer's urgency wins",
       std::nullopt,
       70,
       false,
       0,
       true,
       true,
       false,
       {"defer 7 1/2", "find 7 1/0 head none extra 43981", "short receiver"},
       true},
      {"failed search within the zone",
       std::nullopt,
       10,
       false,
       std::nullopt,
       false,
       true,
       true,
       {"defer 7 1/1", "find 7 1/1 head 900,1000,0 extra 43981", "zones 900,1000,0", "failed receiver", "apply"},
       true},
      {"failed search without a destination takes the request's head",
       std::nullopt,
       10,
       false,
       std::nullopt,
       false,
       false,
       false,
       {"defer 7 1/1", "find 7 1/1 head none extra 43981", "zones 10,20,30", "null destination 7"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.rules.general.blockage_path_delay = 60;
    f.walker();
    if (c.destination) f.walk().destination = kDest;
    auto& runtime = f.entity().navigation.path_runtime;
    // A length of 15 with an age of 5 leaves 10 frames to go. A timer that was not started holds
    // nothing up.
    if (c.movement_age) runtime.movement_timer = CdTimer::started(kFrame - *c.movement_age, 15);
    if (c.blocked_age) {
      runtime.path_blocked = true;
      runtime.blocked_timer = CdTimer::started(kFrame - *c.blocked_age, 60);
    }
    const CdTimer blocked_before = runtime.blocked_timer;
    const CdTimer movement_before = runtime.movement_timer;
    f.services.batch_takes = c.batch_takes;
    f.services.ready_urgency = c.ready;
    f.services.found = c.found;
    f.services.zones_ok = c.zones_ok;

    ASSERT_TRUE(wb::walk_blocked_delay(f.world, f.inputs, f.request(), f.services));
    EXPECT_EQ(f.arrival.log, c.log);
    const auto& after = f.entity().navigation.path_runtime;
    // The block is noted in each case, even when the running movement timer ends the call early,
    // so the blocked timer counts from the first refusal. Later refusals leave it alone; starting
    // it again would keep pushing urgency 2 away.
    EXPECT_TRUE(after.path_blocked);
    EXPECT_EQ(after.blocked_timer, c.blocked_age ? blocked_before : CdTimer::started(kFrame, 60));
    // Only a search the walker made itself restarts the movement timer, whether it found a path or
    // not; one taken by the batch leaves it as it was.
    EXPECT_EQ(after.movement_timer,
              c.restarted ? CdTimer::started(kFrame, f.rules.general.path_delay_ticks()) : movement_before);
  }
}

TEST(WalkBlocking, BlockedDelayErrors) {
  {
    Fixture f;
    const auto result = wb::walk_blocked_delay(f.world, f.inputs, f.request(), f.services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "retired Walk code2 owner");
  }
  {
    Fixture f;
    f.walker();
    f.services.retire_in_search = true;
    const auto result = wb::walk_blocked_delay(f.world, f.inputs, f.request(), f.services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Walk code2 owner retired during Find_Path");
  }
}

TEST(WalkBlocking, RetryWithoutFlagIsNoRetryAndChangesNothing) {
  Fixture f;
  f.walker();
  f.entity().navigation.path_replay.directions = {2, 3};
  f.walk().moving = true;
  // With the flag off the call must leave the path and the moving flag as they are, so the entity
  // is checked as well as the answer.
  const auto answer = wb::walk_retry_admission(f.world, f.request(false));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, wb::RetryAnswer{wb::kNoRetry});
  EXPECT_EQ(f.entity().navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 3}));
  EXPECT_TRUE(f.walk().moving);
}

TEST(WalkBlocking, RetryEndsThePathAndAsksAgain) {
  struct Case {
    const char* name;
    LocomotorKind kind;
    std::uint16_t cursor;
    std::optional<DriveCoord> destination;
    std::vector<std::uint8_t> path_after;
    DriveCoord head;
  };
  // The end marker 255 goes in at the cursor: with {2, 3} a cursor of 1 gives {2, 255} and 0 gives
  // {255, 3}. A cursor of 2 is past the last step, where nothing can be overwritten, so the marker
  // is appended.
  const Case cases[] = {
      {"inside the path, toward the destination", LocomotorKind::Walk, 1, DriveCoord{5, 6, 7}, {2, 255}, {5, 6, 7}},
      {"at the end the marker is appended", LocomotorKind::Mech, 2, std::nullopt, {2, 3, 255}, {0, 0, 0}},
      {"no walk runtime", LocomotorKind::Hover, 0, std::nullopt, {255, 3}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.walker(c.kind);
    auto& path = f.entity().navigation.path_replay;
    path.directions = {2, 3};
    path.cursor = c.cursor;
    if (c.kind != LocomotorKind::Hover) {
      f.walk().moving = true;
      f.walk().destination = c.destination;
    }
    f.entity().navigation.path_runtime.movement_timer = CdTimer::started(3, 50);
    const auto answer = wb::walk_retry_admission(f.world, f.request(true));
    ASSERT_TRUE(answer);
    // The new request is the old one with its retry flag off, which keeps a second refusal from
    // asking again, and with its head set to the walk destination, or to 0,0,0 if there is none.
    wb::WalkRequest again = f.request(false);
    again.head = c.head;
    EXPECT_EQ(*answer, wb::RetryAnswer{again});
    EXPECT_EQ(f.entity().navigation.path_replay.directions, c.path_after);
    // The timer is set anew with a length of 0 from the current frame; the old one from frame 3
    // must not survive.
    EXPECT_EQ(f.entity().navigation.path_runtime.movement_timer, CdTimer::started(kFrame, 0));
    if (c.kind != LocomotorKind::Hover) {
      EXPECT_FALSE(f.walk().moving);
    }
  }
}

TEST(WalkBlocking, RetryAndRefusalErrors) {
  Fixture f;
  auto retry = wb::walk_retry_admission(f.world, f.request(true));
  ASSERT_FALSE(retry);
  EXPECT_EQ(retry.error().message(), "retired Walk path owner");
  auto refused = wb::walk_refused_animation(f.world.substrate, kWalker);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "retired Walk refusal owner");
  auto cleared = wb::clear_walk_admission_path(f.world.substrate, kWalker);
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().message(), "retired Walk path owner");

  f.walker();
  // The walker is now found, and the missing locomotor gets an error of its own.
  f.entity().locomotor.reset();
  retry = wb::walk_retry_admission(f.world, f.request(true));
  ASSERT_FALSE(retry);
  EXPECT_EQ(retry.error().message(), "Walk retry requires locomotor");
  refused = wb::walk_refused_animation(f.world.substrate, kWalker);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Walk refusal requires locomotor");
}

TEST(WalkBlocking, RefusalStopsTheWalkAnimation) {
  struct Case {
    LocomotorKind kind;
    std::int32_t doing_before;
    std::int32_t doing_after;
    bool animating_after;
  };
  // There are two independent effects: walking, crawling and swimming drop to no action while
  // Guard is kept, and the animation flag is cleared only for the Walk kind. The Guard case
  // changes only the flag, the Mech case only the action.
  const Case cases[] = {
      {LocomotorKind::Walk, doing::kWalk, doing::kNone, false},
      {LocomotorKind::Walk, doing::kCrawl, doing::kNone, false},
      {LocomotorKind::Walk, doing::kSwim, doing::kNone, false},
      {LocomotorKind::Walk, doing::kGuard, doing::kGuard, false},
      // Only a Walk locomotor stops animating.
      {LocomotorKind::Mech, doing::kWalk, doing::kNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doing_before);
    Fixture f;
    f.walker(c.kind);
    f.walk().animation_moving = true;
    std::get<sim::mission::leaf::InfantryMissionLeaf>(f.entity().mission_leaf).doing = c.doing_before;
    ASSERT_TRUE(wb::walk_refused_animation(f.world.substrate, kWalker));
    EXPECT_EQ(std::get<sim::mission::leaf::InfantryMissionLeaf>(f.entity().mission_leaf).doing, c.doing_after);
    EXPECT_EQ(f.walk().animation_moving, c.animating_after);
  }
}

TEST(WalkBlocking, CompletedStepRecordsTheSpotAndRunsTheArrival) {
  struct Case {
    const char* name;
    LocomotorKind kind;
    // The offsets of the walk head inside cell (4, 5).
    std::int32_t dx;
    std::int32_t dy;
    std::vector<std::uint8_t> path;
    std::uint16_t cursor;
    std::optional<std::uint8_t> spot;
    std::vector<std::uint8_t> path_after;
    // The cursor moves on by one step, from 0 to 1, and the walker stops if it then meets the 255
    // marker. With {1} and a cursor of 1 there is no step to leave behind: the marker is appended
    // and the cursor stays on it.
    std::uint16_t cursor_after;
    bool stopped;
    Lines log;
  };
  // The order is part of the check: the walker is unmarked before it moves and marked again only
  // after the arrival and the navigation are finished. Only the locate line differs between the
  // Walk cases.
  const auto walk_log = [](const char* located) {
    return Lines{"unmark false",      located, "sub-cell dest", "apply", "infantry arrival 7 true",
                 "finish navigation", "apply", "mark"};
  };
  const Lines kWalk = walk_log("locate 1224,1380,0");
  // Spot 2 needs x past 128 and the point 60 leptons or more from the
  // centre: (150, 100) is 39 away by the approximate distance, so the
  // centre rule wins there.
  const Case cases[] = {
      {"offset 200,100 is spot 2", LocomotorKind::Walk, 200, 100, {1, 2}, 0, 2, {1, 2}, 1, false, kWalk},
      {"offset 150,100 is spot 0",
       LocomotorKind::Walk,
       150,
       100,
       {1, 2},
       0,
       0,
       {1, 2},
       1,
       false,
       walk_log("locate 1174,1380,0")},
      {"offset 100,100 is spot 0",
       LocomotorKind::Walk,
       100,
       100,
       {1, 2},
       0,
       0,
       {1, 2},
       1,
       false,
       walk_log("locate 1124,1380,0")},
      {"offset 100,200 is spot 3",
       LocomotorKind::Walk,
       100,
       200,
       {1, 2},
       0,
       3,
       {1, 2},
       1,
       false,
       walk_log("locate 1124,1480,0")},
      {"offset 200,200 is spot 4",
       LocomotorKind::Walk,
       200,
       200,
       {1, 2},
       0,
       4,
       {1, 2},
       1,
       false,
       walk_log("locate 1224,1480,0")},
      {"the last step stops the walker", LocomotorKind::Walk, 200, 100, {1, 255}, 0, 2, {1, 255}, 1, true, kWalk},
      {"no step left appends an end marker", LocomotorKind::Walk, 200, 100, {1}, 1, 2, {1, 255}, 1, true, kWalk},
      {"a mech records no spot and crushes ahead",
       LocomotorKind::Mech,
       200,
       100,
       {1, 2},
       0,
       std::nullopt,
       {1, 2},
       1,
       false,
       {"unmark false", "locate 1224,1380,0", "sub-cell dest", "apply", "finish navigation", "apply",
        "infantry arrival 7 true", "crush ahead", "mark"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.walker(c.kind);
    f.walk().head = DriveCoord{4 * 256 + c.dx, 5 * 256 + c.dy, 0};
    auto& e = f.entity();
    e.navigation.path_replay.directions = c.path;
    e.navigation.path_replay.cursor = c.cursor;
    // The block and the latch start out set, so that clearing them shows.
    e.navigation.path_runtime.path_blocked = true;
    e.navigation.path_runtime.scold_latch = 1;
    e.foot_speed.set_speed_fraction(65536);
    // Not one of the values a Walk case ends with, so it shows both that a spot was recorded and,
    // for the Mech, that none was.
    e.seldom->sub_cell = {false, 1};
    f.arrival.infantry_flag = true;

    const auto flag = wb::run_completed_walk_step(f.world, f.inputs, kWalker, {0, 0, 0}, f.services);
    ASSERT_TRUE(flag);
    EXPECT_TRUE(*flag);
    EXPECT_EQ(f.arrival.log, c.log);
    const auto& after = f.entity();
    EXPECT_EQ(after.navigation.path_replay.directions, c.path_after);
    EXPECT_EQ(after.navigation.path_replay.cursor, c.cursor_after);
    EXPECT_FALSE(after.navigation.path_runtime.path_blocked);
    EXPECT_EQ(after.navigation.path_runtime.scold_latch, 0);
    using Spot = sim::movement::infantry_action::InfantrySpot;
    const Spot expected = c.spot ? Spot{true, *c.spot} : Spot{false, 1};
    EXPECT_EQ(after.seldom->sub_cell, expected);
    EXPECT_EQ(after.foot_speed.applied_fraction(), c.stopped ? 0u : 65536u);
  }
}

TEST(WalkBlocking, CompletedStepWithoutHeadOrWalkerOrWithAnError) {
  {
    // Without a walk head the given coordinate is the point reached.
    Fixture f;
    f.walker();
    ASSERT_TRUE(wb::run_completed_walk_step(f.world, f.inputs, kWalker, {300, 400, 0}, f.services));
    EXPECT_EQ(f.arrival.log.at(1), "locate 300,400,0");
  }
  {
    Fixture f;
    const auto flag = wb::run_completed_walk_step(f.world, f.inputs, kWalker, {300, 400, 0}, f.services);
    ASSERT_TRUE(flag);
    EXPECT_FALSE(*flag);
    // The unmark comes before the walker is looked up. A missing walker then gives a plain false,
    // not an error, and neither a move nor an arrival is logged.
    EXPECT_EQ(f.arrival.log, (Lines{"unmark false"}));
  }
  {
    Fixture f;
    f.walker();
    f.world.session.tick = 12;
    f.services.sub_cell_error = "no spot";
    const auto flag = wb::run_completed_walk_step(f.world, f.inputs, kWalker, {300, 400, 0}, f.services);
    ASSERT_FALSE(flag);
    // The service's text is wrapped with the tick, the walker's id and the frame, so the error
    // tells when it happened and to whom.
    EXPECT_EQ(flag.error(), (sim::world::frame_error::FrameAdvanceError{"no spot", 12, kWalker, kFrame}));
  }
}

TEST(WalkBlocking, FailedWalkTailPicksItsStage) {
  Fixture f;
  // No walker is inserted, since the tail only hands the id on: true picks the stop stage, false
  // the one after the receiver.
  ASSERT_TRUE(wb::finish_failed_walk_tail(f.world, kWalker, true, f.services));
  ASSERT_TRUE(wb::finish_failed_walk_tail(f.world, kWalker, false, f.services));
  EXPECT_EQ(f.arrival.log, (Lines{"failed stop", "failed after receiver"}));
}

TEST(WalkBlocking, ScoldNeedsTheLatchAndASound) {
  struct Case {
    bool exists;
    std::uint8_t latch;
    std::optional<std::string> sound;
    bool plays;
  };
  // The first case has everything the sound needs; each of the others takes one thing away: the
  // latch, the sound's name or the walker itself.
  const Case cases[] = {
      {true, 1, "Scolding", true},
      {true, 0, "Scolding", false},
      {true, 1, std::nullopt, false},
      {false, 1, "Scolding", false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.rules.general.scold_sound = c.sound;
    if (c.exists) {
      f.walker();
      f.entity().navigation.path_runtime.scold_latch = c.latch;
    }
    wb::play_foot_path_scold(f.world, f.world.sound_events, kWalker, f.rules);
    ASSERT_EQ(f.world.sound_events.size(), c.plays ? 1u : 0u);
    if (!c.plays) continue;
    const auto& event = f.world.sound_events.events()[0];
    EXPECT_EQ(event.kind, sim::world::frame_effects::kRulesNamedSound);
    EXPECT_EQ(event.sound, rules::sound_ini::SoundReference::by_name("Scolding"));
    // The event carries no audience, and cell_x is 0 although the walker stands in column 2.
    EXPECT_FALSE(event.audience);
    EXPECT_EQ(event.cell_x, 0);
  }
}

TEST(WalkBlocking, WorldAdmissionHostRunsTheAnswersAndPassesOnTheirErrors) {
  namespace gm = sim::world::ground_movement;
  {
    // Answer 7: the refusal and the retry run for real.
    Fixture f;
    f.walker();
    f.entity().navigation.path_replay.directions = {4};
    wb::WorldWalkAdmissionHost host(f.inputs, f.request(true), f.services);
    ASSERT_TRUE(gm::apply_admission(f.world, f.inputs, kWalker, 7, {}, host));
    ASSERT_TRUE(host.retry());
    // No destination was set, so the head of the new request is 0,0,0 rather than the 10,20,30 of
    // the first one.
    EXPECT_EQ(std::get<wb::WalkRequest>(*host.retry()).head, (DriveCoord{0, 0, 0}));
    EXPECT_EQ(f.entity().navigation.path_replay.directions, (std::vector<std::uint8_t>{255}));
    EXPECT_EQ(std::get<sim::mission::leaf::InfantryMissionLeaf>(f.entity().mission_leaf).doing, doing::kNone);
  }
  {
    // A walker that is gone: the refusal's error ends the admission and
    // comes out of it, so nothing after it runs.
    for (const std::uint8_t code : {1, 2, 3, 4, 6, 7}) {
      SCOPED_TRACE(code);
      Fixture f;
      wb::WorldWalkAdmissionHost host(f.inputs, f.request(true), f.services);
      const auto admitted = gm::apply_admission(f.world, f.inputs, kWalker, code, {}, host);
      ASSERT_FALSE(admitted);
      EXPECT_EQ(admitted.error(),
                (sim::world::frame_error::FrameAdvanceError{"retired Walk refusal owner", f.world.session.tick, kWalker,
                                                            f.world.session.binary_frame}));
      EXPECT_TRUE(f.arrival.log.empty());
      EXPECT_FALSE(host.retry());
    }
  }
  {
    // Answer 0 with a head found starts walking toward it: a Walk
    // locomotor animates.
    Fixture f;
    f.walker();
    f.walk().head = DriveCoord{3 * 256 + 128, 3 * 256 + 128, 0};
    wb::WorldWalkAdmissionHost host(f.inputs, f.request(), f.services);
    ASSERT_TRUE(gm::apply_admission(f.world, f.inputs, kWalker, 0, {}, host));
    EXPECT_EQ(f.arrival.log, (Lines{"sub-cell dest", "apply"}));
    EXPECT_TRUE(f.walk().animation_moving);
  }
  {
    // Answer 2 runs the blocked delay with the admission's request.
    Fixture f;
    f.walker();
    // With the batch taking the search, the blocked delay ends after its first line, which is
    // enough to show that it was reached with urgency 1.
    f.services.batch_takes = true;
    wb::WorldWalkAdmissionHost host(f.inputs, f.request(), f.services);
    ASSERT_TRUE(gm::apply_admission(f.world, f.inputs, kWalker, 2, {}, host));
    EXPECT_EQ(f.arrival.log, (Lines{"defer 7 1/1"}));
    EXPECT_TRUE(f.entity().navigation.path_runtime.path_blocked);
  }
  {
    // Answers 4 and 5 without retry clear the admission path.
    Fixture f;
    f.walker();
    f.entity().navigation.path_replay.directions = {4, 5};
    // The path is cut at the cursor, so the step before it stays and {4, 5} becomes {4, 255}.
    f.entity().navigation.path_replay.cursor = 1;
    wb::WorldWalkAdmissionHost host(f.inputs, f.request(), f.services);
    ASSERT_TRUE(gm::apply_admission(f.world, f.inputs, kWalker, 4, {}, host));
    // Each queued call is followed by its own apply before the next step, so the stop works on a
    // world in which the override has already taken effect.
    EXPECT_EQ(f.arrival.log,
              (Lines{"lookup", "blocker", "override", "apply", "clear speed", "stop moving", "apply", "clear head"}));
    EXPECT_EQ(f.entity().navigation.path_replay.directions, (std::vector<std::uint8_t>{4, 255}));
  }
  {
    // An answer's error ends the admission with the walker's id and the
    // frame, and what follows it does not run.
    struct Case {
      std::uint8_t code;
      const char* failing;
      Lines log;
    };
    // An error cuts the log at the failing call: no apply follows, so what that call had queued is
    // not run. In the second case with answer 4 the override's follow-ups were applied before the
    // stop failed.
    const Case cases[] = {
        {1, "uncloak", {"lookup", "uncloak"}},
        {4, "override", {"lookup", "blocker", "override"}},
        {4, "stop moving", {"lookup", "blocker", "override", "apply", "clear speed", "stop moving"}},
        {6, "scatter", {"lookup", "scatter"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.failing);
      Fixture f;
      f.walker();
      // The same word selects the failing service and is the error text it returns, so it is also
      // what the admission must report.
      f.services.failing = c.failing;
      wb::WorldWalkAdmissionHost host(f.inputs, f.request(), f.services);
      const auto admitted = gm::apply_admission(f.world, f.inputs, kWalker, c.code, {}, host);
      ASSERT_FALSE(admitted);
      EXPECT_EQ(admitted.error(), (sim::world::frame_error::FrameAdvanceError{c.failing, f.world.session.tick, kWalker,
                                                                              f.world.session.binary_frame}));
      EXPECT_EQ(f.arrival.log, c.log);
    }
  }
}

}  // namespace
