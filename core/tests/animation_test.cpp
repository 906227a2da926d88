/*
 * Checks the stepping of sequence animations, the frame lookups for drawing and the store-wide
 * tick that drives them. A sequence definition gives the frame count, rate and end code, while the
 * animation holds its frame index and elapsed frames; each step adds to the elapsed frames, turns
 * them into frame steps at the effective rate, and lets the end code decide what follows the last
 * frame. The plain tests call these functions on hand-built values. The fixture tests run the tick
 * over an entity store, where category, freezing and dying decide who steps and who is reported as
 * done.
 */
#include "sim/animation/animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "entity_store_test_support.h"
#include "sim/animation/tick.h"
#include "util/direction_tables/quantize.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace sim::animation;
using sim::entity_store::EntityCategory;

// Fields not set here keep their defaults, so a test that needs a start frame, facings or a
// completion facing must set them on the result. With `follows` left false the rate is used as
// given, whatever the game speed.
SequenceDef def(std::uint16_t count, std::uint16_t rate, std::uint8_t end, bool follows = false) {
  SequenceDef d;
  d.frame_count = count;
  d.rate = rate;
  d.end_code = end;
  d.rate_follows_speed = follows;
  return d;
}

// The frame index after each of `frames` steps.
std::vector<int> run(Animation& a, const SequenceDef& d, int frames, SpeedContext speed = {}) {
  std::vector<int> seen;
  for (int i = 0; i < frames; ++i) {
    // The returned sequence switch is dropped, and the same definition stays in use for all steps.
    // The elapsed frames carry over from one step to the next, so rates above 1 show up as
    // repeated indices.
    advance_animation(a, d, speed);
    seen.push_back(a.frame_index());
  }
  return seen;
}

// Rates 1 to 4 give small values of their own at each speed, such as 2 at speed 0 becoming 3. Rate
// 5 at speed 0 gives 5 * 8 = 40, and the product is kept in 16 bits: 9000 * 8 = 72000, less 65536,
// leaves 6464. Rate 0 stays 0.
TEST(Animation, GameSpeedRates) {
  struct Case {
    std::uint16_t rate;
    std::uint8_t speed;
    std::uint16_t expected;
  };
  for (const Case& c : std::vector<Case>{{1, 0, 2},
                                         {1, 2, 1},
                                         {2, 0, 3},
                                         {2, 6, 1},
                                         {2, 8, 3},
                                         {3, 7, 1},
                                         {4, 0, 7},
                                         {4, 7, 2},
                                         {0, 3, 0},
                                         {5, 0, 40},
                                         {5, 7, 5},
                                         {9000, 0, 6464}}) {
    // The unary plus prints the 8-bit speed as a number; without it the stream would write it as a
    // character.
    EXPECT_EQ(effective_rate(def(1, c.rate, kEndLoop, true), {c.speed}), c.expected) << c.rate << " at " << +c.speed;
  }
  EXPECT_EQ(effective_rate(def(1, 3, kEndLoop, false), {0}), 3);
  // A stored speed past 8 (a damaged save) runs as speed 7.
  EXPECT_EQ(effective_rate(def(1, 2, kEndLoop, true), {9}), effective_rate(def(1, 2, kEndLoop, true), {7}));
  EXPECT_EQ(effective_rate(def(1, 5, kEndLoop, true), {200}), 5);
}

// Rate 2 becomes 3 at speed 0, so the index moves on every third step. At speed 6 it becomes 1 and
// moves on every step. A stored speed of 8 runs exactly like speed 1.
TEST(Animation, SpeedFollowingRateStepsAtItsEffectiveRate) {
  const SequenceDef d = def(100, 2, kEndLoop, true);
  Animation slow;
  EXPECT_EQ(run(slow, d, 6, {0}), (std::vector<int>{0, 0, 1, 1, 1, 2}));
  Animation fast;
  EXPECT_EQ(run(fast, d, 3, {6}), (std::vector<int>{1, 2, 3}));
  Animation stored8;
  Animation speed1;
  EXPECT_EQ(run(stored8, d, 6, {8}), run(speed1, d, 6, {1}));
}

