/*
 * Checks how an infantry's requested Doing is accepted, replaced or refused, and how the callers
 * built on that request react. FakeInfantry answers every question the rules ask of their host and
 * records what they write back, so each test sets a few facts, makes one request and reads the
 * record. Most tables hold a name, a change to a default host and the expected outcome. A refusal
 * is a successful result holding false, while an error is a failed result, and the tests keep the
 * two apart. The last test covers a planner that gets its facts as plain values and has no host to
 * write to.
 */
#include "sim/game_entity/motion/infantry_action.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rules/animation_sequence.h"
#include "sim/rng/sim_rng.h"
#include "sim/subsystem_records/building_construction.h"
#include "test_support/capture_log.h"
#include "util/log.h"

namespace {

namespace ia = sim::movement::infantry_action;
namespace d = sim::movement::infantry_action::doing;
using ia::DefaultArmFacts;
using ia::InfantryTypeFacts;
using ia::PurePlan;
using ia::StageStart;
using rules::animation_sequence::SequenceSet;
using rules::infantry_sequence::InfantrySequenceEntry;
using rules::infantry_sequence::SequenceSound;
using rules::locomotor_type::MovementZone;
using util::native_x87::NativeF64Bits;

// The fake ignores the id in its queries. It matters only in the queue of null destinations and in
// the log lines, which begin with "infantry 7".
constexpr std::uint64_t kId = 7;
constexpr std::int32_t kFrame = 500;
// At this speed a rate of 3 must normalise to some other number, or RateAndStage could not tell a
// kept rate from a normalised one. That test asserts it first.
constexpr std::int32_t kSpeed = 0;

// A sequence set whose every Doing has `frames` frames per facing.
SequenceSet set_with_frames(std::int32_t frames) {
  SequenceSet set;
  // The 43 entries cover Doings 0 to 42, so 43 is the first number past the table and serves below
  // as a request without a record.
  set.infantry_actions = std::vector<InfantrySequenceEntry>(43, InfantrySequenceEntry{0, frames, 8, {}});
  return set;
}

// Six frames for every Doing, the Hover starting at `start`.
SequenceSet set_with_hover_start(std::int32_t start) {
  std::vector<InfantrySequenceEntry> entries(43, InfantrySequenceEntry{0, 6, 8, {}});
  // Only the start moves. The frame count stays at 6, so a test of the Hover start is never
  // refused for lack of frames.
  entries[d::kHover].start_frame = start;
  SequenceSet set;
  set.infantry_actions = std::move(entries);
  return set;
}

// A host whose defaults let a plain Walk through: present, alive, crawling, Ready, on dry land,
// without fear and with six frames for each Doing. A test changes just the facts it is about, so a
// different outcome comes from that change. Methods that can fail do so only when their error
// field is set.
class FakeInfantry : public ia::InfantryActionHost {
 public:
  bool present = true;
  std::optional<InfantryTypeFacts> type = InfantryTypeFacts{3, MovementZone::Infantry, true};
  // An empty optional reaches the rules as a null sequence set, which is a refusal and not an
  // error.
  std::optional<SequenceSet> set = set_with_frames(6);
  // An empty value means the infantry has no Doing state at all, which is an error. That differs
  // from kNone, from which any of the tested requests may start.
  std::optional<std::int32_t> doing_value = d::kReady;
  // History of the Doings written, kept apart from doing_value so that a test can set the current
  // Doing without it counting as a write.
  std::vector<std::pair<std::int32_t, StageStart>> writes;
  // As the water tests use it, 0 is in water, 1 is out of water and 2 is not yet known.
  std::int32_t water = 1;
  // Ordered log of side effects that leave no other trace here. Doing writes, the prone flag, the
  // water state and null destinations have fields of their own and do not appear in it.
  std::vector<std::string> calls;
  bool falling_flag = false;
  std::optional<bool> slave_full;
  std::int32_t land = 0;
  bool bridge = false;
  bool high = false;
  std::optional<std::uint16_t> fear = 0;
  // Empty stands for an infantry without a prone flag. A request must then leave it empty and not
  // create one.
  std::optional<bool> prone_flag = false;
  bool water_prone_switch = false;
  std::optional<std::string> sound_error;
  // The fixed seed makes draws repeatable. A test copies this generator before a request and
  // compares states afterwards to see whether anything was drawn.
  sim::rng::SimRng rng{11};
  std::int32_t strength_value = 100;
  std::optional<std::string> driver_error;
  std::int32_t mission_value = 5;
  DefaultArmFacts arm;
  bool crash = true;
  bool map_cells = true;
  // With a deck level a crash sets the absolute z. Without one it sets a height that depends on
  // cell_bridge.
  std::optional<std::int32_t> deck;
  bool cell_bridge = false;
  std::int32_t stage_value = 0;
  std::vector<SequenceSound> sounds;
  // Three answers matter: true makes the entry answer count, false and empty do not.
  std::optional<bool> entry_blocked = false;
  std::int32_t entry_answer = 0;
  bool nav_com = true;
  bool moving_flag = false;
  bool tether = false;
  bool playfield = true;
  std::optional<std::string> reach_error;
  bool reach = true;
  bool infiltrate = false;
  std::vector<std::uint64_t> null_destinations;

