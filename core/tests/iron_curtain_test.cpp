// The invulnerability record (its test, the tint pulse and its saved form),
// the curtain on one object by its category, and a curtained tank under
// fire in a running match.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cannon_rules.h"
#include "clear_field_support.h"
#include "forced_workers.h"
#include "live_object_support.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/combat_aoe.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/receiver_run.h"
#include "sim/match/iron_curtain_world.h"
#include "sim/match/match.h"
#include "sim/rng/sim_rng.h"
#include "sim/strikes/iron_curtain.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "util/save_codec/save_codec.h"
#include "wall_field_builders.h"

namespace {

namespace inv = sim::superweapon::invulnerability;
namespace ic = sim::superweapon::iron_curtain;
using Cell = std::pair<int, int>;
using map::entities::EntityCategory;
using rules::object_type::ObjectCategory;
using sim::entity_store::GameEntity;
using sim::timer::CdTimer;

// Only the timer is set. Kind, tint stage and tint timer keep their defaults, so a state made here
// starts its tint cycle from the beginning.
inv::InvulnerabilityState curtain(CdTimer timer) {
  inv::InvulnerabilityState s;
  s.timer = timer;
  return s;
}

TEST(InvulnerabilityTest, InvulnerableWhileTheTimerHasFramesLeft) {
  struct Case {
    std::optional<inv::InvulnerabilityState> state;
    std::int32_t now;
    bool invulnerable;
  };
  // The pairs are start frame and duration, and a start of -1 marks the stopped timer. {100, 10}
  // leaves 10 - (109 - 100) = 1 frame at 109 and 0 at 110, so the last invulnerable frame is start
  // + duration - 1.
  const Case cases[] = {
      {std::nullopt, 0, false},         {curtain({-1, 5}), 1000, true},  // a stopped timer keeps its whole duration
      {curtain({-1, 0}), 0, false},     {curtain({100, 10}), 100, true},   {curtain({100, 10}), 109, true},
      {curtain({100, 10}), 110, false}, {curtain({100, 10}), 5000, false},  // floored at 0, not negative
      {curtain({100, 0}), 100, false},                                      // a curtain of no duration
  };
  for (const Case& c : cases) {
    // The record may be empty, so the message checks it before it reads the timer.
    EXPECT_EQ(inv::is_invulnerable(c.state, c.now), c.invulnerable)
        << (c.state ? c.state->timer.debug() : "none") << " at " << c.now;
  }
}

// A 200-frame curtain pulses 1, 2, 3 (one draw), then 4 and 5 until at most
// 53 frames are left, holds at 6, flashes out through 7 to 10 and falls
// back to 0 when it ends.
TEST(InvulnerabilityTest, TheTintPulsesThroughItsPhasesAndDrawsOnce) {
  inv::InvulnerabilityState s = curtain(CdTimer::started(0, 200));
  sim::rng::SimRng rng(1234);
  // The copy is taken before the first update, so its draw is the very one update_tint will make
  // for phase 3. After that single draw both generators must be in the same state again, which the
  // check at the end relies on.
  sim::rng::SimRng copy = rng;
  const std::int32_t draw = copy.next_range_i32_inclusive(-5, 5);
  std::vector<std::pair<std::int32_t, std::uint8_t>> changes;
  std::uint8_t last = 0;
  // Phases move on only through update_tint, so it runs on every frame. Going ten frames past the
  // curtain's end lets the fall back to 0 at frame 200 show, and would also show a pulse that
  // started again.
  for (std::int32_t now = 0; now <= 210; ++now) {
    s.update_tint(now, rng);
    // Only a change of stage is recorded, with the frame on which it was first seen, so the list
    // holds the phase borders and not 211 samples.
    if (s.tint_stage != last) changes.emplace_back(now, s.tint_stage);
    last = s.tint_stage;
  }
  const std::int32_t three = 10;
  // Phase 3 lasts 20 frames plus a draw from -5 to 5, so phase 4 begins between frames 25 and 35.
  // Everything up to phase 6 shifts with that draw.
  const std::int32_t four = three + 20 + draw;
  std::vector<std::pair<std::int32_t, std::uint8_t>> expected{{0, 1}, {6, 2}, {10, 3}, {four, 4}};
  std::int32_t at = four;
  // 4 lasts 8 frames, 5 lasts 16; 5 goes back to 4 while more than 53 are left.
  while (true) {
    expected.emplace_back(at + 8, 5);
    at += 24;
    // With a draw of 0, phase 4 begins at 30, 54, 78, 102 and 126. At 150 only 50 frames are left,
    // so phase 6 follows instead. The latest possible change is at 169, for a draw of -5, because
    // 145 still leaves 55. That is just before phase 7 at 170.
    if (200 - at <= 53) break;
    expected.emplace_back(at, 4);
  }
  expected.emplace_back(at, 6);
  // 6 holds until fewer than 31 frames are left: frame 170.
  expected.insert(expected.end(), {{170, 7}, {176, 8}, {180, 9}, {200, 0}});
  // Phase 9 lasts 20 frames, past the curtain's end: 10 is never reached.
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(rng.state(), copy.state()) << "exactly one draw";

  // Phase 10 stays until the curtain ends.
  inv::InvulnerabilityState late = curtain(CdTimer::started(0, 100));
  late.tint_stage = 10;
  // At frame 50 half of the curtain is still to run, so the stage must not be reset to 0 yet.
  late.update_tint(50, rng);
  EXPECT_EQ(late.tint_stage, 10);
  // A stage beyond the known phases is brought to 10 and not to 0. The saved form does carry such
  // values: the round trip test below stores 200.
  late.tint_stage = 42;
  late.update_tint(50, rng);
  EXPECT_EQ(late.tint_stage, 10);
}

TEST(InvulnerabilityTest, TheTintIntensityFollowsThePhase) {
  struct Case {
    std::uint8_t stage;
    std::int32_t frames_left;
    std::int32_t base;
    std::int32_t intensity;
  };
  // The factor counts in 256ths. In phase 3 with 20 frames left it is 512, and 1000 x 512 / 256 =
  // 2000. With none left it is 1020 / 20 = 51, and 51000 / 256 gives 199. For a base of -1000 the
  // same factor gives -199.2, which the shift takes down to -200.
  const Case cases[] = {
      {1, 6, 1000, 1000},                                            // rising from the base
      {1, 0, 1000, 2000},                                            // to twice the base
      {2, 3, 1500, 2000},                                            // capped
      {3, 20, 1000, 2000},                                           // (461 x 20 + 1020) / 20 = 512
      {3, 0, 1000, 199},   {4, 0, 1000, 500},                        // falling to a half
      {4, 8, 1000, 199},                                             // and on to a fifth
      {5, 16, 1000, 500},                                            // back to a half
      {6, 0, 1000, 199},   {6, 0, -1000, -200},                      // an arithmetic shift rounds down
      {7, 6, 1000, 199},   {9, 0, 1000, 1000},  {0, 0, 5000, 5000},  // the base itself, not capped
      {10, 0, 5000, 5000},
  };
  for (const Case& c : cases) {
    // The curtain itself still has 400 frames left at the frame asked for, so only the stage and
    // the tint timer decide the result.
    inv::InvulnerabilityState s = curtain(CdTimer::started(0, 500));
    s.tint_stage = c.stage;
    // The tint timer starts on the same frame the intensity is asked for, so its duration is
    // exactly the number of frames left in the phase.
    s.tint_timer = CdTimer::started(100, c.frames_left);
    EXPECT_EQ(s.effect_tint_intensity(c.base, 100), c.intensity)
        << int{c.stage} << " " << c.frames_left << " " << c.base;
  }
  // A crafted tint timer does not wrap the arithmetic.
  inv::InvulnerabilityState huge = curtain(CdTimer::started(0, 500));
  huge.tint_stage = 3;
  // A start of -1 keeps the whole duration, so about two billion frames are left at whatever frame
  // is asked for. Multiplying that by 461, or the factor by this base, does not fit in 32 bits.
  // The result must still end at the cap of 2000.
  huge.tint_timer = CdTimer{-1, 0x7FFFFFFF};
  EXPECT_EQ(huge.effect_tint_intensity(0x7FFFFFFF, 0), 2000);
}

TEST(InvulnerabilityTest, SavedFormRoundTripsAndRefusesAnUnknownKind) {
  inv::InvulnerabilityState s;
  s.timer = CdTimer::started(5, 300);
  s.kind = inv::InvulnKind::ForceShield;
  // 200 is no phase of the pulse. The saved form keeps the byte as it is, and it is update_tint
  // that brings it into range later.
  s.tint_stage = 200;
  s.tint_timer = CdTimer::started(7, 16);
  const auto bytes = util::save_codec::serialize(s);
  ASSERT_TRUE(bytes);
  // Little-endian, 21 bytes: the timer's start 5 and duration 300 (44 + 1 x 256), four bytes for
  // the kind, one for the stage, then the tint timer's start 7 and duration 16. A change in field
  // order or width breaks this list, and with it the reading of existing saves.
  const std::vector<std::uint8_t> expected{5, 0, 0, 0, 44, 1, 0, 0, 1, 0, 0, 0, 200, 7, 0, 0, 0, 16, 0, 0, 0};
  EXPECT_EQ(*bytes, expected);
  const auto read = util::save_codec::deserialize<inv::InvulnerabilityState>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, s);
  const auto json = util::save_codec::to_json_text(s);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, R"({"timer":{"start_frame":5,"duration":300},"kind":"ForceShield","tint_stage":200,)"
                   R"("tint_timer":{"start_frame":7,"duration":16}})");
  const auto back = util::save_codec::from_json_text<inv::InvulnerabilityState>(*json);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  std::vector<std::uint8_t> bad = expected;
  // Byte 8 is the lowest byte of the kind, after the eight bytes of the timer. There are two
  // kinds, so 2 is the first index that must be refused.
  bad[8] = 2;
  const auto refused = util::save_codec::deserialize<inv::InvulnerabilityState>(bad);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 2"), std::string::npos) << refused.error().message();
  // One byte short leaves the last duration with three of its four bytes. The reader must refuse
  // that and not fill the gap.
  const std::vector<std::uint8_t> cut(expected.begin(), expected.end() - 1);
  EXPECT_FALSE(util::save_codec::deserialize<inv::InvulnerabilityState>(cut));
}

