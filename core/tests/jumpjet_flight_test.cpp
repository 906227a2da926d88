/*
 * Drives the jumpjet flight state machine and the move and stop orders against two in-memory
 * hosts, checking the runtime, the owner's state and a log of named effects. A flight test sets up
 * a JumpjetRuntime and a host, calls jf::process once per simulated frame, then compares the
 * phase, position and log. Phases run from 0 on the ground through 1 climbing, 2 hovering, 3
 * flying and 4 landing, with 5 for a crash fall and 6 for its end. The runtime and host carry
 * state from one call to the next, so the order of calls and of log reads matters. The order tests
 * call move_to and stop_moving directly and run no frames.
 */
#include "sim/locomotion/jumpjet_flight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/jumpjet_orders.h"

namespace {

namespace jf = sim::locomotion::jumpjet_flight;
namespace jm = sim::locomotion::jumpjet_movement;
using jf::CellXy;
using jf::HighBridgeDeck;
using jf::OwnerKind;
using jm::JumpjetRuntime;
using sim::components::DriveCoord;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// These are raw IEEE single-precision bit patterns, so the parameters are given bit for bit and no
// host float conversion comes into play.
constexpr std::uint32_t kF32One = 0x3F800000;
constexpr std::uint32_t kF32Four = 0x40800000;
constexpr std::uint32_t kF32Ten = 0x41200000;
constexpr std::uint32_t kF32TwentyFive = 0x41C80000;

// Goes through the same x87 helpers as the flight code, so a speed set up in a test has the bit
// format that the runtime stores.
NativeF64Bits f64_of(std::int32_t whole) {
  return util::native_x87::store_f64_or_stop(util::native_x87::X87Chop53::load_i32(whole), "test value");
}
// Yields an integer and drops the fraction, so checks made through it compare whole units only: a
// speed of 0.5 would also pass as 0.
std::int32_t whole(NativeF64Bits bits) {
  return util::native_x87::X87Chop53::ftol_i32_low_masked(jf::load_double(bits));
}

// Gives the fake's maps and sets a strict order by X, then Y. It only serves lookups; the
// Y-before-X tie-break expected of the landing search does not come from here.
struct CellLess {
  bool operator()(CellXy a, CellXy b) const { return std::pair(a.x, a.y) < std::pair(b.x, b.y); }
};

// A flat world at height 0 with a few switches; the owner moves only
// through the location writers. Effects are logged by name.
class FakeFlightHost : public jf::JumpjetFlightHost {
 public:
  std::int32_t frame() const override { return now; }
  std::uint64_t owner_id() const override { return id; }
  OwnerKind owner_kind() const override { return kind; }
  bool smooth_facing() const override { return false; }
  std::int32_t land_nearby() const override { return nearby; }
  std::optional<NativeF64Bits> speed_factor() const override { return std::nullopt; }
  // Returns draw as it stands, without limiting it to low..high, so a test can feed in a value
  // outside the range and see how the caller reduces it.
  std::int32_t random_range(std::int32_t low, std::int32_t high) override {
    log.push_back(fmt::format("random {} {}", low, high));
    return draw;
  }
  DriveCoord location() const override { return at; }
  bool cell_marked() const override { return marked; }
  bool object_alive() const override { return true; }
  bool on_bridge() const override { return bridge_standing; }
  bool has_target() const override { return target; }
  bool balloon_hover() const override { return false; }
  bool swap_active() const override { return false; }
  bool crash_marked() const override { return crash_mark; }
  bool dropped_marked() const override { return dropped; }
  bool landing_for_deploy() const override { return false; }
  bool is_simple_deployer() const override { return false; }
  bool deploy_to_land() const override { return false; }
  bool type_is_jumpjet() const override { return true; }
  bool mission_is_seven() const override { return false; }
  bool has_installed_jumpjet() const override { return true; }
  std::uint16_t body_facing() const override { return body; }
  CellXy tracker_cell() const override { return tracker; }
  // Height is measured from floor, which stays 0 here, so it equals at.z. A bridge deck listed in
  // decks does not change it.
  std::int32_t fly_height() const override { return at.z - floor; }
  std::int32_t height_above_ground() const override { return at.z - floor; }
  std::optional<std::uint16_t> hold_target_facing() const override { return std::nullopt; }
  std::optional<std::uint16_t> deploy_facing() const override { return std::nullopt; }
  // Cells that are not listed answer with a default HighBridgeDeck, so a test has to place a deck
  // explicitly.
  HighBridgeDeck high_bridge_deck(std::int32_t x, std::int32_t y) const override {
    return decks.contains(jf::cell_of_point(x, y)) ? decks.at(jf::cell_of_point(x, y)) : HighBridgeDeck{};
  }
  std::int32_t cell_top_height(std::int32_t, std::int32_t) const override { return floor; }
  std::int32_t floor_height(std::int32_t, std::int32_t) const override { return floor; }
  // Land type 2 stands for water in this fake, and 0 for everything else.
  std::uint32_t cell_land_type(const DriveCoord& c) const override {
    return water.contains(jf::cell_of_point(c.x, c.y)) ? 2 : 0;
  }
  // Answers 3 for a refused cell and 0 for an open one. With only_free set, a cell missing from
  // free is refused as well, so a test can list the few open cells instead of the blocked ones.
  // Recording the question lets a test prove that no search took place.
  std::int32_t can_enter_cell(CellXy cell) const override {
    asked.push_back(cell);
    return blocked.contains(cell) || (only_free && !free.contains(cell)) ? 3 : 0;
  }
  bool cell_high_bridge_at(CellXy) const override { return false; }
  bool sub_cell_free(CellXy, std::int32_t, bool) const override { return true; }
  std::optional<std::uint64_t> landing_cell_claimed_by(CellXy) const override { return std::nullopt; }
  bool airborne_jumpjet_bound_for(CellXy) const override { return false; }
  bool wheel_clear(CellXy) const override { return true; }
  DriveCoord cell_coords(CellXy cell) const override { return DriveCoord::cell(cell.x, cell.y, 0); }
  std::optional<std::uint64_t> air_slot_holder(CellXy cell) const override {
    return slots.contains(cell) ? std::optional(slots.at(cell)) : std::nullopt;
  }
  bool air_slot_empty_at(CellXy cell) const override { return !slots.contains(cell); }
  bool air_slot_taken_at(CellXy cell) const override { return slots.contains(cell); }
  // A slot stores the holder's id, so a slot under 7 belongs to this owner and one under 99 to
  // somebody else.
  bool holds_air_slot_at(CellXy cell) const override { return slots.contains(cell) && slots.at(cell) == id; }
  void release_air_slot_at(CellXy cell) override {
    slots.erase(cell);
    log.push_back(fmt::format("release {} {}", cell.x, cell.y));
  }
  void set_cell_air_slot(CellXy cell, bool on) override {
    if (on) slots[cell] = id;
    log.push_back(fmt::format("claim {} {}", cell.x, cell.y));
  }
  void set_destination_cell(CellXy cell, JumpjetRuntime& rt) override {
    rt.destination = DriveCoord::cell(cell.x, cell.y, 0);
    log.push_back(fmt::format("destination {} {}", cell.x, cell.y));
  }
  // The three location writers all change the same at, so a test sees the final position whichever
  // route the flight code took.
  void set_location(const DriveCoord& c) override { at = c; }
  void crash_relocate(const DriveCoord& c) override { at = c; }
  void set_object_z(std::int32_t z) override { at.z = z; }
  void set_speed_fraction(NativeF64Bits value) override { fraction = value; }
  void mark(bool on) override {
    if (on) marked = true;
  }
  // Hands back the old mark while storing the new one, so the caller can restore it later.
  bool replace_marked_byte(bool value) override { return std::exchange(marked, value); }
  void remove_foot_marks() override {}
  // Snapping and turning both set the body at once. A body facing seen after a frame is therefore
  // exactly the value that the flight code passed in.
  void snap_body_facing(std::uint16_t facing) override { body = facing; }
  void turn_body_toward(std::uint16_t facing) override { body = facing; }
  bool playfield_contains(CellXy) const override { return true; }
  void aircraft_tracker_add() override { log.push_back("track"); }
  // Follows the owner without logging, so tracker updates do not disturb tests that compare the
  // whole log.
  void aircraft_tracker_update_cell() override { tracker = jf::cell_of_point(at.x, at.y); }
  void grounded_reset() override {}
  void factory_contact_notify(JumpjetRuntime&) override { log.push_back("left factory"); }
  void arrival_notify() override { log.push_back("arrived"); }
  void begin_landing(const DriveCoord&) override { log.push_back("begin landing"); }
  bool touchdown(JumpjetRuntime&) override { return true; }
  void finish_touchdown(JumpjetRuntime&) override { log.push_back("touchdown"); }
  std::uint32_t stop_moving(JumpjetRuntime&) override { return 0; }
  void null_destination(JumpjetRuntime& rt) override { rt.destination = {}; }
  void piggyback_arrival(JumpjetRuntime&) override {}
  bool crush_below(JumpjetRuntime&) override { return false; }
  void sink(JumpjetRuntime&) override { log.push_back("sink"); }
  void set_on_bridge() override {
    bridge_standing = true;
    log.push_back("on bridge");
  }
  void clear_drop_credit() override {}
  void crash_started() override { log.push_back("crash started"); }
  void crash_finished() override { log.push_back("crash finished"); }
  void visibility_tail(JumpjetRuntime&) override { ++tails; }