  bool exists(std::uint64_t) const override { return present; }
  std::optional<InfantryTypeFacts> infantry_type(std::uint64_t) const override { return type; }
  // Points into this object, so a change to the set is seen by the next request, but the pointer
  // must not outlive the host or a reset of the set.
  const SequenceSet* sequence_set(const InfantryTypeFacts&) const override { return set ? &*set : nullptr; }
  std::optional<std::int32_t> doing(std::uint64_t) const override { return doing_value; }
  // Updates the current Doing as well as the history, so that a second request on the same host
  // starts from the result of the first.
  void write_doing(std::uint64_t, std::int32_t value, const StageStart& stage) override {
    writes.emplace_back(value, stage);
    doing_value = value;
  }
  std::int32_t water_state(std::uint64_t) const override { return water; }
  void set_water_state(std::uint64_t, std::int32_t state) override { water = state; }
  void clear_firing_latch(std::uint64_t) override { calls.push_back("clear latch"); }
  bool falling(std::uint64_t) const override { return falling_flag; }
  std::optional<bool> slave_load_full(std::uint64_t) const override { return slave_full; }
  std::int32_t land_type(std::uint64_t) const override { return land; }
  bool on_bridge(std::uint64_t) const override { return bridge; }
  void play_water_sound(std::uint64_t, bool entering) override {
    calls.push_back(entering ? "enter water" : "leave water");
  }
  bool high_flying(std::uint64_t) const override { return high; }
  std::optional<std::uint16_t> fear_level(std::uint64_t) const override { return fear; }
  std::optional<bool> prone(std::uint64_t) const override { return prone_flag; }
  void set_prone(std::uint64_t, bool value) override { prone_flag = value; }
  bool water_prone() const override { return water_prone_switch; }
  std::int32_t game_speed() const override { return kSpeed; }
  // Only the failure is modelled. A sound that succeeds leaves no entry in calls, which is why a
  // live Deploy can expect calls to be empty.
  util::Result<void> emit_deploy_action_sound(std::uint64_t, std::int32_t) override {
    if (sound_error) return util::fail("{}", *sound_error);
    return {};
  }
  sim::rng::SimRng& generator() override { return rng; }
  std::int32_t frame() const override { return kFrame; }
  std::int32_t strength(std::uint64_t) const override { return strength_value; }
  util::Result<void> stop_driver(std::uint64_t) override {
    // Logged before the error is returned, so a test can see that the stop was attempted even when
    // it fails.
    calls.push_back("stop driver");
    if (driver_error) return util::fail("{}", *driver_error);
    return {};
  }
  std::int32_t mission(std::uint64_t) const override { return mission_value; }
  DefaultArmFacts default_arm_facts(std::uint64_t) const override { return arm; }
  bool crashable(std::uint64_t) const override { return crash; }
  bool has_map_cells() const override { return map_cells; }
  std::optional<std::int32_t> cell_deck_level(std::uint64_t) const override { return deck; }
  bool cell_bridge_flag(std::uint64_t) const override { return cell_bridge; }
  void set_object_z(std::uint64_t, std::int32_t z) override { calls.push_back("z " + std::to_string(z)); }
  void set_object_height(std::uint64_t, std::int32_t h) override { calls.push_back("height " + std::to_string(h)); }
  std::int32_t stage(std::uint64_t) const override { return stage_value; }
  std::vector<SequenceSound> sequence_sounds(std::uint64_t) const override { return sounds; }
  void play_sound(std::uint64_t, const std::string& sound) override { calls.push_back("sound " + sound); }
  std::optional<bool> cell_entry_blocked(std::uint64_t) const override { return entry_blocked; }
  // The cell is fixed and infantry_can_enter ignores it. Tests steer the result through
  // entry_answer alone.
  util::Result<std::pair<std::int16_t, std::int16_t>> navigation_cell(std::uint64_t) const override {
    return std::pair<std::int16_t, std::int16_t>{4, 5};
  }
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t, std::pair<std::int16_t, std::int16_t>) const override {
    return entry_answer;
  }
  bool has_nav_com(std::uint64_t) const override { return nav_com; }
  util::Result<void> nav_com_coordinate(std::uint64_t) const override { return {}; }
  bool moving(std::uint64_t) const override { return moving_flag; }
  bool tethered(std::uint64_t) const override { return tether; }
  bool in_playfield(std::uint64_t) const override { return playfield; }
  util::Result<bool> can_reach_navigation_cell(std::uint64_t) const override {
    if (reach_error) return util::fail("{}", *reach_error);
    return reach;
  }
  bool infiltrates(std::uint64_t) const override { return infiltrate; }
  void queue_null_destination(std::uint64_t id) override { null_destinations.push_back(id); }

  // Empty when nothing was written, which lets a test compare directly with an optional
  // expectation and tell a refusal from a write of the Doing already held.
  std::optional<std::int32_t> last_written() const {
    if (writes.empty()) return std::nullopt;
    return writes.back().first;
  }
};

// Both flags default to false, so a plain call has to pass the interruptible check on the current
// Doing.
util::Result<bool> act(FakeInfantry& host, std::int32_t doing, bool force = false, bool random = false) {
  return ia::infantry_do_action_from(host, kId, doing, force, random);
}

