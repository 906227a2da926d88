/*
 * Builds the frame loop's state, using the system clocks and the finisher that presents nothing
 * for whichever of the two the caller leaves null.
 */
#include "app/match_runtime/frame_loop.h"

namespace app::match_runtime::frame_loop {

FrameLoop::FrameLoop(std::unique_ptr<Clocks> given_clocks, std::unique_ptr<FinishedFrames> given_finished,
                     bool fixed_switch)
    : host(fixed_switch),
      clocks(given_clocks ? std::move(given_clocks) : std::make_unique<SystemClocks>()),
      finished(given_finished ? std::move(given_finished) : std::make_unique<OpenFinishedFrames>()) {}

}  // namespace app::match_runtime::frame_loop
