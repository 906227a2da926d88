#include "sim/combat/damage_receive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>

#include "sim/combat/damage_kernel.h"

namespace {

using sim::combat::damage_kernel::apply_warhead_damage;
using sim::combat::damage_kernel::WarheadFalloff;
using sim::combat::damage_receive::defence_divides_unfloored;
using sim::combat::damage_receive::DefenceDivisors;
using sim::combat::damage_receive::ReceiptFacts;
using sim::combat::damage_receive::ReceiptVictim;
using sim::combat::damage_receive::ReceiptWarhead;
using sim::combat::damage_receive::receive_damage;
using sim::combat::damage_receive::ReceiveOutcome;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

NativeF64Bits real(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

TEST(DamageKernel, FallsOffLinearlyToThePercentAtMaxAndKeepsHealingNearTheCentre) {
  struct Case {
    std::int32_t damage;
    double multiplier, spread, percent;
    std::int32_t distance;
    bool no_damage;
    std::int32_t max;
    std::int32_t expected;
  };
  const Case cases[] = {
      {100, 1.0, 2.0, 0.5, 0, false, 1000, 100},
      {100, 1.0, 2.0, 0.5, 256, false, 1000, 75},
      {100, 1.0, 2.0, 0.5, 512, false, 1000, 50},
      // Beyond the spread the falloff goes on down, never below 0.
      {100, 1.0, 1.0, 0.0, 600, false, 1000, 0},
      {100, 0.5, 0.0, 1.0, 9999, false, 1000, 50},  // no spread: no falloff
      {100, 3.0, 0.0, 1.0, 0, false, 250, 250},     // the maximum
      {100, 1.0, 1.0, 1.0, 0, true, 1000, 0},       // the no-damage flag
      {0, 1.0, 1.0, 1.0, 0, false, 1000, 0},
      {-40, 2.0, 1.0, 1.0, 7, false, 1000, -40},  // healing within 8 leptons, unscaled
      {-40, 2.0, 1.0, 1.0, 8, false, 1000, 0},
      {33, 0.3, 0.0, 1.0, 0, false, 1000, 9},  // 9.9 truncates
      {100, 1.0, 1.0, 0.5, 128, false, 1000, 75},
      {100, 1.0, 1.0, 0.5, 512, false, 1000, 0},
      {100, 1.0, 3.0, 1.0, 700, false, 1000, 100},  // a full percent at max: no falloff
      // A spread under one lepton has no falloff.
      {100, 1.0, 0.001, 0.5, 100, false, 1000, 100},
  };
  for (const Case& c : cases) {
    const WarheadFalloff w{real(c.multiplier), real(c.spread), real(c.percent)};
    EXPECT_EQ(apply_warhead_damage(c.damage, w, c.distance, c.no_damage, c.max), c.expected)
        << c.damage << " at " << c.distance;
  }
  // An overflowing product deals the maximum, never a heal.
  EXPECT_EQ(apply_warhead_damage(1000, {real(1e300), real(0.0), real(1.0)}, 0, false, 500), 500);
}

TEST(DamageKernel, TheAttackersMultipliersApplyInOrder) {
  using sim::combat::damage_kernel::fire_damage;
  using sim::combat::damage_kernel::FireDamageInput;
  const auto single = [](float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); };
  FireDamageInput in;
  in.house_firepower = real(1.5);
  in.object_firepower = real(2.0);
  in.veteran_firepower = real(1.5);
  in.stance_multipliers[1] = single(0.5f);
  EXPECT_EQ(fire_damage(100, false, in), 225);
  // The stance multipliers apply to a zeroed or negative damage too, the
  // other multipliers do not.
  EXPECT_EQ(fire_damage(100, true, in), 0);
  EXPECT_EQ(fire_damage(-40, false, in), -20);
  // A module term outside the 32-bit range gives -2^31.
  FireDamageInput module;
  module.module_firepower = real(1e12);
  EXPECT_EQ(fire_damage(10, false, module), INT32_MIN);
  module.module_firepower = real(std::bit_cast<double>(0x7FF8000000000000ull));
  EXPECT_EQ(fire_damage(10, false, module), INT32_MIN);
}

TEST(DamageReceipt, DefenceDividesByTheProductThenTheModuleAndVeteranFactors) {
  DefenceDivisors two;
  two.armor_multiplier = real(2.0);
  EXPECT_EQ(defence_divides_unfloored(100, two), 50);
  DefenceDivisors huge;
  huge.armor_multiplier = real(300.0);
  EXPECT_EQ(defence_divides_unfloored(100, huge), 0);
  DefenceDivisors zero_module;
  zero_module.module_armor = real(0.0);
  EXPECT_EQ(defence_divides_unfloored(100, zero_module), INT32_MIN);
  DefenceDivisors veteran;
  veteran.country_armor = NativeF32Bits::from_bits(0x3F000000u);  // 0.5
  veteran.module_armor = real(4.0);
  veteran.veteran_armor = real(1.5);
  EXPECT_EQ(defence_divides_unfloored(100, veteran), 33);  // 200, 50, 33.3
}

TEST(DamageReceipt, TheDecisionFollowsTheFactsInOrder) {
  const std::optional<ReceiptWarhead> warhead = ReceiptWarhead{real(0.5), real(0.0), real(1.0)};
  const ReceiptVictim victim{.relative_damage = std::nullopt, .strength = 300, .immune = false};
  DefenceDivisors huge;
  huge.armor_multiplier = real(300.0);
  const auto receive = [&](std::int32_t damage, ReceiptFacts facts, ReceiptVictim v, DefenceDivisors d = {}) {
    return receive_damage(damage, warhead, v, d, facts, 0, false, 1000);
  };

  EXPECT_EQ(
      receive(100, {}, victim),
      (ReceiveOutcome{.affected = true, .defended_damage = 100, .damage = 50, .applied_damage = 50, .resolved = true}));
  // Raised to 1 unless unfloored.
  EXPECT_EQ(receive(100, {}, victim, huge).defended_damage, 1);
  EXPECT_EQ(receive(100, {.unfloored = true}, victim, huge).defended_damage, 0);
  // Healing skips the division; it is never scaled down by the defences.
  EXPECT_EQ(receive(-20, {}, victim, huge).defended_damage, -20);

  const ReceiveOutcome invulnerable = receive(100, {.invulnerable = true}, victim);
  EXPECT_FALSE(invulnerable.affected);
  EXPECT_EQ(invulnerable.damage, 0);
  EXPECT_EQ(invulnerable.doubled_damage, 200);

  const ReceiveOutcome immune_type = receive(100, {.has_attacker = true, .type_immune = true}, victim);
  EXPECT_FALSE(immune_type.affected);
  EXPECT_EQ(immune_type.damage, 100);

  const ReceiveOutcome immune = receive(100, {}, {.relative_damage = std::nullopt, .strength = 300, .immune = true});
  EXPECT_TRUE(immune.affected);
  EXPECT_EQ(immune.damage, 100);
  EXPECT_FALSE(immune.applied_damage);

  const ReceiveOutcome radiation = receive(100, {.radiation_immune = true}, victim);
  EXPECT_TRUE(radiation.affected);
  EXPECT_EQ(radiation.damage, 0);

  // An ally's warhead without AffectsAllies, unless the extension's answer
  // says otherwise.
  const ReceiptFacts allied{.has_attacker = true, .affects_allies = false, .attacker_allied = true};
  EXPECT_EQ(receive(100, allied, victim).damage, 0);
  ReceiptFacts allowed = allied;
  allowed.may_affect = true;
  EXPECT_EQ(receive(100, allowed, victim).damage, 50);

  const ReceiveOutcome building = receive(100, {.psychedelic = true, .structure = true}, victim);
  EXPECT_EQ(building.damage, 100);
  EXPECT_FALSE(building.kernel_damage);
  const ReceiveOutcome berserk = receive(100, {.psychedelic = true}, victim);
  EXPECT_EQ(berserk.kernel_damage, 50);

  // Ignoring defences takes the relative damage without the kernel.
  const ReceiveOutcome relative =
      receive(100, {.ignore_defences = true}, {.relative_damage = 70, .strength = 300, .immune = false});
  EXPECT_EQ(relative.applied_damage, 70);
  // A dead victim gets the defended damage and no applied damage.
  EXPECT_FALSE(receive(100, {}, {.relative_damage = std::nullopt, .strength = 0, .immune = false}).applied_damage);
}

}  // namespace