void name_c4_warhead(rules::ruleset::RuleSet& rules, std::string_view warhead) {
  const auto& rows = rules::rules_type_references::kPointers;
  const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "C4Warhead"; });
  // The pointers run parallel to the table of keys, so the row's position in the table is the
  // index here. The table must hold the key, because the position is used as found.
  rules.type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = std::string(warhead);
}

// The kills and releases the curtain leaves.
class Recorder final : public ic::CurtainNeighbours {
 public:
  // Only notes the kill. The object stays in the store, so a test can still look it up afterwards
  // and see that it got no curtain.
  void kill(sim::world::Simulation&, const ic::CurtainKill& kill) override { kills.push_back(kill); }
  void force_release(sim::world::Simulation&, std::uint64_t parasite, std::int32_t now, std::int32_t frames) override {
    releases.push_back({parasite, now, frames});
  }
  struct Release {
    std::uint64_t parasite;
    std::int32_t now;
    std::int32_t frames;
    // Field by field equality lets a test compare the whole list of releases, order and count
    // included.
    friend bool operator==(const Release&, const Release&) = default;
  };
  std::vector<ic::CurtainKill> kills;
  std::vector<Release> releases;
};

// A clear field of 24 x 24 cells; tanks and a tower armed with one cannon
// of five cells' range.
class IronCurtainTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    // The map has to be written before build() opens the store and loads it by this name.
    loose("field.map", "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + clear_cells(24));
  }

  // Makes the rules and a fresh match on the map written by SetUp. Every test calls it first,
  // since world(), get() and the object helpers all go through match_. A second call replaces the
  // match, which fight() uses to start each run from the same state.
  void build(bool onyx = false) {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    // A cell is 256 leptons wide, so the range is 1280 leptons.
    cannon_rules::add_cannon(*rules, {.range_leptons = 5 * 256, .speed = 40, .projectile = "Shell"});
    auto& tank = wall_field::add_type(*rules, ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.weapon_names[0] = "Cannon";
    tank.projected.weapon_count = 1;
    // The modifier is stored as the raw bits of a double. It halves the tank's curtain, but only
    // when Onyx plays; otherwise the full duration stands.
    tank.bound.curtain_modifiers[0] = util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.5));
    // Being organic is what makes the curtain kill this vehicle. The tank, of the same category,
    // is curtained.
    wall_field::add_type(*rules, ObjectCategory::Vehicle, "HORSE", 200, 8).role.organic = true;
    wall_field::add_type(*rules, ObjectCategory::Infantry, "GUY", 125, 4);
    wall_field::add_type(*rules, ObjectCategory::Aircraft, "PLANE", 100, 8);
    auto& tower = wall_field::add_type(*rules, ObjectCategory::Building, "TOWER", 500, 0);
    tower.weapon_names[0] = "Cannon";
    tower.projected.weapon_count = 1;
    auto& entries = rules->mission_control.entries;
    // Entries 1 and 5 go with the mission numbers given to the tanks and towers below: 5 by
    // default, 1 for the attacking tank.
    entries[1].rate = 40;
    entries[5].rate = 20;
    // Kills by the curtain take their warhead from this reference, so the expected kills below
    // name AP.
    name_c4_warhead(*rules, "AP");
    rules->onyx_plays = onyx;
    auto store = open();
    // The fixed seed makes two builds equal, without which the frame hashes of separate fights
    // could not be compared.
    auto built = sim::match::build_match(rules, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
  }

  sim::world::Simulation& world() { return match_->world(); }
  GameEntity& get(std::uint64_t id) { return *world().substrate.store.get_mut(id); }
  sim::world::frame_inputs::FrameInputs inputs() { return {match_->rules(), {}, 0, {}}; }

  // A bare object for direct calls: it is not marked on the map and does not join the logic, so it
  // takes no part in frames. The type is interned by name without a lookup, so a name the rules do
  // not know is allowed. Health is left to the test.
  GameEntity& object(std::uint64_t id, EntityCategory category, std::string_view type) {
    auto& e = live_object::add(world(), id, category, world().interner.intern("Alpha"));
    e.type_ref = world().interner.intern(type);
    return e;
  }

  GameEntity& tank(std::uint64_t id, Cell at, std::string_view owner, std::int32_t mission = 5) {
    auto in = inputs();
    auto& e = wall_field::add_vehicle(world(), in, match_->movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world().interner.intern(owner);
    e.mission.current = mission;
    e.in_playfield.value = true;
    // Joining the logic is what gives the tank its turn when the match advances a frame.
    world().logic.join(id);
    return get(id);
  }

  GameEntity& tower(std::uint64_t id, Cell at, std::string_view owner) {
    auto& e = live_object::add(world(), id, EntityCategory::Structure, world().interner.intern(owner));
    e.type_ref = world().interner.intern("TOWER");
    e.health.current = 500;
    // The position must be set before the mark below, which enters the tower on the map at the
    // place where it stands.
    e.position.put_world_xy(wall_field::in_cell(at));
    e.mission.current = 5;
    e.mission_leaf = sim::mission::leaf::BuildingMissionLeaf{};
    e.building.write() = sim::game_entity::BuildingPart::for_structure();
    auto in = inputs();
    wall_field::mark(world(), in, match_->movement(), id, true);
    world().logic.join(id);
    return get(id);
  }

  void curtain_object(std::uint64_t id, bool credit, Recorder& recorder) {
    const GameEntity* e = world().substrate.store.get(id);
    const EntityCategory category = e != nullptr ? e->category : EntityCategory::Unit;
    // Frame 40 and a duration of 90 are fixed here, and the expectations of the tests that use
    // this helper are built on them.
    ic::curtain_object(world(), match_->rules(), 40, id, category, credit, world().interner.intern("Alpha"), 90,
                       recorder);
  }

  std::unique_ptr<sim::match::Match> match_;
};

