/*
 * Gives the frame error its copy, move and destruction and its two texts: a sentence for people
 * and a field-by-field form that quotes the cause.
 */
#include "sim/diagnostics/frame_error.h"

#include <fmt/format.h>

namespace sim::world::frame_error {

FrameAdvanceError::FrameAdvanceError(const FrameAdvanceError& other) = default;
// Being `noexcept` lets standard containers move these errors when they grow instead of copying
// them.
FrameAdvanceError::FrameAdvanceError(FrameAdvanceError&& other) noexcept = default;
FrameAdvanceError& FrameAdvanceError::operator=(const FrameAdvanceError& other) = default;
FrameAdvanceError& FrameAdvanceError::operator=(FrameAdvanceError&& other) noexcept = default;
FrameAdvanceError::~FrameAdvanceError() = default;

std::string FrameAdvanceError::message() const {
  return fmt::format(
      "simulation frame {} (native {}) stopped in a synchronous receiver for entity {}: {}; prior world mutations "
      "remain and the frame did not commit",
      tick, binary_frame, entity_id, cause);
}

std::string FrameAdvanceError::debug() const {
  std::string quoted;
  for (const char c : cause) {
    // Only quotes and backslashes are escaped, so the quoted cause keeps its bounds; a line break
    // passes through unchanged.
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return fmt::format("FrameAdvanceError {{ tick: {}, binary_frame: {}, entity_id: {}, cause: \"{}\" }}", tick,
                     binary_frame, entity_id, quoted);
}

}  // namespace sim::world::frame_error
