#pragma once

// The one error a logic frame reports. The world keeps every change made
// before the failure; the frame did not commit and nothing resumes it.

#include <cstdint>
#include <string>

namespace sim::world::frame_error {

struct FrameAdvanceError {
  std::string cause;
  // The session's tick when the frame stopped.
  std::uint64_t tick = 0;
  // The entity whose synchronous receiver stopped the frame; 0 when none.
  std::uint64_t entity_id = 0;
  std::uint32_t binary_frame = 0;

  std::string message() const;
  // FrameAdvanceError { tick: 4, binary_frame: 4, entity_id: 0, cause: "…" }
  std::string debug() const;

  friend bool operator==(const FrameAdvanceError&, const FrameAdvanceError&) = default;
};

}  // namespace sim::world::frame_error