// Walks through the conditions that stop or replace a request. Force skips only the interruptible
// check: a missing sequence set, zero frames, a fall in Paradrop, Down without crawls and a repeat
// of the current Doing are refused even when forced.
TEST(DoAction, GatesBeforeTheWrite) {
  struct Case {
    const char* name;
    void (*change)(FakeInfantry&);
    std::int32_t doing;
    bool force;
    std::optional<std::int32_t> written;  // none: result false, nothing written
  };
  const std::vector<Case> cases = {
      {"Walk from Ready", [](FakeInfantry&) {}, d::kWalk, false, d::kWalk},
      {"none", [](FakeInfantry&) {}, d::kNone, true, std::nullopt},
      {"no sequence set", [](FakeInfantry& h) { h.set.reset(); }, d::kWalk, true, std::nullopt},
      {"no frames", [](FakeInfantry& h) { h.set = set_with_frames(0); }, d::kWalk, true, std::nullopt},
      {"no entries and no art sequence", [](FakeInfantry& h) { h.set = SequenceSet{}; }, d::kWalk, true, std::nullopt},
      {"the art sequence's frames without entries",
       [](FakeInfantry& h) {
         // An empty set has no action entries, so the frame count has to come from the art
         // sequence of the same kind. Its count of 4 is enough to accept the Walk, which the case
         // before refuses.
         h.set = SequenceSet{};
         h.set->sequences[rules::infantry_sequence::SequenceKind::Walk].count = 4;
       },
       d::kWalk, false, d::kWalk},
      {"Paradrop while falling",
       [](FakeInfantry& h) {
         // The fall is what blocks here, not Paradrop itself: the next case leaves Paradrop
         // without force once the infantry is no longer falling.
         h.doing_value = d::kParadrop;
         h.falling_flag = true;
       },
       d::kReady, true, std::nullopt},
      {"Paradrop after the fall", [](FakeInfantry& h) { h.doing_value = d::kParadrop; }, d::kReady, false, d::kReady},
      {"Down without crawls", [](FakeInfantry& h) { h.type->crawls = false; }, d::kDown, true, std::nullopt},
      {"the current Doing", [](FakeInfantry& h) { h.doing_value = d::kWalk; }, d::kWalk, true, std::nullopt},
      {"not interruptible", [](FakeInfantry& h) { h.doing_value = d::kDown; }, d::kReady, false, std::nullopt},
      {"not interruptible, forced", [](FakeInfantry& h) { h.doing_value = d::kDown; }, d::kReady, true, d::kReady},
      {"from none", [](FakeInfantry& h) { h.doing_value = d::kNone; }, d::kCheer, false, d::kCheer},
      {"fear 200 panics", [](FakeInfantry& h) { h.fear = 200; }, d::kWalk, false, d::kPanic},
      {"fear 199 walks", [](FakeInfantry& h) { h.fear = 199; }, d::kWalk, false, d::kWalk},
      {"a full slave carries", [](FakeInfantry& h) { h.slave_full = true; }, d::kWalk, false, d::kCarry},
      {"a slave with room walks", [](FakeInfantry& h) { h.slave_full = false; }, d::kWalk, false, d::kWalk},
      {"high flying hovers",
       [](FakeInfantry& h) {
         // Three facts together turn Ready into Hover: flying high, not being on a bridge and a
         // Hover that starts past frame 0. The next two cases each take one of them away and get
         // plain Ready.
         h.high = true;
         h.doing_value = d::kFly;
         (*h.set->infantry_actions)[d::kHover].start_frame = 3;
       },
       d::kReady, false, d::kHover},
      {"high flying on a bridge stands",
       [](FakeInfantry& h) {
         h.high = true;
         h.bridge = true;
         h.doing_value = d::kFly;
         (*h.set->infantry_actions)[d::kHover].start_frame = 3;
       },
       d::kReady, false, d::kReady},
      {"a Hover at frame 0 stands",
       [](FakeInfantry& h) {
         // The default set starts every Doing at frame 0, so the start of 0 is read as no Hover
         // and the infantry stands.
         h.high = true;
         h.doing_value = d::kFly;
       },
       d::kReady, false, d::kReady},
  };
  for (const Case& c : cases) {
    FakeInfantry host;
    c.change(host);
    const auto result = act(host, c.doing, c.force);
    // The streamed text is evaluated only if the assertion fails, so error() is not called on a
    // successful result.
    ASSERT_TRUE(result) << c.name << ": " << result.error().message();
    // The returned bool must agree with the write: true exactly when a Doing was written, even if
    // it is another one than was asked for, such as Panic for Walk.
    EXPECT_EQ(*result, c.written.has_value()) << c.name;
    EXPECT_EQ(host.last_written(), c.written) << c.name;
  }
}

// Each of these must fail before anything is written, so that a failed request leaves the old
// Doing in place. The deploy sound is the telling case, since it is emitted ahead of the write.
TEST(DoAction, Errors) {
  struct Case {
    const char* name;
    void (*change)(FakeInfantry&);
    std::int32_t doing;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no record", [](FakeInfantry&) {}, 43, "Do_Action request 43 has no native action record"},
      {"missing", [](FakeInfantry& h) { h.present = false; }, d::kWalk, "retired Do_Action receiver"},
      {"not an infantry type", [](FakeInfantry& h) { h.type.reset(); }, d::kWalk,
       "Do_Action requires the Infantry type"},
      {"no leaf", [](FakeInfantry& h) { h.doing_value.reset(); }, d::kWalk, "Do_Action requires Infantry Doing"},
      {"current without a record", [](FakeInfantry& h) { h.doing_value = 60; }, d::kWalk,
       "Do_Action has no native action record"},
      {"deploy sound", [](FakeInfantry& h) { h.sound_error = "no deploy sound"; }, d::kDeploy, "no deploy sound"},
  };
  for (const Case& c : cases) {
    FakeInfantry host;
    c.change(host);
    const auto result = act(host, c.doing);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.expected) << c.name;
    EXPECT_TRUE(host.writes.empty()) << c.name;
  }
}

