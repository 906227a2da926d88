/*
 * Sends Attack, Move and Stop to one tank through the match's command role and checks what each
 * leaves on it. Every order is encoded into an envelope and run as a session command. The orders
 * build on each other, so their sequence matters: Stop has a destination to clear only because
 * Move set one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame_match_support.h"
#include "sim/command/command.h"
#include "sim/roles/commands.h"
#include "sim/world/frame_completion.h"

namespace {

using rules::mission_data::MissionType;
using sim::combat::attack_target::EntityTarget;

constexpr std::int32_t m(MissionType type) { return static_cast<std::int32_t>(type); }

// Hands the match's command role one order of the tanks' house, due now.
void send(frame_match::Match& match, const sim::command::Command& order) {
  sim::world::frame_completion::FrameCompletion completion;
  completion.execute_tick = 1;
  const std::vector<sim::world::frame_completion::EncodedCommand> envelopes = {{sim::command::encode({0, 1, order})}};
  sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
  auto ran = match.roles().commands->session_commands(match.world, inputs, {envelopes, false}, completion);
  // A failed ASSERT_TRUE returns from send alone, so the calling test carries on with its own
  // checks.
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_EQ(completion.executed_commands, 1u);
}

TEST(MissionOrders, OrdersQueueTheirMissionsAndTargetsThroughTheAuthority) {
  frame_match::Match match;
  match.add_tank({2, 2});
  // The second tank has id 4 and serves as the target of the Attack order.
  match.add_tank({6, 6}, 4);

  send(match, sim::command::Attack{frame_match::kTank, 4});
  EXPECT_EQ(match.tank().mission.queued, m(MissionType::Attack));
  EXPECT_EQ(match.tank().attack_target.target, std::optional<sim::combat::attack_target::TargetKind>(EntityTarget{4}));

  send(match, sim::command::Move{frame_match::kTank, 8, 2});
  EXPECT_EQ(match.tank().mission.queued, m(MissionType::Move));
  EXPECT_TRUE(match.tank().navigation.nav_com.has_value());
  EXPECT_EQ(match.tank().seldom->suspended_attack_target.target(), std::nullopt);

  send(match, sim::command::Stop{frame_match::kTank});
  EXPECT_EQ(match.tank().attack_target.target, std::nullopt);
  EXPECT_FALSE(match.tank().navigation.nav_com.has_value());
}

}  // namespace
