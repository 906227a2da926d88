#pragma once

// The one error a logic frame reports. The world keeps every change made
// before the failure; the frame did not commit and nothing resumes it.

#include <cstdint>
#include <string>
#include <utility>

namespace sim::world::frame_error {

// Copies, moves and destruction are out of line and cold: they run only on
// a failing frame, and inlined they filled the hot turn code with string
// handling at every propagation site.
struct FrameAdvanceError {
  FrameAdvanceError() = default;
  FrameAdvanceError(std::string cause_text, std::uint64_t at_tick = 0, std::uint64_t entity = 0,
                    std::uint32_t at_binary_frame = 0)
      : cause(std::move(cause_text)), tick(at_tick), entity_id(entity), binary_frame(at_binary_frame) {}
  [[gnu::cold]] FrameAdvanceError(const FrameAdvanceError& other);
  [[gnu::cold]] FrameAdvanceError(FrameAdvanceError&& other) noexcept;
  [[gnu::cold]] FrameAdvanceError& operator=(const FrameAdvanceError& other);
  [[gnu::cold]] FrameAdvanceError& operator=(FrameAdvanceError&& other) noexcept;
  [[gnu::cold]] ~FrameAdvanceError();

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