TEST_F(IronCurtainTest, InfantryAndOrganicUnitsDieTheOthersAreCurtained) {
  build();
  object(1, EntityCategory::Infantry, "GUY");
  object(2, EntityCategory::Infantry, "GUY");
  object(3, EntityCategory::Unit, "HORSE");
  auto& eaten = object(4, EntityCategory::Unit, "TANK");
  // The tank carries a parasite, object 9, and a paralysis running from frame 30 to 130. At frame
  // 40 it has 90 frames to go, so only the curtain can have ended it.
  eaten.parasite.eater = 9;
  eaten.parasite.paralysis = CdTimer::started(30, 100);
  object(5, EntityCategory::Aircraft, "PLANE");
  object(6, EntityCategory::Structure, "TOWER").building.write().pending_c4_detonation.pending.emplace();
  object(7, EntityCategory::Structure, "TOWER");  // no building part yet
  object(8, EntityCategory::Unit, "NOSUCHTYPE");

  Recorder recorder;
  // Only object 2 is curtained without credit. It is the same type as object 1, so the two kills
  // may differ in nothing but the house.
  for (const std::uint64_t id : {1, 2, 3, 4, 5, 6, 7, 8}) curtain_object(id, id != 2, recorder);
  curtain_object(99, true, recorder);  // vanished: nothing

  const auto warhead = world().interner.intern("AP");
  const auto alpha = world().interner.intern("Alpha");
  // The damage is the type's full strength, 125 or 200, although these objects were never given
  // any health. The organic unit's kill names no house even though credit was asked for, and only
  // the infantry kills are closing.
  const std::vector<ic::CurtainKill> kills{
      {.object = 1, .damage = 125, .warhead = warhead, .house = alpha, .closing = true},
      {.object = 2, .damage = 125, .warhead = warhead, .house = std::nullopt, .closing = true},
      {.object = 3, .damage = 200, .warhead = warhead, .house = std::nullopt, .closing = false},
  };
  EXPECT_EQ(recorder.kills, kills);
  // The parasite is let go at frame 40 with a count of 50 frames.
  EXPECT_EQ(recorder.releases, (std::vector<Recorder::Release>{{9, 40, 50}}));
  // A timer started now with no duration has already run out, so the tank can move at once.
  EXPECT_EQ(get(4).parasite.paralysis, CdTimer::started(40, 0));

  inv::InvulnerabilityState made;
  made.timer = CdTimer::started(40, 90);
  // The whole record is compared, so kind and tint must also be at their defaults and not just the
  // timer right.
  for (const std::uint64_t id : {4, 5, 6, 7}) EXPECT_EQ(get(id).invulnerability, made) << id;
  // Killed objects get no record. Neither does object 8, whose type the rules do not know: it is
  // neither killed nor curtained.
  for (const std::uint64_t id : {1, 2, 3, 8}) EXPECT_FALSE(get(id).invulnerability) << id;
  EXPECT_FALSE(get(6).building->pending_c4_detonation.pending.has_value());
  EXPECT_FALSE(get(7).building->pending_c4_detonation.pending.has_value());
}