// The end code acts on the step that would leave the last frame. Looping over 4 frames goes from 3
// to 0, and holding 3 frames stays at 2 and sets `finished`. End code 0 switches to Stand: the
// third step of a 3-frame sequence returns the new kind and restarts the index and the elapsed
// frames.
TEST(Animation, LoopHoldAndSwitch) {
  Animation loop;
  EXPECT_EQ(run(loop, def(4, 1, kEndLoop), 5), (std::vector<int>{1, 2, 3, 0, 1}));

  Animation hold;
  EXPECT_EQ(run(hold, def(3, 1, kEndHold), 4), (std::vector<int>{1, 2, 2, 2}));
  EXPECT_TRUE(hold.finished);
  EXPECT_EQ(hold.elapsed_frames, 0);

  Animation sw;
  sw.sequence_ = SequenceKind::Attack;
  const SequenceDef to_stand = def(3, 1, 0);
  EXPECT_EQ(advance_animation(sw, to_stand, {}), std::nullopt);
  EXPECT_EQ(advance_animation(sw, to_stand, {}), std::nullopt);
  EXPECT_EQ(advance_animation(sw, to_stand, {}), SequenceKind::Stand);
  EXPECT_EQ(sw.frame_index(), 0);
  EXPECT_EQ(sw.elapsed_frames, 0);
}

// The restart code sends the index back to 0 but returns no switch, keeps the sequence kind and
// does not mark the animation finished. A caller that waits for either signal would wait for ever.
TEST(Animation, UnmatchedEndCodeRestartsWithoutSwitching) {
  Animation a;
  a.sequence_ = SequenceKind::Deploy;
  const SequenceDef d = def(2, 1, kEndRestart);
  EXPECT_EQ(advance_animation(a, d, {}), std::nullopt);
  EXPECT_EQ(advance_animation(a, d, {}), std::nullopt);
  EXPECT_EQ(a.frame_index(), 0);
  EXPECT_EQ(a.sequence(), SequenceKind::Deploy);
  EXPECT_FALSE(a.finished);
}

// End code 40 does not bound the index, which runs past the count of 2.
TEST(Animation, UnboundedEndCodeAndSteppingCatchUp) {
  Animation a;
  EXPECT_EQ(run(a, def(2, 1, 40), 4), (std::vector<int>{1, 2, 3, 4}));
  // Elapsed frames piled up beyond the rate step several times at once.
  Animation behind;
  // The step first adds one, making 7 elapsed frames. At rate 2 that is three steps with 1 left
  // over for the next call.
  behind.elapsed_frames = 6;
  advance_animation(behind, def(10, 2, kEndLoop), {});
  EXPECT_EQ(behind.frame_index(), 3);
  EXPECT_EQ(behind.elapsed_frames, 1);
}

// With a zero rate or count the step returns before touching anything, so even the elapsed frames
// stay at 5. This also keeps the rate from being used as a divisor of zero or looping without end.
TEST(Animation, ZeroRateOrCountNeverSteps) {
  for (const SequenceDef& d : {def(4, 0, kEndLoop, true), def(4, 0, kEndLoop), def(0, 1, kEndLoop)}) {
    Animation a;
    a.frame_index_ = 1;
    a.elapsed_frames = 5;
    run(a, d, 3);
    EXPECT_EQ(a.frame_index(), 1);
    EXPECT_EQ(a.elapsed_frames, 5);
  }
}

TEST(Animation, ElapsedFramesSaturate) {
  Animation a;
  // One more frame would wrap the 16-bit counter to 0 and lose the step. It stays at 65535
  // instead, which just meets the rate: one step, nothing left over.
  a.elapsed_frames = 65535;
  advance_animation(a, def(4, 65535, kEndLoop), {});
  EXPECT_EQ(a.frame_index(), 1);
  EXPECT_EQ(a.elapsed_frames, 0);
}

