#pragma once

// The application's two clients of a simulation frame. FrameClientBoundary
// serves a frame on the main thread and acts at once: it plays the frame's
// sounds as they come, shows radar changes, leaves planning mode and times
// an outcome wait against the voices still playing. DeferredClientEffects
// serves a frame lent to the simulation thread: it reads no application
// state, answers from what was captured before the frame, records what must
// happen as client events, and `apply` replays them in order on the main
// thread after the frame.
//
// No live network session exists yet: the main thread's exchange answers
// that the frame exchanges its commands locally, and no host checksum
// record is kept.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "app/match_runtime/state.h"
#include "app/roles/match_interface.h"
#include "app/roles/match_sound.h"
#include "sim/world/frame_effects.h"

namespace app::match_runtime::frame_effects {

namespace fe = sim::world::frame_effects;

// An outcome wait lasts at most this many 16-ms ticks while voices play.
inline constexpr std::uint64_t kOutcomeWaitTicks = 120;

// A frame's effect that holds or releases the match (kinds 12 and 13).
struct PrefixEffect {
  std::uint8_t kind = 0;
  bool flag = false;
  std::uint32_t count = 0;
};
inline constexpr std::uint8_t kHoldEffect = 12;
inline constexpr std::uint8_t kReleaseEffect = 13;

struct BountyText {
  std::int32_t amount = 0;
  friend bool operator==(const BountyText&, const BountyText&) = default;
};
struct RadarAvailability {
  bool available = false;
  friend bool operator==(const RadarAvailability&, const RadarAvailability&) = default;
};
struct LeavePlanning {
  friend bool operator==(const LeavePlanning&, const LeavePlanning&) = default;
};
struct ProductionRequestCleared {
  std::uint32_t strip = 0;
  friend bool operator==(const ProductionRequestCleared&, const ProductionRequestCleared&) = default;
};
struct FrameChecksum {
  std::uint32_t frame = 0;
  std::uint32_t checksum = 0;
  friend bool operator==(const FrameChecksum&, const FrameChecksum&) = default;
};
using ClientEvent = std::variant<BountyText, RadarAvailability, LeavePlanning, ProductionRequestCleared, FrameChecksum>;

// The outcome-wait rule both clients share; true when the wait is over
// (the record is then cleared). A changed kind during a wait stops the
// program.
bool outcome_wait_complete(state::OutcomeWaitRecord& record, bool withholds_verdict, std::uint64_t now_ticks,
                           bool voices, fe::HouseOutcomeKind kind);

struct MainThreadInputs {
  state::MatchState& match;
  roles::match_sound::MatchSound& sound;
  roles::match_interface::MatchInterface& interface;
  std::uint64_t wall_ms = 0;
  // False while a replay is played back.
  bool outcome_wait_offered = true;
  bool withholds_verdict = false;
  sim::scenario_session::ScenarioGameMode game_mode = sim::scenario_session::ScenarioGameMode::Skirmish;
};

class FrameClientBoundary final : public fe::FrameClient,
                                  public fe::SoundBoundary,
                                  public fe::TacticalRadarBoundary,
                                  public fe::OutcomeWaitBoundary,
                                  public fe::LocalPlanningBoundary,
                                  public fe::NetworkCommandBoundary {
 public:
  explicit FrameClientBoundary(MainThreadInputs inputs) : in_(inputs) {}

  fe::SoundBoundary* sound() override { return this; }
  fe::TacticalRadarBoundary* tactical_radar() override { return this; }
  fe::OutcomeWaitBoundary* outcome_wait() override { return in_.outcome_wait_offered ? this : nullptr; }
  fe::LocalPlanningBoundary* local_planning() override { return this; }
  fe::NetworkCommandBoundary* network_commands() override { return this; }
  // The frame's sound list starts again here.
  void before_logic() override { delivered_ = 0; }

  // The events given past the delivered prefix are dispatched, then the
  // queued interface sounds; fewer events than delivered stops the program.
  void consume(const fe::ClientWorld& world, const rules::ruleset::RuleSet& rules,
               std::span<const fe::SimSoundEvent> events, std::size_t count) override;
  std::size_t delivered() const override { return delivered_; }

  void set_available(const fe::ClientWorld& world, const rules::ruleset::RuleSet& rules, bool available) override;
  bool wait_complete(fe::HouseOutcomeKind kind) override;
  bool planning_active() const override { return in_.interface.planning_active(); }
  std::optional<sim::command::CommandEnvelope> leave_planning() { return in_.interface.leave_planning(); }
  bool apply_prefix_effect(const PrefixEffect& effect);
  void production_request_cleared(std::uint32_t strip) { in_.interface.clear_production_request(strip); }

  std::expected<std::uint8_t, sim::world::network_commands::NetworkCommandError> exchange_commands(
      std::uint32_t frame, std::uint32_t checksum) override;
  void record_frame_checksum(std::uint32_t, std::uint32_t) override {}
  std::expected<bool, sim::world::network_commands::NetworkCommandError> compare_frame_info(
      std::span<const std::uint8_t> record, std::uint32_t frame) override;

 private:
  MainThreadInputs in_;
  std::size_t delivered_ = 0;
};

// What a lent frame's client is given before the frame.
struct DeferredInputs {
  state::OutcomeWaitRecord outcome_wait;
  bool planning_active = false;
  bool voices_active = false;
  bool withholds_verdict = false;
  bool network_commands = false;
  std::uint64_t wall_ms_at_start = 0;
};

class DeferredClientEffects final : public fe::FrameClient,
                                    public fe::TacticalRadarBoundary,
                                    public fe::OutcomeWaitBoundary,
                                    public fe::LocalPlanningBoundary,
                                    public fe::NetworkCommandBoundary {
 public:
  explicit DeferredClientEffects(DeferredInputs inputs) : in_(inputs) {}
  // The inputs captured from the match and its owners on the main thread.
  static DeferredClientEffects capture(const state::MatchState& match, roles::match_sound::MatchSound& sound,
                                       const roles::match_interface::MatchInterface& interface, std::uint64_t wall_ms,
                                       bool withholds_verdict, bool network_commands);

  // Sound events stay in the frame's output.
  fe::SoundBoundary* sound() override { return nullptr; }
  fe::TacticalRadarBoundary* tactical_radar() override { return this; }
  fe::OutcomeWaitBoundary* outcome_wait() override { return this; }
  fe::LocalPlanningBoundary* local_planning() override { return this; }
  fe::NetworkCommandBoundary* network_commands() override { return in_.network_commands ? this : nullptr; }
  void before_logic() override {}

  void set_available(const fe::ClientWorld&, const rules::ruleset::RuleSet&, bool available) override {
    events_.emplace_back(RadarAvailability{available});
  }
  bool wait_complete(fe::HouseOutcomeKind kind) override;
  bool planning_active() const override { return in_.planning_active; }
  // When planning was on: leaves it and records that; the commit command is
  // for the caller to hand to the simulation (none is built here).
  bool leave_planning();
  bool apply_prefix_effect(const PrefixEffect&) { return false; }
  void bounty_text(BountyText text) { events_.emplace_back(text); }
  void production_request_cleared(std::uint32_t strip) { events_.emplace_back(ProductionRequestCleared{strip}); }

  std::expected<std::uint8_t, sim::world::network_commands::NetworkCommandError> exchange_commands(
      std::uint32_t, std::uint32_t) override {
    return fe::kExchangeWait;
  }
  void record_frame_checksum(std::uint32_t frame, std::uint32_t checksum) override {
    events_.emplace_back(FrameChecksum{frame, checksum});
  }
  std::expected<bool, sim::world::network_commands::NetworkCommandError> compare_frame_info(
      std::span<const std::uint8_t>, std::uint32_t) override;

  const std::vector<ClientEvent>& events() const { return events_; }
  const state::OutcomeWaitRecord& outcome_wait_record() const { return in_.outcome_wait; }

  // On the main thread after the frame: the outcome-wait record goes back to
  // the match, then each event in recorded order reaches its owner.
  void apply(state::MatchState& match, roles::match_interface::MatchInterface& interface);

 private:
  DeferredInputs in_;
  std::vector<ClientEvent> events_;
};

}  // namespace app::match_runtime::frame_effects
