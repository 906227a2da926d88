/*
 * Checks per-type damage overrides for voxel animations, the arithmetic that turns a random draw
 * into a spin angle, and the throwing of debris. The overrides are followed from being set through
 * validation, saving, hashing and cloning to being retired. The debris tests pass a recording host
 * that owns the random generator, so they can count how often it is asked for and see what was
 * thrown. Outcomes that depend on draws are checked as bounds over many seeds, or with the
 * generator disabled.
 */
#include "sim/strikes/voxel_anim_effects.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"
#include "util/save_codec/entry_points.h"

namespace {

using sim::rng::SimRng;
using sim::world::Simulation;
using util::native_x87::NativeF64Bits;
using namespace sim::world::voxel_anim_effects;

// Goes through the bit pattern, so test values and results are compared bit for bit with no
// rounding in between.
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

// A type's id is its position in the list, so the first name gets id 0 and the second id 1.
rules::ruleset::RuleSet rules_with(std::vector<std::string> names) {
  rules::ruleset::RuleSet rules;
  for (auto& name : names) rules.voxel_anim_types.push_back(rules::voxel_anim_type::VoxelAnimType::with_defaults(name));
  return rules;
}

// An entry exists just while its damage differs from the type's own, given as the last argument.
// Shard goes from 40 to 60 and then to 10, its type's value, which removes the entry; Pebble's 3
// equals its type's 3 and is not stored. Type 1 has no entry, so asking for its damage returns the
// 10 passed in.
TEST(VoxelTypeDamage, SetKeepsOnlyDamageThatDiffersFromTheType) {
  VoxelTypeDamage damage;
  damage.set(2, "Shard", 40, 10);
  damage.set(0, "Rock", 5, 10);
  damage.set(2, "Shard", 60, 10);
  EXPECT_EQ(damage.entries,
            (std::map<VoxelAnimTypeId, std::pair<std::string, std::int32_t>>{{0, {"Rock", 5}}, {2, {"Shard", 60}}}));
  EXPECT_EQ(damage.damage_of(2, 10), 60);
  EXPECT_EQ(damage.damage_of(1, 10), 10);
  damage.set(2, "Shard", 10, 10);
  damage.set(7, "Pebble", 3, 3);
  EXPECT_EQ(damage.entries.size(), 1u);
  EXPECT_FALSE(damage.entries.contains(2));
  EXPECT_FALSE(damage.entries.contains(7));
  // Retiring hands over the remaining overrides by name instead of id and leaves the table empty.
  EXPECT_EQ(retire_voxel_type_damage(damage), (std::vector<std::pair<std::string, std::int32_t>>{{"Rock", 5}}));
  EXPECT_TRUE(damage.empty());
}

TEST(VoxelTypeDamageDeathTest, AnotherNameForAKnownTypeStops) {
  VoxelTypeDamage damage;
  damage.set(1, "Shard", 40, 10);
  // An id is bound to the name it was first stored with. Setting it under another name ends the
  // process, so the check runs as a death test.
  EXPECT_DEATH(damage.set(1, "Rock", 50, 10), "keeps its type's name");
}

TEST(VoxelTypeDamage, RestoreChecksEveryEntryAgainstTheRules) {
  const auto rules = rules_with({"Rock", "Shard"});
  struct Case {
    VoxelAnimTypeId type;
    std::string name;
    std::string error;
  };
  // Id 1 is Shard in these rules and passes. Id 2 lies past the end of the list, and id 0 exists
  // but is called Rock; both give the same kind of error.
  for (const Case& c : {Case{1, "Shard", ""}, Case{2, "Shard", "unresolved voxel animation type 2 \"Shard\""},
                        Case{0, "Shard", "unresolved voxel animation type 0 \"Shard\""}}) {
    VoxelTypeDamage damage;
    // Written into the map directly, because set() compares with no rules and an entry of this
    // kind would come from restored data.
    damage.entries[c.type] = {c.name, 9};
    const auto checked = validate_voxel_type_damage(damage, rules);
    EXPECT_EQ(checked ? "" : checked.error().message(), c.error) << c.type << c.name;
  }
}

TEST(VoxelTypeDamage, SavedFormRoundTripsAndTheWorldHashesAndClonesIt) {
  VoxelTypeDamage damage;
  damage.set(3, "Shard", 25, 10);
  damage.set(1, "Rock", -4, 10);
  const auto bytes = util::save_codec::serialize(damage);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<VoxelTypeDamage>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, damage);