TEST(Animation, FacingSlotsAndFrames) {
  // The infantry samples run against the facing: each 32 units lower the slot by one, so 64 gives
  // 7 - 2 = 5.
  EXPECT_EQ(infantry_facing_slot(0), 7);
  EXPECT_EQ(infantry_facing_slot(128), 3);
  EXPECT_EQ(infantry_facing_slot(64), 5);
  // The frame is the start, plus the slot times the frames per facing, plus the index wrapped by
  // the count: 10 + 2 * 6 + 13 % 6 = 23.
  EXPECT_EQ(resolve_shp_frame_parts(10, 6, 6, 2, 13), 23);
  EXPECT_EQ(resolve_shp_frame_parts(10, 1, 0, 2, 13), 10);
  EXPECT_EQ(resolve_shp_frame_parts(10, 4, 6, 1, -5), 15);
  EXPECT_EQ(shp_vehicle_facing_slot(8, 0, true, false), 0);
  EXPECT_EQ(shp_vehicle_facing_slot(8, 0, false, false), 1);
  // With 8 facings each slot spans 0x2000 and is shifted by one: 0xE000 is the seventh step, and 7
  // + 1 wraps to 0. The low bits of 0x40FF are cut off, giving 2 + 1 = 3.
  EXPECT_EQ(shp_vehicle_facing_slot(8, 0xE000, false, false), 0);
  EXPECT_EQ(shp_vehicle_facing_slot(8, 0x40FF, false, false), 3);
  EXPECT_EQ(shp_vehicle_facing_slot(16, 0x2000, false, false), 0);
  EXPECT_EQ(shp_vehicle_facing_slot(-4, 0x2000, false, true),
            util::direction_tables::quantize::onyx_facing_bucket(0, 0x2000));

  SequenceDef eight = def(4, 1, kEndLoop);
  eight.eight_way = true;
  eight.facings = 8;
  eight.start_frame = 100;
  eight.facing_multiplier = 4;
  EXPECT_EQ(resolve_generic_shp_frame(&eight, 64, 6), 100 + 3 * 4 + 2);
  InfantrySequenceEntry inf{.start_frame = 8, .frame_count = 6, .facing_multiplier = 6, .facings = 8};
  EXPECT_EQ(resolve_generic_shp_frame(&inf, 128, 7), 8 + 3 * 6 + 1);
  // With a single facing the direction adds nothing: 8 + 7 % 6 = 9, against 27 for the same facing
  // above.
  inf.facings = 1;
  EXPECT_EQ(resolve_generic_shp_frame(&inf, 128, 7), 9);
}

TEST(Animation, ShpVehicleBodyFrame) {
  SequenceSet set;
  EXPECT_EQ(resolve_shp_vehicle_body_frame(set, 1, 0, -1, -1, false, true), std::nullopt);
  set.shp_vehicle_cadence = ShpVehicleCadence{};
  set.shp_vehicle_fire = ShpVehicleFireFrames{200, 4};
  set.shp_vehicle_death = ShpVehicleDeathFrames{300};
  SequenceDef walk = def(6, 1, kEndLoop);
  walk.start_frame = 8;
  walk.facing_multiplier = 6;
  set.defs[1] = walk;
  SequenceDef stand = def(1, 1, kEndLoop);
  stand.facing_multiplier = 1;
  set.defs[0] = stand;
  // The order of choice is fire, walk, death, stand. This call offers the first three at once and
  // fire wins; -1 in the fire or death argument means that state is not running.
  EXPECT_EQ(resolve_shp_vehicle_body_frame(set, 2, 7, 3, 4, true, true), 200 + 8 + 1);
  // With no fire running, walking wins over the death frame: start 8, facing 2 * 6, and 7 % 6 = 1.
  EXPECT_EQ(resolve_shp_vehicle_body_frame(set, 2, 7, -1, 4, true, true), 8 + 12 + 1);
  EXPECT_EQ(resolve_shp_vehicle_body_frame(set, 2, 7, -1, 4, false, true), 304);
  EXPECT_EQ(resolve_shp_vehicle_body_frame(set, 2, 7, -1, -1, false, true), 2);
  EXPECT_EQ(resolve_shp_vehicle_body_frame(set, 2, 7, -1, -1, false, false), 2);
  // 65535 + 1 does not fit a 16-bit frame number, so the lookup gives no frame instead of wrapping
  // to 0 or falling back to the stand frame.
  set.shp_vehicle_death = ShpVehicleDeathFrames{65535};
  EXPECT_EQ(resolve_shp_vehicle_body_frame(set, 2, 7, -1, 1, false, true), std::nullopt);
}

