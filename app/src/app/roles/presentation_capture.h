#pragma once

// The renderer's role at the simulation host: a frame captured from the
// world just before the runtime is lent, which drawing and picking read
// while the simulation thread runs. Until the renderer answers it, the open
// capture keeps only the tick and revision of the world it was taken from.

#include <cstdint>
#include <memory>
#include <span>

#include "sim/intern/intern.h"

namespace sim::runtime {
class SimRuntime;
}

namespace app::roles::presentation_capture {

// What the capture is given beside the world.
struct CaptureInputs {
  // Sorted; the object types the sidebar asks the frame to describe.
  std::span<const sim::intern::InternedId> sidebar_types;
  bool convenience_help = false;
  bool module_marks = false;
  bool fixed_switch = false;
};

class PresentationFrame {
 public:
  virtual ~PresentationFrame() = default;
  std::uint64_t tick = 0;
  std::uint64_t revision = 0;
};

// Contract: `capture` reads the runtime only; `prepare_display` computes the
// frame's display members once, before the kept copy is made.
class PresentationCapture {
 public:
  virtual ~PresentationCapture() = default;
  virtual std::unique_ptr<PresentationFrame> capture(const sim::runtime::SimRuntime& runtime,
                                                     const CaptureInputs& inputs) = 0;
  virtual void prepare_display(PresentationFrame& frame) = 0;
};

// The answer until the renderer lands: the tick and revision only.
class OpenPresentationCapture final : public PresentationCapture {
 public:
  std::unique_ptr<PresentationFrame> capture(const sim::runtime::SimRuntime& runtime,
                                             const CaptureInputs& inputs) override;
  void prepare_display(PresentationFrame&) override {}
};

}  // namespace app::roles::presentation_capture
