/*
 * Checks how a foot mover's speed is put together from its type, owner, rank, multipliers and
 * current speed fraction. The fake host supplies house multipliers, the modifier and the type, and
 * it captures the inputs that adjusted_speed gathers, so the tests can examine them without
 * computing a real veterancy speed. The conversion from adjusted to current speed is then tested
 * alone with chosen numbers, and finally through SpeedRules, which joins both steps.
 */
#include "sim/locomotion/foot_speed.h"

#include <gtest/gtest.h>

#include <map>

#include "rules/object_type.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::movement::foot_speed;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using walk_fake::LocomotorKind;
using walk_fake::walker;

// Floats are kept as bit patterns so that comparisons are exact and NaN can be used as an input.
constexpr std::uint32_t kF32Half = 0x3F000000u;
constexpr std::uint32_t kF32Two = 0x40000000u;
constexpr std::uint32_t kF32Three = 0x40400000u;
constexpr std::uint64_t kF64Half = 0x3FE0000000000000ull;
constexpr std::uint64_t kF64OneAndHalf = 0x3FF8000000000000ull;

// Records what reaches the veterancy speed function and answers a fixed
// speed.
struct FakeHost final : SpeedHost {
  std::map<std::uint32_t, std::array<NativeF32Bits, 3>> houses;
  std::int32_t answer = 0;
  std::optional<NativeF64Bits> modifier;
  const ObjectType* type = nullptr;
  // Holds the inputs of the latest call and is not cleared between calls, so it must be read right
  // after the call under test.
  mutable std::optional<VeterancySpeedInputs> seen;

  std::optional<std::array<NativeF32Bits, 3>> country_speed_mults(sim::intern::InternedId owner) const override {
    const auto found = houses.find(owner.value);
    if (found == houses.end()) return std::nullopt;
    return found->second;
  }
  std::int32_t veterancy_speed(const VeterancySpeedInputs& inputs, const sim::game_entity::GameEntity&) const override {
    seen = inputs;
    return answer;
  }
  std::optional<NativeF64Bits> speed_modifier(const sim::game_entity::GameEntity&) const override { return modifier; }
  const ObjectType* object_type(const sim::game_entity::GameEntity&) const override { return type; }
};

ObjectType type_of(ObjectCategory category, std::int32_t speed) {
  ObjectType t;
  t.category = category;
  t.movement.speed = speed;
  return t;
}

TEST(FootSpeed, HouseMultiplierByCategory) {
  FakeHost host;
  // The slots run infantry, vehicle, aircraft. Three different values expose a wrong index, and a
  // building, which has no slot, gets 1.0.
  host.houses[walk_fake::kOwner.value] = {NativeF32Bits::from_bits(kF32Half), NativeF32Bits::from_bits(kF32Two),
                                          NativeF32Bits::from_bits(kF32Three)};
  auto mover = walker(1, LocomotorKind::Walk, {128, 128, 0});
  struct Case {
    ObjectCategory category;
    std::uint32_t expected;
  };
  for (const Case c : {Case{ObjectCategory::Infantry, kF32Half}, Case{ObjectCategory::Vehicle, kF32Two},
                       Case{ObjectCategory::Aircraft, kF32Three}, Case{ObjectCategory::Building, kF32One.bits()}}) {
    const ObjectType t = type_of(c.category, 5);
    EXPECT_EQ(owner_speed_bonus(host, mover, &t).bits(), c.expected) << static_cast<int>(c.category);
  }
  // With no type there is no category to pick a slot by, so 1.0 applies although this owner has
  // multipliers.
  EXPECT_EQ(owner_speed_bonus(host, mover, nullptr), kF32One);
  // Owner 99 is not in the host's map, so the lookup comes back empty and the result falls back to
  // 1.0.
  mover.owner = sim::intern::InternedId{99};
  const ObjectType infantry = type_of(ObjectCategory::Infantry, 5);
  EXPECT_EQ(owner_speed_bonus(host, mover, &infantry), kF32One);
}

TEST(FootSpeed, AdjustedSpeedHandsTheRankKindAndPair) {
  FakeHost host;
  host.answer = 1234;
  const NativeF64Bits rules_speed = NativeF64Bits::from_bits(kF64OneAndHalf);
  struct Case {
    std::uint32_t raw_veterancy;
    std::int32_t rank;
  };
  // The rank is the veterancy cut to a whole number and held at 0 or above: 1.999 gives 1, the
  // float just below 1.0 gives 0, and -2.0 and NaN both end at 0.
  for (const Case c : {Case{0x3F800000u, 1}, Case{0x3FFFDF3Bu /* 1.999 */, 1}, Case{kF32Two, 2}, Case{0x3F7FFFFFu, 0},
                       Case{0xC0000000u /* -2.0 */, 0}, Case{0x7FC00000u /* NaN */, 0}}) {
    auto mover = walker(1, LocomotorKind::Mech, {128, 128, 0});
    mover.veterancy.raw = NativeF32Bits::from_bits(c.raw_veterancy);
    const ObjectType t = type_of(ObjectCategory::Vehicle, 7);
    EXPECT_EQ(adjusted_speed(mover, &t, host, rules_speed), 1234);
    ASSERT_TRUE(host.seen);
    EXPECT_EQ(host.seen->rank, c.rank) << std::hex << c.raw_veterancy;
    EXPECT_EQ(host.seen->speed, 7);
    EXPECT_EQ(host.seen->kind, 9);
    EXPECT_EQ(host.seen->type, &t);
    EXPECT_EQ(host.seen->rules_speed, rules_speed);
  }

  // Without a type or a locomotor: speed 4, kind -1.
  auto bare = walker(2, LocomotorKind::Walk, {128, 128, 0});
  bare.locomotor.reset();
  // The returned speed is irrelevant here; the call is made to refresh the captured inputs.
  adjusted_speed(bare, nullptr, host, rules_speed);
  EXPECT_EQ(host.seen->speed, 4);
  EXPECT_EQ(host.seen->kind, -1);
  EXPECT_EQ(host.seen->house_multiplier, kF32One);
}

