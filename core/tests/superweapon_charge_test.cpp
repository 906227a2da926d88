// Superweapon grants and the house tick: activation, the charge forms of a
// grant, timer places, the countdown to readiness with its announcement,
// the charge-drain cycle, the force-shield fade and the rotation of
// per-building charges.

#include "sim/superweapon/charge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "rules/superweapon_type.h"
#include "sim/superweapon/timers.h"

namespace {

namespace charge = sim::superweapon::charge;
namespace reg = sim::superweapon::registry;
using rules::superweapon_type::SuperWeaponType;
using sim::intern::InternedId;

// Rules of three superweapons and a house holding an instance of each.
struct Field {
  // The tests may change the rules after construction, since each grant and tick is handed them
  // anew.
  rules::ruleset::RuleSet rules;
  sim::intern::StringInterner interner;
  reg::SuperWeapons supers;
  InternedId house;

  // The types must be in the rules before the house's instances are built from them. That step
  // also interns the type names, which id relies on.
  Field() {
    add("Curtain", [](SuperWeaponType& t) {
      t.recharge_time = 100;
      t.show_timer = true;
    });
    add("Drain", [](SuperWeaponType& t) {
      t.recharge_time = 50;
      t.use_charge_drain = true;
    });
    add("Manual", [](SuperWeaponType& t) {
      t.recharge_time = 80;
      t.manual_control = true;
      t.show_timer = true;
    });
    house = interner.intern("ALPHA");
    reg::construct_house_supers(interner, std::nullopt, supers, 0, rules, house);
  }
  // Enters the type in both the ordered name list and the map by name, so the two stay in step.
  void add(const std::string& name, const std::function<void(SuperWeaponType&)>& set) {
    SuperWeaponType type;
    type.name = name;
    set(type);
    rules.super_weapon_names.push_back(name);
    rules.super_weapons[name] = type;
  }
  // Dereferences the lookup unchecked, so the name must be one of the types added by the
  // constructor.
  InternedId id(const std::string& name) const { return *interner.get(name); }
  // Returns a reference into the registry, so tests can set up a state directly and see what later
  // ticks do to it.
  reg::SuperWeaponInstance& at(const std::string& name) { return *supers.instance_mut(house, id(name)); }
  // Returns whether the grant took effect. The default frame of 10 is the start tick that the
  // expected timers below are measured from.
  bool grant(const std::string& name, bool one_time = false, bool low_power = false, std::int32_t now = 10) {
    return charge::grant_super(interner, supers, rules, {house}, id(name), one_time, low_power, now);
  }
  charge::TickEvents tick(std::int32_t now) {
    return charge::tick_house_superweapon_instances(interner, supers, rules, house, now);
  }
};

TEST(SuperWeaponGrant, TheChargeFormsOfAGrant) {
  struct Case {
    std::string name;
    std::string type;
    bool one_time;
    bool low_power;
    // Expected: start, duration, ready, suspended.
    std::int32_t start;
    std::int32_t duration;
    bool ready;
    bool suspended;
  };
  // A start of -1 marks a stopped timer. It appears both for a suspended charge and for manual
  // control, and only the suspended flag tells the two apart.
  const std::vector<Case> cases = {
      {"permanent", "Curtain", false, false, 10, 100, false, false},
      {"one-time at low power is ready at once", "Curtain", true, true, 10, 0, true, false},
      {"permanent at low power starts suspended with the full recharge", "Curtain", false, true, -1, 100, false, true},
      {"manual control holds a stopped timer", "Manual", false, false, -1, 80, false, false},
  };
  for (const Case& c : cases) {
    // Each case needs a new field, because an instance that is already active would refuse the
    // grant.
    Field field;
    ASSERT_TRUE(field.grant(c.type, c.one_time, c.low_power)) << c.name;
    const reg::SuperWeaponInstance& s = field.at(c.type);
    EXPECT_TRUE(s.is_active) << c.name;
    EXPECT_EQ(s.charge_start_tick, c.start) << c.name;
    EXPECT_EQ(s.charge_duration, c.duration) << c.name;
    EXPECT_EQ(s.is_ready, c.ready) << c.name;
    EXPECT_EQ(s.is_suspended, c.suspended) << c.name;
  }
  // A charge-drain type starts its cycle charging.
  Field field;
  ASSERT_TRUE(field.grant("Drain"));
  EXPECT_EQ(field.at("Drain").charge_drain_state, reg::kDrainCharging);
}

TEST(SuperWeaponGrant, AnActiveInstanceIsNotGrantedAgainAndTimerPlacesKeepGrowing) {
  Field field;
  ASSERT_TRUE(field.grant("Curtain"));
  // Takes a copy, not a reference, so that the comparison after the refused grant covers the whole
  // instance.
  const reg::SuperWeaponInstance before = field.at("Curtain");
  EXPECT_FALSE(field.grant("Curtain", true));
  EXPECT_EQ(field.at("Curtain"), before);
  EXPECT_EQ(field.at("Curtain").timer_place, 0u);
  // A type without ShowTimer takes no place.
  ASSERT_TRUE(field.grant("Drain"));
  EXPECT_FALSE(field.at("Drain").timer_place);
  ASSERT_TRUE(field.grant("Manual"));
  // The type without a timer did not use up a number, so the second place handed out is 1.
  EXPECT_EQ(field.at("Manual").timer_place, 1u);
  // Places are never reused: a lost instance keeps its place.
  field.at("Curtain").is_active = false;
  ASSERT_TRUE(field.grant("Curtain"));
  // Places 0 and 1 are taken, so granting again gives 2 and replaces the earlier place 0.
  EXPECT_EQ(field.at("Curtain").timer_place, 2u);
  // An unknown type or house is not granted.
  EXPECT_FALSE(charge::grant_super(field.interner, field.supers, field.rules, {InternedId{0}}, field.id("Curtain"),
                                   false, false, 0));
  // A trigger's permanent grant of an active instance still clears can_lose.
  EXPECT_TRUE(charge::trigger_grant_super(field.interner, field.supers, field.rules, {field.house}, field.id("Curtain"),
                                          false, 20));
  EXPECT_FALSE(field.at("Curtain").can_lose);
}

TEST(SuperWeaponTick, ACountdownBecomesReadyAndIsAnnouncedOnce) {
  Field field;
  ASSERT_TRUE(field.grant("Curtain", false, false, 10));
  ASSERT_TRUE(field.grant("Drain", false, false, 10));
  // Frame 109 is 99 frames after the grant at 10, one short of the recharge of 100. The drain
  // type's 50 frames ended at 60, so the empty list also shows that it sends no announcement.
  EXPECT_TRUE(field.tick(109).events.empty());
  EXPECT_FALSE(field.at("Curtain").is_ready);
  // 110 - 10 = 100 frames have passed, so the charge completes on exactly this tick.
  const auto ready = field.tick(110);
  ASSERT_EQ(ready.events.size(), 1u);
  EXPECT_EQ(std::get<charge::SuperEvent>(ready.events[0]),
            (charge::SuperEvent{charge::kSuperReadyEvent, field.house, field.id("Curtain")}));
  EXPECT_TRUE(field.at("Curtain").is_ready);
  EXPECT_EQ(field.at("Curtain").ready_tick, 110);
  EXPECT_TRUE(field.tick(111).events.empty());
  // The drain type charged silently; a finished drain restarts the charge.
  EXPECT_TRUE(field.at("Drain").is_ready);
  EXPECT_EQ(field.at("Drain").charge_drain_state, reg::kDrainCharged);
  // Sets up a drain that began at 100 and lasts 20 frames, so it runs out at frame 120.
  field.at("Drain").charge_drain_state = reg::kDrainDraining;
  field.at("Drain").charge_start_tick = 100;
  field.at("Drain").charge_duration = 20;
  field.tick(120);
  EXPECT_EQ(field.at("Drain").charge_drain_state, reg::kDrainCharging);
  EXPECT_EQ(field.at("Drain").charge_start_tick, 120);
  // The duration goes back to the type's recharge time of 50, not to the 20 frames of the drain.
  EXPECT_EQ(field.at("Drain").charge_duration, 50);
  // A suspended instance holds its timer.
  Field held;
  ASSERT_TRUE(held.grant("Curtain", false, true, 10));
  // Frame 500 lies far beyond the 100-frame recharge, so only the suspension can keep the instance
  // from being ready.
  held.tick(500);
  EXPECT_FALSE(held.at("Curtain").is_ready);
}

TEST(SuperWeaponTick, AFadeEndsWithTheSpecialSoundAndBuildingChargesCountDown) {
  Field field;
  // Set before the tick because the sound's name is taken from the rules, while its position comes
  // from the instance.
  field.rules.super_weapons["Curtain"].special_sound = "FadeSound";
  ASSERT_TRUE(field.grant("Curtain"));
  reg::SuperWeaponInstance& s = field.at("Curtain");
  // One tick from its end: the tick brings it to 0, plays the sound and leaves -1, which means
  // that no fade is running.
  s.fade_countdown = 1;
  s.fade_coords = {300, 600, 20};
  s.charge_owner = 5;
  s.building_charges = {{6, 1}, {7, 4}};
  const auto events = field.tick(11).events;
  // The curtain itself is not ready before frame 110, so the fade sound is the only event.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<charge::PositionedSound>(events[0]), (charge::PositionedSound{"FadeSound", {300, 600, 20}}));
  EXPECT_EQ(s.fade_countdown, -1);
  EXPECT_EQ(s.building_charges, (std::vector<reg::BuildingCharge>{{6, 0}, {7, 3}}));
  field.tick(12);
  // A charge that has reached 0 stays there instead of going negative.
  EXPECT_EQ(s.building_charges[0].left, 0);
  // A countdown already at 0 plays on the next tick too.
  s.fade_countdown = 0;
  EXPECT_EQ(field.tick(13).events.size(), 1u);
}

TEST(SuperWeaponCharges, TheNextRechargeRotatesTheBuildingChargesAndPreclickRestarts) {
  reg::SuperWeaponInstance s;
  s.charge_owner = 1;
  s.building_charges = {{2, 300}, {3, 300}, {4, 500}};
  // Building 2 gives up its entry, becomes the charge owner and supplies the 300 frames it had
  // left. The other entries keep their order, and the former owner 1 joins the end with the full
  // 900.
  EXPECT_EQ(charge::next_recharge(s, 900), 300);
  EXPECT_EQ(s.charge_owner, 2u);
  EXPECT_EQ(s.building_charges, (std::vector<reg::BuildingCharge>{{3, 300}, {4, 500}, {1, 900}}));
  reg::SuperWeaponInstance alone;
  // With no building charges to rotate, the recharge passed in comes back unchanged.
  EXPECT_EQ(charge::next_recharge(alone, 900), 900);

  SuperWeaponType type;
  type.recharge_time = 60;
  reg::SuperWeaponInstance preclick;
  preclick.is_active = true;
  preclick.custom_recharge_time = 5;
  // The restart begins at the given frame with the type's recharge of 60; the instance's custom
  // time of 5 is not used.
  EXPECT_TRUE(charge::stop_preclick(preclick, type, 40));
  EXPECT_EQ(preclick.charge_start_tick, 40);
  EXPECT_EQ(preclick.charge_duration, 60);
  // Being ready and being suspended each refuse the restart. The ready flag is cleared again below
  // so that the suspension is tested alone.
  preclick.is_ready = true;
  EXPECT_FALSE(charge::stop_preclick(preclick, type, 41));
  preclick.is_ready = false;
  preclick.is_suspended = true;
  EXPECT_FALSE(charge::stop_preclick(preclick, type, 42));
  // For a pre-click type the restart goes through although the instance is still suspended.
  type.pre_click = true;
  EXPECT_TRUE(charge::stop_preclick(preclick, type, 42));
}

// The timers follow their places, which grants hand out in grant order;
// equal places keep house then type order.
TEST(SuperWeaponTimers, TimersListInPlaceOrderWithTheirFramesAndRecharge) {
  namespace timers = sim::superweapon::timers;
  Field f;
  // Manual is granted first and takes place 0, so it leads the list although Curtain comes first
  // in the rules. Its timer is stopped, so it still shows all 80 frames at frame 50.
  ASSERT_TRUE(f.grant("Manual", false, false, 5));
  ASSERT_TRUE(f.grant("Curtain", false, false, 20));
  // The two 70s expected for Curtain have different sources. Its running timer has 20 + 100 - 50 =
  // 70 frames left, while the recharge shown is this custom time.
  f.at("Curtain").custom_recharge_time = 70;
  // Granted with no timer, and inactive: neither is listed.
  ASSERT_TRUE(f.grant("Drain"));
  const auto views = timers::super_timer_views(f.interner, f.supers, f.rules, 50);
  const std::uint32_t house = f.house.value;
  EXPECT_EQ(views, (std::vector<timers::SuperTimerView>{{house, f.id("Manual").value, 80, 80, 0, false, false},
                                                        {house, f.id("Curtain").value, 70, 70, 1, false, false}}));

  const InternedId beta = f.interner.intern("BETA");
  reg::construct_house_supers(f.interner, std::nullopt, f.supers, 0, f.rules, beta);
  reg::SuperWeaponInstance& tied = *f.supers.instance_mut(beta, f.id("Curtain"));
  // Activated by hand instead of by a grant, which would have handed out the next free place and
  // made a tie impossible.
  tied.is_active = true;
  tied.timer_place = 0;
  // Now three listed timers share place 0: Curtain and Manual of the first house, and Curtain of
  // the second.
  f.at("Curtain").timer_place = 0;
  const auto tie = timers::super_timer_views(f.interner, f.supers, f.rules, 50);
  ASSERT_EQ(tie.size(), 3u);
  // The first house's two timers come first, in type order, and the second house's follows.
  // Checking the owner in the last entry shows that the house is compared before the type.
  EXPECT_EQ((std::vector<std::uint32_t>{tie[0].sw_type, tie[1].sw_type, tie[2].owner}),
            (std::vector<std::uint32_t>{f.id("Curtain").value, f.id("Manual").value, beta.value}));
}

}  // namespace