// With Onyx in play the type's modifier scales the duration; an earlier
// state is overwritten whole.
TEST_F(IronCurtainTest, OnyxScalesByTheTypeAndAStateIsOverwritten) {
  build(true);
  auto& e = object(4, EntityCategory::Unit, "TANK");
  // Every field differs from its default, and this curtain would outlast the new one by far.
  // Anything merged or kept, such as the longer timer, would show up in the comparison.
  e.invulnerability = inv::InvulnerabilityState{
      .timer = CdTimer::started(0, 1000), .kind = inv::InvulnKind::ForceShield, .tint_stage = 7, .tint_timer = {3, 6}};
  Recorder recorder;
  curtain_object(4, true, recorder);
  inv::InvulnerabilityState made;
  // 90 frames x 0.5 = 45.
  made.timer = CdTimer::started(40, 45);
  EXPECT_EQ(get(4).invulnerability, made);
  const auto* type = match_->rules().object("TANK");
  // 91 x 0.5 is 45.5, and the fraction is dropped. With the last flag off, or without a type to
  // read the modifier from, the 91 frames pass through unchanged.
  EXPECT_EQ(ic::onyx_curtain_duration(type, 91, false, true), 45);
  EXPECT_EQ(ic::onyx_curtain_duration(type, 91, false, false), 91);
  EXPECT_EQ(ic::onyx_curtain_duration(nullptr, 91, false, true), 91);
}

