/*
 * Checks one movement frame of a walking, mech or track mover, and the path search that may follow
 * it. Each test puts a mover into a store, calls begin_movement on it and compares the returned
 * outcome with what changed on the entity. The outcome says which way the frame went: a step
 * taken, a step reached, a cell boundary crossed, a path wanted, or a track mover or plan handed
 * back. Some tests enter later, at advance_ordinary_mover or search, with a hand-made plan or
 * request. Fakes supply the speed, the object type and the finder's answer, so distances come out
 * as exact leptons.
 */
#include "sim/locomotion/movement_tick.h"

#include <gtest/gtest.h>

#include "path_grid_support.h"
#include "rules/object_type.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::movement::movement_tick;
using rules::object_type::ObjectType;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::movement::foot_speed::SpeedHost;
using sim::movement::foot_speed::VeterancySpeedInputs;
using util::native_x87::NativeF32Bits;
using walk_fake::LocomotorKind;
using walk_fake::walk_of;
using walk_fake::walker;
using walk_fake::WalkRuntime;

// Gives the host speed that moves a mover the given leptons in one frame: speed_for(50) takes a
// walker from lepton 206 to 256. The product is 32-bit, so arguments above 2184 overflow.
constexpr std::int32_t speed_for(std::int32_t leptons) { return leptons * 65536 * 15; }

// An outcome with the count and the part the setter writes.
template <class Set>
MovementTickOutcome outcome(std::uint32_t count, Set&& set) {
  // Starts from a default outcome, so a comparison with the result also proves that no part other
  // than the one set was filled in.
  MovementTickOutcome o;
  o.advance_count = count;
  set(o);
  return o;
}
MovementTickOutcome counted(std::uint32_t count) {
  return outcome(count, [](MovementTickOutcome&) {});
}

// Answers nullopt for the country multipliers and the modifier, so veterancy_speed alone decides
// the step length. With the type left null, path requests see a type that does not resolve.
struct FakeSpeed final : SpeedHost {
  std::int32_t speed = speed_for(10);
  const ObjectType* type = nullptr;
  std::optional<std::array<NativeF32Bits, 3>> country_speed_mults(sim::intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const VeterancySpeedInputs&, const sim::game_entity::GameEntity&) const override {
    return speed;
  }
  std::optional<NativeF64Bits> speed_modifier(const sim::game_entity::GameEntity&) const override {
    return std::nullopt;
  }
  const ObjectType* object_type(const sim::game_entity::GameEntity&) const override { return type; }
};

// The member order matters: speed is built from host, so host must be declared first. Speed reads
// through to host, which lets a test change f.host.speed or f.host.type after construction. The
// bits passed with it are the double 1.0.
struct Fixture {
  EntityStore store;
  FakeSpeed host;
  StepContext context;
  SpeedInputs speed{host, NativeF64Bits::from_bits(0x3FF0000000000000ull)};

  // A walker at the point heading for the head.
  std::uint64_t add(std::uint64_t id, LocomotorKind kind, const DriveCoord& at, std::optional<DriveCoord> head,
                    std::optional<DriveCoord> destination = std::nullopt) {
    auto e = walker(id, kind, at);
    auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>();
    // Head is the point the walker steps to now, and destination is where it finally wants to go.
    // Without a head but with a destination, the frame asks for a path; with neither, the walker
    // idles.
    walk->head = head;
    walk->destination = destination;
    return walk_fake::insert(store, std::move(e));
  }
  sim::game_entity::GameEntity& entity(std::uint64_t id) { return *store.get_mut(id); }
  MovementTickOutcome begin(std::uint64_t id, std::int32_t frame = 10) {
    return begin_movement(store, id, frame, context, speed);
  }
};

TEST(MovementTick, SnapshotPacksTheMoverBytes) {
  Fixture f;
  auto e = walker(1, LocomotorKind::Walk, {128, 128, 0});
  e.locomotor->speed_type = rules::locomotor_type::SpeedType::Track;
  e.locomotor->movement_zone = rules::locomotor_type::MovementZone::Crusher;
  e.in_playfield.value = false;
  HotRow hot;
  hot.mover_facts.omni_crusher = true;
  f.store.insert_with_hot(std::move(e), hot);
  // Compared with the next call, the third argument changes a single byte, the third from the
  // bottom: 01 for false, 00 for true.
  EXPECT_EQ(snapshot_mover(f.store, 1, false)->bits, 0x0001'02'01'01'01'00'01ull);
  EXPECT_EQ(snapshot_mover(f.store, 1, true)->bits, 0x0001'02'01'01'00'00'01ull);
  // A mover without a locomotor still packs. The lower four bytes stay as in the call before,
  // while 01 becomes FE, 02 becomes FF and the top 0001 becomes 0000.
  f.entity(1).locomotor.reset();
  EXPECT_EQ(snapshot_mover(f.store, 1, true)->bits, 0x0000'FF'FE'01'00'00'01ull);
  // An id that names no entity gives an empty result, not a zero snapshot.
  EXPECT_FALSE(snapshot_mover(f.store, 2, true));
  const auto bytes = snapshot_mover(f.store, 1, true)->bytes();
  EXPECT_EQ(MoverSnapshot::from_bytes(bytes).bits, 0x0000'FF'FE'01'00'00'01ull);
}

