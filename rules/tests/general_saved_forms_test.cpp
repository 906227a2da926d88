// The saved forms of the general rule records of the registry: difficulty
// rows, building types, detail, prism support and spotlight rules.

#include <gtest/gtest.h>

#include <bit>

#include "rules/ruleset.h"
#include "rules/ruleset/sections.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::ruleset::sections;
using rules::ruleset::SpotlightRules;
using util::native_x87::NativeF64Bits;
using Bytes = std::vector<std::uint8_t>;

// Spells out the expected bytes of each rule record by hand and compares them with what
// saved_test::bytes_of gives for it. The helpers put_u32 and put_u64 append integers lowest byte
// first, and put_text builds on put_u64, so the expected layout does not come from the codec under
// test. After the byte comparison a record normally goes through expect_round_trip, which decodes
// it again and tries truncated input. Changing the order or width of a saved field therefore shows
// up here as a byte mismatch.
void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The 64-bit length comes first and no terminator follows: "GAGATE" becomes 06, seven zero bytes
// and then the six letters.
void put_text(Bytes& out, std::string_view text) {
  put_u64(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

template <class T>
void expect_round_trip(const T& value) {
  const Bytes bytes = saved_test::bytes_of(value);
  auto back = sc::deserialize<T>(bytes);
  // A failed ASSERT leaves only this helper, which keeps the lines below from using a result that
  // holds no value; the calling test goes on.
  ASSERT_TRUE(back) << back.error().message();
  // Equal values alone would not show unread bytes at the end, so the whole input must be
  // consumed.
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(back->value, value);
  // Every proper prefix is refused.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(sc::deserialize<T>(std::span(bytes.data(), n))) << n;
  }
}

TEST(GeneralSavedForms, DifficultyRulesAreNineRealsAndAFlag) {
  DifficultyRules row;
  row.firepower = 0.5;
  row.build_delay = 2.0;
  Bytes expected;
  // Only the first and last reals were set above; the 0.02 just before the last is the default of
  // repair_delay.
  for (double d : {0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.02, 2.0}) put_u64(expected, std::bit_cast<std::uint64_t>(d));
  expected.push_back(1);
  EXPECT_EQ(saved_test::bytes_of(row), expected);
  expect_round_trip(row);

  // A destroy-walls byte other than 0 or 1 is refused.
  expected.back() = 2;
  // The flag was pushed last, so changing the last byte leaves the nine reals valid and the flag
  // is the sole cause of the refusal.
  EXPECT_FALSE(sc::deserialize<DifficultyRules>(expected));
}

TEST(GeneralSavedForms, BuildingTypesKeepAbsentEntriesInsideLists) {
  GeneralBuildingTypes types;
  types.ash_gate_one = "GAGATE";
  types.side_gate_one = {std::nullopt, std::string("NAGATE")};
  types.overlay_walls = {3, 250};
  types.playable_countries = 7;
  Bytes expected;
  expected.push_back(1);
  put_text(expected, "GAGATE");
  // Nothing set in this test lies between ash_gate_one and side_gate_one, and that stretch is
  // saved as eight zero bytes.
  for (int i = 0; i < 8; ++i) expected.push_back(0);
  // The count of 2 includes the absent entry, which is a lone 0 marker; the present one is a 1
  // marker and its text. Dropping the absent entry would move NAGATE to position 0.
  put_u64(expected, 2);
  expected.push_back(0);
  expected.push_back(1);
  put_text(expected, "NAGATE");
  put_u64(expected, 0);
  put_u64(expected, 2);
  // Wall overlays take one byte each after their 64-bit count, while playable_countries has a
  // presence byte before its four bytes.
  expected.push_back(3);
  expected.push_back(250);
  expected.push_back(1);
  put_u32(expected, 7);
  EXPECT_EQ(saved_test::bytes_of(types), expected);
  expect_round_trip(types);
}

TEST(GeneralSavedForms, DetailAndPrismSupportAreIntegers) {
  const DetailRules detail{.min_frame_rate_normal = 15, .min_frame_rate_movie = 20, .buffer_zone_width = -5};
  Bytes expected;
  // The cast keeps the two's complement pattern, so -5 is expected as FB FF FF FF.
  for (std::int32_t v : {15, 20, -5}) put_u32(expected, static_cast<std::uint32_t>(v));
  EXPECT_EQ(saved_test::bytes_of(detail), expected);
  expect_round_trip(detail);

  const PrismSupportRules prism{.modifier = 150, .npatch_modifier = 125, .max = 8, .delay = 60, .duration = 30};
  expect_round_trip(prism);

  // A layout that lacks npatch_modifier writes the four others in order.
  static constexpr std::string_view kNpatch[] = {"npatch_modifier"};
  // The older layout is given as a record name with the fields it lacks. The same list goes to the
  // writer and the reader, which must agree on what is left out.
  static constexpr sc::FieldList kLacking[] = {{"PrismSupportRules", kNpatch}};
  auto older = sc::serialize_older(prism, kLacking);
  ASSERT_TRUE(older);
  Bytes four;
  for (std::int32_t v : {150, 8, 60, 30}) put_u32(four, static_cast<std::uint32_t>(v));
  EXPECT_EQ(*older, four);
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto reread = sc::deserialize_previous_with_removals<PrismSupportRules>(*older, {.lacking_fields = kLacking},
                                                                          insertions, removals);
  ASSERT_TRUE(reread) << reread.error().message();
  // The field missing from the bytes reads as 0, not as the 125 held by the source record. That
  // duration is still 30 shows that the later fields did not shift.
  EXPECT_EQ(reread->value.npatch_modifier, 0);
  EXPECT_EQ(reread->value.duration, 30);
}

TEST(GeneralSavedForms, SpotlightRealsAreWrittenAsTheirPatterns) {
  SpotlightRules spotlight;
  spotlight.movement_radius = 3;
  spotlight.speed = NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.5));
  // A NaN is unequal to itself as a double, so the round trip below can pass only because these
  // values compare by pattern.
  spotlight.angle = NativeF64Bits::from_bits(0xFFF8000000000001ull);  // a NaN pattern survives
  spotlight.radius = -1;
  Bytes expected;
  put_u32(expected, 3);
  put_u32(expected, 0);
  put_u64(expected, 0x3FE0000000000000ull);
  put_u64(expected, 0);
  put_u64(expected, 0xFFF8000000000001ull);
  put_u32(expected, 0xFFFFFFFFu);
  EXPECT_EQ(saved_test::bytes_of(spotlight), expected);
  expect_round_trip(spotlight);

  auto description = sc::layout::describe<SpotlightRules>();
  ASSERT_TRUE(description) << description.error().message();
  // The expected text stops at "speed:", so the names and order of the first fields are fixed here
  // but the description of the real type is not.
  EXPECT_NE(description->find("SpotlightRules struct{movement_radius:i32,location_radius:i32,speed:"),
            std::string::npos)
      << *description;
}

}  // namespace