// The neighbours of a hit committed outside a match's run.
class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  // Nothing is deleted, so an object killed by a hit stays in the store and its health can still
  // be read.
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t) override {}
};

class SpreadlessCurtain final : public sim::match::iron_curtain_world::WorldIronCurtain {
 public:
  // An empty spread takes the search for objects in nearby cells out of the test. The timers,
  // their writing and the curtain on a single object remain the real ones.
  std::vector<std::uint64_t> cell_spread_items(const sim::world::Simulation&, const rules::ruleset::RuleSet&,
                                               const sim::combat::combat_aoe::DetonationPoint&,
                                               util::native_x87::NativeF64Bits) override {
    return {};
  }
};

// The warhead's records are the objects' own; its curtain kills infantry in
// the detonation's run. The damage commit refuses a hit on a curtained
// object unless it is forced or heals.
TEST_F(IronCurtainTest, TheWarheadCurtainsOnTheWorldAndTheCommitAsksTheRecord) {
  build();
  object(1, EntityCategory::Infantry, "GUY").health.current = 125;
  object(4, EntityCategory::Unit, "TANK").health.current = 300;
  world().session.binary_frame = 40;
  SpreadlessCurtain curtain;
  EXPECT_FALSE(curtain.timer(world(), 4));
  // Writing to an object without a record creates one. No stage is given here, so the tint stays
  // at its default, while the next write sets the stage along with the same timer.
  curtain.write_timer(world(), 4, {10, 90}, std::nullopt);
  inv::InvulnerabilityState made;
  made.timer = CdTimer::started(10, 90);
  EXPECT_EQ(get(4).invulnerability, made);
  curtain.write_timer(world(), 4, {10, 90}, std::uint8_t{4});
  EXPECT_EQ(get(4).invulnerability->tint_stage, 4);
  EXPECT_EQ(curtain.timer(world(), 4), (sim::combat::onyx_warhead_effects::CurtainTimer{10, 90}));
  EXPECT_FALSE(curtain.timer(world(), 99));

  Neighbours neighbours;
  sim::combat::receiver_run::ReceiverRun run;
  sim::combat::death_effects::DeathEffects death;
  const auto alpha = world().interner.intern("Alpha");
  // Here the kill goes through the real receiver run, where the Recorder above would only have
  // noted it.
  curtain.curtain_object(world(), run, match_->rules(), 1, EntityCategory::Infantry, alpha, 90, neighbours, death);
  EXPECT_LE(world().substrate.store.get(1)->health.current, 0);

  // The hits add up on the same tank, so each expected health starts from the one before: 300,
  // 200, 250, 150.
  const auto hit = [&](std::int32_t damage, std::uint8_t forced) {
    const sim::combat::combat_aoe::ObjectReceiver receiver{
        .target = 4, .damage = damage, .warhead = world().interner.intern("AP"), .forced = forced};
    sim::combat::damage_area::commit_entity(world(), run, receiver, match_->rules(), neighbours, death);
    return get(4).health.current;
  };
  EXPECT_EQ(hit(100, 0), 300);
  EXPECT_EQ(hit(100, 1), 200) << "a forced hit passes";
  EXPECT_EQ(hit(-50, 0), 250) << "healing passes";
  // 10 + 90 = 100 is the first frame with nothing left. The record is still on the tank; it is the
  // frame alone that lets the hit through.
  world().session.binary_frame = 100;
  EXPECT_EQ(hit(100, 0), 150) << "the curtain has ended";
}

