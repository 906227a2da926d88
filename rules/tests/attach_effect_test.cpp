// The attach-effect types and their saved form.

#include "rules/attach_effect.h"

#include <gtest/gtest.h>

#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::attach_effect;
namespace sc = util::save_codec;

// Builds a catalog whose first type sets fields of many kinds (strings, lists, flag enums, a bit
// mask, optionals, a nested draw offset) and whose second type sets nothing but its name. The
// round trip therefore covers both filled fields and fields left at their defaults.
AttachEffectTypeCatalog sample() {
  AttachEffectType first;
  first.name = "Boost";
  first.duration = 300;
  first.penetrates_force_shield = true;
  first.affect_types = {"A", "B"};
  first.affects_target = AttachEffectTargets{.infantry = true, .buildings = true};
  first.animation_offline_action = AttachedAnimFlag::PausedTemporal;
  first.animation_temporal_action = AttachedAnimFlag::Hides;
  first.animation_draw_offsets = {AnimationDrawOffset{{3, -4}, {"T"}}};
  first.tint_color = rules::helios_shields::Color{1, 2, 3};
  first.firepower_multiplier = rules::saved_real::Real64::from_bits(0x3FF8000000000000ull);
  // The highest and lowest bits are both set, so a codec that narrowed this 32-bit mask would
  // break the equality check.
  first.discard_on = 0x80000001u;
  first.expire_weapon_trigger_on = 5;
  first.discard_ai_missions = std::vector<std::string>{"Guard"};
  first.discard_owner_change_ignore_revert_on_exit = true;
  AttachEffectType second;
  second.name = "Slow";
  return AttachEffectTypeCatalog{{first, second}};
}

TEST(AttachEffect, CatalogRoundTrips) {
  const AttachEffectTypeCatalog catalog = sample();
  auto read = sc::deserialize<AttachEffectTypeCatalog>(saved_test::bytes_of(catalog));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, catalog);
  // The JSON path must restore the same catalog as the byte path, including lists that are empty
  // in the second type.
  auto from_json = sc::from_json_text<AttachEffectTypeCatalog>(*sc::to_json_text(catalog));
  ASSERT_TRUE(from_json);
  EXPECT_EQ(*from_json, catalog);
}

TEST(AttachEffect, RefusesBadInput) {
  AttachEffectType type;
  type.name = "X";
  // This valid encoding is the baseline. The cases below each damage a copy, so a refusal can be
  // traced to the one changed byte or the missing end.
  const std::vector<std::uint8_t> bytes = saved_test::bytes_of(type);
  // A type cut short before its last field, in bytes and as a JSON array.
  EXPECT_FALSE(sc::deserialize<AttachEffectType>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
  std::string json = *sc::to_json_text(std::vector<AttachEffectType>{type});
  ASSERT_TRUE(json.starts_with("[{\"name\":\"X\""));
  // The array gives a name and a duration and then stops. The refusal must state the full element
  // count, so adding or removing a field means changing the 88 below.
  const auto array = sc::from_json_text<AttachEffectType>("[\"X\",0]");
  ASSERT_FALSE(array);
  EXPECT_NE(array.error().message().find("invalid length"), std::string::npos) << array.error().message();
  EXPECT_NE(array.error().message().find("struct AttachEffectType with 88 elements"), std::string::npos)
      << array.error().message();

  // name: 8-byte length and 1 byte; duration, three bools, count, three
  // bools, optional, two empty lists, four bools, optional, optional,
  // optional, empty list, bool, i32, bool: then the offline flag.
  const std::size_t flag_at = 8 + 1 + 4 + 3 + 4 + 2 + 1 + 8 + 8 + 4 + 8 + 1 + 1 + 1 + 8 + 1 + 4 + 1;
  // With the one-character name the sum is 68. A field added ahead of the flag, or a longer name,
  // moves it and the sum must follow.
  ASSERT_LT(flag_at + 4, bytes.size());
  std::vector<std::uint8_t> flag = bytes;
  // Five is the first index past the end, so it is refused. Four, tried next, is the last valid
  // one.
  flag[flag_at] = 5;
  const auto refused = sc::deserialize<AttachEffectType>(flag);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 5"), std::string::npos) << refused.error().message();
  flag[flag_at] = 4;
  EXPECT_TRUE(sc::deserialize<AttachEffectType>(flag));

  // The first bool (duration_apply_firepower_mult) above 1.
  std::vector<std::uint8_t> boolean = bytes;
  // Offset 13 skips the 8-byte name length, the one name byte and the 4-byte duration.
  boolean[8 + 1 + 4] = 2;
  EXPECT_FALSE(sc::deserialize<AttachEffectType>(boolean));
}

}  // namespace