TEST(Animation, SequenceSetByNameThenImage) {
  SequenceCatalog catalog;
  catalog["TANKA"].shp_vehicle_cadence = ShpVehicleCadence{};
  // Naming the entry creates an empty set, which is enough for the lookup to find it.
  catalog["TANKART"];
  const ImageOfType image = [](std::string_view name) -> std::optional<std::string_view> {
    if (name == "TANKB" || name == "TANKA") return "TANKART";
    return std::nullopt;
  };
  // TANKA has an image too, but a set under the type's own name comes first. TANKB has none and
  // gets its image's set; TANKC has neither.
  EXPECT_EQ(sequence_set_for_type(catalog, image, "TANKA"), &catalog["TANKA"]);
  EXPECT_EQ(sequence_set_for_type(catalog, image, "TANKB"), &catalog["TANKART"]);
  EXPECT_EQ(sequence_set_for_type(catalog, image, "TANKC"), nullptr);
}

// The 8-bit facing becomes the high byte, 0x80 to 0x8000. Current and previous facing are both set
// and the duration is cleared, so no part of the old turn is left to play out.
TEST(Animation, CompletionFacingSnap) {
  sim::movement::facing_class::FacingClass f;
  f.current = 0x4000;
  f.prev = 0x2000;
  f.start_frame = 5;
  f.duration_frames = 30;
  f.rot_per_frame = 256;
  snap_completion_facing(f, 0x80, 10);
  EXPECT_EQ(f.current, 0x8000);
  EXPECT_EQ(f.prev, 0x8000);
  EXPECT_EQ(f.start_frame, 10u);
  EXPECT_EQ(f.duration_frames, 0);
}

TEST(Animation, SavedAndTextForms) {
  Animation a;
  a.sequence_ = SequenceKind::AirDeathFinish;
  a.frame_index_ = 258;
  a.elapsed_frames = 3;
  a.finished = true;
  const auto bytes = util::save_codec::serialize(a);
  ASSERT_TRUE(bytes);
  // The kind takes four bytes and the index and elapsed frames two each, low byte first: 258 is 2
  // + 1 * 256. The flag takes the last byte.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{36, 0, 0, 0, 2, 1, 3, 0, 1}));
  const auto back = util::save_codec::deserialize<Animation>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, a);
  std::vector<std::uint8_t> bad = *bytes;
  // A kind number outside the known range must fail the load rather than become an invalid enum
  // value.
  bad[0] = 37;
  EXPECT_FALSE(util::save_codec::deserialize<Animation>(bad));
  EXPECT_EQ(*util::save_codec::to_json_text(a),
            R"({"sequence":"AirDeathFinish","frame_index":258,"elapsed_frames":3,"finished":true})");
}

// The step keeps pointers to the fixture's catalog and names, so a test may fill the catalog after
// SetUp and the tick still sees it.
struct TickFixture : ::testing::Test {
  sim::intern::StringInterner names;
  SequenceCatalog catalog;
  EntityStore store;
  AnimationStep step;

  void SetUp() override {
    step.catalog = &catalog;
    step.names = &names;
  }
  void add(std::uint64_t id, const char* type, EntityCategory category, bool dying = false) {
    auto e = store_test::entity(id, 0, category, true);
    e.type_ref = names.intern(type);
    e.death.dying = dying;
    store.insert_with_hot(std::move(e), store_test::HotRow{});
  }
  // Neither the lookup nor the animation is checked, so the id must be in the store and carry an
  // animation.
  const Animation& anim(std::uint64_t id) { return *store.get(id)->animation; }
};