// On water an amphibious infantry gets the wet counterpart of a Doing, and several dry Doings
// share one: Ready and Prone both become Tread, Walk and Crawl both become Swim. Doings without a
// counterpart, such as Down, Die3 and Cheer, pass unchanged.
TEST(DoAction, AmphibiousInfantryInWater) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> wet = {
      {d::kReady, d::kTread},      {d::kProne, d::kTread},
      {d::kWalk, d::kSwim},        {d::kCrawl, d::kSwim},
      {d::kFireUp, d::kWetAttack}, {d::kFireProne, d::kWetAttack},
      {d::kDown, d::kDown},        {d::kIdle1, d::kWetIdle1},
      {d::kIdle2, d::kWetIdle2},   {d::kDie1, d::kWetDie1},
      {d::kDie2, d::kWetDie2},     {d::kDie3, d::kDie3},
      {d::kCheer, d::kCheer},      {d::kSecondaryFire, d::kSecondaryFire}};
  for (const auto& [dry, expected] : wet) {
    FakeInfantry host;
    host.type->movement_zone = MovementZone::AmphibiousDestroyer;
    // Starting from kNone keeps the interruptible check and the repeat check out of the way, so
    // that only the translation decides what is written.
    host.doing_value = d::kNone;
    host.land = ia::kLandWater;
    ASSERT_TRUE(act(host, dry));
    EXPECT_EQ(host.last_written(), expected) << dry;
    // The state goes from 1 to 0 for every row, also where the Doing itself did not change.
    EXPECT_EQ(host.water, 0);
  }
  FakeInfantry prone_switch;
  prone_switch.type->movement_zone = MovementZone::AmphibiousDestroyer;
  prone_switch.land = ia::kLandBeach;
  // With this switch Down becomes Tread, while the table above, with the switch off, leaves Down
  // as it is. The land here is beach, so the wet Doings are not limited to water cells.
  prone_switch.water_prone_switch = true;
  ASSERT_TRUE(act(prone_switch, d::kDown));
  EXPECT_EQ(prone_switch.last_written(), d::kTread);
}

// A sound belongs to a change between the two known states: 1 to 0 plays the entering sound and 0
// to 1 the leaving one. From the unknown state 2 the infantry goes to 0 in silence. A bridge
// counts as dry although the land below it is water, so the Walk stays a Walk and the state stays
// 1.
TEST(DoAction, WaterSoundsFollowTheWaterState) {
  struct Case {
    const char* name;
    std::int32_t land;
    bool bridge;
    std::int32_t water_before;
    std::int32_t written;
    std::vector<std::string> calls;
    std::int32_t water_after;
  };
  const std::vector<Case> cases = {
      {"into water", ia::kLandWater, false, 1, d::kSwim, {"enter water"}, 0},
      {"still in water", ia::kLandWater, false, 0, d::kSwim, {}, 0},
      {"onto a bridge over water", ia::kLandWater, true, 1, d::kWalk, {}, 1},
      {"out of water", 0, false, 0, d::kWalk, {"leave water"}, 1},
      {"first step, state unknown", ia::kLandWater, false, 2, d::kSwim, {}, 0},
  };
  for (const Case& c : cases) {
    FakeInfantry host;
    host.type->movement_zone = MovementZone::AmphibiousDestroyer;
    host.land = c.land;
    host.bridge = c.bridge;
    host.water = c.water_before;
    ASSERT_TRUE(act(host, d::kWalk));
    EXPECT_EQ(host.last_written(), c.written) << c.name;
    EXPECT_EQ(host.calls, c.calls) << c.name;
    EXPECT_EQ(host.water, c.water_after) << c.name;
  }
  // The crawls gate comes before the water step.
  FakeInfantry no_crawl;
  // The refused Down must leave the water state at 1 and play nothing. If the water step ran
  // first, a request with no effect would still change the state and sound a splash.
  no_crawl.type->movement_zone = MovementZone::AmphibiousDestroyer;
  no_crawl.type->crawls = false;
  no_crawl.land = ia::kLandWater;
  ASSERT_TRUE(act(no_crawl, d::kDown));
  EXPECT_EQ(no_crawl.water, 1);
  EXPECT_TRUE(no_crawl.calls.empty());
}

TEST(DoAction, RateAndStage) {
  // Computed with the same function the rules use, so the test follows any change to the
  // normalisation instead of fixing its result.
  const std::int32_t normalised = sim::building_construction::speed_normalize(3, kSpeed);
  ASSERT_NE(normalised, 3);
  FakeInfantry host;
  ASSERT_TRUE(act(host, d::kWalk));  // rate 3, kept
  // The rate stands in both the second and the fourth place of the stage start, and both must hold
  // the same number.
  EXPECT_EQ(host.writes.back().second, (StageStart{kFrame, 3, 0, 3}));
  ASSERT_TRUE(act(host, d::kIdle1));  // rate 3, normalised to the game speed
  EXPECT_EQ(host.writes.back().second, (StageStart{kFrame, normalised, 0, normalised}));

  // A random start draws 0 to F - 1 from the world's generator.
  FakeInfantry random;
  // A copy taken before the request predicts the draw. With six frames the range is 0 to 5
  // inclusive, and equal states afterwards show that the request drew exactly as the copy did.
  sim::rng::SimRng expected = random.rng;
  const std::int32_t stage = expected.next_range_i32_inclusive(0, 5);
  ASSERT_TRUE(act(random, d::kWalk, false, true));
  EXPECT_EQ(random.writes.back().second.stage, stage);
  EXPECT_TRUE(random.rng.same_state_as(expected));

  // One frame, or none (a Panic without frames replacing a Walk), asks for
  // 0 to 0: stage 0 and no draw.
  for (const bool panic : {false, true}) {
    FakeInfantry single;
    if (panic) {
      // Fear of 200 turns the Walk into a Panic that has no frames here. It is still written,
      // because the frame check looks at the requested Walk, which has six.
      single.fear = 200;
      (*single.set->infantry_actions)[d::kPanic].frames_per_facing = 0;
    } else {
      (*single.set->infantry_actions)[d::kWalk].frames_per_facing = 1;
    }
    // A range of 0 to 0 must leave the generator untouched. An extra draw would shift each number
    // drawn after it.
    const sim::rng::SimRng before = single.rng;
    ASSERT_TRUE(act(single, d::kWalk, false, true));
    EXPECT_EQ(single.last_written(), panic ? d::kPanic : d::kWalk);
    EXPECT_EQ(single.writes.back().second.stage, 0);
    EXPECT_TRUE(single.rng.same_state_as(before));
  }

  // Asking for the current Doing draws nothing.
  FakeInfantry same;
  // Force and random are both set in this request, yet the repeat is refused before the stage is
  // chosen, so no number is used up.
  same.doing_value = d::kWalk;
  const sim::rng::SimRng before = same.rng;
  ASSERT_TRUE(act(same, d::kWalk, true, true));
  EXPECT_TRUE(same.rng.same_state_as(before));
}

