#pragma once

// The sound side's role at a frame: playing the simulation's sound events
// and the queued interface sounds, whether voices still play (an outcome
// waits for them), and pausing the sound player. Until the audio engine and
// the sound dispatch land, the open answer plays nothing, has no voices and
// ignores pauses.

#include <cstdint>
#include <span>

#include "sim/world/frame_effects.h"

namespace app::roles::match_sound {

// Contract: called on the main thread only.
class MatchSound {
 public:
  virtual ~MatchSound() = default;
  // The events past a frame's delivered prefix, in order.
  virtual void dispatch(const sim::world::frame_effects::ClientWorld& world, const rules::ruleset::RuleSet& rules,
                        std::span<const sim::world::frame_effects::SimSoundEvent> events) = 0;
  virtual void play_queued_interface_sounds() = 0;
  virtual bool voices_active() = 0;
  virtual void set_paused(bool paused, std::uint64_t wall_ms) = 0;
};

class OpenMatchSound final : public MatchSound {
 public:
  void dispatch(const sim::world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&,
                std::span<const sim::world::frame_effects::SimSoundEvent>) override {}
  void play_queued_interface_sounds() override {}
  bool voices_active() override { return false; }
  void set_paused(bool, std::uint64_t) override {}
};

}  // namespace app::roles::match_sound
