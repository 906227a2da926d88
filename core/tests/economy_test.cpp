/*
 * Tests how an economy pays, earns and is saved. The economy takes its storage as a template
 * parameter, so most tests put in a small storage that sells in chunks and records each shortfall
 * it is asked for. Spending uses credits in hand first, then draws on the storage and keeps any
 * change. The last test uses the real economy and fixes its byte layout and JSON form.
 */
#include "sim/components/economy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

using util::native_x87::NativeF32Bits;

// Storage worth `worth` that sells in chunks of 30.
struct ChunkStorage {
  std::int32_t worth = 0;
  std::vector<std::int32_t> asked;

  std::int32_t available_money(std::int32_t credits) const { return worth == 0 ? credits : credits + worth; }
  // Returns the part of the shortfall that was covered, then the change. Asked for 50 with 90 in
  // store, it sells two chunks, 60, and returns {50, 10}; with only 20 in store it returns {20,
  // 0}. The request is recorded before the early return, so even refused ones can be checked.
  std::pair<std::int32_t, std::int32_t> drain_for_spend(std::int32_t shortfall) {
    asked.push_back(shortfall);
    if (shortfall <= 0 || worth == 0) return {0, 0};
    // Rounds the shortfall up to a whole number of chunks, but never takes more than is left.
    const std::int32_t taken = std::min(worth, (shortfall + 29) / 30 * 30);
    worth -= taken;
    return taken > shortfall ? std::pair{shortfall, taken - shortfall} : std::pair{taken, 0};
  }
  friend bool operator==(const ChunkStorage&, const ChunkStorage&) = default;
};

using TestEconomy = sim::economy::BasicEconomy<ChunkStorage>;

TestEconomy with(std::int32_t credits, std::int32_t spent, std::int32_t worth) {
  TestEconomy economy;
  economy.set_credits(credits);
  economy.set_spent_credits(spent);
  economy.storage.worth = worth;
  return economy;
}

// A price equal to the credits in hand leaves no shortfall, so the storage must not be asked at
// all.
TEST(Economy, SpendingCreditsInHandLeavesTheStorageAlone) {
  TestEconomy economy = with(100, 7, 500);
  economy.spend_money(100);
  EXPECT_EQ(economy.credits(), 0);
  EXPECT_EQ(economy.spent_credits(), 107);
  EXPECT_TRUE(economy.storage.asked.empty());

  // A negative amount gives money back.
  economy.spend_money(-40);
  EXPECT_EQ(economy.credits(), 40);
  EXPECT_EQ(economy.spent_credits(), 67);
}

TEST(Economy, AShortfallIsDrawnFromTheStorage) {
  TestEconomy economy = with(100, 0, 90);
  EXPECT_EQ(economy.available_money(), 190);
  economy.spend_money(150);
  EXPECT_EQ(economy.storage.asked, (std::vector<std::int32_t>{50}));
  EXPECT_EQ(economy.credits(), 10);  // the change of the second chunk
  EXPECT_EQ(economy.spent_credits(), 150);

  TestEconomy poor = with(100, 0, 0);
  EXPECT_EQ(poor.available_money(), 100);
  // Only the 100 that could be paid counts as spent, not the price of 150.
  poor.spend_money(150);
  EXPECT_EQ(poor.credits(), 0);
  EXPECT_EQ(poor.spent_credits(), 100);

  // Storage too small: only what was there counts as spent.
  TestEconomy short_of = with(100, 0, 20);
  short_of.spend_money(150);
  EXPECT_EQ(short_of.credits(), 0);
  EXPECT_EQ(short_of.spent_credits(), 120);
}

TEST(Economy, SumsWrap) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  TestEconomy economy = with(kMax, kMax, 0);
  // Doubling the largest 32-bit value gives 2^32 - 2, which wraps to -2.
  economy.spend_money(kMax);
  EXPECT_EQ(economy.credits(), 0);
  EXPECT_EQ(economy.spent_credits(), -2);

  TestEconomy low = with(kMin, 0, 0);
  low.spend_money(1);  // the shortfall 1 − min wraps to min + 1
  EXPECT_EQ(low.storage.asked, (std::vector<std::int32_t>{kMin + 1}));
  // The wrapped shortfall is negative, so the storage gives nothing, and only the credits in hand,
  // kMin, are added to the spent total.
  EXPECT_EQ(low.spent_credits(), kMin);
}

NativeF32Bits f32(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }

// The sum is truncated toward zero, not the gain alone: -5 + 25 * 0.1 = -2.5 becomes -2, where
// truncating the gain first would give -3. The expected scores fit five points per unit of amount,
// whatever the value or multiplier: 3 + 0.3 * 5 = 4.5 becomes 4.
TEST(Economy, HarvestCreditsTruncate) {
  struct Case {
    std::int32_t credits, score, value;
    float amount, multiplier;
    std::int32_t new_credits, new_score;
  };
  for (const Case c : {Case{0, 0, 25, 2.5f, 1.0f, 62, 12}, Case{1000, 40, 25, 2.5f, 1.0f, 1062, 52},
                       Case{0, 0, 25, -2.5f, 1.0f, -62, -12}, Case{10, 3, 50, 0.3f, 1.5f, 32, 4},
                       Case{-5, 0, 25, 0.1f, 1.0f, -2, 0}}) {
    TestEconomy economy;
    economy.set_credits(c.credits);
    economy.set_score(c.score);
    EXPECT_EQ(economy.add_tiberium_credits(c.value, f32(c.amount), f32(c.multiplier)), c.new_credits) << c.amount;
    EXPECT_EQ(economy.credits(), c.new_credits);
    EXPECT_EQ(economy.score(), c.new_score) << c.amount;
    EXPECT_EQ(economy.scenario_credits(), 0);
  }
}

TEST(Economy, SavedForm) {
  sim::economy::Economy economy;
  economy.set_credits(5);
  economy.set_scenario_credits(6);
  economy.set_spent_credits(7);
  economy.set_score(-1);
  economy.storage.buildings.push_back({9, {}});
  const auto bytes = util::save_codec::serialize(economy);
  ASSERT_TRUE(bytes);
  // In the order of the JSON below: four counters, the house, the length of the building list, its
  // one entry, and the pricing.
  ASSERT_EQ(bytes->size(), 16u + 16u + 8u + 24u + 20u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + 16),
            (std::vector<std::uint8_t>{5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 255, 255, 255, 255}));
  const auto back = util::save_codec::deserialize<sim::economy::Economy>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, economy);
  EXPECT_EQ(*util::save_codec::to_json_text(sim::economy::Economy{}),
            R"({"credits":0,"scenario_credits":0,"spent_credits":0,"score":0,)"
            R"("storage":{"house":[0,0,0,0],"buildings":[],"pricing":{"values":[0,0,0,0],"income":0}}})");
  // Fifteen bytes end inside the fourth counter, so loading must fail and not fill in the rest.
  EXPECT_FALSE(util::save_codec::deserialize<sim::economy::Economy>(std::span(bytes->data(), 15)));
}

}  // namespace