  util::state_hasher::StateHasher none;
  // An empty table adds nothing to the hash, not even its tag.
  VoxelTypeDamage{}.hash_state(none);
  EXPECT_EQ(none.finish(), util::state_hasher::StateHasher().finish());
  util::state_hasher::StateHasher expected;
  // Fixes the hash layout: the tag, then id, name and damage for each entry, with no count. The
  // entries were set as 3 and then 1 but are folded in ascending id order.
  sim::world::world_hash::write_tag(expected, "voxel-type-damage-v1");
  expected.write_u32(1);
  util::state_hasher::hash_value(expected, std::string("Rock"));
  expected.write_i32(-4);
  expected.write_u32(3);
  util::state_hasher::hash_value(expected, std::string("Shard"));
  expected.write_i32(25);
  util::state_hasher::StateHasher got;
  damage.hash_state(got);
  EXPECT_EQ(got.finish(), expected.finish());

  Simulation world = Simulation::construct({.seed = 2});
  const std::uint64_t before = world.state_hash();
  world.voxel_type_damage = damage;
  EXPECT_NE(world.state_hash(), before);
  const Simulation copy = world.clone();
  EXPECT_EQ(copy.voxel_type_damage, damage);
  EXPECT_EQ(copy.state_hash(), world.state_hash());
}

TEST(SpinAngle, AddsTheDrawsRemainderOverTheTruncatedWidthToTheLowBound) {
  struct Case {
    double low, high;
    std::int32_t n;
    double expected;
  };
  // The width is high - low + 1 cut to an integer, and the draw's remainder is added to low. For
  // 0.5 to 2.0 it is 2.5, cut to 2, and 3 % 2 = 1 gives 1.5. Bounds 2.0 to 1.0 and 3.0 to 1.0 give
  // widths 0 and -1, where the result is simply low.
  for (const Case& c : {Case{1.0, 3.0, 7, 2.0}, Case{1.0, 3.0, -7, 2.0}, Case{0.5, 2.0, 3, 1.5}, Case{2.0, 1.0, 9, 2.0},
                        Case{3.0, 1.0, 9, 3.0}, Case{0.0, 9.0, 123, 3.0}}) {
    const auto angle = spin_angle(f64(c.low), f64(c.high), c.n);
    ASSERT_TRUE(angle);
    EXPECT_EQ(angle->bits(), f64(c.expected).bits()) << c.low << " " << c.high << " " << c.n;
  }
  EXPECT_FALSE(spin_angle(f64(std::numeric_limits<double>::quiet_NaN()), f64(1.0), 1));
}

TEST(DrawRemainder, FollowsTheRetailAbsAndSkipsWidthsZeroAndMinusOne) {
  EXPECT_EQ(draw_remainder(-10, 4), 2);
  EXPECT_EQ(draw_remainder(10, 0), 0);
  EXPECT_EQ(draw_remainder(10, -1), 0);
  // The absolute value of the smallest 32-bit integer does not fit and stays negative, so the
  // remainder is negative too: -2147483648 % 3 = -2. The two skipped widths are those where the
  // division could trap, by zero or by overflow.
  EXPECT_EQ(draw_remainder(std::numeric_limits<std::int32_t>::min(), 3), -2);
}

struct Emitted {
  VoxelAnimTypeId type;
  std::int32_t count;
  friend bool operator==(const Emitted&, const Emitted&) = default;
};

// Records what is thrown and can refuse it. draws_asked counts requests for the generator, not the
// values taken from it. Voxel debris must arrive at (1, 2, 3), so tests that emit any have to
// throw at kAt.
struct Debris : DebrisHost {
  explicit Debris(std::uint32_t seed) : rng(seed) {}
  SimRng rng;
  int draws_asked = 0;
  std::vector<Emitted> emitted;
  std::vector<std::pair<std::uint8_t, std::int32_t>> anims;
  std::int32_t metallic = 3;
  bool refuse = false;
  SimRng& generator() override {
    ++draws_asked;
    return rng;
  }
  std::expected<void, util::Error> emit_debris_voxel(VoxelAnimTypeId type, std::int32_t count,
                                                     const Coord& location) override {
    EXPECT_EQ(location, (Coord{1, 2, 3}));
    if (refuse) return util::fail("no room for debris");
    emitted.push_back({type, count});
    return {};
  }
  std::expected<void, util::Error> construct_anim(std::uint8_t list, std::int32_t index, const Coord&) override {
    anims.emplace_back(list, index);
    return {};
  }
  std::int32_t metallic_debris_count() const override { return metallic; }
};

constexpr Coord kAt{1, 2, 3};

TEST(TypedDebris, ThrowsTheWholeTotalWithinEachMaximumWhenEveryTypeIsValid) {
  const std::vector<std::optional<VoxelAnimTypeId>> types{4, 6};
  const std::vector<std::int32_t> maximums{2, 3};
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    Debris host(seed);
    // With both maximums usable the passes go on until the total is used up, so the sum must be
    // exactly 50 although one pass throws at most 2 or 3 pieces.
    ASSERT_TRUE(throw_typed_debris(50, {types, maximums}, kAt, host));
    std::int32_t sum = 0;
    for (const Emitted& e : host.emitted) {
      EXPECT_LE(e.count, e.type == 4 ? 2 : 3);
      sum += e.count;
    }
    EXPECT_EQ(sum, 50);
  }
}

