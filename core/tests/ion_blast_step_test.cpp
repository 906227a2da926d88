/*
 * Runs advance_ion_blasts frame by frame on a small world and checks what a blast does on impact,
 * how long it lives and in which order a list is worked through. Fixture holds the rules, a world
 * with one unit and the fakes, and its frame() makes one step and then moves the world's frame
 * counter on. The step calls out to Strikes, which logs animations and damage and hands over
 * Forces as the ion force host. Forces notes the blast frame behind each ripple read, so a test
 * can tell on which frames the forces ran.
 */
#include "sim/strikes/ion_blast_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"
#include "strike_services_fake.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::world::Simulation;
using sim::world::frame_completion::FrameCompletion;
using sim::world::frame_inputs::FrameInputs;
using sim::world::ion_blast::IonBlast;
using sim::world::ion_blast::IonBlasts;
using sim::world::ion_blast_step::advance_ion_blasts;
using namespace sim::world::strike_services;

constexpr std::uint64_t kUnit = 3;
// 2688 is 10 * 256 + 128, the middle of cell 10 on both axes, which is the cell where Forces
// reports the unit.
constexpr Coord kCentre{2688, 2688, 40};

// One unit stands in the blast's cell at radius 0; every ripple read tells
// the blast frame the forces ran for.
struct Forces : QuietIonForces {
  std::vector<std::int32_t> frames;
  bool has_terrain_grid() const override { return true; }
  bool real_cell(std::int32_t, std::int32_t) const override { return true; }
  std::vector<std::uint64_t> occupants(std::int32_t x, std::int32_t y) const override {
    if (x == 10 && y == 10) return {kUnit};
    return {};
  }
  std::int32_t projected_radius(const IonBlast&, const Coord&) const override { return 0; }
  std::int8_t ripple_value(std::size_t index) const override {
    // At radius 0 the index is frame * 131072 + 65792, and this turns it back into the frame:
    // 327936 gives 2. The method is const in the interface, so recording needs the cast. The
    // returned 0 is a ripple value that pushes nothing.
    const_cast<Forces*>(this)->frames.push_back(static_cast<std::int32_t>((index - 65792) / 131072));
    return 0;
  }
};

// Records the calls of the impacts, each as a line.
struct Strikes : QuietStrikes {
  Forces grid;
  std::vector<std::string> log;
  std::vector<Strike> strikes;
  std::int32_t land = 0;
  // Height of the bridge deck over the blast; nullopt means that there is no bridge.
  std::optional<std::int32_t> deck;
  bool bridge_at_deck = false;
  int prunes = 0;
  // Runs inside the damage call, so a test can change the world while the step is still walking
  // the blast list.
  std::function<void(Simulation&)> on_damage;

  std::string where(const Coord& at) const {
    return std::to_string(at[0]) + " " + std::to_string(at[1]) + " " + std::to_string(at[2]);
  }
  void spawn_anim(Simulation&, FrameInputs&, std::string_view name, const Coord& at) override {
    log.push_back("anim " + std::string(name) + " " + where(at));
  }
  bool apply_area_damage(Simulation& world, FrameInputs&, const Coord& at, std::int32_t damage, InternedId warhead,
                         std::optional<std::uint64_t> attacker) override {
    // A blast must name no attacker for its damage.
    EXPECT_FALSE(attacker);
    log.push_back("damage " + std::string(world.interner.name(warhead)) + " " + std::to_string(damage) + " " +
                  where(at));
    if (on_damage) on_damage(world);
    // Reports a bridge change only for the hit at deck height, so the hit on the ground below
    // cannot raise bridge_state_changed by itself.
    return deck && at[2] == *deck && bridge_at_deck;
  }
  std::int32_t land_at(const Simulation&, const Coord&) const override { return land; }
  std::optional<std::int32_t> bridge_deck_z(const Simulation&, const Coord&) const override { return deck; }
  sim::world::ion_blast::IonForceHost& ion_force_host(Simulation&, FrameInputs&) override { return grid; }
  void prune_alpha_shapes(Simulation&) override { ++prunes; }
  void append_strike(Simulation&, const Strike& strike) override { strikes.push_back(strike); }
};