  // Empties the log as it returns it, so each call sees only the effects since the previous one.
  // Keep the result in a variable when several checks need it.
  std::vector<std::string> take() { return std::exchange(log, {}); }

  std::int32_t now = 1;
  std::uint64_t id = 7;
  OwnerKind kind = OwnerKind::Unit;
  std::int32_t nearby = 0;
  std::int32_t draw = 0;
  // The centre of cell 5,5: 5 x 256 = 1280, plus half a cell.
  DriveCoord at{1280 + 128, 1280 + 128, 0};
  std::int32_t floor = 0;
  bool marked = true;
  bool bridge_standing = false;
  bool target = false;
  bool crash_mark = false;
  bool dropped = false;
  std::uint16_t body = 0;
  CellXy tracker{0, 0};
  std::map<CellXy, HighBridgeDeck, CellLess> decks;
  std::set<CellXy, CellLess> water;
  std::set<CellXy, CellLess> blocked;
  std::set<CellXy, CellLess> free;
  bool only_free = false;
  std::map<CellXy, std::uint64_t, CellLess> slots;
  NativeF64Bits fraction;
  // Mutable because can_enter_cell is const in the interface but still has to record the question.
  mutable std::vector<CellXy> asked;
  int tails = 0;
  std::vector<std::string> log;
};

// Round figures that keep the expected results easy to work out: a cruise height of 500 at a climb
// of 25 takes 20 frames. Wobbles are off and the deviation is 0, so heights come out exact.
jm::JumpjetFlightParams flight_params() {
  jm::JumpjetFlightParams p;
  p.turn_rate = 4;
  p.speed = 20;
  p.climb_bits = NativeF32Bits::from_bits(kF32TwentyFive);
  p.crash_bits = NativeF32Bits::from_bits(kF32Ten);
  p.height = 500;
  p.accel_bits = NativeF32Bits::from_bits(kF32Four);
  p.wobbles_bits = NativeF32Bits::from_bits(0x3E4CCCCD);
  p.deviation = 0;
  p.no_wobbles = true;
  return p;
}

// The cell's middle and its upper-left quarter both give 0, and the other three quarters give 2, 3
// and 4. The middle ends between 59 and 60 units from the centre.
TEST(JumpjetFlight, SubCellsOfOffsetsInsideTheCell) {
  struct Case {
    std::int32_t x, y, expected;
  };
  const Case cases[] = {
      {128 + 59, 128, 0}, {128 + 60, 128, 2}, {200, 60, 2}, {60, 200, 3}, {200, 200, 4}, {20, 20, 0}, {-56, 200, 4},
  };
  // Shifting X by ten cells (2560) must not change the answer, because only the offset within a
  // cell counts. The row with -56 becomes 2504, which is 9 x 256 + 200, so it gives the same
  // sub-cell as 200, 200.
  for (const Case c : cases) {
    EXPECT_EQ(jf::sub_cell_of({c.x + 2560, c.y, 0}), c.expected) << c.x << "," << c.y;
  }
}

// A full turn is 65536 with 0 at north, rising clockwise, and Y grows to the south. East and south
// come out one below 16384 and 32768 because the fraction is cut off, so do not round these
// expectations.
TEST(JumpjetFlight, DesiredFacingPointsFromTheOwnerAtTheDestination) {
  const DriveCoord owner{1000, 1000, 0};
  EXPECT_EQ(jf::desired_facing({1000, 500, 0}, owner), 0);       // north
  EXPECT_EQ(jf::desired_facing({1500, 1000, 0}, owner), 16383);  // east
  EXPECT_EQ(jf::desired_facing({1000, 1500, 0}, owner), 32767);  // south
  EXPECT_EQ(jf::store_double(util::native_x87::X87Value::zero()).bits(), 0u);
  // An infinite input is loaded as zero rather than carried on into the arithmetic.
  EXPECT_EQ(jf::load_double(NativeF64Bits::from_bits(0x7FF0000000000000ull)), util::native_x87::X87Value::zero());
}

TEST(JumpjetFlight, ClaimOrScatterKeepsOwnSlotsAndScattersFromOthers) {
  FakeFlightHost host;
  JumpjetRuntime rt;
  const CellXy cell{5, 5};
  EXPECT_TRUE(jf::claim_or_scatter(cell, rt, host));
  EXPECT_TRUE(jf::claim_or_scatter(cell, rt, host));  // held by the owner: claimed again
  EXPECT_EQ(host.take(), (std::vector<std::string>{"claim 5 5", "claim 5 5"}));

  // With the slot held by 99, the owner gets a new destination one cell away and claims nothing,
  // as the log shows by having no claim entry.
  host.slots[cell] = 99;
  // 10 & 7 is 2. The masking is visible only because the fake returns a value beyond the 0 to 7
  // that was asked for.
  host.draw = 10;  // & 7: direction 2, east
  EXPECT_FALSE(jf::claim_or_scatter(cell, rt, host));
  EXPECT_EQ(host.take(), (std::vector<std::string>{"random 0 7", "destination 6 5"}));
  host.draw = 7;  // north-west, wrapping at cell 0
  host.slots[{0, 0}] = 99;
  EXPECT_FALSE(jf::claim_or_scatter({0, 0}, rt, host));
  EXPECT_EQ(host.take().back(), "destination -1 -1");
}

// The search picks the open cell nearest the target within the given radius around the centre, and
// gives no cell when none qualifies.
TEST(JumpjetFlight, NearbyLandingCellSearchesWithinLandNearby) {
  const CellXy centre{20, 20};
  struct Case {
    std::int32_t land_nearby;
    std::vector<CellXy> free;
    CellXy target;
    std::optional<CellXy> expected;
  };
  // The radius is capped at 8: with 9 asked for, the cell 8 away is found and the one 9 away is
  // not. In the last row 23,20 is two cells from the target and 21,20 is four, so the cell farther
  // from the centre wins.
  const Case cases[] = {
      {0, {{21, 20}}, centre, std::nullopt},
      {9, {{28, 20}}, centre, CellXy{28, 20}},  // 9 searches as 8
      {9, {{29, 20}}, centre, std::nullopt},
      {2, {{22, 20}, {21, 20}}, centre, CellXy{21, 20}},
      // Equal scores: the lower Y first, then the lower X.
      {2, {{21, 20}, {20, 21}, {19, 20}, {20, 19}}, centre, CellXy{20, 19}},
      {2, {{21, 20}, {19, 20}}, centre, CellXy{19, 20}},
      // Nearest the target, not the centre.
      {3, {{21, 20}, {23, 20}}, CellXy{25, 20}, CellXy{23, 20}},
  };
  for (const Case& c : cases) {
    FakeFlightHost host;
    host.nearby = c.land_nearby;
    host.only_free = true;
    host.free = std::set<CellXy, CellLess>(c.free.begin(), c.free.end());
    EXPECT_EQ(jf::nearby_landing_cell(centre, c.target, host), c.expected) << c.land_nearby;
    // A radius of 0 must return before any cell is queried, not merely find nothing.
    if (c.land_nearby == 0) {
      EXPECT_TRUE(host.asked.empty());
    }
  }
  // Water, blocked cells and slots held by others are passed over.
  FakeFlightHost host;
  host.nearby = 2;
  host.water = {{20, 19}};
  host.blocked = {{19, 20}, {21, 20}, {20, 21}};
  host.slots[{19, 19}] = 99;
  // The owner's own slot does not rule a cell out. Among the open diagonals this one wins by its
  // lower Y; 19,19 would beat it on X if 99 did not hold it. The centre is open too but is not
  // returned, so the search leaves it out.
  host.slots[{21, 19}] = 7;
  EXPECT_EQ(jf::nearby_landing_cell(centre, centre, host), (CellXy{21, 19}));
}

TEST(JumpjetFlight, AHoveringJumpjetWithoutAnOrderDoesNothing) {
  FakeFlightHost host;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  rt.phase = 2;
  // A bob phase other than zero makes a reset show up in the comparison, since other paths through
  // process set it back to 0.
  rt.flight.bob_phase_bits = NativeF64Bits::from_bits(0x3FF0000000000000ull);
  const JumpjetRuntime before = rt;
  const DriveCoord at = host.at;
  EXPECT_EQ(jf::process(rt, host), 2u);
  EXPECT_EQ(rt, before);
  EXPECT_EQ(host.at, at);
  // The visibility step is skipped as well, so the idle case returns before the end-of-frame work.
  EXPECT_EQ(host.tails, 0);
  EXPECT_TRUE(host.take().empty());
}

TEST(JumpjetFlight, TheBodyFollowsTheFacingReachedInATimedTurn) {
  FakeFlightHost host;
  // Two of the turn's 16 frames have passed: 2 x 1024 = 2048, the facing expected below.
  host.now = 12;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  rt.phase = 1;
  rt.moving = true;
  rt.destination = {20000, host.at.y, 0};
  rt.flight.target_height = 500;
  // A turn from 0 to 16384 at 1024 a frame, started 2 frames ago.
  rt.flight.facing.prev = 0;
  rt.flight.facing.current = 16384;
  rt.flight.facing.start_frame = 10;
  rt.flight.facing.duration_frames = 16;
  jf::process(rt, host);
  EXPECT_EQ(host.body, 2048);
}

// When the bob does not advance it is set back to 0 instead of being kept, either because wobbles
// are off or because the phase is a climb.
TEST(JumpjetFlight, TheBobAdvancesOnlyWhileHoveringOrFlying) {
  struct Case {
    std::uint32_t phase;
    bool no_wobbles;
    bool advances;
  };
  for (const Case c : {Case{3, false, true}, {3, true, false}, {1, false, false}}) {
    FakeFlightHost host;
    auto params = flight_params();
    params.no_wobbles = c.no_wobbles;
    JumpjetRuntime rt = JumpjetRuntime::with_params(params);
    rt.phase = c.phase;
    rt.moving = true;
    rt.destination = {20000, host.at.y, 0};
    rt.flight.target_height = 500;
    rt.flight.bob_phase_bits = NativeF64Bits::from_bits(0x3FF0000000000000ull);
    host.at.z = 500;
    jf::process(rt, host);
    // One step of 2 pi / (15 / 0.2) is about 0.0838.
    const double bob = std::bit_cast<double>(rt.flight.bob_phase_bits.bits());
    if (c.advances) {
      EXPECT_NEAR(bob, 1.0838, 1e-4) << c.phase;
    } else {
      EXPECT_EQ(bob, 0.0) << c.phase;
    }
  }
}

TEST(JumpjetFlight, LandingSearchesAnotherCellWhenTheDestinationIsBlocked) {
  struct Case {
    const char* name;
    std::int32_t land_nearby;
    bool blocked;
    std::uint32_t phase;
    std::vector<std::string> log;
  };
  // A free cell keeps phase 4 and begins the landing. A blocked one with a neighbour in reach goes
  // back to flying, towards 5,4, which wins the tie by its lower Y. Without a search radius the
  // phase drops to 0 and the landing is never begun.
  const Case cases[] = {
      {"free", 1, false, 4, {"begin landing"}},
      {"blocked, a neighbour free", 1, true, 3, {"destination 5 4"}},
      {"blocked, no search", 0, true, 0, {}},
  };
  for (const Case& c : cases) {
    FakeFlightHost host;
    host.nearby = c.land_nearby;
    if (c.blocked) host.blocked = {{5, 5}};
    JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
    rt.phase = 4;
    rt.moving = true;
    rt.destination = {5 * 256 + 200, 5 * 256 + 60, 0};  // sub-cell 2
    host.at = {rt.destination.x, rt.destination.y, 300};
    EXPECT_EQ(jf::process(rt, host), c.phase) << c.name;
    EXPECT_EQ(host.take(), c.log) << c.name;
  }
}

TEST(JumpjetFlight, TheRampPullsAnOvershootBackInTheSameFrame) {
  struct Case {
    std::int32_t current, target, expected;
  };
  // Accel 4, top speed 20.
  for (const Case c : {Case{10, 11, 8}, {10, 30, 14}, {18, 30, 20}, {10, 4, 4}, {3, 0, 0}}) {
    FakeFlightHost host;
    JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
    rt.phase = 3;
    rt.moving = true;
    rt.destination = {20000, 1280 + 128, 0};
    rt.flight.target_height = 500;
    host.at.z = 500;
    rt.flight.current_speed_bits = f64_of(c.current);
    rt.flight.target_speed_bits = f64_of(c.target);
    // Equal previous and current facings mean that no turn is under way. The heading is due east,
    // so the distance covered in X is the frame's speed.
    rt.flight.facing.current = rt.flight.facing.prev = 16384;
    jf::process(rt, host);
    EXPECT_EQ(host.at.x, 1280 + 128 + c.expected) << c.current << " " << c.target;
  }
}

TEST(JumpjetFlight, TakeOffClimbsAndLeavesForTheDestination) {
  FakeFlightHost host;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  rt.moving = true;
  rt.destination = {20000, 1280 + 128, 0};
  // Taking off must adopt the body's facing as the flight facing; otherwise the climb would start
  // out pointing north.
  host.body = 16384;
  // The first frame only switches from the ground to the climb and registers the owner with the
  // tracker. Height starts to change on the next one.
  EXPECT_EQ(jf::process(rt, host), 1u);
  EXPECT_EQ(rt.flight.target_height, 500);
  EXPECT_EQ(rt.flight.facing.current, 16384);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"track"}));

  // Climbs 25 a frame; past a quarter of the height it speeds up and turns.
  int frames = 0;
  // The frame limit turns a climb that never ends into a failed check instead of a hang.
  while (rt.phase == 1 && frames < 40) {
    // The frame counter has to move on, because a timed turn is worked out from the frames passed
    // since its start.
    ++host.now;
    jf::process(rt, host);
    ++frames;
  }
  // 500 / 25 = 20 frames.
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(host.at.z, 500);
  EXPECT_EQ(rt.phase, 2u);
  const auto log = host.take();
  EXPECT_EQ(log.front(), "left factory");
  EXPECT_TRUE(log.back().starts_with("claim "));  // where the climb has drifted to
  EXPECT_EQ(whole(rt.flight.target_speed_bits), 20);
}

