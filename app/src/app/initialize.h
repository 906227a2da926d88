#pragma once

// Start-up in steps. The first resume runs step 0 (`initialize`: the game
// configuration, the window, the asset store and the splash decision) and
// hands the rest to a job that runs one step per event-loop iteration: the
// sources step, then the state step that builds the AppState. The window
// events that arrive meanwhile are held by the job and handed back, in
// arrival order, with the finished state. A failed load never stops start-up:
// it is logged, the first one becomes the start-up error the shell shows, and
// what needed it stays empty.
//
// Not built yet here, since their owners have not landed: the settings
// profile and its legacy import, the launcher sign-in, personal rules, mods,
// the GPU context and renderer parts, the string table and fonts, the
// splash's drawing, and the process assets' INI sources (the sources step
// only carries what step 0 built).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/launch/retail_switches.h"
#include "app/platform/event_loop.h"
#include "app/state/app_state.h"
#include "app/state/platform_window.h"
#include "util/error.h"
#include "util/io_error.h"

namespace app::initialize {

using platform::event_loop::WindowEvent;
using state::app_state::AppState;
using state::platform_window::PlatformWindow;

struct InitializationJob;

// What a finished start-up hands over: the window events still to replay
// (the held ones first) and the state.
struct Ready {
  std::vector<WindowEvent> events;
  std::unique_ptr<AppState> state;
};

struct InitializationStep {
  InitializationStep(InitializationStep&&) noexcept;
  InitializationStep& operator=(InitializationStep&&) noexcept;
  ~InitializationStep();

  using NextStep = std::move_only_function<util::Result<InitializationStep>()>;
  // Pending: a job over the window with the step, no held events, not yet
  // allowed to advance.
  static InitializationStep pending(PlatformWindow window, NextStep step);
  static InitializationStep ready(std::unique_ptr<AppState> state, std::vector<WindowEvent> events = {});

  bool is_pending() const { return job != nullptr; }

  // Runs the remaining steps back to back (whatever the jobs' flags say):
  // the Ready step, or the first error.
  static util::Result<Ready> finish_synchronously(util::Result<InitializationStep> step);

  // Exactly one is set.
  std::unique_ptr<InitializationJob> job;
  std::optional<Ready> finished;

 private:
  InitializationStep() = default;
};

struct InitializationJob {
  // Events for this job's window that arrived while it was held.
  std::vector<WindowEvent> held_events;
  PlatformWindow window;
  InitializationStep::NextStep next_step;
  // Set at the start of every loop iteration; only then does the before-wait
  // turn advance the job.
  bool may_advance = false;

  // Runs the step once. An error drops the held events; a Ready step gets
  // them before its own; a next job takes them in place of its own.
  static util::Result<InitializationStep> advance(InitializationJob job);
};

// What step 0 hands to the state step besides the window.
struct StartupSwitches {
  std::uint32_t seed = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> fixed_surface;
  bool music_output = false;
  bool sound_output = false;
  bool audio_on = false;
  bool eva_quiet = false;
  bool consume_intro_marker = false;
  bool play_intro = false;
  bool play_logo_movie = false;
  bool quickplay_allowed = false;
  bool mods_finish_flag = false;
};

// Everything the steps carry onward to the state.
struct StartupCarry {
  std::optional<util::config::GameConfig> config;
  std::shared_ptr<assets::asset_manager::AssetStore> store;
  std::optional<state::app_state::StartupSplash> splash;
  std::optional<std::string> first_error;
  StartupSwitches switches;
};

// The user's description of an error chain, outermost first: an I/O error
// at the root becomes the interface text of its kind (with its system code,
// when it has one); every other piece is its own text; a piece equal to the
// one before it is skipped; the pieces are joined by ": ".
std::string describe_startup_error(const util::Error& error, const std::optional<util::IoError>& root_io = {});

// Logs a failed load as a warning and records it as the first start-up
// error when none is recorded yet.
void note_startup_failure(const util::Error& error, std::optional<std::string>& first_error,
                          const std::optional<util::IoError>& root_io = {});

// The start-up path's way of turning a failed load into "absent".
template <class T>
std::optional<T> startup_asset_or_error(util::Result<T> loaded, std::optional<std::string>& first_error) {
  if (loaded) return std::move(*loaded);
  note_startup_failure(loaded.error(), first_error);
  return std::nullopt;
}

// What the resume handler gathers for step 0.
struct InitializeInputs {
  // Captures and hidden runs draw to a surface of this size, in a window
  // that is never shown; a run without a visible window uses the headless
  // stand-in.
  std::optional<platform::event_loop::Size> requested_size{};
  bool headless = false;
  launch::retail_switches::RetailStartupOptions options{};
  bool external_launch_pending = false;
  std::optional<std::filesystem::path> retail_directory{};
  bool invisible_spawn_window = false;
  // A saved screen size of the settings profile.
  std::optional<platform::event_loop::Size> saved_size{};
};

inline constexpr std::string_view kWindowTitle = "Zar Idari 2";
inline constexpr std::string_view kHiddenRunTitle = "TILMARK hidden run 0.4.8";
inline constexpr platform::event_loop::Size kDefaultWindowSize{1024, 768};

// The window's size: the requested one, else the saved one, where 800 x 600
// counts as 1024 x 768, else 1024 x 768.
platform::event_loop::Size launch_window_size(const InitializeInputs& in);
// Whether the splash is shown: not with DU2_QUICKPLAY set (looked at only
// without a retail folder override), an external launch, a requested
// surface, or a start-up error already recorded.
bool splash_wanted(const InitializeInputs& in, bool quickplay_set, bool error_recorded);

// Step 0: the configuration, the window, the asset store and the splash;
// the job of the sources step over the window, or the error that ends
// start-up (a window that could not be made).
util::Result<InitializationStep> initialize(const InitializeInputs& in, platform::event_loop::ActiveEventLoop& loop);

// The steps after step 0, carrying what it built.
util::Result<InitializationStep> sources_step(PlatformWindow window, StartupCarry carry);
util::Result<InitializationStep> state_step(PlatformWindow window, StartupCarry carry);

// A seed for the shell from the clock.
std::uint32_t startup_seed();

}  // namespace app::initialize