// The two-frame attack ends on the second tick: entity 1 switches to Stand and its body snaps from
// the 8-bit 0x40 to 0x4000. A living entity's switch is not reported as done.
TEST_F(TickFixture, StepsSwitchesAndSnapsLivingEntities) {
  SequenceDef attack = def(2, 1, 0);
  attack.completion_facing_flag = true;
  attack.completion_facing = 0x40;
  catalog["TANKA"].defs[static_cast<int>(SequenceKind::Attack)] = attack;
  add(1, "TANKA", EntityCategory::Unit);
  add(2, "TANKA", EntityCategory::Infantry);
  add(3, "NOART", EntityCategory::Unit);
  store.get_mut(1)->animation->sequence_ = SequenceKind::Attack;
  store.get_mut(2)->animation->sequence_ = SequenceKind::Attack;
  (void)store.touch_logs()[1].take();

  std::vector<std::uint64_t> done;
  tick_animations_impl(store, step, done);
  EXPECT_EQ(anim(1).frame_index(), 1);
  EXPECT_EQ(anim(2).frame_index(), 0) << "infantry are stepped elsewhere";
  tick_animations_impl(store, step, done);
  EXPECT_EQ(anim(1).sequence(), SequenceKind::Stand);
  EXPECT_EQ(store.get(1)->body_facing.current, 0x4000);
  EXPECT_TRUE(done.empty());
  // The log was emptied before the ticks, so it holds only their touches. Entity 3 is listed
  // although it has no sequence set; the infantry entity is not.
  EXPECT_EQ(store.touch_logs()[1].take(), sim::touch_log::Touched::ids({1, 3}));
}

// A vehicle cadence stops the step for units only; the aircraft with the same kind of set still
// advances. The frozen test then holds back entity 3 alone.
TEST_F(TickFixture, FrozenAndCadenceVehiclesDoNotStep) {
  catalog["TANKA"].defs[0] = def(4, 1, kEndLoop);
  catalog["TANKA"].shp_vehicle_cadence = ShpVehicleCadence{};
  catalog["SHIP"].defs[0] = def(4, 1, kEndLoop);
  catalog["SHIP"].shp_vehicle_cadence = ShpVehicleCadence{};
  add(1, "TANKA", EntityCategory::Unit);
  add(2, "SHIP", EntityCategory::Aircraft);
  add(3, "SHIP", EntityCategory::Aircraft);
  step.ai_frozen = [](const GameEntity& e) { return e.stable_id == 3; };
  std::vector<std::uint64_t> done;
  tick_animations_impl(store, step, done);
  EXPECT_EQ(anim(1).frame_index(), 0);
  EXPECT_EQ(anim(2).frame_index(), 1);
  EXPECT_EQ(anim(3).frame_index(), 0);
}

TEST_F(TickFixture, DyingEntitiesCompleteWhenTheirSequenceHolds) {
  catalog["TANKA"].defs[0] = def(2, 1, kEndHold);
  add(1, "TANKA", EntityCategory::Unit, true);
  add(2, "NOART", EntityCategory::Unit, true);
  std::vector<std::uint64_t> done;
  tick_animations_impl(store, step, done);
  EXPECT_TRUE(done.empty()) << "dying entities take no part unless asked";
  step.include_dying = true;
  tick_animations_impl(store, step, done);
  // Without a sequence set there is nothing to wait for, so entity 2 is done at once, while entity
  // 1 has only reached its last frame.
  EXPECT_EQ(done, (std::vector<std::uint64_t>{2}));
  done.clear();
  tick_animations_impl(store, step, done);
  // The second step holds and finishes entity 1. Entity 2 is reported again, because the tick
  // leaves done entities in the store.
  EXPECT_EQ(done, (std::vector<std::uint64_t>{1, 2}));
}