// Down sets the prone flag, while Up and Deploy clear it.
TEST(DoAction, ProneFlagAndDriver) {
  FakeInfantry host;
  ASSERT_TRUE(act(host, d::kDown));
  EXPECT_EQ(host.prone_flag, true);
  // Needs force because Down is not interruptible.
  ASSERT_TRUE(act(host, d::kUp, true));
  EXPECT_EQ(host.prone_flag, false);
  // Set again by hand, since Up has just cleared it and the effect of Deploy would otherwise not
  // show.
  host.prone_flag = true;
  ASSERT_TRUE(act(host, d::kDeploy, true));
  EXPECT_EQ(host.prone_flag, false);
  EXPECT_TRUE(host.calls.empty());

  FakeInfantry no_runtime;
  no_runtime.prone_flag.reset();
  ASSERT_TRUE(act(no_runtime, d::kDown));
  // Tests that the optional is still empty, not that it holds false: Down must not create a flag
  // where there was none.
  EXPECT_FALSE(no_runtime.prone_flag);

  // A dead infantry stops its driver; a driver error keeps the new Doing.
  FakeInfantry dead;
  dead.strength_value = 0;
  dead.driver_error = "no driver";
  // The driver is stopped after the Doing is written, so its failure can no longer undo the
  // request. The result stays true and the error goes to the log, as the logging test below
  // checks.
  const auto result = act(dead, d::kDie1);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  EXPECT_EQ(dead.last_written(), d::kDie1);
  EXPECT_EQ(dead.calls, (std::vector<std::string>{"stop driver"}));
}

// Without force a cheer needs both a guarding mission, 5 or 11 here, and a resting Doing: Ready,
// Idle1 or Idle2. Force lifts this, as the walking freed slave shows.
TEST(InfantryCheer, OnlyFromRestInGuardUnlessForced) {
  struct Case {
    const char* name;
    std::int32_t mission;
    std::int32_t current;
    bool force;
    bool cheers;
  };
  const std::vector<Case> cases = {
      {"Guard, Ready", 5, d::kReady, false, true},           {"AreaGuard, Idle2", 11, d::kIdle2, false, true},
      {"Guard, Idle1", 5, d::kIdle1, false, true},           {"Guard, Walk", 5, d::kWalk, false, false},
      {"Guard, Walk, freed slave", 5, d::kWalk, true, true}, {"Move, Ready", 2, d::kReady, false, false},
  };
  for (const Case& c : cases) {
    FakeInfantry host;
    host.mission_value = c.mission;
    host.doing_value = c.current;
    ia::infantry_cheer(host, kId, c.force);
    // An empty last_written compares unequal to kCheer, so a cheer that was turned away counts as
    // false.
    EXPECT_EQ(host.last_written() == d::kCheer, c.cheers) << c.name;
  }
}

// Picks the Doing that follows a finished one. Movement comes before a repeat of the designation,
// a repeat needs a target, and without either the infantry returns to its deployed, prone or
// standing rest. The first number of the request is 0 for a repeat and 1 for the others.
TEST(DefaultArm, Requests) {
  const NativeF64Bits fast = NativeF64Bits::from_bits(0x3FC0000000000000ULL);   // 0.125
  // The limit itself does not count as moving fast: 0.125 gives Walk, but exactly 0.1 gives Ready.
  // NaN compares false with everything and so also ends at Ready.
  const NativeF64Bits floor = NativeF64Bits::from_bits(0x3FB999999999999AULL);  // 0.1
  const NativeF64Bits nan = NativeF64Bits::from_bits(0x7FF8000000000000ULL);
  struct Case {
    const char* name;
    DefaultArmFacts facts;
    std::int32_t current;
    ia::ArmRequest expected;
  };
  const std::vector<Case> cases = {
      {"designation repeat", {true, true, false, {}, false}, d::kSecondaryFire, {0, d::kSecondaryFire}},
      {"designation repeat, prone", {true, true, false, {}, true}, d::kSecondaryProne, {0, d::kSecondaryProne}},
      {"designation while moving", {true, true, true, fast, false}, d::kSecondaryFire, {1, d::kWalk}},
      {"designation without a target", {true, false, false, {}, false}, d::kSecondaryFire, {1, d::kReady}},
      {"moving fast", {false, false, true, fast, false}, d::kReady, {1, d::kWalk}},
      {"moving fast, prone", {false, false, true, fast, true}, d::kReady, {1, d::kCrawl}},
      {"moving at 0.1", {false, false, true, floor, false}, d::kReady, {1, d::kReady}},
      {"moving at NaN", {false, false, true, nan, false}, d::kReady, {1, d::kReady}},
      {"deployed", {false, false, false, {}, false}, d::kDeployedFire, {1, d::kDeployed}},
      {"prone", {false, false, false, {}, true}, d::kFireProne, {1, d::kProne}},
      {"standing", {false, false, false, {}, false}, d::kFireUp, {1, d::kReady}},
  };
  for (const Case& c : cases) EXPECT_EQ(ia::default_arm_request(c.facts, c.current), c.expected) << c.name;
}

