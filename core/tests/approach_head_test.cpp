/*
 * Checks when a unit heads straight for its attack target, to crush it or because its weapon is
 * vertical, and which units the foot approach takes charge of. The table tests build a fresh
 * FakeView for each row, change it as the row says and ask unit_approach_head or
 * owns_foot_approach about object 1, with object 2 as the usual target. approach_unit_head goes
 * one step further: it puts the head before a HeadAuthority and, if that allows it, appends a
 * HeadEffect.
 */
#include "sim/movement/foot_approach/approach_head.h"

#include <gtest/gtest.h>

#include "foot_approach_fakes.h"

namespace {

using namespace foot_approach_fakes;

// A computer-owned crusher (id 1) four hundred leptons from an enemy
// infantry (id 2), with a crush reach of 512.
FakeView crush_world() {
  // Starts from the shared duel and adds what the crush head needs. The row with an empty change
  // gets a head, so a row that expects none loses it through its own change alone.
  FakeView v = duel();
  v.objects[2].category = EntityCategory::Infantry;
  v.objects[2].crush_mark_first = true;
  v.crushers.insert(1);
  v.distances[1] = 400;
  v.rule_values.crush_reach = 512;
  return v;
}

TEST(ApproachHead, ComputerCrushHead) {
  struct Case {
    const char* name;
    std::function<void(FakeView&)> change;
    bool head;
  };
  const Case cases[] = {
      {"crushable enemy", [](FakeView&) {}, true},
      {"just inside reach", [](FakeView& v) { v.distances[1] = 511; }, true},
      {"exactly at reach", [](FakeView& v) { v.distances[1] = 512; }, false},
      {"no distance", [](FakeView& v) { v.distances.clear(); }, false},
      {"human owner", [](FakeView& v) { v.houses[kRed.value].is_human = true; }, false},
      {"player control counted as human",
       [](FakeView& v) {
         v.houses[kRed.value].player_control = true;
         v.rule_values.counts_player_control_as_human = true;
       },
       false},
      {"player control not counted", [](FakeView& v) { v.houses[kRed.value].player_control = true; }, true},
      {"has a NavCom", [](FakeView& v) { v.objects[1].nav_com = NavTargetRef::cell(3, 3); }, false},
      {"not a crusher", [](FakeView& v) { v.crushers.clear(); }, false},
      {"allied target",
       [](FakeView& v) {
         v.alliances.insert({kRed.value, kBlue.value});
       },
       false},
      {"own target", [](FakeView& v) { v.objects[2].owner = kRed; }, false},
      {"second crush mark", [](FakeView& v) { v.objects[2].crush_mark_second = true; }, false},
      {"invulnerable",
       [](FakeView& v) {
         // The pair sums to 105 here and to 100 in the run-out row below, and only the first still
         // prevents the head. A first value of -1 prevents it too, so a stopped countdown counts
         // as protection.
         v.objects[2].invulnerability = Countdown{95, 10};
       },
       false},
      {"invulnerability stopped",
       [](FakeView& v) {
         v.objects[2].invulnerability = Countdown{-1, 1};
       },
       false},
      {"invulnerability run out",
       [](FakeView& v) {
         v.objects[2].invulnerability = Countdown{90, 10};
       },
       true},
      {"infantry mover", [](FakeView& v) { v.objects[1].category = EntityCategory::Infantry; }, false},
      {"cell target",
       [](FakeView& v) {
         v.objects[1].attack_target = CellTarget{150, 150};
       },
       false},
  };
  for (const Case& c : cases) {
    FakeView v = crush_world();
    c.change(v);
    const std::optional<NavTargetRef> head = unit_approach_head(v, 1);
    EXPECT_EQ(head.has_value(), c.head) << c.name;
    if (c.head && head) {
      EXPECT_EQ(*head, NavTargetRef::object(2)) << c.name;
    }
  }
}

TEST(ApproachHead, OmniCrusherRules) {
  struct Case {
    const char* name;
    std::function<void(FakeView&)> change;
    bool head;
  };
  // A human-owned OmniCrusher: no computer arm, but the aggressive arm.
  const auto omni = [](FakeView& v) {
    // Three of these lines close the computer's crush arm: the mover leaves the crusher set, its
    // house turns human and the target loses its first crush mark. What can still give a head is
    // the type's omni_crusher flag.
    v.crushers.clear();
    v.houses[kRed.value].is_human = true;
    v.objects[2].crush_mark_first = false;
    v.types[kTank.value].omni_crusher = true;
  };
  const Case cases[] = {
      {"aggressive outside Onyx form", [](FakeView&) {}, true},
      {"Onyx form without the key", [](FakeView& v) { v.rule_values.onyx_form = true; }, false},
      {"Onyx form with the key",
       [](FakeView& v) {
         v.rule_values.onyx_form = true;
         v.types[kTank.value].omni_crusher_aggressive = true;
       },
       true},
      {"human house scanning passively", [](FakeView& v) { v.objects[1].passive_scan = 1; }, false},
      {"structure target", [](FakeView& v) { v.objects[2].category = EntityCategory::Structure; }, false},
      {"flag bit 24", [](FakeView& v) { v.objects[2].flag_bit24 = true; }, false},
  };
  for (const Case& c : cases) {
    FakeView v = crush_world();
    omni(v);
    c.change(v);
    EXPECT_EQ(unit_approach_head(v, 1).has_value(), c.head) << c.name;
  }
}

TEST(ApproachHead, BalloonHeadsForAVerticalWeaponsTarget) {
  // The steps share one view and build on each other: a cell target, an entity target, no weapon,
  // and at last a weapon that isn't vertical.
  FakeView v = duel();
  v.types[kTank.value].balloon_hover = true;
  v.projectile.vertical = true;
  v.objects[1].attack_target = CellTarget{40, 41};
  EXPECT_EQ(unit_approach_head(v, 1), NavTargetRef::cell(40, 41));
  v.objects[1].attack_target = EntityTarget{2};
  EXPECT_EQ(unit_approach_head(v, 1), NavTargetRef::object(2));
  v.choice = WeaponChoice{0, std::nullopt};
  EXPECT_EQ(unit_approach_head(v, 1), std::nullopt);
  // Puts a weapon back first, so that the empty result below can only come from the projectile no
  // longer being vertical.
  v.choice = WeaponChoice{0, WeaponRefs{7, 0}};
  v.projectile.vertical = false;
  EXPECT_EQ(unit_approach_head(v, 1), std::nullopt);
}

// Notes the kind before it answers, so a refused question is recorded as well as an allowed one.
class Authority : public HeadAuthority {
 public:
  bool allow = true;
  bool preflight_represented(std::uint64_t, std::int32_t kind, const NavTargetRef&) override {
    kinds.push_back(kind);
    return allow;
  }
  std::vector<std::int32_t> kinds;
};

TEST(ApproachHead, AppliedHeadAppendsItsEffectWhenAllowed) {
  FakeView v = crush_world();
  Authority authority;
  std::vector<HeadEffect> effects;
  EXPECT_TRUE(approach_unit_head(effects, v, authority, 1));
  EXPECT_EQ(effects, (std::vector<HeadEffect>{{1, NavTargetRef::object(2)}}));
  EXPECT_EQ(authority.kinds, std::vector<std::int32_t>{4});
  authority.allow = false;
  // A refusal still returns true, since there was a head; only the effect is held back, which
  // leaves the one entry from the first call. Without a crusher there is no head and the result
  // turns false.
  EXPECT_TRUE(approach_unit_head(effects, v, authority, 1));
  EXPECT_EQ(effects.size(), 1u);
  v.crushers.clear();
  EXPECT_FALSE(approach_unit_head(effects, v, authority, 1));
}

TEST(ApproachHead, OwnsFootApproach) {
  struct Case {
    const char* name;
    std::function<void(FakeView&)> change;
    bool owns;
  };
  const Case cases[] = {
      {"vehicle with a target", [](FakeView&) {}, true},
      {"terrain object target",
       [](FakeView& v) {
         // Object 2 moves from the objects to the terrain objects, so its id still resolves,
         // unlike in the row below that only erases it.
         v.objects.erase(2);
         v.terrain_objects[2] = {150, 150, 0};
       },
       true},
      {"target gone", [](FakeView& v) { v.objects.erase(2); }, false},
      {"no TarCom", [](FakeView& v) { v.objects[1].attack_target.reset(); }, false},
      {"structure", [](FakeView& v) { v.objects[1].category = EntityCategory::Structure; }, false},
      {"no locomotor", [](FakeView& v) { v.objects[1].locomotor_kind.reset(); }, false},
      {"deploying", [](FakeView& v) { v.objects[1].infantry_deploy_doing = true; }, false},
      {"no zones", [](FakeView& v) { v.zones = false; }, false},
      {"no type", [](FakeView& v) { v.types.erase(kTank.value); }, false},
  };
  for (const Case& c : cases) {
    FakeView v = duel();
    c.change(v);
    EXPECT_EQ(owns_foot_approach(v, 1), c.owns) << c.name;
  }
}

}  // namespace
