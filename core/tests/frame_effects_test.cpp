/*
 * Checks small pieces around a simulation frame: the exact texts of frame and network errors, the
 * order and names of the frame's steps, the event channel, and how FrameEffects finds its
 * receivers. The last test uses a client whose sound receiver can be set while the other receivers
 * stay null. It goes through three cases in turn: no receiver, one from the client, and an
 * override that wins over the client's.
 */
#include "sim/world/frame_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/entity_store/entity_store.h"
#include "sim/session/scenario_session.h"
#include "sim/world/frame_channel.h"
#include "sim/world/frame_step.h"
#include "sim/world/network_commands.h"

namespace {

using sim::world::frame_effects::FrameEffects;
using sim::world::network_commands::ChecksumMismatch;
using sim::world::network_commands::NetworkCommandError;
using sim::world::network_commands::NetworkInterruption;

TEST(FrameError, Texts) {
  // The numbers are tick, entity and native frame, in that order. All three differ, so a swapped
  // pair would show in the text.
  const sim::world::frame_error::FrameAdvanceError error{"bad \"cell\"", 12, 34, 56};
  EXPECT_EQ(error.message(),
            "simulation frame 12 (native 56) stopped in a synchronous receiver for entity 34: bad \"cell\"; prior "
            "world mutations remain and the frame did not commit");
  // The debug form escapes the quotes inside the cause, while the message above prints them as
  // they are.
  EXPECT_EQ(error.debug(), R"(FrameAdvanceError { tick: 12, binary_frame: 56, entity_id: 34, cause: "bad \"cell\"" })");
}

TEST(NetworkCommands, ErrorTexts) {
  // The negative house and frame must print with their signs, and 0xAB must be padded to eight hex
  // digits. The 7 is the delay and the 3 the history index.
  const ChecksumMismatch mismatch{-2, -40, 7, 3, 0xAB, 0xDEADBEEF};
  EXPECT_EQ(NetworkCommandError(mismatch).message(),
            "multiplayer checksum mismatch for house -2 at frame -40: local 0x000000ab, remote 0xdeadbeef, history[3] "
            "with delay 7");
  const std::pair<NetworkInterruption, std::string> texts[] = {
      {NetworkInterruption::ScenariosDiffer, "network scenario initialization differs"},
      {NetworkInterruption::NewerClientRequired, "this online match needs a newer TILMARK"},
      {NetworkInterruption::FederationLost, "the game servers lost contact with each other"},
  };
  for (const auto& [interruption, text] : texts) EXPECT_EQ(NetworkCommandError(interruption).message(), text);
  // A plain string becomes the whole message, with nothing added.
  EXPECT_EQ(NetworkCommandError(std::string("live network has no admitted MaxAhead")).message(),
            "live network has no admitted MaxAhead");
}

TEST(FrameStep, OrderAndNames) {
  using sim::world::frame_step::FrameStep;
  using sim::world::frame_step::kLogicOrder;
  EXPECT_EQ(kLogicOrder[14], FrameStep::LogicVector);
  EXPECT_EQ(kLogicOrder[21], FrameStep::Factories);
  EXPECT_EQ(sim::world::frame_step::debug_name(FrameStep::SessionCommands), "SessionCommands");
  EXPECT_EQ(sim::world::frame_step::debug_name(FrameStep::LogicVector), "LogicVector");
  EXPECT_EQ(sim::world::frame_step::debug_name(FrameStep::PendingDelete), "PendingDelete");
  // Houses is a frame step but not one of the logic steps.
  EXPECT_FALSE(sim::world::frame_step::is_logic_step(FrameStep::Houses));
}

TEST(FrameChannel, ConsumeTakesSomeAndKeepsTheRestInOrder) {
  sim::world::frame_channel::FrameChannel<int> channel;
  channel.emit(1);
  channel.emit_all({2, 3, 4, 5});
  // Returning true takes the event out: 2 and 4 go, while 1, 3 and 5 stay in the order they were
  // emitted.
  channel.consume([](int v) { return v % 2 == 0; });
  EXPECT_EQ(std::vector(channel.events().begin(), channel.events().end()), (std::vector{1, 3, 5}));
  EXPECT_EQ(channel.take(), (std::vector{1, 3, 5}));
  EXPECT_TRUE(channel.empty());
}

struct Sounds : sim::world::frame_effects::SoundBoundary {
  int calls = 0;
  void consume(const sim::world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&,
               std::span<const sim::world::frame_effects::SimSoundEvent>, std::size_t) override {
    ++calls;
  }
  std::size_t delivered() const override { return 0; }
};

struct SilentClient : sim::world::frame_effects::FrameClient {
  // Null until the test sets it, so one client can first lack a receiver and then gain one.
  Sounds* sounds = nullptr;
  sim::world::frame_effects::SoundBoundary* sound() override { return sounds; }
  sim::world::frame_effects::TacticalRadarBoundary* tactical_radar() override { return nullptr; }
  sim::world::frame_effects::OutcomeWaitBoundary* outcome_wait() override { return nullptr; }
  sim::world::frame_effects::LocalPlanningBoundary* local_planning() override { return nullptr; }
  sim::world::frame_effects::NetworkCommandBoundary* network_commands() override { return nullptr; }
  void before_logic() override {}
};

TEST(FrameEffects, OverridesComeFirstAndAMissingBoundaryDropsTheEffect) {
  SilentClient client;
  // The effects ask the client at each lookup. Setting client.sounds further down therefore
  // changes what sound() returns without building the effects again.
  const FrameEffects effects = FrameEffects::for_client(&client);
  EXPECT_EQ(effects.sound(), nullptr);
  EXPECT_EQ(FrameEffects{}.network_commands(), nullptr);
  const rules::ruleset::RuleSet rules;
  const sim::intern::StringInterner interner;
  const sim::entity_store::EntityStore entities;
  const sim::scenario_session::ScenarioSession session;
  // There is no receiver yet, so the flush has to return without calling one. Getting past this
  // line is the check.
  effects.flush_sound({session, interner, entities, {}}, rules);

  Sounds from_client;
  Sounds overriding;
  client.sounds = &from_client;
  EXPECT_EQ(effects.sound(), &from_client);
  FrameEffects with_override = effects.reborrow();
  with_override.sound_override = &overriding;
  EXPECT_EQ(with_override.sound(), &overriding);
  with_override.flush_sound({session, interner, entities, {}}, rules);
  EXPECT_EQ(overriding.calls, 1);
  // The override replaces the client's receiver and is not added to it, so one flush makes one
  // call in total.
  EXPECT_EQ(from_client.calls, 0);
  EXPECT_TRUE(effects.with_trigger_movie_hold(true).trigger_movie_hold);
  EXPECT_TRUE(effects.without_selection_voice().no_selection_voice);
}

}  // namespace