// The two kinds differ at exactly 16 leptons: a walker has reached its head there, a mech has not
// and takes another step.
TEST(MovementTick, ReachDistancesByKind) {
  struct Case {
    LocomotorKind kind;
    std::int32_t distance;
    bool reached;
  };
  for (const Case c : {Case{LocomotorKind::Walk, 16, true}, Case{LocomotorKind::Walk, 17, false},
                       Case{LocomotorKind::Mech, 15, true}, Case{LocomotorKind::Mech, 16, false}}) {
    Fixture f;
    // The offset lies along x alone, so the distance to the head is exactly c.distance.
    const DriveCoord head{1000 + c.distance, 1000, 0};
    f.add(1, c.kind, {1000, 1000, 0}, head);
    const auto before = f.entity(1).position;
    const auto out = f.begin(1);
    EXPECT_EQ(out.step_reached.has_value(), c.reached) << static_cast<int>(c.kind) << " " << c.distance;
    EXPECT_EQ(out.advance_count, 1u);
    if (c.reached) {
      EXPECT_EQ(out.step_reached, (StepReached{1, head}));
      // Reaching the head is only reported; the mover is not snapped onto it in this call.
      EXPECT_EQ(f.entity(1).position, before);
    } else {
      EXPECT_NE(f.entity(1).position, before);
    }
    // The flag follows the kind, not the outcome: it is set for a walker even on the frame that
    // reaches the head.
    EXPECT_EQ(walk_of(f.store, 1).animation_moving, c.kind == LocomotorKind::Walk);
  }
}

TEST(MovementTick, AStepWritesPositionFacingSpeedAndBlockedFlag) {
  Fixture f;
  f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, DriveCoord{1000, 1500, 0});
  // Set beforehand so that the check below proves a successful step clears it.
  f.entity(1).navigation.path_runtime.path_blocked = true;
  const auto out = f.begin(1);
  EXPECT_EQ(out, counted(1));
  const auto& e = f.entity(1);
  EXPECT_EQ(e.foot_speed.native_applied_fraction(), 0x3FF0000000000000ull);
  EXPECT_FALSE(e.navigation.path_runtime.path_blocked);
  EXPECT_EQ(e.position.rx, 3);
  // Lepton 1000 is 232 into cell 3, whose start is 768. A step of 10 ends near 242, still under
  // 256, so the position is written directly and no crossing is reported.
  EXPECT_GT(e.position.sub_y.whole(), 1000 - 3 * 256);
}

TEST(MovementTick, OnlyInfantryStepWhileTheBodyTurns) {
  for (const auto category : {map::entities::EntityCategory::Unit, map::entities::EntityCategory::Infantry}) {
    Fixture f;
    f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, DriveCoord{1000, 1500, 0});
    auto& e = f.entity(1);
    e.category = category;
    e.body_facing.rot_per_frame = 4;
    // The turn started on frame 8 and lasts 5 frames, so it is still running on frame 10, when
    // begin is called.
    e.body_facing.start_frame = 8;
    e.body_facing.duration_frames = 5;
    const auto before = e.position;
    f.begin(1);
    EXPECT_EQ(f.entity(1).position != before, category == map::entities::EntityCategory::Infantry);
  }
}