TEST(FootSpeed, TheOverrideFlagTakesTheAttachedSpeedWhenThereIsOne) {
  FakeHost host;
  const NativeF64Bits crate = NativeF64Bits::from_bits(kF64OneAndHalf);
  const NativeF64Bits attached = NativeF64Bits::from_bits(kF64Half);
  struct Case {
    bool flag;
    bool has_attached;
    NativeF64Bits expected;
  };
  // The attached speed wins only when the flag is set and a value exists. The flag alone must
  // still yield the crate multiplier, as must a value without the flag.
  for (const Case c : {Case{false, true, crate}, Case{true, true, attached}, Case{true, false, crate}}) {
    auto mover = walker(1, LocomotorKind::Walk, {128, 128, 0});
    mover.foot_speed.set_crate_multiplier(crate);
    mover.foot_speed.attached = c.flag;
    if (c.has_attached) mover.seldom->onyx.write().attached_speed = attached;
    adjusted_speed(mover, nullptr, host, kF64One);
    EXPECT_EQ(host.seen->multiplier_pair, c.expected) << c.flag << c.has_attached;
  }
}

TEST(FootSpeed, CurrentSpeedFromTheFraction) {
  constexpr std::uint64_t kNan = 0x7FF8000000000000ull;
  struct Case {
    std::int32_t adjusted;
    std::uint64_t fraction;
    std::uint64_t modifier;
    std::int32_t expected;
  };
  // 7 × 65536 × 15 is 6881280; dividing by 15 and shifting right by 16 brings it back to 7, so the
  // full fraction gives exactly 7.
  const std::int32_t seven = 7 * 65536 * 15;
  // Half of 7 is cut to 3 before the modifier is applied: carrying 3.5 through would give 5.25,
  // hence 5 instead of 4. INT32_MIN / 15 is -143165576, and the shift rounds -2184.5 down to
  // -2185. NaN and results too large for 32 bits both become INT32_MIN.
  for (const Case c : {
           Case{seven, kF64Half, kF64One.bits(), 3},
           Case{seven, kF64One.bits(), kF64One.bits(), 7},
           // 1.5 x 3 = 4.5 truncates to 4.
           Case{seven, kF64Half, kF64OneAndHalf, 4},
           // -29 / 15 is -1 toward zero; the arithmetic shift keeps -1.
           Case{-29, kF64One.bits(), kF64One.bits(), -1},
           Case{INT32_MIN, kF64One.bits(), kF64One.bits(), -2185},
           Case{seven, kF64One.bits(), kNan, INT32_MIN},
           // 2^40 x 7 leaves the 32-bit range.
           Case{seven, kF64One.bits(), 0x4270000000000000ull, INT32_MIN},
           Case{seven, 0, kF64One.bits(), 0},
       }) {
    EXPECT_EQ(owner_current_speed_from_native_fraction(c.adjusted, NativeF64Bits::from_bits(c.fraction),
                                                       NativeF64Bits::from_bits(c.modifier)),
              c.expected)
        << c.adjusted << " " << std::hex << c.fraction << " " << c.modifier;
  }
}

TEST(FootSpeed, OwnerCurrentSpeedReadsTheMoverFractionAndModifier) {
  FakeHost host;
  host.answer = 7 * 65536 * 15;
  const ObjectType t = type_of(ObjectCategory::Infantry, 7);
  host.type = &t;
  auto mover = walker(1, LocomotorKind::Walk, {128, 128, 0});
  // 32768 is half of 65536, so this equals the 0.5 fraction in the cases above.
  mover.foot_speed.set_speed_fraction(32768);
  const SpeedRules rules(host, kF64One);
  // The host has no modifier yet, which must act as 1.0: 7 × 0.5 is cut to 3.
  EXPECT_EQ(rules.owner_current_speed(mover), 3);
  // With 1.5 the same 3 becomes 4.5 and is cut to 4.
  host.modifier = NativeF64Bits::from_bits(kF64OneAndHalf);
  EXPECT_EQ(rules.owner_current_speed(mover), 4);
  // The type was not passed in by the caller, so it must have come from the host's object_type.
  EXPECT_EQ(host.seen->type, &t);
}

}  // namespace