rules::warhead_type::WarheadType warhead(std::string name) {
  rules::warhead_type::WarheadType w;
  w.name = std::move(name);
  return w;
}

// Holds everything one run needs. The fixed seed makes runs repeatable, which the state hash test
// relies on. Blasts without an onyx warhead use the names set directly on the rules.
struct Fixture {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 4});
  Strikes strikes;
  neutral_roles::NeutralRoles neutral;

  Fixture() {
    rules.ion_blast_anim = "IonBlast";
    rules.ion_beam_anim = "IonBeam";
    rules.ion_cannon_warhead = "IonWH";
    add_warhead(warhead("IonWH"));
    add_warhead(warhead("Spark"));
    // Onyx ion cannon rules: a three-cell ripple, no blast animation, a
    // beam, warhead and damage of their own, and no rock.
    auto zapper = warhead("Zapper");
    auto& ion = zapper.onyx_combat_rules.emplace().combat.ion_cannon;
    ion.enabled = true;
    ion.ripple_radius = 3;
    // An empty name means that no animation is played; the blast must not fall back to the
    // IonBlast name of the general rules.
    ion.blast = std::optional<std::string>{};
    ion.beam = std::optional<std::string>{"Halo"};
    ion.warhead = std::optional<std::string>{"Spark"};
    ion.damage = 50;
    ion.rock = false;
    add_warhead(std::move(zapper));
    GameEntity unit;
    unit.stable_id = kUnit;
    unit.category = EntityCategory::Unit;
    unit.position.put_world_xy({kCentre[0], kCentre[1]});
    // The grid names its occupants by id only, and an id that the store does not hold is skipped
    // before any ripple read. Without this row no forced frames would be recorded.
    world.substrate.store.insert_with_hot(std::move(unit), HotRow{});
  }
  void add_warhead(rules::warhead_type::WarheadType w) {
    // Taken before the push, so the handle names the slot that the warhead is about to fill. The
    // name is likewise read before w is moved from.
    const auto index = static_cast<std::uint32_t>(rules.warheads.size());
    rules.warhead_names.insert_or_assign(w.name, rules.issue<rules::ruleset::WarheadHandle>(index));
    rules.warheads.push_back(std::move(w));
  }
  // The warhead is stored as Zapper but interned here in capitals, so finding its rules depends on
  // a lookup that ignores case.
  IonBlast onyx_blast(const Coord& at) { return IonBlast{world.interner.intern("ZAPPER"), at, 0, false}; }
  // Inputs and completion are made anew for each frame, so a bridge flag raised in one frame does
  // not show up in the next.
  FrameCompletion frame() {
    FrameInputs inputs{rules, {}, 0, {}};
    FrameCompletion completion;
    advance_ion_blasts(world, inputs, completion, strike_roles(neutral, strikes));
    ++world.session.binary_frame;
    return completion;
  }
  // Hands over the recorded frames and leaves the record empty, so a second call shows only what
  // was read since the first.
  std::vector<std::int32_t> forced_frames() { return std::exchange(strikes.grid.frames, {}); }
};

// The end is left out: first 1 and end 4 give 1, 2, 3.
std::vector<std::int32_t> frames_from(std::int32_t first, std::int32_t end) {
  std::vector<std::int32_t> frames;
  for (std::int32_t f = first; f < end; ++f) frames.push_back(f);
  return frames;
}