namespace {

TEST(DamageReceipt, AngerDelayedKillIsolationAndProneInfantry) {
  using namespace sim::combat::damage_receive;
  // (damage / strength) x cost, the division first.
  EXPECT_EQ(receiver_anger_delta(50, 200, 1000), 250);
  EXPECT_EQ(receiver_anger_delta(1, 3, 1000), 333);
  EXPECT_EQ(receiver_anger_delta(50, 0, 1000), 0);
  // The spread counts in whole cells: 1.5 is one cell of 256 leptons.
  EXPECT_EQ(postmortem_duration(100, real(0.5), real(1.5), 128), 75);
  EXPECT_EQ(postmortem_duration(100, real(0.5), real(1.5), 0), 100);
  EXPECT_EQ(postmortem_duration(100, real(0.5), real(0.5), 128), 0);
  // Isolation: an exempt entry, one at 85 leptons and one without an Iron
  // Curtain never arm it.
  EXPECT_TRUE(arms_ic_isolation(true, false, 84, true));
  EXPECT_FALSE(arms_ic_isolation(true, false, 85, true));
  EXPECT_FALSE(arms_ic_isolation(true, true, 0, true));
  EXPECT_FALSE(arms_ic_isolation(false, false, 0, true));
  EXPECT_FALSE(arms_ic_isolation(true, false, 0, false));
  // Prone infantry at half damage keep the minimum of 1; a forced hit is
  // not reduced.
  EXPECT_EQ(prone_damage(1, real(0.5), false), 1);
  EXPECT_EQ(prone_damage(10, real(0.5), false), 5);
  EXPECT_EQ(prone_damage(10, real(0.5), true), 10);
  EXPECT_EQ(prone_damage(-10, real(0.5), false), -10);
}

}  // namespace
