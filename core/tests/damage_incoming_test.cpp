/*
 * Checks the two steps that put a hit to the modules before it lands. The first turns the facts of
 * the hit into a query, or into nothing when there is no point in asking; the second takes that
 * query with a proposed damage and returns the damage clamped to 32 bits, paired with what the
 * victim would lose.
 */
#include "sim/combat/damage_incoming.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

using sim::combat::damage_incoming::damage_incoming_ask;
using sim::combat::damage_incoming::IncomingFacts;
using sim::combat::damage_incoming::preview;

TEST(IncomingDamage, OnlyHitsTheModulesMayChangeAreAskedAbout) {
  rules::warhead_type::WarheadType plain;
  // Needed for the friendly case below, where an ally's hit with this warhead is not asked about.
  plain.affects_allies = false;
  rules::warhead_type::WarheadType temporal = plain;
  temporal.temporal = true;
  IncomingFacts facts{.victim = 5, .victim_exists = true, .attacker = 9, .warhead = &plain, .max_damage = 1000};

  EXPECT_FALSE(damage_incoming_ask(facts, 100, false));
  const auto asked = damage_incoming_ask(facts, 100, true);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->victim, 5u);
  EXPECT_EQ(asked->attacker, 9u);
  EXPECT_EQ(asked->damage, 100);
  EXPECT_FALSE(damage_incoming_ask(facts, 0, true));

  IncomingFacts t = facts;
  t.warhead = &temporal;
  EXPECT_FALSE(damage_incoming_ask(t, 100, true));
  IncomingFacts friendly = facts;
  friendly.attacker_friendly = true;
  EXPECT_FALSE(damage_incoming_ask(friendly, 100, true));
  // Healing under invulnerability is asked about; damage is not.
  IncomingFacts shielded = facts;
  shielded.invulnerable = true;
  EXPECT_FALSE(damage_incoming_ask(shielded, 100, true));
  EXPECT_TRUE(damage_incoming_ask(shielded, -100, true));
}

TEST(IncomingDamage, ThePreviewClampsThenDividesAndRunsTheKernel) {
  rules::warhead_type::WarheadType w;
  // Armour 2 alone is halved, so an armour override shows in the result.
  w.verses[2] = util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.5));
  IncomingFacts facts{.victim = 5, .victim_exists = true, .warhead = &w, .max_damage = 1000};
  facts.divisors.armor_multiplier = util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(2.0));
  const auto q = damage_incoming_ask(facts, 100, true);
  ASSERT_TRUE(q);
  // 2^40 clamps to the largest 32-bit value, then the maximum damage cuts the result to 1000.
  EXPECT_EQ(preview(*q, 1ll << 40, false, std::nullopt), std::make_pair(2147483647, 1000));
  EXPECT_EQ(preview(*q, 100, true, std::nullopt), std::make_pair(100, 50));
  // The armour multiplier gives 100 / 2.0 = 50, then the verses of armour 2 give 50 x 0.5 = 25.
  EXPECT_EQ(preview(*q, 100, true, 2), std::make_pair(100, 25));
  EXPECT_EQ(preview(*q, 100, false, 11), std::make_pair(100, 100));  // out of range: the victim's armour
}

}  // namespace
