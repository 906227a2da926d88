/*
 * Checks the money a campaign carries into its next mission and the saved form of a stage
 * carry-over. carried_money takes a fraction of an amount and applies an optional cap, and
 * add_carried_credits adds carried money to a balance; both clamp at their limits. A
 * StageCarryOver is written to JSON and read back, and the reader refuses house lists that break
 * the canonical form.
 */
#include "sim/session/campaign_carry_over.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "util/save_codec/json.h"

namespace {

using namespace sim::session;

// Passes the double on bit for bit, so no rounding enters before the code under test.
util::native_x87::NativeF64Bits fraction(double f) {
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(f));
}

TEST(CampaignCarryOver, CarriedMoneyIsCappedOnlyByAGivenCapAndNeverWraps) {
  struct Case {
    std::int32_t amount;
    std::optional<double> fraction;
    std::optional<std::int32_t> cap;
    std::int32_t money;
  };
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Half of 5001 is 2500.5, which becomes 2500. Without a fraction nothing is carried. Four times
  // either 32-bit limit stays at that limit, sign kept.
  const Case cases[] = {
      {5001, 0.5, std::nullopt, 2500},  // no cap: none, not a cap of 0
      {5001, 0.5, 1000, 1000},
      {5001, std::nullopt, std::nullopt, 0},
      {-400, 0.5, std::nullopt, -200},
      {kMax, 4.0, std::nullopt, kMax},
      {std::numeric_limits<std::int32_t>::min(), 4.0, std::nullopt, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    const auto f = c.fraction ? std::optional(fraction(*c.fraction)) : std::nullopt;
    EXPECT_EQ(carried_money(c.amount, f, c.cap), c.money) << c.amount;
  }
  // 100 - 500 would be -400, but a balance stops at 0; at the upper end it stops at the 32-bit
  // maximum.
  EXPECT_EQ(add_carried_credits(100, -500), 0);
  EXPECT_EQ(add_carried_credits(kMax - 1, 10), kMax);
  EXPECT_EQ(add_carried_credits(100, 50), 150);
}

TEST(CampaignCarryOver, AStageCarryOverIsCanonicalOrRefused) {
  StageCarryOver carried;
  carried.globals = CampaignGlobals{};
  (*carried.globals)[3] = true;
  carried.map_stage = 2;
  // Canonical form: upper-case names in ascending order, each house with credits, a difficulty or
  // both.
  carried.houses = {{"ALPHA", 1200, std::nullopt}, {"BETA", std::nullopt, HouseDifficulty::Hard}};
  auto text = util::save_codec::to_json_text(carried);
  ASSERT_TRUE(text);
  auto read = stage_carry_over_from_json(*text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, carried);

  struct Case {
    std::vector<StageHouseCarryOver> houses;
    const char* expected;
  };
  // Order is strictly ascending, so a house listed twice is reported as out of order, not as a
  // duplicate.
  const Case cases[] = {
      {{{"beta", 1, std::nullopt}}, "stage carry-over House beta has an empty or noncanonical entry"},
      {{{" BETA", 1, std::nullopt}}, "stage carry-over House  BETA has an empty or noncanonical entry"},
      {{{"", 1, std::nullopt}}, "stage carry-over House  has an empty or noncanonical entry"},
      {{{"BETA", std::nullopt, std::nullopt}}, "stage carry-over House BETA has an empty or noncanonical entry"},
      {{{"BETA", 1, std::nullopt}, {"ALPHA", 1, std::nullopt}},
       "stage carry-over House ALPHA is out of canonical order"},
      {{{"BETA", 1, std::nullopt}, {"BETA", 2, std::nullopt}}, "stage carry-over House BETA is out of canonical order"},
      {{{"BETA", -1, std::nullopt}}, "stage carry-over House BETA carries negative credits"},
  };
  for (const Case& c : cases) {
    StageCarryOver bad;
    bad.houses = c.houses;
    // Writing does not refuse the bad list; the refusal comes from reading it back.
    auto refused = stage_carry_over_from_json(*util::save_codec::to_json_text(bad));
    ASSERT_FALSE(refused) << c.expected;
    EXPECT_EQ(refused.error().message(), std::string("cannot read the stage carry-over: ") + c.expected);
  }
  StageCarryOver crowded;
  // Starting at 1000 keeps four digits, so H1000 to H1256 are already in order and only the count,
  // one over the limit, is wrong.
  for (int i = 0; i < 257; ++i) crowded.houses.push_back({"H" + std::to_string(1000 + i), 1, std::nullopt});
  EXPECT_EQ(crowded.validate().error().message(), "a stage carry-over carries at most 256 houses");
}

}  // namespace
