/*
 * Runs start-up as a chain of steps, each returning either a further job or the finished state.
 * Step 0 reads the configuration, makes the window and opens the store; its job leads to
 * `sources_step`, whose job leads to `state_step`, which builds the AppState. What the steps share
 * travels by move in one StartupCarry, so a load that failed arrives as an empty member plus the
 * text in `first_error`. `InitializationJob::advance` moves the chain on by one step and passes
 * the held window events along, while `finish_synchronously` loops over it until nothing is
 * pending.
 */
#include "app/initialize.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "app/match_runtime/frame_pacer.h"
#include "assets/asset_manager/asset_store.h"
#include "assets/error.h"
#include "i18n/catalog.h"
#include "i18n/selection.h"
#include "util/du2_launch.h"
#include "util/log.h"
#include "util/panic.h"

namespace app::initialize {
namespace {

constexpr std::string_view kTarget = "tilmark::app::initialize";

// Returns a text key, not display text: `io_piece` looks it up. Kinds without a case of their own
// share the unreadable key.
std::string_view io_kind_label(util::IoErrorKind kind) {
  using K = util::IoErrorKind;
  switch (kind) {
    case K::NotFound:
      return "TILM:IoNotFound";
    case K::PermissionDenied:
      return "TILM:IoPermissionDenied";
    case K::AlreadyExists:
      return "TILM:IoAlreadyExists";
    case K::InvalidInput:
      return "TILM:IoInvalidInput";
    case K::InvalidData:
      return "TILM:IoInvalidData";
    case K::UnexpectedEof:
      return "TILM:IoTruncated";
    default:
      return "TILM:IoUnreadable";
  }
}

// The in-use test goes before the kind, so EBUSY gives the in-use text whatever kind the error
// carries. A system code of 0 means there is none, and the text is returned without the code
// wrapped round it.
std::string io_piece(const util::IoError& io) {
  // A file in use reads as "would block" on this platform's errno.
  const bool in_use = io.raw_os_error() == EWOULDBLOCK || io.raw_os_error() == EBUSY;
  std::string text = i18n::tr(in_use ? std::string_view("TILM:IoInUse") : io_kind_label(io.kind()));
  if (io.raw_os_error() == 0) return text;
  return i18n::tr_fill("TILM:IoOsError", {{"text", text}, {"code", io.raw_os_error()}});
}

// The asset store of the game folder; an I/O failure keeps its kind for the
// user's description.
std::shared_ptr<assets::asset_manager::AssetStore> open_store(const util::config::GameConfig& config,
                                                              const InitializeInputs& in,
                                                              std::optional<std::string>& first_error) {
  auto store = assets::asset_manager::AssetStore::create(config.paths.du2_dir, in.options.media_archive_mode);
  if (store) return std::make_shared<assets::asset_manager::AssetStore>(std::move(*store));
  std::optional<util::IoError> io;
  // Only the Io alternative fills `io`; for other asset errors it stays empty and the description
  // ends with the error's own root text.
  if (const auto* failed = std::get_if<assets::AssetError::Io>(&store.error().value)) io = failed->error;
  util::Error error = util::Error(store.error().message()).context(i18n::tr("TILM:CannotLoadArchives"));
  note_startup_failure(error, first_error, io);
  return nullptr;
}

}  // namespace

// Defined here because the header only forward-declares InitializationJob at that point, and the
// unique_ptr to it needs the complete type to be destroyed.
InitializationStep::InitializationStep(InitializationStep&&) noexcept = default;
InitializationStep& InitializationStep::operator=(InitializationStep&&) noexcept = default;
InitializationStep::~InitializationStep() = default;

InitializationStep InitializationStep::pending(PlatformWindow window, NextStep step) {
  InitializationStep out;
  out.job = std::make_unique<InitializationJob>(
      InitializationJob{.held_events = {}, .window = std::move(window), .next_step = std::move(step)});
  return out;
}

InitializationStep InitializationStep::ready(std::unique_ptr<AppState> state, std::vector<WindowEvent> events) {
  InitializationStep out;
  out.finished.emplace(Ready{.events = std::move(events), .state = std::move(state)});
  return out;
}

// Each pass consumes the current job and replaces `step` with its outcome, so an error ends the
// loop as surely as a finished step does. It never looks at `may_advance`.
util::Result<Ready> InitializationStep::finish_synchronously(util::Result<InitializationStep> step) {
  while (step && step->is_pending()) step = InitializationJob::advance(std::move(*step->job));
  if (!step) return std::unexpected(std::move(step.error()));
  return std::move(*step->finished);
}

util::Result<InitializationStep> InitializationJob::advance(InitializationJob job) {
  // The step is freed once it ran; the job's window handle with the job.
  auto step = std::exchange(job.next_step, nullptr);
  util::Result<InitializationStep> outcome = step();
  step = nullptr;
  if (!outcome) return outcome;
  if (outcome->finished) {
    auto& events = outcome->finished->events;
    // Held events go in front because they arrived first: held A, B and own C become A, B, C.
    events.insert(events.begin(), job.held_events.begin(), job.held_events.end());
  } else {
    outcome->job->held_events = std::move(job.held_events);
  }
  return outcome;
}

// Only neighbours are compared: "A", "A", "B" gives "A: B", while "A", "B", "A" keeps all three.
// `previous` points into `pieces`, which must therefore not change during the loop.
std::string describe_startup_error(const util::Error& error, const std::optional<util::IoError>& root_io) {
  std::vector<std::string> pieces = error.contexts();
  pieces.push_back(root_io ? io_piece(*root_io) : error.root());
  std::string out;
  const std::string* previous = nullptr;
  for (const std::string& piece : pieces) {
    if (previous && *previous == piece) continue;
    if (previous) out += ": ";
    out += piece;
    previous = &piece;
  }
  return out;
}

// The log gets the error's full message, while the user's text is built only for the first
// failure; later ones are only logged.
void note_startup_failure(const util::Error& error, std::optional<std::string>& first_error,
                          const std::optional<util::IoError>& root_io) {
  util::log::warn(kTarget, "{}", error.message());
  if (!first_error) first_error = describe_startup_error(error, root_io);
}

platform::event_loop::Size launch_window_size(const InitializeInputs& in) {
  // Tested first, so a requested 800 x 600 is kept as it is; only a saved one is replaced.
  if (in.requested_size) return *in.requested_size;
  if (!in.saved_size || *in.saved_size == platform::event_loop::Size{800, 600}) return kDefaultWindowSize;
  return *in.saved_size;
}

// A retail folder override only lifts the quickplay test; the other conditions still apply. A
// headless run has no splash either.
bool splash_wanted(const InitializeInputs& in, bool quickplay_set, bool error_recorded) {
  if (!in.retail_directory && quickplay_set) return false;
  return !in.external_launch_pending && !in.requested_size && !in.headless && !error_recorded;
}

std::uint32_t startup_seed() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits of the nanosecond count, which wrap about every 4.3 seconds.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

util::Result<InitializationStep> initialize(const InitializeInputs& in, platform::event_loop::ActiveEventLoop& loop) {
  StartupCarry carry;
  carry.config = startup_asset_or_error(util::config::GameConfig::load(), carry.first_error);
  if (carry.config && in.retail_directory) {
    // If the override fails, the loaded configuration is dropped too, so the text set-up and the
    // store below are skipped.
    carry.config = startup_asset_or_error(carry.config->with_retail_directory(*in.retail_directory), carry.first_error);
  }
  if (carry.config) carry.config->use_du2_mode(false);
  if (util::du2_launch::enabled()) util::log::info(kTarget, "DU2 mode for this start");
  // Comes before the store is opened, because `open_store` takes its error text from the catalog.
  if (carry.config) (void)i18n::init(carry.config->paths.settings_dir, std::nullopt);

  std::optional<PlatformWindow> window;
  if (in.headless) {
    window = PlatformWindow::headless(launch_window_size(in));
  } else {
    platform::event_loop::WindowAttributes attributes{
        .title = std::string(in.requested_size ? kHiddenRunTitle : kWindowTitle),
        .inner_size = launch_window_size(in),
        .visible = !in.requested_size && !in.invisible_spawn_window,
        .fullscreen = false};
    auto made = loop.create_window(attributes);
    // The one failure here that ends start-up; failed loads are recorded in `carry` instead.
    if (!made) return std::unexpected(std::move(made.error()));
    (*made)->set_cursor_visible(false);
    window = PlatformWindow::windowed(std::move(*made));
  }

  if (carry.config) carry.store = open_store(*carry.config, in, carry.first_error);

  const bool quickplay = std::getenv("DU2_QUICKPLAY") != nullptr;
  // Asked after the store was opened, so an archive failure also suppresses the splash.
  if (splash_wanted(in, quickplay, carry.first_error.has_value())) {
    // The splash is shown; no renderer draws it yet, so it is never
    // presented and holds no leaving instant.
    carry.splash.emplace();
    util::log::warn(kTarget, "Initial startup present deferred: no surface frame");
  } else if (in.external_launch_pending) {
    util::log::info(kTarget, "External launch: process-start splash skipped");
  }

  carry.switches.seed = startup_seed();
  if (in.requested_size) carry.switches.fixed_surface = std::pair{in.requested_size->width, in.requested_size->height};
  carry.switches.audio_on = in.options.audio_enabled;
  carry.switches.eva_quiet = in.options.theme_and_eva_quiet;
  carry.switches.quickplay_allowed = !in.external_launch_pending && !in.requested_size && !in.headless;

  // Copied before `window` is moved away: the job keeps one handle and the closure takes the other
  // to the next step. The closure is mutable because it moves its captures out, so it can run only
  // once.
  PlatformWindow next = *window;
  return InitializationStep::pending(std::move(*window), [next = std::move(next), carry = std::move(carry)]() mutable {
    return sources_step(std::move(next), std::move(carry));
  });
}

util::Result<InitializationStep> sources_step(PlatformWindow window, StartupCarry carry) {
  // The process assets' INI sources belong to match loading, which has not
  // landed: the step only carries step 0's work onward.
  PlatformWindow next = window;
  return InitializationStep::pending(std::move(window), [next = std::move(next), carry = std::move(carry)]() mutable {
    return state_step(std::move(next), std::move(carry));
  });
}

util::Result<InitializationStep> state_step(PlatformWindow window, StartupCarry carry) {
  auto state = std::make_unique<AppState>(std::move(window), false);
  state->config = std::move(carry.config);
  state->store = std::move(carry.store);
  state->startup.splash = carry.splash;
  state->startup.first_error = std::move(carry.first_error);
  // Two layers: an empty optional means no sink to set up, and a present one holds the sink or an
  // error. The error is only logged, so start-up still finishes.
  if (auto sink = parity_digest_file::ParityDigestFile::from_env()) {
    if (*sink) {
      util::log::info(kTarget, "parity digest capture -> {}", (*sink)->path().string());
      state->diagnostics.parity_digest.emplace(std::move(**sink));
    } else {
      util::log::error(kTarget, "parity digest sink could not be opened: {}", sink->error().message());
    }
  }
  // Passes no events of its own; `advance` adds the held ones afterwards.
  return InitializationStep::ready(std::move(state));
}

}  // namespace app::initialize