TEST(JumpjetFlight, BelowHalfTheCruiseHeightAwayFromTheCellItDoesNotMove) {
  FakeFlightHost host;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  rt.phase = 3;
  rt.moving = true;
  rt.destination = {20000, 1280 + 128, 0};
  rt.flight.target_height = 500;
  rt.flight.facing.current = rt.flight.facing.prev = 16384;
  rt.flight.current_speed_bits = f64_of(20);
  rt.flight.target_speed_bits = f64_of(20);
  // One unit below half of 500, so the speed is cut to 0 while the climb carries on. One frame
  // later the height is 274 and the speed builds up again from 0 by 4.
  host.at.z = 249;
  jf::process(rt, host);
  EXPECT_EQ(host.at.x, 1280 + 128);
  EXPECT_EQ(host.at.z, 249 + 25);
  EXPECT_EQ(whole(rt.flight.current_speed_bits), 0);
  jf::process(rt, host);
  EXPECT_EQ(host.at.x, 1280 + 128 + 4);  // at 274 it accelerates again
}

TEST(JumpjetFlight, FlightSlowsInBandsBeforeTheDestination) {
  struct Case {
    const char* name;
    std::int32_t speed, distance, turn_rate, target_height, target_speed;
  };
  // Height 500, heading straight at the destination.
  const Case cases[] = {
      {"far", 20, 5000, 4, 500, 20},
      {"within 50 x speed / turn rate", 20, 240, 4, 375, 10},
      {"a turn rate of 0 skips that band", 20, 240, 0, 500, 20},
      {"within twice the speed", 20, 39, 4, 250, 5},
      {"within the speed", 40, 30, 4, 250, 5},
  };
  for (const Case& c : cases) {
    FakeFlightHost host;
    auto params = flight_params();
    params.turn_rate = c.turn_rate;
    params.speed = c.speed;
    JumpjetRuntime rt = JumpjetRuntime::with_params(params);
    rt.phase = 3;
    rt.moving = true;
    rt.destination = {host.at.x + c.distance, host.at.y, 0};
    rt.flight.target_height = 500;
    rt.flight.facing.current = rt.flight.facing.prev = 16384;
    host.at.z = 500;
    host.now = 3;
    jf::process(rt, host);
    EXPECT_EQ(rt.flight.target_height, c.target_height) << c.name;
    EXPECT_EQ(whole(rt.flight.target_speed_bits), c.target_speed) << c.name;
    EXPECT_EQ(rt.phase, 3u) << c.name;
  }
}

