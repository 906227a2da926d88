#pragma once

// What the match's frame loop runs over: the simulation host, the pacer, the
// application-side match record, the replay log being recorded, the clocks
// (injected in tests) and the owner of a finished frame's results.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/match_diagnostics.h"
#include "app/match_runtime/frame_pacer.h"
#include "app/match_runtime/sim_host.h"
#include "app/match_runtime/state.h"
#include "app/roles/match_interface.h"
#include "app/roles/match_sound.h"
#include "sim/replay/replay_log.h"
#include "sim/world/frame_completion.h"

namespace app::match_runtime::frame_loop {

class Clocks {
 public:
  virtual ~Clocks() = default;
  virtual std::uint64_t wall_ms() = 0;
  virtual frame_pacer::Instant now() = 0;
};

class SystemClocks final : public Clocks {
 public:
  std::uint64_t wall_ms() override { return frame_pacer::wall_clock_ms(); }
  frame_pacer::Instant now() override { return std::chrono::steady_clock::now(); }
};

// What travels with a frame to the application.
struct FrameFinish {
  // The binary frame before the frame ran.
  std::uint32_t pacing_stamp = 0;
  bool lent = false;
};

// Pass result flags.
inline constexpr std::uint32_t kFrameRan = 1;

// The owner of a finished frame's results (interface messages, sounds,
// radar, lighting, camera, sidebar, lifecycle outputs). Contract: called on
// the main thread once per completed frame, in frame order.
class FinishedFrames {
 public:
  virtual ~FinishedFrames() = default;
  virtual std::uint32_t finish_simulation_frame(sim::world::SimFrameOutput& output, const FrameFinish& finish) = 0;
};

// The answer until drawing, sound and the interface land: the frame ran and
// nothing is presented.
class OpenFinishedFrames final : public FinishedFrames {
 public:
  std::uint32_t finish_simulation_frame(sim::world::SimFrameOutput&, const FrameFinish&) override { return kFrameRan; }
};

struct FrameLoop {
  explicit FrameLoop(std::unique_ptr<Clocks> clocks = nullptr, std::unique_ptr<FinishedFrames> finished = nullptr,
                     bool fixed_switch = false);

  sim_host::SimHost host;
  frame_pacer::LocalFramePacer pacer;
  state::MatchState match;
  // The replay log of the running match and its segment files.
  match_diagnostics::MatchDiagnosticsState diagnostics;
  std::filesystem::path replay_folder{match_diagnostics::kReplayFolder};
  std::unique_ptr<Clocks> clocks;
  std::unique_ptr<FinishedFrames> finished;
  // The owners a frame's client reaches.
  std::unique_ptr<roles::match_sound::MatchSound> sound = std::make_unique<roles::match_sound::OpenMatchSound>();
  std::unique_ptr<roles::match_interface::MatchInterface> interface =
      std::make_unique<roles::match_interface::OpenMatchInterface>();
  // The window has focus.
  bool focused = true;
};

}  // namespace app::match_runtime::frame_loop
