/*
 * Runs pre_receive_damage on an entity store holding one shielded object, with a fake host
 * answering every rules question. A hit first meets the reasons to leave the shield out of it,
 * then the kernel turns its damage into shield points, and the result gives the damage left for
 * the object and a status. In these cases status 2 means the shield code did not handle the hit, 1
 * that the shield took it, and 0 that it passed through or only healed. Tests change the host or
 * the stored shield between hits, so hit points carry over from one expectation to the next.
 */
#include "sim/components/shield_receive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entity_store_test_support.h"

namespace {

using rules::helios_shields::ShieldType;
using sim::shield::ShieldState;
using sim::shield_receive::DamageArgs;
using sim::shield_receive::Received;
using sim::shield_receive::ReceiverDivisors;
using sim::shield_receive::ShieldTechno;
using sim::shield_receive::ShieldWarhead;
using store_test::EntityStore;
using store_test::GameEntity;
using store_test::HotRow;
using store_test::InternedId;
using util::native_x87::NativeF64Bits;

// Wraps the double bit for bit, so expected values can be compared by their bits.
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

constexpr InternedId kWarhead{7};
constexpr std::int32_t kFrame = 100;

// Answers from fixed records; the kernel hands back `kernel_factor` × the
// damage and every kernel call is recorded.
struct FakeHost : sim::shield_receive::ShieldReceiveHost {
  ShieldWarhead warhead_rules;
  ShieldTechno techno{"TANK", 2};
  ShieldType shield;
  // Index 2 is the object's own armour and 5 is the shield's "plate". Another index makes at()
  // throw, so a lookup with the wrong armour fails the test.
  std::map<std::int32_t, double> verses_by_armor{{2, 1.0}, {5, 1.0}};
  std::int32_t kernel_factor = 1;
  bool invulnerable = false;
  bool apply_armor_mult = false;
  // Mutable because warhead_damage is a const override that still has to record its calls.
  mutable std::vector<std::pair<std::int32_t, std::int32_t>> kernel_calls;

  std::optional<ShieldWarhead> warhead(InternedId id) const override {
    if (id != kWarhead) return std::nullopt;
    return warhead_rules;
  }
  std::optional<ShieldTechno> techno_type(const GameEntity&) const override { return techno; }
  const ShieldType* shield_type(std::string_view name) const override { return name == "Wall" ? &shield : nullptr; }
  bool general_apply_armor_mult() const override { return apply_armor_mult; }
  bool invulnerable_with_time_left(const GameEntity&) const override { return invulnerable; }
  bool passive_house(InternedId) const override { return false; }
  // Houses 1 and 2 are allies, since 1 + 2 = 3. A house is not its own ally here (1 + 1 = 2), and
  // house 4 is an enemy of house 1.
  bool allied(InternedId a, InternedId b) const override { return a.value + b.value == 3; }
  NativeF64Bits verses(InternedId, std::int32_t armor) const override { return f64(verses_by_armor.at(armor)); }
  std::int32_t armor_index(std::string_view armor) const override { return armor == "plate" ? 5 : 0; }
  std::int32_t warhead_damage(InternedId, std::int32_t damage, NativeF64Bits, std::int32_t distance) const override {
    kernel_calls.emplace_back(damage, distance);
    return damage * kernel_factor;
  }
};

DamageArgs args_for(std::uint64_t object, InternedId warhead = kWarhead) {
  DamageArgs args;
  args.object = object;
  args.warhead = warhead;
  args.distance = 3;
  return args;
}

class ShieldReceive : public ::testing::Test {
 protected:
  void SetUp() override {
    host.shield.strength = 100;
    host.shield.armor = "plate";
    host.shield.pass_percent = f64(0.0);
    GameEntity e = store_test::entity(1, 1);
    // This reference points into the entity, so the state is filled in before the entity is moved
    // into the store.
    ShieldState& state = e.seldom->shield.emplace();
    state.type_name = "Wall";
    state.hp = 30;
    store.insert_with_hot(std::move(e), HotRow{});
  }
  Received hit(std::int32_t damage, DamageArgs args = args_for(1)) {
    return sim::shield_receive::pre_receive_damage(store, host, kFrame, args, damage, ReceiverDivisors{});
  }
  const ShieldState& shield() const { return *store.get(1)->shield(); }