TEST(JumpjetFlight, ArrivalLandsAndTouchesDown) {
  FakeFlightHost host;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  rt.phase = 3;
  rt.moving = true;
  // Ten units away counts as arrived. The owner is put exactly on the destination's X although its
  // current speed was never set.
  rt.destination = {host.at.x + 10, host.at.y, 0};
  rt.flight.target_height = 500;
  host.at.z = 500;
  host.tracker = {5, 5};
  jf::process(rt, host);
  EXPECT_EQ(rt.phase, 4u);
  EXPECT_EQ(rt.flight.target_height, 0);
  EXPECT_EQ(host.at.x, rt.destination.x);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"arrived"}));

  int frames = 0;
  while (rt.phase == 4 && frames < 40) {
    jf::process(rt, host);
    ++frames;
  }
  EXPECT_EQ(rt.phase, 0u);
  EXPECT_EQ(host.at.z, 0);
  EXPECT_FALSE(rt.moving);
  // Touchdown also clears the order, so the next frame does not take off again for the same place.
  EXPECT_EQ(rt.destination, DriveCoord{});
  const auto log = host.take();
  EXPECT_EQ(log.front(), "begin landing");
  EXPECT_EQ(log.back(), "touchdown");
}

TEST(JumpjetFlight, ACrashMarkInTheAirStartsTheFall) {
  FakeFlightHost host;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  rt.phase = 3;
  rt.moving = true;
  rt.destination = {20000, host.at.y, 0};
  rt.flight.target_height = 500;
  host.at.z = 500;
  host.crash_mark = true;
  jf::process(rt, host);
  EXPECT_EQ(rt.phase, 5u);
  // The fall overwrites the height in the runtime's own parameters, so the cruise height of 500
  // can no longer be read from there.
  EXPECT_EQ(rt.params.height, -5);
  EXPECT_EQ(host.take().back(), "crash started");
}