// True means the death animation is over. A missing set, animation or definition counts as over,
// so that a dying entity without art cannot linger; a two-frame hold needs two steps.
TEST(Animation, DyingAnimationStep) {
  GameEntity e;
  EXPECT_TRUE(tick_dying_animation(e, nullptr, {}));
  SequenceSet set;
  EXPECT_TRUE(tick_dying_animation(e, &set, {}));
  e.animation.emplace();
  EXPECT_TRUE(tick_dying_animation(e, &set, {}));
  set.defs[0] = def(2, 1, kEndHold);
  EXPECT_FALSE(tick_dying_animation(e, &set, {}));
  EXPECT_TRUE(tick_dying_animation(e, &set, {}));
}

TEST(Animation, FootBodyFrameTiming) {
  const FootBodyFacts foot{.foot = true, .alive = true, .has_locomotor = true};
  int asked = 0;
  // Builds a movement query that gives a fixed answer and counts its calls, so the test can tell
  // when the query was skipped.
  const auto moving = [&asked](bool answer) {
    return [&asked, answer] {
      ++asked;
      return answer;
    };
  };
  const FootBodyRates rates{.walk_rate = 3, .idle_rate = 4};
  // Frame 0 is a multiple of both rates, so only the facts can refuse here, and they do so before
  // the movement is asked.
  EXPECT_FALSE(foot_body_frame_due_cached({}, rates, moving(true), 0).due);
  FootBodyFacts held = foot;
  held.held = true;
  EXPECT_FALSE(foot_body_frame_due_cached(held, rates, moving(true), 0).due);
  EXPECT_EQ(asked, 0);

  // Neither cadence divides frame 5: the movement is not asked.
  EXPECT_EQ(foot_body_frame_due_cached(foot, rates, moving(true), 5).moving, std::nullopt);
  EXPECT_EQ(asked, 0);
  const auto walking = foot_body_frame_due_cached(foot, rates, moving(true), 6);
  EXPECT_TRUE(walking.due);
  EXPECT_EQ(walking.moving, true);
  // Frame 8 suits only the idle rate of 4, so a moving foot object is not due and a still one is.
  // Frame 6 suits only the walk rate of 3, and the answers swap.
  EXPECT_FALSE(foot_body_frame_due_cached(foot, rates, moving(true), 8).due);
  EXPECT_TRUE(foot_body_frame_due_cached(foot, rates, moving(false), 8).due);
  EXPECT_FALSE(foot_body_frame_due_cached(foot, rates, moving(false), 6).due);

  FootBodyFacts vehicle = foot;
  vehicle.vehicle = true;
  const FootBodyRates stay{.walk_rate = 3, .idle_rate = 4, .stand_on_walk = true};
  // Standing on the walk cadence makes a still vehicle due at frame 6, which 4 does not divide.
  // Being deployed takes that away again.
  EXPECT_TRUE(foot_body_frame_due_cached(vehicle, stay, moving(false), 6).due);
  vehicle.deployed = true;
  EXPECT_FALSE(foot_body_frame_due_cached(vehicle, stay, moving(false), 6).due);

  FootBodyFacts flying = foot;
  flying.fly_height = 1;
  // In the air the air rate replaces the walk rate: -1 is due even at frame 7, while 2 does not
  // divide 7. Animating in the air makes frame 5 due, though neither 3 nor 4 divides it.
  EXPECT_TRUE(foot_body_frame_due_cached(flying, {.walk_rate = 3, .air_rate = -1}, moving(true), 7).due);
  EXPECT_FALSE(foot_body_frame_due_cached(flying, {.walk_rate = 3, .air_rate = 2}, moving(true), 7).due);
  EXPECT_TRUE(
      foot_body_frame_due_cached(flying, {.walk_rate = 3, .idle_rate = 4, .animate_in_air = true}, moving(true), 5)
          .due);
  // A walk rate of 0 never makes the walk cadence due.
  EXPECT_FALSE(foot_body_frame_due_cached(foot, {.walk_rate = 0}, moving(true), 6).due);
}

}  // namespace