TEST(DefaultAction, ForcesAndClearsTheLatchOfARepeat) {
  // The repeat fails (its sound) and still clears the latch.
  FakeInfantry host;
  // The arm facts say not prone, so the repeat asks for SecondaryFire. That differs from the
  // current SecondaryProne, so it is not turned away as the same Doing and gets as far as the
  // failing sound.
  host.doing_value = d::kSecondaryProne;
  host.arm = {true, true, false, {}, false};
  host.sound_error = "fails";
  ia::infantry_default_action(host, kId, d::kSecondaryProne);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear latch"}));
  EXPECT_TRUE(host.writes.empty());

  FakeInfantry completion;
  completion.doing_value = d::kDie1;  // not interruptible: the request is forced
  ia::infantry_default_action(completion, kId, d::kDie1);
  EXPECT_EQ(completion.last_written(), d::kReady);
  // An ordinary completion leaves the latch alone. Only a designation repeat clears it.
  EXPECT_TRUE(completion.calls.empty());
}

// Covers the callers that pick a Doing themselves: the idle animation, the crash on the ground and
// the return to rest after firing.
TEST(InfantryReactions, IdleCrashAndRestingDoings) {
  FakeInfantry idle;
  ia::foot_play_idle_animation(idle, kId, 1);
  EXPECT_EQ(idle.last_written(), d::kIdle2);
  ia::foot_play_idle_animation(idle, kId, 0);
  EXPECT_EQ(idle.last_written(), d::kIdle1);

  // A deck level takes precedence over the bridge flag: deck 5 gives z 520, which is 5 times 104.
  // Without a deck the height is 416, or 4 times 104, with the flag and 0 without it. Without map
  // cells the object is not placed at all, but the final Doing is still written.
  struct Crash {
    std::optional<std::int32_t> deck;
    bool bridge;
    bool map_cells;
    std::vector<std::string> calls;
  };
  for (const Crash& c : std::vector<Crash>{{5, true, true, {"z 520"}},
                                           {std::nullopt, true, true, {"height 416"}},
                                           {std::nullopt, false, true, {"height 0"}},
                                           {5, true, false, {}}}) {
    FakeInfantry host;
    // Since this Doing cannot be interrupted, AirDeathFinish appears only because the crash forces
    // its request.
    host.doing_value = d::kAirDeathFalling;  // not interruptible
    host.deck = c.deck;
    host.cell_bridge = c.bridge;
    host.map_cells = c.map_cells;
    ia::infantry_crash_impact(host, kId);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(host.last_written(), d::kAirDeathFinish);
  }
  FakeInfantry not_crashable;
  not_crashable.crash = false;
  ia::infantry_crash_impact(not_crashable, kId);
  EXPECT_TRUE(not_crashable.writes.empty());

  // The two reactions agree except for a prone infantry in DeployedFire. There a refused shot
  // looks at the prone flag first and gives Prone, while a change of target looks at the deployed
  // Doing first and gives Deployed.
  struct Rest {
    std::int32_t current;
    bool prone;
    std::int32_t refused;
    std::int32_t changed;
  };
  for (const Rest& r : std::vector<Rest>{{d::kFireUp, false, d::kReady, d::kReady},
                                         {d::kFireProne, true, d::kProne, d::kProne},
                                         {d::kDeployedFire, false, d::kDeployed, d::kDeployed},
                                         {d::kDeployedFire, true, d::kProne, d::kDeployed}}) {
    FakeInfantry refused;
    refused.doing_value = r.current;
    refused.prone_flag = r.prone;
    ia::infantry_fire_refused_action(refused, kId);
    EXPECT_EQ(refused.doing_value, r.refused);
    EXPECT_EQ(refused.calls.front(), "clear latch");
    // A fresh host, because the first reaction has already replaced the Doing that the second one
    // must start from.
    FakeInfantry changed;
    changed.doing_value = r.current;
    changed.prone_flag = r.prone;
    EXPECT_TRUE(ia::infantry_target_change_action(changed, kId));
    EXPECT_EQ(changed.doing_value, r.changed);
  }
  FakeInfantry dead;
  dead.strength_value = 0;
  EXPECT_FALSE(ia::infantry_target_change_action(dead, kId));
  // A dead infantry is turned away before any effect, so not even the latch is cleared.
  EXPECT_TRUE(dead.calls.empty());
}

TEST(SequenceSounds, PlayTheCuesOfTheDoingAtItsStage) {
  FakeInfantry host;
  host.doing_value = d::kWalk;
  host.set = set_with_frames(4);
  host.stage_value = 9;  // 9 mod 4 = 1
  // A cue plays when both its frame and its Doing match. Step-b waits for frame 2 and the cheer
  // belongs to another Doing, so step-a and step-c remain and play in list order.
  host.sounds = {{"step-a", 1, d::kWalk}, {"step-b", 2, d::kWalk}, {"cheer", 1, d::kCheer}, {"step-c", 1, d::kWalk}};
  ia::infantry_sequence_sounds(host, kId);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"sound step-a", "sound step-c"}));

  // Fewer than two frames count as one: only frame 0 plays.
  host.calls.clear();
  // The stage is still 9, and 9 mod 1 is 0, so the cue on frame 1 can never match.
  host.set = set_with_frames(1);
  host.sounds = {{"zero", 0, d::kWalk}, {"one", 1, d::kWalk}};
  ia::infantry_sequence_sounds(host, kId);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"sound zero"}));
}