TEST(IonBlastStep, AnIonCannonBlastStrikesOnItsFirstFramePushesEveryFrameAndEndsAfter79) {
  Fixture f;
  f.world.ion_blast_list.push_back(IonBlast{std::nullopt, kCentre, 0, false});
  // The blast survives 79 steps, its frame going from 0 to 79, and the 80th step removes it.
  for (int i = 0; i < 79; ++i) {
    EXPECT_FALSE(f.frame().bridge_state_changed);
    ASSERT_EQ(f.world.ion_blast_list.size(), 1u);
    EXPECT_EQ(f.world.ion_blast_list[0].frame, i + 1);
  }
  // Animations are placed 5 above the blast, 40 + 5 = 45, while the damage lands at the blast's
  // own height. The impact is logged once over all 79 steps.
  EXPECT_EQ(f.strikes.log, (std::vector<std::string>{"anim IonBlast 2688 2688 45", "anim IonBeam 2688 2688 45",
                                                     "damage IonWH 700 2688 2688 40"}));
  EXPECT_EQ(f.strikes.strikes, (std::vector<Strike>{{700, *f.world.interner.get("IonWH"), kCentre}}));
  // Rock is on: the forces run from the first frame.
  EXPECT_EQ(f.forced_frames(), frames_from(0, 79));
  f.frame();
  EXPECT_TRUE(f.world.ion_blast_list.empty());
  // The step that removes the blast runs no forces for it.
  EXPECT_TRUE(f.forced_frames().empty());
  // Pruning happens once per step, including the one that ends the blast: 79 + 1 = 80.
  EXPECT_EQ(f.strikes.prunes, 80);
}

TEST(IonBlastStep, OnyxRulesGiveTheImpactAndWhileOnyxPlaysTheLifetime) {
  for (const bool onyx : {true, false}) {
    Fixture f;
    f.rules.onyx_plays = onyx;
    f.world.ion_blast_list.push_back(f.onyx_blast(kCentre));
    // The three-cell ripple gives 4 frames while onyx plays. Otherwise the same blast runs the
    // standard 79, but its beam, warhead and damage still come from the onyx rules.
    const std::int32_t lifetime = onyx ? 4 : 79;
    for (std::int32_t i = 0; i < lifetime; ++i) f.frame();
    EXPECT_EQ(f.world.ion_blast_list.size(), 1u) << onyx;
    f.frame();
    EXPECT_TRUE(f.world.ion_blast_list.empty()) << onyx;
    EXPECT_EQ(f.strikes.log, (std::vector<std::string>{"anim Halo 2688 2688 45", "damage Spark 50 2688 2688 40"}))
        << onyx;
    // Rock is off: no forces on the first frame.
    EXPECT_EQ(f.forced_frames(), frames_from(1, lifetime)) << onyx;
  }
}