TEST(TypedDebris, PassesAreLimitedUnlessEveryMaximumIsValidAndOneIsNonZero) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::vector<std::optional<VoxelAnimTypeId>> types;
    std::vector<std::int32_t> maximums;
    std::uint8_t disabled;
  };
  // Every case throws nothing in 4096 passes: zero maximums, or a disabled
  // generator that draws 0.
  for (const Case& c :
       {Case{{1, 2}, {0, 0}, 0}, Case{{1}, {kMax}, 1}, Case{{std::nullopt, 2}, {5, 5}, 1}, Case{{1, 2}, {5}, 1}}) {
    Debris host(7);
    host.rng.set_disabled(c.disabled);
    ASSERT_TRUE(throw_typed_debris(10, {c.types, c.maximums}, kAt, host));
    EXPECT_TRUE(host.emitted.empty());
    EXPECT_EQ(host.draws_asked, kTypedDebrisPassLimit);
  }
}

TEST(TypedDebris, SkipsMissingTypesAndReturnsTheFirstAdmissionError) {
  const std::vector<std::optional<VoxelAnimTypeId>> types{std::nullopt, 9};
  // A missing type can still be picked but throws nothing, so every recorded piece has type 9. The
  // sum is not checked, because passes are limited when a type is missing.
  const std::vector<std::int32_t> maximums{4, 4};
  Debris host(3);
  ASSERT_TRUE(throw_typed_debris(30, {types, maximums}, kAt, host));
  ASSERT_FALSE(host.emitted.empty());
  for (const Emitted& e : host.emitted) EXPECT_EQ(e.type, 9u);

  Debris refusing(3);
  refusing.refuse = true;
  const std::vector<std::optional<VoxelAnimTypeId>> one{9};
  const auto thrown = throw_typed_debris(30, {one, maximums}, kAt, refusing);
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().message(), "no room for debris");

  Debris idle(3);
  // A total of zero or an empty type list returns before the generator is asked for, so the random
  // sequence does not move.
  EXPECT_TRUE(throw_typed_debris(0, {one, maximums}, kAt, idle));
  EXPECT_TRUE(throw_typed_debris(5, {}, kAt, idle));
  EXPECT_EQ(idle.draws_asked, 0);
}

TEST(DeathDebris, CountIsDrawnBelowMaxDebrisAndTheRestBecomesSprites) {
  // Max 1 and min 0: always 0 debris, and no draw for the count.
  Debris none(5);
  const SimRng before = none.rng;
  ASSERT_TRUE(throw_death_debris({.voxel = {}, .debris_anim_count = 2, .max_debris = 1, .min_debris = 0}, kAt, none));
  EXPECT_TRUE(none.anims.empty());
  EXPECT_TRUE(none.rng.same_state_as(before));

  // Min 5 above max 3: between 2 and 5 debris, all sprites of list 0.
  std::vector<std::size_t> seen;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Debris host(seed);
    // The bounds are min_debris, 5, and max_debris - 1 = 2, accepted in either order.
    ASSERT_TRUE(throw_death_debris({.voxel = {}, .debris_anim_count = 4, .max_debris = 3, .min_debris = 5}, kAt, host));
    EXPECT_GE(host.anims.size(), 2u);
    EXPECT_LE(host.anims.size(), 5u);
    for (const auto& [list, index] : host.anims) {
      EXPECT_EQ(list, 0);
      EXPECT_LT(index, 4);
    }
    seen.push_back(host.anims.size());
  }
  // The seeds must give different counts, which shows that the count is really drawn.
  EXPECT_NE(std::ranges::min(seen), std::ranges::max(seen));
}

TEST(DeathDebris, MetallicDebrisOnlyWithoutVoxelTypesOrAnimations) {
  Debris metallic(9);
  // Min 3 and max 4 - 1 = 3 pin the count to 3. List 1 is the metallic one, while the debris
  // animations above come from list 0.
  ASSERT_TRUE(
      throw_death_debris({.voxel = {}, .debris_anim_count = 0, .max_debris = 4, .min_debris = 3}, kAt, metallic));
  ASSERT_EQ(metallic.anims.size(), 3u);
  for (const auto& [list, index] : metallic.anims) EXPECT_EQ(list, 1);

  // Voxel types without animations: what the loop leaves is not thrown.
  const std::vector<std::optional<VoxelAnimTypeId>> types{2};
  const std::vector<std::int32_t> maximums{0};
  Debris voxel(9);
  // The maximum of 0 lets the voxel loop throw nothing, but having a voxel type at all is enough
  // to rule out metallic debris.
  ASSERT_TRUE(throw_death_debris({.voxel = {types, maximums}, .debris_anim_count = 0, .max_debris = 4, .min_debris = 3},
                                 kAt, voxel));
  EXPECT_TRUE(voxel.emitted.empty());
  EXPECT_TRUE(voxel.anims.empty());
}

}  // namespace
