#pragma once

// The match's share of every event-loop turn: collect a frame that came
// back from the simulation thread, then run as many passes as the pacer and
// the turn's budget allow (8 passes within 8 ms), each advancing the
// in-game runtime; a turn that lends a frame runs no further pass.

#include <cstdint>

#include "app/match_runtime/frame_loop.h"

namespace app::match_runtime::service_turn {

struct TurnReport {
  bool in_match = false;
  bool lent = false;
  bool ran = false;
  // The last pass advanced exactly one tick and one binary frame.
  bool exact = false;
  std::uint32_t exact_passes = 0;
  std::uint32_t passes = 0;
};

// The before-wait turn calls it with (true, true, false).
TurnReport service_match_runtime(frame_loop::FrameLoop& loop, bool run_frames, bool extra_passes,
                                 bool may_run_while_lent);

}  // namespace app::match_runtime::service_turn
