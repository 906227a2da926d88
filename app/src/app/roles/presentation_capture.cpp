/*
 * Answers a capture with a fresh frame that copies two numbers from the runtime's world.
 */
#include "app/roles/presentation_capture.h"

#include "sim/runtime/sim_runtime.h"

namespace app::roles::presentation_capture {

std::unique_ptr<PresentationFrame> OpenPresentationCapture::capture(const sim::runtime::SimRuntime& runtime,
                                                                    const CaptureInputs&) {
  auto frame = std::make_unique<PresentationFrame>();
  // Copied by value, so the frame keeps no reference to the world.
  frame->tick = runtime.world().session.tick;
  frame->revision = runtime.world().current_revision();
  return frame;
}

}  // namespace app::roles::presentation_capture
