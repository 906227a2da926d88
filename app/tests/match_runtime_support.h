#pragma once

// The demo game folder written once per test process, and its launched match
// at frame zero, for the frame loop's tests.

#include <filesystem>
#include <memory>

#include "app/match_runtime/frame_loop.h"
#include "demo_game.h"
#include "sim/match/match.h"
#include "sim/replay/replay_runner.h"

namespace match_runtime_support {

struct DemoGame {
  std::filesystem::path folder;
  sim::replay::replay_runner::GameData data;
  sim::replay::replay_runner::MapSource map;
  std::optional<sim::replay::replay_log::ReplayLog> replay;
};

// Written under the system's temporary folder on first use.
const DemoGame& demo();

// The demo's launched match at frame zero.
std::unique_ptr<sim::match::Match> demo_match();

// Clocks that move only when told.
class ManualClocks final : public app::match_runtime::frame_loop::Clocks {
 public:
  std::uint64_t wall_ms() override { return ms; }
  app::match_runtime::frame_pacer::Instant now() override {
    return app::match_runtime::frame_pacer::Instant{} + std::chrono::milliseconds(ms);
  }
  std::uint64_t ms = 100'000;
};

}  // namespace match_runtime_support