// A destination is dropped only if it cannot be reached and none of the exceptions holds. Each
// exception case also makes the cell unreachable, since a reachable one would be kept anyway and
// the case would prove nothing.
TEST(UnreachableNavCom, DropsOnlyWhenStillAndUnreachable) {
  struct Case {
    const char* name;
    void (*change)(FakeInfantry&);
    bool dropped;
  };
  const std::vector<Case> cases = {
      {"unreachable", [](FakeInfantry& h) { h.reach = false; }, true},
      {"reachable", [](FakeInfantry&) {}, false},
      {"kept by a blocked entry",
       [](FakeInfantry& h) {
         h.reach = false;
         h.entry_blocked = true;
         // With a blocked entry the answer decides: 3 keeps the destination, while 2 in the next
         // case lets it be dropped.
         h.entry_answer = 3;
       },
       false},
      {"blocked, another entry answer",
       [](FakeInfantry& h) {
         h.reach = false;
         h.entry_blocked = true;
         h.entry_answer = 2;
       },
       true},
      {"moving",
       [](FakeInfantry& h) {
         h.reach = false;
         h.moving_flag = true;
       },
       false},
      {"tethered",
       [](FakeInfantry& h) {
         h.reach = false;
         h.tether = true;
       },
       false},
      {"outside the playfield",
       [](FakeInfantry& h) {
         h.reach = false;
         h.playfield = false;
       },
       false},
      {"infiltrator",
       [](FakeInfantry& h) {
         h.reach = false;
         h.infiltrate = true;
       },
       false},
      {"Enter",
       [](FakeInfantry& h) {
         h.reach = false;
         h.mission_value = ia::kMissionEnter;
       },
       false},
      {"no NavCom",
       [](FakeInfantry& h) {
         h.reach = false;
         h.nav_com = false;
       },
       false},
  };
  for (const Case& c : cases) {
    FakeInfantry host;
    c.change(host);
    // Success says only that the check could be made. Whether the destination was dropped shows in
    // the queue.
    ASSERT_TRUE(ia::infantry_drop_unreachable_nav_com(host, kId)) << c.name;
    EXPECT_EQ(host.null_destinations.size(), c.dropped ? 1u : 0u) << c.name;
  }
  FakeInfantry failing;
  // A failed reach check is passed on as an error and not taken for unreachable.
  failing.reach_error = "no zone";
  const auto result = ia::infantry_drop_unreachable_nav_com(failing, kId);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "no zone");

  FakeInfantry no_cells;
  no_cells.entry_blocked = true;
  no_cells.map_cells = false;
  const auto kept = ia::blocked_entry_keeps_nav_com(no_cells, kId);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().message(), "the recovery requires map cells");
  // Map cells are still missing, yet this is now a plain false: they are required only once an
  // entry is known to be blocked.
  no_cells.entry_blocked.reset();
  EXPECT_EQ(ia::blocked_entry_keeps_nav_com(no_cells, kId), util::Result<bool>(false));
}

// Decides whether a Hover exists for the request rules. A null set and a set with neither source
// both give false.
TEST(HoverStart, ActionEntryFirstThenTheArtSequence) {
  EXPECT_FALSE(ia::hover_starts_past_zero(nullptr));
  const SequenceSet entry_past_zero = set_with_hover_start(1);
  EXPECT_TRUE(ia::hover_starts_past_zero(&entry_past_zero));
  SequenceSet entry_at_zero = set_with_hover_start(0);
  // The action entry wins even when it says 0. The art start of 5 must not be used as a fallback,
  // because it counts only when there are no entries.
  entry_at_zero.sequences[rules::infantry_sequence::SequenceKind::Hover].start = 5;
  EXPECT_FALSE(ia::hover_starts_past_zero(&entry_at_zero));
  SequenceSet art_only;
  EXPECT_FALSE(ia::hover_starts_past_zero(&art_only));
  art_only.sequences[rules::infantry_sequence::SequenceKind::Hover].start = 5;
  EXPECT_TRUE(ia::hover_starts_past_zero(&art_only));
  art_only.sequences[rules::infantry_sequence::SequenceKind::Hover].start = 0;
  EXPECT_FALSE(ia::hover_starts_past_zero(&art_only));
}

// The debug records of the infantry actions' target since the last take.
std::vector<std::string> infantry_debug_lines() {
  std::vector<std::string> out;
  // Taking empties the capture, including records the filter drops, so the next call sees only
  // what was logged after this one. The taken list lives until the loop ends, which allows the
  // messages to be moved out of it.
  for (test_log::Line& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Debug && line.target == "tilmark_core::sim::movement::infantry_action") {
      out.push_back(std::move(line.message));
    }
  }
  return out;
}

// The reactions do not hand their errors to the caller, so the log is the only place where a
// failure shows. Each line carries the id, the reaction and the text of the error.
TEST(InfantryReactions, FailuresAreLoggedWithTheIdAndTheError) {
  struct Case {
    void (*react)(FakeInfantry&);
    std::string line;
  };
  const std::vector<Case> cases = {
      {[](FakeInfantry& h) { ia::infantry_cheer(h, kId, true); }, "infantry 7 Cheer: retired Do_Action receiver"},
      {[](FakeInfantry& h) { ia::foot_play_idle_animation(h, kId, 0); },
       "infantry 7 PlayIdleAnim: retired Do_Action receiver"},
      {[](FakeInfantry& h) { ia::infantry_crash_impact(h, kId); },
       "infantry 7 AirDeathFinish: retired Do_Action receiver"},
      {[](FakeInfantry& h) { ia::infantry_default_action(h, kId, d::kFireUp); },
       "infantry 7 action 0 completion: retired Do_Action receiver"},
      {[](FakeInfantry& h) {
         // Undoes the missing receiver set by the loop, since the request has to get as far as the
         // deploy sound to fail there.
         h.present = true;
         h.doing_value = d::kSecondaryProne;
         h.arm = {true, true, false, {}, false};
         h.sound_error = "no sound";
         ia::infantry_default_action(h, kId, d::kSecondaryProne);
       },
       "infantry 7 designation repeat: no sound"},
      {[](FakeInfantry& h) { ia::infantry_fire_refused_action(h, kId); },
       "infantry 7 refused fire action: retired Do_Action receiver"},
      {[](FakeInfantry& h) {
         h.present = true;
         h.type.reset();
         ia::infantry_target_change_action(h, kId);
       },
       "infantry 7 target change action: Do_Action requires the Infantry type"},
      {[](FakeInfantry& h) {
         h.present = true;
         // Here the request itself succeeds. Strength 0 leads to the driver stop after the write,
         // and Do_Action logs that failure on its own.
         h.strength_value = 0;
         h.driver_error = "no driver";
         (void)act(h, d::kDie2);
       },
       "infantry 7 Do_Action Stop_Driver: no driver"},
  };
  for (const Case& c : cases) {
    (void)test_log::capture().take();
    FakeInfantry host;
    // The simplest failure that all reactions share. Cases that need a later one set present back
    // to true first.
    host.present = false;
    c.react(host);
    // Compares the whole list, so a failure that is logged twice or not at all is caught as well.
    EXPECT_EQ(infantry_debug_lines(), (std::vector<std::string>{c.line}));
  }
}

