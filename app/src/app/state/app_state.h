#pragma once

// What the running application owns once start-up has finished (the share
// built so far): the window, the game configuration, the resident asset
// store, the match's frame loop, the start-up record, the diagnostics, the
// match correlation counter and the exit code. It is built once by the last
// start-up step and owned, boxed, by the App.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/match_runtime/frame_loop.h"
#include "app/parity_digest_file.h"
#include "app/roles/match_loading.h"
#include "app/roles/turn_services.h"
#include "app/session_start.h"
#include "app/state/platform_window.h"
#include "util/config.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace app::state::app_state {

using Instant = std::chrono::steady_clock::time_point;

// The start-up splash while it is shown: the earliest instant at which it may
// be left, set by its first presentation.
struct StartupSplash {
  std::optional<Instant> leave_not_before;
};

inline constexpr std::chrono::seconds kSplashHold{6};

struct Startup {
  std::optional<StartupSplash> splash;
  // The first failure of start-up as the shell's error card shows it.
  std::optional<std::string> first_error;

  // Called each time the splash was drawn and presented: the first call sets
  // the leaving instant to now plus 6 seconds; without a splash the program
  // stops.
  void mark_splash_presented(Instant now);
};

struct Diagnostics {
  std::optional<parity_digest_file::ParityDigestFile> parity_digest;
};

struct AppState {
  explicit AppState(platform_window::PlatformWindow shown_window, bool host_switch = false)
      : window(std::move(shown_window)), frames(nullptr, nullptr, host_switch) {}
  platform_window::PlatformWindow window;
  std::optional<util::config::GameConfig> config;
  match_runtime::frame_loop::FrameLoop frames;
  std::shared_ptr<assets::asset_manager::AssetStore> store;
  Diagnostics diagnostics;
  Startup startup;
  // Non-zero; the next verified match start's correlation id.
  std::uint64_t next_correlation = 1;
  // The random map the random-map screen accepted, until the next start.
  std::optional<roles::match_loading::AcceptedRandomMap> accepted_random_map;
  std::unique_ptr<roles::match_loading::MatchLoading> loading =
      std::make_unique<roles::match_loading::OpenMatchLoading>();
  session_start::ExternalLaunchProgress external_launch;
  // Polled once each before-wait turn, in order.
  std::vector<std::unique_ptr<roles::turn_services::TurnService>> services;
  // The shell page the shell returns to after a match.
  std::optional<std::uint8_t> return_page;
  // 255 until a clean quit sets 0.
  std::uint8_t exit_code = 255;
  // Set while window events are held behind a lent frame.
  bool held_input = false;
  // Input seen and pointer moved since the last frame.
  bool input_seen = false;
  bool pointer_moved = false;
  // The window is minimized or occluded.
  bool window_hidden = false;
  // Before-wait turns seen, and the frames the match service ran in them.
  std::uint64_t turns = 0;
  std::uint32_t frames_counted = 0;
  std::optional<std::string> external_launch_failure;
};

}  // namespace app::state::app_state
