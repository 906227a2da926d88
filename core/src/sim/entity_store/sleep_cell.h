#pragma once

// The store's per-slot record of sleep, owed mission-AI visits and the pass
// epoch of the last write.

#include <cstdint>

namespace sim::entity_store {

struct SleepCell {
  // The frame until which the entity sleeps; 0 when awake.
  std::uint32_t wake_frame = 0;
  // Visits not yet added to the entity's mission AI counter.
  std::uint32_t owed_visits = 0;
  // The frame at which the next fit check answers yes.
  std::uint32_t fit_frame = 0;
  // The pass epoch of the entity's last write.
  std::uint16_t write_stamp = 0;
  // The sleep flag: the idle-sleep check's note.
  std::uint8_t power_note = 0;
  // Set for resting entities after the object pass; cleared by every write.
  std::uint8_t quiet = 0;

  constexpr bool sleeping() const { return wake_frame != 0; }
  // Clears the sleep state, keeping everything else.
  constexpr void end_sleep() {
    if (wake_frame != 0) {
      wake_frame = 0;
      fit_frame = 0;
      power_note = 0;
    }
  }

  friend constexpr bool operator==(const SleepCell&, const SleepCell&) = default;
};

}  // namespace sim::entity_store