TEST(JumpjetFlight, ACrashSinksOverWaterAndSettlesThroughABridgeDeck) {
  struct Case {
    const char* name;
    bool water, deck;
    std::int32_t final_z;
  };
  // Both falls end 10 below the surface they meet: 0 - 10 over water and 312 - 10 at the deck.
  const Case cases[] = {
      {"over water", true, false, -10},
      {"through a deck at 312", false, true, 302},
  };
  for (const Case& c : cases) {
    FakeFlightHost host;
    JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
    rt.phase = 5;
    rt.moving = true;
    rt.destination = {20000, host.at.y, 0};
    host.at.z = 500;
    host.dropped = true;
    if (c.water) host.water = {{5, 5}};
    // The cell refuses entry in both cases, and the fall still has to run to its end.
    host.blocked = {{5, 5}};
    if (c.deck) host.decks[{5, 5}] = HighBridgeDeck{HighBridgeDeck::Kind::Height, 312};
    int frames = 0;
    while (rt.phase == 5 && frames < 200) {
      jf::process(rt, host);
      ++frames;
    }
    EXPECT_EQ(rt.phase, 6u) << c.name;
    EXPECT_EQ(host.at.z, c.final_z) << c.name;
    const auto log = host.take();
    const bool sank = std::find(log.begin(), log.end(), "sink") != log.end();
    const bool bridged = std::find(log.begin(), log.end(), "on bridge") != log.end();
    // Exactly one of the two effects is expected in each case, so a deck must not trigger the
    // sinking, nor water the bridge.
    EXPECT_EQ(sank, c.water) << c.name;
    EXPECT_EQ(bridged, c.deck) << c.name;
    EXPECT_EQ(log.back(), "crash finished") << c.name;
  }
}