TEST(MovementTick, AWebHoldsAWalkerUntilItsEndFrame) {
  struct Case {
    std::uint32_t web_end;
    bool steps;
  };
  // The mover is ticked on frame 10. A web ending on frame 10 no longer holds it, while one ending
  // on 11 does, so the end frame itself is free.
  for (const Case c : {Case{10, true}, Case{11, false}}) {
    Fixture f;
    f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, DriveCoord{1000, 1500, 0});
    auto& e = f.entity(1);
    // The webbed flag is set in both cases, so the end frame alone decides whether the walker
    // steps.
    e.infantry.emplace().webbed = true;
    e.seldom->web = c.web_end;
    e.navigation.path_runtime.scold_latch = 1;
    const auto before = e.position;
    f.begin(1, 10);
    EXPECT_EQ(f.entity(1).position != before, c.steps) << c.web_end;
    EXPECT_EQ(walk_of(f.store, 1).animation_moving, c.steps);
    if (!c.steps) {
      // A held walker is not merely skipped: its scold latch is cleared and its walking animation
      // stops.
      EXPECT_EQ(f.entity(1).navigation.path_runtime.scold_latch, 0);
    }
  }
}

TEST(MovementTick, CellBoundariesDivideTowardZero) {
  struct Case {
    DriveCoord at;
    DriveCoord head;
    std::int32_t step;
    bool crosses;
  };
  for (const Case c : {
           // East from lepton 206 by 50 ends on 256: the next cell.
           Case{{206, 128, 0}, {800, 128, 0}, 50, true},
           Case{{205, 128, 0}, {800, 128, 0}, 50, false},
           // West from lepton 20 by 21 ends on -1, which still divides to cell 0.
           Case{{20, 128, 0}, {-800, 128, 0}, 21, false},
       }) {
    Fixture f;
    f.host.speed = speed_for(c.step);
    f.add(1, LocomotorKind::Walk, c.at, c.head);
    auto& e = f.entity(1);
    // Differs from the coordinate's z of 0, to show that the reported crossing takes its height
    // from the exact position.
    e.position.exact_z_leptons = 300;
    const auto before = e.position;
    const auto out = f.begin(1);
    ASSERT_EQ(out.boundary_crossing.has_value(), c.crosses) << c.at.x;
    if (c.crosses) {
      EXPECT_EQ(out.boundary_crossing->position, (DriveCoord{256, 128, 300}));
      // A crossing leaves the position untouched and hands the new point back in the outcome,
      // though the facing has already been written.
      EXPECT_EQ(f.entity(1).position, before);
      // The step's facing, a hair short of east, stays.
      EXPECT_EQ(f.entity(1).body_facing.current, 0x3FFF);
    } else {
      EXPECT_EQ(f.entity(1).position.rx, 0);
      // The offset is kept as it falls: 205 + 50 gives 255, and 20 - 21 gives -1 while the cell
      // stays 0.
      EXPECT_EQ(f.entity(1).position.sub_x.whole(), c.at.x + (c.head.x > c.at.x ? c.step : -c.step));
    }
  }
}

TEST(MovementTick, AUsedUpPathAsksForAPathOrWaitsOutItsTimer) {
  Fixture f;
  const DriveCoord dest{5000, 6000, 0};
  f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, std::nullopt, dest);
  auto& e = f.entity(1);
  // The cursor stands past the single direction, on the 255 that ends the list, so nothing is left
  // to follow.
  e.navigation.path_replay.directions = {2, 255};
  e.navigation.path_replay.cursor = 1;
  e.infantry.emplace().is_prone = true;
  ObjectType t;
  t.infantry_art.crawls = false;
  // The host keeps a bare pointer, so t must outlive the begin calls below.
  f.host.type = &t;
  const auto position = e.position;
  const auto out = f.begin(1);
  ASSERT_TRUE(out.path_request);
  const FootPathRequest& r = *out.path_request;
  EXPECT_EQ(r.mover, 1u);
  EXPECT_EQ(r.destination, dest);
  EXPECT_FALSE(r.walk_existing_first);
  EXPECT_EQ(r.plan.kind, 0u);
  EXPECT_EQ(r.plan.position, position);
  EXPECT_EQ(r.plan.present, 1);
  EXPECT_EQ(r.plan.crawl, 0);
  EXPECT_EQ(r.plan.snapshot, snapshot_mover(f.store, 1, false)->bytes());

  // While the movement timer runs the walker waits and drops its walking
  // Doing; other Doings stay.
  struct Case {
    std::int32_t doing;
    std::int32_t after;
  };
  for (const Case c : {Case{3, -1}, Case{6, -1}, Case{17, -1}, Case{4, 4}}) {
    auto& w = f.entity(1);
    // Started on frame 5 for 10 frames, the timer still has 5 to run on frame 10. It and the Doing
    // are set again on each pass because the same entity is reused.
    w.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(5, 10);
    w.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = c.doing};
    w.category = map::entities::EntityCategory::Infantry;
    const auto waiting = f.begin(1, 10);
    EXPECT_FALSE(waiting.path_request);
    EXPECT_EQ(std::get<sim::mission::leaf::InfantryMissionLeaf>(f.entity(1).mission_leaf).doing, c.after);
  }
}