// An Alpha tank attacks a Beta tower that answers with shells. Curtained
// for the first frames, the tank takes nothing, its tint pulsing; after
// the curtain ends the shells hurt. The same at every worker count.
class CurtainedTankTest : public IronCurtainTest {
 protected:
  static constexpr std::int32_t kCurtain = 150;
  struct Fight {
    // Each list gets one entry per frame, so the same index in all three means the same moment.
    std::vector<std::uint64_t> hashes;
    std::vector<std::int32_t> health;
    std::vector<std::uint8_t> tint;
  };

  Fight fight(std::size_t workers, bool curtained) {
    build();
    // The worker count is forced for as long as this object lives, so it must stay in scope until
    // the last frame has run.
    const ForcedWorkers use(workers);
    world().native_unique_ids.emplace();
    // Tower and tank stand three cells apart, within the five cells of the cannon both carry, so
    // the fight needs no approach.
    tower(3, {21, 10}, "Beta");
    auto& attacker = tank(4, {21, 13}, "Alpha", 1);
    attacker.attack_target.target = sim::combat::attack_target::EntityTarget{3};
    if (curtained) ic::techno_iron_curtain(attacker, match_->rules().object("TANK"), 0, kCurtain, false, false);
    Fight out;
    for (std::int32_t i = 0; i < 300; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      // ASSERT_TRUE cannot be used in a function that returns a value, so a failed frame is
      // reported and the run goes on.
      EXPECT_TRUE(advanced) << advanced.error().message();
      out.hashes.push_back(world().state_hash());
      const GameEntity* tank = world().substrate.store.get(4);
      // A destroyed tank counts as health 0 and tint 0, which keeps the lists at 300 entries.
      out.health.push_back(tank != nullptr ? tank->health.current : 0);
      out.tint.push_back(tank != nullptr && tank->invulnerability ? tank->invulnerability->tint_stage : 0);
    }
    return out;
  }
};