// A flat world for the orders: the passable search answers the asked
// cell, decks stand on the listed cells.
class FakeOrderHost : public jm::JumpjetOrderHost {
 public:
  bool owner_is_unit() const override { return unit; }
  bool balloon_hover() const override { return false; }
  bool mission_is_enter() const override { return enter; }
  bool cell_has_bridge(CellXy) const override { return false; }
  std::optional<CellXy> nearby_passable_cell(CellXy cell, std::optional<bool> bridge) const override {
    // Records only whether a bridge preference was passed, which is how the unit and infantry
    // searches are told apart.
    asked_bridge = bridge.has_value();
    if (!passable) return std::nullopt;
    return cell;
  }
  void set_nav_com(const DriveCoord& d) override { log.push_back(fmt::format("nav {} {} {}", d.x, d.y, d.z)); }
  std::optional<std::int32_t> bridge_deck_z(const DriveCoord& c, std::int32_t) const override {
    // A deck at height 624 covers the whole column of cells with X 3, whatever the Y.
    if (c.x / 256 == 3) return 624;
    return std::nullopt;
  }
  std::optional<DriveCoord> infantry_destination(const DriveCoord& c) const override {
    if (!infantry_ok) return std::nullopt;
    return DriveCoord{c.x + 64, c.y + 64, 0};
  }
  void withdraw_landing(const DriveCoord& c) override { log.push_back(fmt::format("withdraw {} {}", c.x, c.y)); }
  DriveCoord location() const override { return {1000, 1000, 0}; }
  std::optional<CellXy> stop_search(CellXy cell) const override {
    // The stop cell is one cell south of the one asked for. Adding 1 widens the value to int, and
    // braces do not allow narrowing it back without the cast.
    return CellXy{cell.x, static_cast<std::int16_t>(cell.y + 1)};
  }
  std::int32_t floor_height(const DriveCoord&) const override { return 104; }