TEST(MovementTick, TrackMoversAreHandedBack) {
  Fixture f;
  for (const bool ship : {false, true}) {
    auto e = walker(ship ? 2 : 1, ship ? LocomotorKind::Ship : LocomotorKind::Drive, {128, 128, 0});
    // The track state must be installed before the progress and valid flag are stored on the Drive
    // mover below.
    e.locomotor->ensure_installed_track_state();
    walk_fake::insert(f.store, std::move(e));
  }
  EXPECT_EQ(f.begin(1), outcome(1, [](auto& o) { o.track_mover = TrackMover{1, false}; }));
  EXPECT_EQ(f.begin(2), outcome(1, [](auto& o) { o.track_mover = TrackMover{2, true}; }));

  auto& drive = *f.entity(1).locomotor;
  sim::locomotion::track_process::TrackProgress progress;
  progress.turn_index = 3;
  drive.store_track_progress(false, progress);
  // A stored turn index is not enough: until the track is also marked valid, the mover is handed
  // back as before.
  EXPECT_EQ(f.begin(1).track_mover, (TrackMover{1, false}));
  drive.store_track_valid(false, true);
  EXPECT_EQ(f.begin(1), outcome(1, [](auto& o) { o.track_continuation = TrackContinuation{1, false, true}; }));

  // After the caller's own track handling: no count.
  MovementTickOutcome after;
  // Calling this directly skips the count that begin_movement raises, so the expected count is 0
  // here and in the deferred plan test.
  advance_ordinary_mover(f.store, 2, f.context, 10, f.speed, after, AfterTrackPlan{});
  EXPECT_EQ(after, outcome(0, [](auto& o) { o.track_mover = TrackMover{2, true}; }));
}

TEST(MovementTick, AWalkPlanWithoutAHeadIsDeferred) {
  Fixture f;
  f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, std::nullopt, DriveCoord{3000, 3000, 0});
  WalkPlan plan;
  plan.kind = 1;
  // The bits are the double 0.5. A value other than the fixture's 1.0 lets the comparison show
  // that the plan comes back unchanged.
  plan.speed_factor = NativeF64Bits::from_bits(0x3FE0000000000000ull);
  MovementTickOutcome out;
  advance_ordinary_mover(f.store, 1, f.context, 10, f.speed, out, plan);
  EXPECT_EQ(out, outcome(0, [&](auto& o) { o.deferred_plan = DeferredPlan{1, plan}; }));

  // A mover that lost its locomotor cannot step either.
  f.entity(1).locomotor.reset();
  MovementTickOutcome bare;
  advance_ordinary_mover(f.store, 1, f.context, 10, f.speed, bare, plan);
  EXPECT_EQ(bare, outcome(0, [&](auto& o) { o.deferred_plan = DeferredPlan{1, plan}; }));
}

TEST(MovementTick, CrawlFlagsOfPathRequests) {
  // Left at its defaults, which must have crawls on: the prone case expects 1 for this type and 0
  // for the one that switches it off.
  ObjectType crawls;
  ObjectType walks;
  walks.infantry_art.crawls = false;
  struct Case {
    bool infantry_part;
    bool prone;
    const ObjectType* type;
    std::uint8_t crawl;
  };
  // The flag is 1 for a prone infantry whose type crawls and 0 for a prone one whose type does
  // not. In every other case listed it is 2, including an upright infantry and a mover with no
  // infantry part.
  for (const Case c : {Case{true, true, &crawls, 1}, Case{true, true, &walks, 0}, Case{true, false, &crawls, 2},
                       Case{false, false, &crawls, 2},
                       // A prone infantry whose type does not resolve.
                       Case{true, true, nullptr, 2}}) {
    Fixture f;
    f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, std::nullopt, DriveCoord{3000, 3000, 0});
    if (c.infantry_part) f.entity(1).infantry.emplace().is_prone = c.prone;
    f.host.type = c.type;
    const auto out = f.begin(1);
    ASSERT_TRUE(out.path_request);
    EXPECT_EQ(out.path_request->plan.crawl, c.crawl) << c.infantry_part << c.prone << (c.type != nullptr);
  }
}

