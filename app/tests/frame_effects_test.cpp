/*
 * Checks how a simulated frame's side effects reach the match state, the sound role and the
 * interface role. FrameClientBoundary acts on them during the call, while DeferredClientEffects
 * captures what it needs, records the effects and hands them over in apply. The fakes count or log
 * what arrives, so each test compares that record with the calls it made. Wall time is given in
 * milliseconds and becomes ticks of 16 ms, which is why the tests write times as 16 * n.
 */
#include "app/match_runtime/frame_effects.h"

#include <gtest/gtest.h>

#include "match_runtime_support.h"
#include "sim/world/simulation.h"

namespace {

namespace fx = app::match_runtime::frame_effects;
namespace fe = sim::world::frame_effects;
using app::match_runtime::state::MatchState;
using fe::HouseOutcomeKind;

class CountingSound final : public app::roles::match_sound::MatchSound {
 public:
  void dispatch(const fe::ClientWorld&, const rules::ruleset::RuleSet&, std::span<const fe::SimSoundEvent> e) override {
    // Adds up events rather than calls, so an event delivered twice would show in the total.
    dispatched += e.size();
  }
  void play_queued_interface_sounds() override { ++interface_plays; }
  bool voices_active() override { return voices; }
  void set_paused(bool on, std::uint64_t) override { paused = on; }
  std::size_t dispatched = 0;
  int interface_plays = 0;
  bool voices = false;
  // Stays empty until set_paused is called, which keeps "never told" apart from "told to resume".
  std::optional<bool> paused;
};

class RecordingInterface final : public app::roles::match_interface::MatchInterface {
 public:
  void set_tactical_radar(bool on) override { log.push_back(on ? "radar on" : "radar off"); }
  bool planning_active() const override { return planning; }
  std::optional<sim::command::CommandEnvelope> leave_planning() override {
    log.push_back("leave planning");
    return std::nullopt;
  }
  void clear_production_request(std::uint32_t strip) override { log.push_back(fmt::format("clear {}", strip)); }
  void admit_bounty(std::int32_t amount) override { log.push_back(fmt::format("bounty {}", amount)); }
  // One log for all methods keeps the order between different kinds of calls, which the deferred
  // test compares.
  std::vector<std::string> log;
  bool planning = false;
};

struct Fixture {
  MatchState match;
  CountingSound sound;
  RecordingInterface interface;
  // Tests move the clock by asking for another boundary over the same match, so whatever must last
  // from one boundary to the next, such as an outcome wait, has to live in MatchState.
  fx::FrameClientBoundary boundary(std::uint64_t wall_ms) {
    return fx::FrameClientBoundary({.match = match, .sound = sound, .interface = interface, .wall_ms = wall_ms});
  }
};

TEST(FrameEffects, SoundsAreDeliveredOnceAndAShrunkPrefixStops) {
  auto match = match_runtime_support::demo_match();
  std::vector<fe::SimSoundEvent> events(3);
  const auto view = match->world().client_world();
  fe::ClientWorld client{view.session, view.interner, view.entities, events};
  Fixture f;
  auto boundary = f.boundary(0);
  // The last argument is a prefix length: 2 of the 3 events are ready, so the third stays
  // undelivered.
  boundary.consume(client, match->rules(), events, 2);
  boundary.consume(client, match->rules(), events, 2);
  EXPECT_EQ(f.sound.dispatched, 2u);
  EXPECT_EQ(f.sound.interface_plays, 1) << "the same count twice delivers nothing twice";
  // The radar change first delivers what came before it.
  boundary.set_available(client, match->rules(), true);
  // The event left over from the prefix of 2 goes out here, which takes the total from 2 to 3.
  EXPECT_EQ(f.sound.dispatched, 3u);
  EXPECT_EQ(boundary.delivered(), 3u);
  EXPECT_EQ(f.interface.log, (std::vector<std::string>{"radar on"}));
  // Three events are already delivered and sounds cannot be taken back, so a prefix of 1 ends the
  // process instead of being ignored.
  EXPECT_DEATH(boundary.consume(client, match->rules(), events, 1),
               "frame sound prefix shrank after synchronous delivery");
}

TEST(FrameEffects, AnOutcomeWaitLastsWhileVoicesPlayAtMost120Ticks) {
  Fixture f;
  f.sound.voices = true;
  const std::uint64_t start = 16 * 1000;
  // The first call opens the wait and stores the outcome and its start, tick 1000, in the match.
  // The next two calls come from new boundaries and measure from that stored tick.
  EXPECT_FALSE(f.boundary(start).wait_complete(HouseOutcomeKind::Victory));
  EXPECT_FALSE(f.boundary(start + 16 * 119).wait_complete(HouseOutcomeKind::Victory));
  // Tick 1120 is 120 past the start, so the wait ends although the voices still play; at 119 it
  // went on.
  EXPECT_TRUE(f.boundary(start + 16 * 120).wait_complete(HouseOutcomeKind::Victory));
  EXPECT_FALSE(f.match.outcome_wait.kind) << "an ended wait clears its record";

  f.sound.voices = false;
  // A different outcome is accepted here only because the ended wait cleared its kind.
  EXPECT_TRUE(f.boundary(start).wait_complete(HouseOutcomeKind::Defeat)) << "no voices: over on the first call";

  f.sound.voices = true;
  EXPECT_FALSE(f.boundary(start).wait_complete(HouseOutcomeKind::Victory));
  // The Victory wait opened just above is still running, and changing the outcome in the middle of
  // a wait is fatal.
  EXPECT_DEATH(f.boundary(start).wait_complete(HouseOutcomeKind::Defeat),
               "suspended House outcome changed during its wait");

  // A withheld verdict ends the wait at once.
  Fixture held;
  held.sound.voices = true;
  fx::FrameClientBoundary withheld({.match = held.match,
                                    .sound = held.sound,
                                    .interface = held.interface,
                                    .wall_ms = start,
                                    .outcome_wait_offered = true,
                                    .withholds_verdict = true});
  // Voices are playing and this is the first call, so neither silence nor the tick limit can be
  // what ends the wait.
  EXPECT_TRUE(withheld.wait_complete(HouseOutcomeKind::Victory));
  // A replay's playback offers no outcome wait.
  fx::FrameClientBoundary replay({.match = held.match,
                                  .sound = held.sound,
                                  .interface = held.interface,
                                  .wall_ms = start,
                                  .outcome_wait_offered = false});
  EXPECT_EQ(replay.outcome_wait(), nullptr);
}

TEST(FrameEffects, HoldAndReleaseEffectsPauseTheClockAndTheSounds) {
  Fixture f;
  const std::uint64_t ms = 16 * 500;
  // The clock has to be running first, or the hold below would have nothing visible to stop.
  f.match.elapsed.start(100);
  auto boundary = f.boundary(ms);
  EXPECT_TRUE(boundary.apply_prefix_effect({.kind = fx::kHoldEffect, .flag = true, .count = 2}));
  // 8000 ms is tick 500, and the count of 2 becomes 120 ticks, 60 for each unit.
  EXPECT_EQ(f.match.scenario_pause_timer, (app::match_runtime::state::ScenarioPauseTimer{500, 120}));
  EXPECT_FALSE(f.match.elapsed.running());
  EXPECT_EQ(f.sound.paused, true);
  f.match.menu_open = true;
  // The effect counts as handled even though the open menu keeps the clock and sounds stopped. It
  // takes another release, after the menu closes, to start both again.
  EXPECT_TRUE(boundary.apply_prefix_effect({.kind = fx::kReleaseEffect}));
  EXPECT_EQ(f.sound.paused, true) << "the interface pause keeps the sounds paused";
  EXPECT_FALSE(f.match.elapsed.running());
  f.match.menu_open = false;
  EXPECT_TRUE(boundary.apply_prefix_effect({.kind = fx::kReleaseEffect}));
  EXPECT_EQ(f.sound.paused, false);
  EXPECT_TRUE(f.match.elapsed.running());
  // False tells the caller that this kind is not one the boundary handles.
  EXPECT_FALSE(boundary.apply_prefix_effect({.kind = 7}));
}

TEST(FrameEffects, TheWorkerRecordsItsEffectsAndTheyReachTheirOwnersOnlyWhenApplied) {
  auto match = match_runtime_support::demo_match();
  const auto client = match->world().client_world();
  Fixture f;
  // A start with no kind means no wait is open. The 5 is there to be replaced, as the start of 40
  // after apply shows.
  f.match.outcome_wait = {.start = 5, .kind = std::nullopt};
  auto offline = fx::DeferredClientEffects::capture(f.match, f.sound, f.interface, 0, false, false);
  EXPECT_EQ(offline.network_commands(), nullptr) << "an offline frame has no network boundary";
  EXPECT_EQ(offline.sound(), nullptr);
  EXPECT_FALSE(offline.leave_planning()) << "planning was not on: nothing recorded";
  EXPECT_TRUE(offline.events().empty());

  f.interface.planning = true;
  f.sound.voices = true;
  // Planning and voices are set before this line because capture takes their values now, and the
  // deferred calls answer from them without asking the owners. The last argument marks the frame
  // as networked.
  auto deferred = fx::DeferredClientEffects::capture(f.match, f.sound, f.interface, 16 * 40, false, true);
  ASSERT_NE(deferred.network_commands(), nullptr);
  EXPECT_EQ(deferred.exchange_commands(1, 2), fe::kExchangeWait) << "a networked frame is never ready on the worker";
  auto compared = deferred.compare_frame_info({}, 1);
  ASSERT_FALSE(compared);
  EXPECT_EQ(compared.error().message(), "FRAMEINFO compares after the main thread's exchange");
  EXPECT_FALSE(deferred.wait_complete(HouseOutcomeKind::Victory)) << "the captured voices still play";
  deferred.set_available(client, match->rules(), false);
  EXPECT_TRUE(deferred.leave_planning());
  deferred.production_request_cleared(4);
  deferred.bounty_text({25});
  deferred.record_frame_checksum(9, 99);
  EXPECT_TRUE(f.interface.log.empty()) << "nothing reaches the owners from the worker";
  // The wait opened above exists only in the deferred copy, so the match still shows none.
  EXPECT_FALSE(f.match.outcome_wait.kind);

  // Effects come out in the order they were recorded. The wait record is copied back too, with its
  // start at 640 / 16 = 40.
  deferred.apply(f.match, f.interface);
  EXPECT_EQ(f.interface.log, (std::vector<std::string>{"radar off", "leave planning", "clear 4", "bounty 25"}));
  EXPECT_EQ(f.match.outcome_wait.kind, static_cast<std::uint8_t>(HouseOutcomeKind::Victory));
  EXPECT_EQ(f.match.outcome_wait.start, 40u);
  EXPECT_TRUE(deferred.events().empty());
}

}  // namespace
