#include "sim/session/random_assignment.h"

#include <gtest/gtest.h>

#include <set>

#include "sim/rng/sim_rng.h"
#include "sim/session/launch_descriptor.h"

namespace {

using namespace sim::session;

TEST(RandomAssignment, ColourDrawsAvoidTakenColoursThenTheLeastUsed) {
  const rules::skirmish_colors::SkirmishColorMode retail{};
  sim::rng::SimRng rng(9);
  const std::vector<std::uint8_t> six = {0, 1, 2, 4, 5, 6};
  for (int i = 0; i < 20; ++i) {
    const auto c = draw_collision_free_color(rng, six, retail);
    EXPECT_TRUE(c == 3 || c == 7) << int{c};
  }
  // All eight held, 0 to 6 twice: 7 is the one least used, and a single
  // candidate costs no draw.
  std::vector<std::uint8_t> crowded = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6};
  const auto before = rng.state();
  EXPECT_EQ(draw_collision_free_color(rng, crowded, retail), 7);
  EXPECT_EQ(rng.state(), before);
  // With lobby colours beyond the eight, they are the least used.
  rules::skirmish_colors::SkirmishColorMode wide{};
  wide.extra_count = 2;
  crowded.push_back(7);
  for (int i = 0; i < 10; ++i) {
    const auto c = draw_collision_free_color(rng, crowded, wide);
    EXPECT_TRUE(c == 9 || c == 10) << int{c};
  }
}

TEST(RandomAssignment, ASkirmishAndANetworkSetupResolveEveryRandomChoice) {
  SkirmishHumanSlot ann;
  ann.raw_slot_index = 0;
  ann.name = "ann";
  ann.slot.country_random = true;
  ann.slot.color_random = true;
  SkirmishHumanSlot watcher = ann;
  watcher.name = "watcher";
  watcher.raw_slot_index = 1;
  watcher.set_observer(true);
  std::vector<SkirmishAiSlot> bots(3);
  for (std::uint8_t i = 0; i < 3; ++i) {
    bots[i].raw_slot_index = static_cast<std::uint8_t>(5 - i);
    bots[i].country_random = i != 1;
    bots[i].color_random = true;
  }
  bots[1].country = {4};
  const auto stock = [](sim::rng::SimRng& rng) -> util::Result<LaunchCountry> { return draw_stock_country(rng); };

  // Skirmish order: the local country (fixed before the state is made), the
  // computers, the local colour, then each computer.
  sim::rng::SimRng shell(21);
  SkirmishHumanSlot local = ann;
  local.slot.country = draw_stock_country(shell);
  local.slot.country_random = false;
  ShellRandomAssignmentState skirmish(SkirmishLaunchSession::from_rows({}, std::nullopt, {local}, 0, {}, {}), {});
  skirmish.pack_ai_assignments(bots);
  skirmish.resolve_local_color(shell);
  ASSERT_TRUE(skirmish.resolve_ai(shell, stock));
  const SkirmishLaunchSession resolved = std::move(skirmish).finish();
  EXPECT_EQ(resolved.ai_player_count, 3);
  EXPECT_EQ(resolved.opponents[0].raw_slot_index, 3);
  EXPECT_EQ(resolved.opponents[1].country.index, 4);
  std::set<std::uint8_t> colours = {resolved.humans[0].slot.color_index};
  for (const auto& bot : resolved.opponents) {
    EXPECT_FALSE(bot.country_random || bot.color_random);
    EXPECT_LE(bot.country.index, 9);
    colours.insert(bot.color_index);
  }
  EXPECT_EQ(colours.size(), 4u);
  EXPECT_TRUE(MatchLaunchDescriptor::from_resolved(resolved));

  // Network order: humans in row order (the observer without a draw), then
  // the computers. The same generator state gives the same resolution.
  const auto network = [&](std::uint32_t seed) {
    sim::rng::SimRng rng(seed);
    ShellRandomAssignmentState state(SkirmishLaunchSession::from_rows({}, std::nullopt, {ann, watcher}, 0, bots, {}),
                                     {});
    EXPECT_TRUE(state.resolve_humans(rng, stock));
    EXPECT_TRUE(state.resolve_ai(rng, stock));
    return std::move(state).finish();
  };
  const SkirmishLaunchSession room = network(21);
  EXPECT_EQ(room.humans[1].slot.color_index, kObserverColor);
  EXPECT_EQ(room.humans[1].slot.country.index, 0);
  EXPECT_TRUE(MatchLaunchDescriptor::from_resolved(room));
  EXPECT_EQ(network(21), room);

  // A failing country draw is passed back.
  sim::rng::SimRng rng(1);
  ShellRandomAssignmentState failing(SkirmishLaunchSession::from_rows({}, std::nullopt, {ann}, 0, {}, {}), {});
  auto refused = failing.resolve_humans(rng, [](sim::rng::SimRng&) -> util::Result<LaunchCountry> {
    return std::unexpected(util::Error("no country to draw"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "no country to draw");
}

}  // namespace