  bool unit = true;
  bool enter = false;
  bool passable = true;
  bool infantry_ok = true;
  mutable bool asked_bridge = false;
  std::vector<std::string> log;
};

TEST(JumpjetOrders, MoveToCentresOnTheFoundCellAndRestartsALanding) {
  FakeOrderHost host;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  rt.phase = 4;
  rt.destination = {300, 300, 0};
  rt.landing_latched = true;
  // The point 778, 532 lies in cell 3,2, whose centre is 896, 640, and the deck over column 3
  // supplies the Z of 624. The result is true because the landing was turned back into a climb.
  EXPECT_TRUE(jm::move_to(rt, {3 * 256 + 10, 2 * 256 + 20, 0}, host));
  EXPECT_EQ(rt.destination, (DriveCoord{3 * 256 + 128, 2 * 256 + 128, 624}));
  EXPECT_EQ(rt.phase, 1u);
  EXPECT_EQ(rt.flight.target_height, 500);
  EXPECT_TRUE(rt.moving);
  EXPECT_FALSE(rt.landing_latched);
  EXPECT_FALSE(host.asked_bridge);
  // The withdrawal names the old destination, so it has to happen before the new one is stored.
  EXPECT_EQ(host.log, (std::vector<std::string>{"withdraw 300 300", "nav 896 640 624"}));

  // In flight: no restart; the floor where there is no deck.
  rt.phase = 3;
  host.log.clear();
  EXPECT_FALSE(jm::move_to(rt, {256 + 1, 256 + 1, 0}, host));
  EXPECT_EQ(rt.destination, (DriveCoord{384, 384, 104}));
  EXPECT_EQ(rt.phase, 3u);

  // Nothing passable: the map corner's centre.
  host.passable = false;
  host.enter = true;
  host.log.clear();
  jm::move_to(rt, {256 + 1, 256 + 1, 0}, host);
  // When the search finds nothing, cell 0,0 is used: centre 128, 128 on the floor at 104. The
  // order is still accepted.
  EXPECT_EQ(rt.destination, (DriveCoord{128, 128, 104}));
  EXPECT_TRUE(host.log.empty());  // Enter keeps the navigation target

  // A zero coordinate stops.
  EXPECT_FALSE(jm::move_to(rt, {}, host));
  EXPECT_FALSE(rt.moving);
}