  EntityStore store;
  FakeHost host;
};

TEST_F(ShieldReceive, OverDamageBreaksTheShieldAndReachesTheObjectUnlessAbsorbed) {
  // The shield has 30 points, so 100 - 30 = 70 goes on to the object. The pass share is 0 in this
  // fixture, so whatever reaches the object here is over-damage.
  EXPECT_EQ(hit(100), (Received{70, 1}));
  EXPECT_EQ(shield().hp, 0);
  EXPECT_EQ(shield().last_break_frame, 100u);
  // One hit makes one kernel call, with the distance taken from the arguments.
  EXPECT_EQ(host.kernel_calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{100, 3}}));

  // The first hit left the shield broken, so it needs its 30 points back before the second.
  store.get_mut(1)->seldom->shield->hp = 30;
  host.shield.absorb_over_damage = true;
  EXPECT_EQ(hit(100), (Received{0, 1}));
}

TEST_F(ShieldReceive, EqualDamageBreaksOneLessLeavesOne) {
  EXPECT_EQ(hit(29), (Received{0, 1}));
  EXPECT_EQ(shield().hp, 1);
  EXPECT_EQ(hit(1), (Received{0, 1}));
  EXPECT_EQ(shield().hp, 0);
}

TEST_F(ShieldReceive, AHouseTheWarheadMayNotHitStillTakesTheReceivedMinimum) {
  host.warhead_rules.affects_enemies = false;
  host.shield.received_damage_minimum = 5;
  DamageArgs args = args_for(1);
  // House 4 is an enemy of the object's owner, and the warhead does not affect enemies. The
  // minimum of 5 is taken without asking the kernel: 30 - 5 = 25.
  args.house = InternedId{4};
  EXPECT_EQ(hit(40, args), (Received{0, 1}));
  EXPECT_EQ(shield().hp, 25);
  EXPECT_TRUE(host.kernel_calls.empty());
}

TEST_F(ShieldReceive, NegativeHitOnAFullShieldDependsOnTheObjectsVerses) {
  struct Case {
    double object_verses;
    std::int32_t expected;
  };
  // A full shield has nothing to heal, so the -10 goes on to the object, unless the warhead's
  // verses against the object's armour are negative.
  for (const Case& c : {Case{1.0, -10}, Case{0.0, -10}, Case{-1.0, 0}}) {
    store.get_mut(1)->seldom->shield->hp = 100;
    host.verses_by_armor[2] = c.object_verses;
    EXPECT_EQ(hit(-10).damage, c.expected) << c.object_verses;
    EXPECT_EQ(shield().hp, 100);
  }
  store.get_mut(1)->seldom->shield->hp = 95;
  // 95 + 10 is capped at the strength of 100, and the 5 points too many are not handed to the
  // object.
  EXPECT_EQ(hit(-10), (Received{0, 0}));
  EXPECT_EQ(shield().hp, 100);
}

TEST_F(ShieldReceive, UnhandledAndPassThroughHits) {
  DamageArgs bypass = args_for(1);
  bypass.bypass_shields = true;
  EXPECT_EQ(hit(50, bypass), (Received{50, 2}));
  // No object 9 is in the store, and on the next line the host knows no warhead 8. Both leave the
  // damage untouched, just like the bypass flag.
  EXPECT_EQ(hit(50, args_for(9)), (Received{50, 2}));
  EXPECT_EQ(hit(50, args_for(1, InternedId{8})), (Received{50, 2}));
  store.get_mut(1)->seldom->shield->type_name = "Other";
  EXPECT_EQ(hit(50), (Received{50, 2}));
  store.get_mut(1)->seldom->shield->type_name = "Wall";

  host.invulnerable = true;
  EXPECT_EQ(hit(50), (Received{50, 0}));
  host.invulnerable = false;
  host.warhead_rules.penetrate = true;
  // Type names match without regard to case, so "wall" lets the warhead penetrate the "Wall"
  // shield.
  host.warhead_rules.affect_types = {"wall"};
  EXPECT_EQ(hit(50), (Received{50, 0}));
  host.warhead_rules.affect_types = {"Other"};
  // The list no longer names this shield, so penetration does not apply and the hit costs 10
  // points. This is where the 20 at the end of the test comes from.
  EXPECT_EQ(hit(10), (Received{0, 1}));
  host.warhead_rules.penetrate = false;

  // The same type under the same owner passes a type-immune object's shield.
  host.techno.type_immune = true;
  store.insert_with_hot(store_test::entity(2, 1), HotRow{});
  DamageArgs by_twin = args_for(1);
  // The host reports the same type for each entity, so the attacker only has to share the owner to
  // count as a twin.
  by_twin.attacker = 2;
  EXPECT_EQ(hit(5, by_twin), (Received{5, 0}));
  EXPECT_EQ(shield().hp, 20);
}