TEST(IonBlastStep, WaterSplashesAndABridgeDeckIsStruckFirst) {
  struct Case {
    std::string name;
    std::int32_t land;
    std::vector<std::string> splashes;
    std::optional<std::int32_t> deck;
    bool bridge_at_deck;
    std::vector<std::string> log;
  };
  // Land value 2 replaces the blast animation with a splash, here the last name of the list, or
  // with nothing if the list is empty. With a deck present, damage is dealt at deck height and
  // then again at the blast's own height, whether or not the bridge changed.
  const std::vector<Case> cases = {
      {"water",
       2,
       {"Drop", "Wave"},
       std::nullopt,
       false,
       {"anim Wave 2688 2688 45", "anim IonBeam 2688 2688 45", "damage IonWH 700 2688 2688 40"}},
      {"water without splashes",
       2,
       {},
       std::nullopt,
       false,
       {"anim IonBeam 2688 2688 45", "damage IonWH 700 2688 2688 40"}},
      {"bridge",
       0,
       {"Drop"},
       456,
       true,
       {"anim IonBlast 2688 2688 45", "anim IonBeam 2688 2688 45", "damage IonWH 700 2688 2688 456",
        "damage IonWH 700 2688 2688 40"}},
      {"bridge unchanged",
       0,
       {},
       456,
       false,
       {"anim IonBlast 2688 2688 45", "anim IonBeam 2688 2688 45", "damage IonWH 700 2688 2688 456",
        "damage IonWH 700 2688 2688 40"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.strikes.land = c.land;
    f.strikes.deck = c.deck;
    f.strikes.bridge_at_deck = c.bridge_at_deck;
    f.rules.select_anim.splash_list = c.splashes;
    f.world.ion_blast_list.push_back(IonBlast{std::nullopt, kCentre, 0, false});
    EXPECT_EQ(f.frame().bridge_state_changed, c.bridge_at_deck) << c.name;
    EXPECT_EQ(f.strikes.log, c.log) << c.name;
    // Striking both deck and ground makes two damage calls but still only one strike record.
    EXPECT_EQ(f.strikes.strikes.size(), 1u) << c.name;
  }
}

TEST(IonBlastStep, BlastsGoFromLastToFirstAndThoseAddedWaitForTheNextFrame) {
  Fixture f;
  f.rules.ion_cannon_warhead = "Unknown";
  f.rules.ion_blast_anim.clear();
  f.rules.ion_beam_anim.clear();
  // An unknown warhead strikes nothing.
  f.world.ion_blast_list.push_back(IonBlast{std::nullopt, {256, 0, 0}, 0, false});
  // At frame 78 this blast has one step left before the one that removes it, so both blasts are
  // still listed after the call.
  f.world.ion_blast_list.push_back(IonBlast{std::nullopt, {512, 0, 0}, 78, false});
  f.frame();
  EXPECT_TRUE(f.strikes.log.empty());
  EXPECT_TRUE(f.strikes.strikes.empty());
  // The blasts stand in cells (1, 0) and (2, 0), away from the only unit, so no ripple is read.
  EXPECT_EQ(f.forced_frames(), (std::vector<std::int32_t>{}));
  ASSERT_EQ(f.world.ion_blast_list.size(), 2u);

  f.rules.ion_cannon_warhead = "IonWH";
  f.world.ion_blast_list = {IonBlast{std::nullopt, {256, 0, 0}, 0, false},
                            IonBlast{std::nullopt, {512, 0, 0}, 0, false}};
  // Each impact appends another blast during the walk, so the step has to cope with the list
  // growing under it.
  f.strikes.on_damage = [](Simulation& world) {
    world.ion_blast_list.push_back(IonBlast{std::nullopt, {768, 0, 0}, 0, false});
  };
  f.frame();
  // The blast at 512 is second in the list and strikes first. The two appended at 768 are missing
  // here and still have frame 0 below, as they were not advanced in the step that added them.
  EXPECT_EQ(f.strikes.log, (std::vector<std::string>{"damage IonWH 700 512 0 0", "damage IonWH 700 256 0 0"}));
  ASSERT_EQ(f.world.ion_blast_list.size(), 4u);
  EXPECT_EQ(f.world.ion_blast_list[0].frame, 1);
  EXPECT_EQ(f.world.ion_blast_list[1].frame, 1);
  EXPECT_EQ(f.world.ion_blast_list[2].frame, 0);
  EXPECT_EQ(f.world.ion_blast_list[3].frame, 0);
}

TEST(IonBlastStep, ADominatorRippleOnlyCountsItsFrames) {
  Fixture f;
  // This blast has neither impact nor forces, but it lives for the same 79 steps as an ordinary
  // one.
  f.world.add_dominator_ion_blast(kCentre);
  for (int i = 0; i < 79; ++i) f.frame();
  EXPECT_EQ(f.world.ion_blast_list.size(), 1u);
  EXPECT_TRUE(f.strikes.log.empty());
  EXPECT_TRUE(f.forced_frames().empty());
  f.frame();
  EXPECT_TRUE(f.world.ion_blast_list.empty());
}

TEST(IonBlastStep, EqualBlastsAdvanceToEqualStateHashes) {
  auto run = [](int frames, bool keep) {
    Fixture f;
    f.world.ion_blast_list.push_back(f.onyx_blast(kCentre));
    f.world.ion_blast_list.push_back(IonBlast{std::nullopt, {512, 512, 0}, 0, false});
    for (int i = 0; i < frames; ++i) f.frame();
    // Clearing only after the steps leaves their other effects in place, so the hashes differ
    // because of the blasts still in the list. The plain blast is certain to be there after 5 of
    // its 79 frames.
    if (!keep) f.world.ion_blast_list.clear();
    return f.world.state_hash();
  };
  EXPECT_EQ(run(5, true), run(5, true));
  EXPECT_NE(run(5, true), run(5, false));
}

}  // namespace