TEST_F(CurtainedTankTest, ACurtainedTankTakesNoDamageUntilTheCurtainEnds) {
  const Fight open = fight(0, false);
  const Fight curtained = fight(0, true);
  // Gives the index of the first frame with health below 300, or 300 if the tank was never hurt,
  // so a fight without damage fails the first check below.
  const auto first_hurt = [](const Fight& f) {
    return std::find_if(f.health.begin(), f.health.end(), [](std::int32_t h) { return h < 300; }) - f.health.begin();
  };
  // Without the curtain the tower's shells hurt within the curtain's time.
  EXPECT_LT(first_hurt(open), kCurtain - 1);
  // Entry i is read after i + 1 frames have run, so the end of a 150-frame curtain can show at
  // index 149 already.
  EXPECT_GE(first_hurt(curtained), kCurtain - 1);
  // Without this the test would also pass if the tower had stopped firing or the curtain had never
  // ended.
  EXPECT_LT(curtained.health.back(), 300);
  EXPECT_NE(std::count_if(curtained.tint.begin(), curtained.tint.end(), [](std::uint8_t t) { return t != 0; }), 0);
  EXPECT_EQ(curtained.tint.back(), 0);
  // Equal hashes on every frame, not just at the end, show that splitting the work among 1 or 3
  // workers changes nothing in the state.
  for (const std::size_t workers : {1, 3}) {
    const Fight again = fight(workers, true);
    EXPECT_EQ(again.hashes, curtained.hashes) << workers << " workers";
    EXPECT_EQ(again.health, curtained.health) << workers << " workers";
  }
}

}  // namespace