TEST_F(ShieldReceive, ArmourMultipliersScaleTheDamageBeforeTheKernel) {
  host.shield.apply_armor_mult = true;
  // The divisors multiply to 2.0 * 1.5 * 1.0 = 3.0, and 20 / 3 truncates to the 6 the kernel sees,
  // leaving 30 - 6 = 24. The shield's own switch is enough, as the host's general one stays off.
  ReceiverDivisors divisors{f64(2.0), f64(1.5), f64(1.0)};
  EXPECT_EQ(sim::shield_receive::divisor_multiplier(divisors).bits(), f64(3.0).bits());
  auto r = sim::shield_receive::pre_receive_damage(store, host, kFrame, args_for(1), 20, divisors);
  EXPECT_EQ(r, (Received{0, 1}));
  EXPECT_EQ(host.kernel_calls.back().first, 6);
  EXPECT_EQ(shield().hp, 24);
  // A zero divisor makes the product 0, and the kernel then gets 0 damage.
  divisors.veteran = f64(0.0);
  sim::shield_receive::pre_receive_damage(store, host, kFrame, args_for(1), 20, divisors);
  EXPECT_EQ(host.kernel_calls.back().first, 0);
}

TEST_F(ShieldReceive, CombatRestartsTheTimers) {
  host.shield.respawn_restart_in_combat = true;
  host.shield.respawn_restart_in_combat_delay = 40;
  host.shield.self_healing_restart_in_combat = true;
  host.shield.self_healing_rate = 15;
  store.get_mut(1)->seldom->shield->timers.respawn.start(10, 300);
  hit(5);
  EXPECT_EQ(shield().timers.respawn_combat_restart.timer, sim::timer::CdTimer::started(kFrame, 40));
  // The combat delay replaces the running respawn timer, so the two do not count down together.
  EXPECT_FALSE(shield().timers.respawn.started);
  EXPECT_EQ(shield().timers.self_healing.timer, sim::timer::CdTimer::started(kFrame, 15));

  // On a broken shield an ordinary hit restarts the timers, a psychedelic
  // one does not.
  for (const bool psychedelic : {false, true}) {
    store.get_mut(1)->seldom->shield->hp = 0;
    store.get_mut(1)->seldom->shield->timers = {};
    host.warhead_rules.psychedelic = psychedelic;
    // A broken shield takes nothing: all 5 points reach the object, whether or not the timers
    // restart.
    EXPECT_EQ(hit(5), (Received{5, 0}));
    EXPECT_EQ(shield().timers.respawn_combat_restart.started, !psychedelic);
  }
}

TEST(ShieldCanTargetHouse, FollowsTheWarheadsHouseSwitches) {
  FakeHost host;
  struct Case {
    std::optional<std::uint32_t> source;
    std::uint32_t target;
    std::optional<bool> affects_owner;
    bool allies;
    bool enemies;
    bool expected;
  };
  // Without a source house the hit is allowed even with every switch off. An explicit owner switch
  // beats the allies switch when source and target are the same house; houses 1 and 2 then follow
  // the allies switch, and 1 and 4 the enemies switch.
  for (const Case& c : {Case{std::nullopt, 1, false, false, false, true}, Case{1, 1, std::nullopt, true, false, true},
                        Case{1, 1, false, true, true, false}, Case{1, 2, true, false, true, false},
                        Case{1, 4, true, false, true, true}, Case{1, 4, true, true, false, false}}) {
    ShieldWarhead w;
    w.affects_owner = c.affects_owner;
    w.affects_allies = c.allies;
    w.affects_enemies = c.enemies;
    std::optional<InternedId> source;
    if (c.source) source = InternedId{*c.source};
    EXPECT_EQ(sim::shield_receive::can_target_house(w, source, InternedId{c.target}, host), c.expected) << c.target;
  }
}

}  // namespace