// The planner has three answers: Set with a Doing and its rate, an empty plan when nothing is to
// be done, and Refused when it cannot decide from its values alone. Refused covers requests that
// touch more than the Doing, such as the prone flag, the water state or the driver of a dead
// infantry.
TEST(PureDoAction, PlansOrRefers) {
  using Kind = PurePlan::Kind;
  // Declared ahead of the cases because they hold pointers to these sets.
  const SequenceSet set = set_with_frames(6);
  const SequenceSet hover_set = set_with_hover_start(2);
  const ia::PureInfantryView alive{100, false, false, false, false, kSpeed};
  struct Case {
    const char* name;
    ia::PureInfantryView view;
    std::int32_t current;
    const SequenceSet* set;
    MovementZone zone;
    bool crawls;
    std::uint16_t fear;
    std::int32_t doing;
    bool force;
    PurePlan expected;
  };
  const MovementZone foot = MovementZone::Infantry;
  const MovementZone amphibious = MovementZone::AmphibiousDestroyer;
  ia::PureInfantryView slave = alive;
  // Only the Walk depends on the load of a slave, since a full one carries instead. Walking is
  // therefore refused, while firing can still be planned.
  slave.slave_with_master = true;
  ia::PureInfantryView high = alive;
  high.high_flying = true;
  ia::PureInfantryView dead = alive;
  dead.strength = 0;
  // An unforced request needs the record of the current Doing to know whether it may be
  // interrupted, so current 60 is refused. A forced one skips that lookup and sets Ready. A high
  // infantry that already hovers gets an empty plan, because its Ready turns into the Hover it
  // has.
  const std::vector<Case> cases = {
      {"Walk", alive, d::kReady, &set, foot, true, 0, d::kWalk, true, {Kind::Set, d::kWalk, 3}},
      {"none", alive, d::kReady, &set, foot, true, 0, d::kNone, true, {}},
      {"no record", alive, d::kReady, &set, foot, true, 0, 43, true, {Kind::Refused}},
      {"no set", alive, d::kReady, nullptr, foot, true, 0, d::kWalk, true, {}},
      {"Down without crawls", alive, d::kReady, &set, foot, false, 0, d::kDown, true, {}},
      {"amphibious", alive, d::kReady, &set, amphibious, true, 0, d::kFireUp, true, {Kind::Refused}},
      {"slave walking", slave, d::kReady, &set, foot, true, 0, d::kWalk, true, {Kind::Refused}},
      {"slave firing", slave, d::kReady, &set, foot, true, 0, d::kFireUp, true, {Kind::Set, d::kFireUp, 1}},
      {"panic", alive, d::kReady, &set, foot, true, 200, d::kWalk, true, {Kind::Set, d::kPanic, 4}},
      {"hover is serial", high, d::kFly, &hover_set, foot, true, 0, d::kReady, true, {Kind::Refused}},
      {"already hovering", high, d::kHover, &hover_set, foot, true, 0, d::kReady, true, {}},
      {"same", alive, d::kWalk, &set, foot, true, 0, d::kWalk, true, {}},
      {"not interruptible, unforced", alive, d::kDie1, &set, foot, true, 0, d::kReady, false, {}},
      {"current without a record, unforced", alive, 60, &set, foot, true, 0, d::kReady, false, {Kind::Refused}},
      {"current without a record, forced", alive, 60, &set, foot, true, 0, d::kReady, true, {Kind::Set, d::kReady, 0}},
      {"dead", dead, d::kReady, &set, foot, true, 0, d::kFireUp, true, {Kind::Refused}},
      {"Down is serial", alive, d::kReady, &set, foot, true, 0, d::kDown, true, {Kind::Refused}},
      {"Up is serial", alive, d::kProne, &set, foot, true, 0, d::kUp, true, {Kind::Refused}},
      {"Deploy is serial", alive, d::kReady, &set, foot, true, 0, d::kDeploy, true, {Kind::Refused}},
      {"Undeploy is serial", alive, d::kDeployed, &set, foot, true, 0, d::kUndeploy, true, {Kind::Refused}},
      {"Cheer rate follows the speed",
       alive,
       d::kReady,
       &set,
       foot,
       true,
       0,
       d::kCheer,
       true,
       {Kind::Set, d::kCheer, sim::building_construction::speed_normalize(3, kSpeed)}},
  };
  for (const Case& c : cases) {
    // All facts go in by value or as a constant set and no host is passed, so the returned plan is
    // the only output to check.
    EXPECT_EQ(ia::plan_pure_infantry_do_action(c.view, c.current, c.set, c.zone, c.crawls, c.fear,
                                               {kId, c.doing, c.force, false}),
              c.expected)
        << c.name;
  }
}

}  // namespace