TEST(JumpjetOrders, InfantryTakeTheirOwnDestination) {
  FakeOrderHost host;
  host.unit = false;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  EXPECT_FALSE(jm::move_to(rt, {256 + 1, 256 + 1, 0}, host));
  EXPECT_TRUE(host.asked_bridge);
  // The host's point is taken as it is, including its Z of 0, where a unit would get the floor
  // height of 104.
  EXPECT_EQ(rt.destination, (DriveCoord{384 + 64, 384 + 64, 0}));
  EXPECT_TRUE(rt.moving);
  host.infantry_ok = false;
  JumpjetRuntime refused = JumpjetRuntime::with_params(flight_params());
  EXPECT_FALSE(jm::move_to(refused, {256 + 1, 256 + 1, 0}, host));
  // When the host offers no destination, the order must leave the jumpjet standing.
  EXPECT_FALSE(refused.moving);
}

TEST(JumpjetOrders, StopSendsAMovingJumpjetToTheStopCell) {
  FakeOrderHost host;
  JumpjetRuntime rt = JumpjetRuntime::with_params(flight_params());
  // Without an order in progress the answer is 2 and nothing is redirected; a moving jumpjet
  // answers 4.
  EXPECT_EQ(jm::stop_moving(rt, host), 2);
  rt.moving = true;
  rt.phase = 3;
  rt.destination = {5000, 5000, 0};
  EXPECT_EQ(jm::stop_moving(rt, host), 4);
  // The owner at 1000, 1000 is in cell 3,3, since 1000 / 256 is 3 and a fraction. The search moves
  // that to 3,4, which replaces the old destination.
  EXPECT_EQ(rt.destination, (DriveCoord{3 * 256 + 128, 4 * 256 + 128, 624}));  // on the deck there

  // A moving jumpjet's landing claim is withdrawn whatever its phase, even
  // while grounded; a claim without an order stays.
  for (const std::uint32_t phase : {0u, 4u}) {
    JumpjetRuntime claimed = JumpjetRuntime::with_params(flight_params());
    claimed.moving = true;
    claimed.phase = phase;
    claimed.landing_latched = true;
    claimed.destination = {5000, 5000, 0};
    host.log.clear();
    EXPECT_EQ(jm::stop_moving(claimed, host), 4) << phase;
    EXPECT_FALSE(claimed.landing_latched) << phase;
    // Stops the test here on an empty log, because front() on an empty vector is undefined.
    ASSERT_FALSE(host.log.empty()) << phase;
    EXPECT_EQ(host.log.front(), "withdraw 5000 5000") << phase;
  }
  JumpjetRuntime idle = JumpjetRuntime::with_params(flight_params());
  idle.phase = 4;
  idle.landing_latched = true;
  host.log.clear();
  EXPECT_EQ(jm::stop_moving(idle, host), 2);
  EXPECT_TRUE(idle.landing_latched);
  EXPECT_TRUE(host.log.empty());

  sim::movement::locomotor::LocomotorState drive;
  // A state that holds no jumpjet gives no value at all, so a caller can tell it from a real stop
  // result.
  EXPECT_EQ(jm::jumpjet_stop_moving(drive, host), std::nullopt);
  sim::movement::locomotor::LocomotorState jumpjet;
  jumpjet.kind = rules::locomotor_type::LocomotorKind::Jumpjet;
  // The payload has to match the kind set above it, as the wrapper works on the JumpjetRuntime
  // held inside.
  jumpjet.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(
      rules::locomotor_type::LocomotorKind::Jumpjet, 0);
  // False here is a real answer, accepted without restarting a landing. It differs from an empty
  // optional, which would fail this comparison.
  EXPECT_EQ(jm::jumpjet_move_to(jumpjet, {256 + 1, 256 + 1, 0}, host), false);
  EXPECT_TRUE(jumpjet.runtime_payload.get_if<JumpjetRuntime>()->moving);
}

}  // namespace