TEST(MovementTick, IdleWalkersStopAndTheCountSaturates) {
  Fixture f;
  f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, std::nullopt);
  // Given a nonzero speed first, so that the zero read back proves the idle frame stopped it.
  f.entity(1).foot_speed.set_speed_fraction(65536);
  f.entity(1).navigation.path_runtime.scold_latch = 1;
  EXPECT_EQ(f.begin(1), MovementTickOutcome{});
  EXPECT_EQ(f.entity(1).foot_speed.native_applied_fraction(), 0u);
  EXPECT_EQ(f.entity(1).navigation.path_runtime.scold_latch, 0);
  // An unknown id answers like an idle walker: an empty outcome and no count.
  EXPECT_EQ(f.begin(7), MovementTickOutcome{});

  MovementTickOutcome full = counted(UINT32_MAX);
  // At the maximum the count stays put instead of wrapping to 0.
  full.raise_count();
  EXPECT_EQ(full.advance_count, UINT32_MAX);
}

// Records the query it receives and answers with the same two directions each time. An empty seen
// means the search ended before asking the finder.
struct FakeSearch final : FootPathSearchHost {
  std::optional<DriveCoord> nav;
  bool context = true;
  std::optional<MovePathQuery> seen;
  std::optional<DriveCoord> navigation_coordinate(const sim::game_entity::GameEntity&) override { return nav; }
  bool has_search_context() const override { return context; }
  MovePathResult find_move_path(const MovePathQuery& query) override {
    seen = query;
    return std::vector<std::int32_t>{2, 2};
  }
};

TEST(MovementTick, SearchAsksTheFinderFromTheNavigationCell) {
  Fixture f;
  f.add(1, LocomotorKind::Walk, {1000, 1000, 0}, std::nullopt, DriveCoord{3000, 3000, 0});
  f.entity(1).on_bridge.value = true;
  FootPathRequest request;
  request.mover = 1;
  request.plan.crawl = 1;
  // The byte is read as signed, so 0xFF reaches the query as movement zone -1.
  request.plan.snapshot[6] = 0xFF;
  FakeSearch host;
  // The y differs from the entity's own 1000, so a start in row 0 rather than row 3 shows that the
  // navigation coordinate is used.
  host.nav = DriveCoord{1000, -1, 0};
  // Null terrain is accepted here because the request does not ask to walk the stored direction
  // first. The target 2560, 300 divides to cell 10, 1.
  const auto found = search(request, {2560, 300}, f.store, nullptr, host, 0x3);
  EXPECT_EQ(found, (MovePathResult{std::vector<std::int32_t>{2, 2}}));
  MovePathQuery expected;
  // -1 leptons divides to cell 0.
  expected.cells = SearchCells{3, 0, 10, 1};
  expected.on_bridge = true;
  expected.movement_zone = -1;
  // The crawl value 1 lands in the second byte, above the caller's flags: 0x100 + 0x3 = 0x301.
  expected.flags = 0x301;
  EXPECT_EQ(host.seen, expected);
}

TEST(MovementTick, SearchCanStartPastTheFirstStoredDirection) {
  const auto grid = path_grid_support::grid_from_rows({"......", "......", "......"});
  struct Case {
    bool context;
    bool terrain;
    std::vector<std::uint8_t> directions;
    MovePathResult result;
    std::uint16_t start_x;
  };
  const MovePathResult ok{std::vector<std::int32_t>{2, 2}};
  // The start is 384 / 256 = cell 1. Direction 2 leads one cell east, so the search begins at x 2;
  // a list holding just 255 leaves it at 1. A missing context or missing terrain gives its own
  // error, and start_x is not read in those rows.
  for (const Case& c : {
           Case{false, true, {2, 255}, std::unexpected(kNoSearchContext), 0},
           Case{true, false, {2, 255}, std::unexpected(kPrefixNotWalkable), 0},
           Case{true, true, {2, 255}, ok, 2},
           Case{true, true, {255}, ok, 1},
       }) {
    Fixture f;
    f.add(1, LocomotorKind::Walk, {384, 384, 0}, std::nullopt);
    f.entity(1).navigation.path_replay.directions = c.directions;
    FootPathRequest request;
    request.mover = 1;
    request.walk_existing_first = true;
    FakeSearch host;
    host.nav = DriveCoord{384, 384, 0};
    host.context = c.context;
    EXPECT_EQ(search(request, {1280, 384}, f.store, c.terrain ? &grid : nullptr, host, 0), c.result);
    // On an error the finder was not asked, so seen may be dereferenced only when a result is
    // expected.
    if (c.result) {
      EXPECT_EQ(host.seen->cells, (SearchCells{c.start_x, 1, 5, 1}));
    }
  }
}

}  // namespace
