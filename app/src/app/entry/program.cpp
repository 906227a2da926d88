/*
 * Carries a launch from raw arguments to an exit status. run_after_tools enters the data folder
 * before logging starts, logs the banner, then lets run choose the mode and create the SDL source,
 * and run_with build the App and drive it. Errors travel back as util::Result values to finish,
 * which logs them and flushes; an exception from the event loop is reported in run_with and thrown
 * on, past finish.
 */
#include "app/entry/program.h"

#include <cstdio>
#include <iostream>

#include <fmt/format.h>

#include "app/build_identity.h"
#include "app/handler.h"
#include "app/system_dialog.h"
#include "i18n/selection.h"
#include "sim/parallel/worker_pool.h"
#include "util/android_memory.h"
#include "util/config.h"
#include "util/log.h"
#include "util/logging.h"
#include "util/single_instance.h"

namespace app::entry::program {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kTarget = "tilmark::entry";

void to_stderr(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

}  // namespace

bool enter_data_folder() {
  // One error code serves all the steps. The link's target is thrown away: what counts is whether
  // it could be read, and a failure there returns false without a message.
  std::error_code failed;
  (void)fs::read_symlink("/proc/self/exe", failed);
  if (failed) return false;
  auto folder = util::config::default_settings_dir();
  if (!folder) return false;
  // The folder is entered only if it could be made, so a failure of either step reaches the same
  // message below with its own reason.
  fs::create_directories(*folder, failed);
  // Made with permission bits 0777 (less the process's mask).
  if (!failed) fs::current_path(*folder, failed);
  if (failed) {
    to_stderr(fmt::format("Cannot use the data folder {}: {}\n", folder->string(), failed.message()));
    return false;
  }
  return true;
}

std::string_view log_stem(const std::vector<std::string>& arguments) {
  return !arguments.empty() && arguments.front() == "--map-picture" ? "map-picture" : "du2";
}

std::optional<fs::path> init_logging(std::string_view stem) {
  std::optional<fs::path> log_file;
  if (auto path = util::logging::init_file_logger(stem)) {
    to_stderr(fmt::format("Logging to {}\n", path->string()));
    log_file = *path;
  } else {
    to_stderr(fmt::format("Failed to initialize file logger: {}\n", path.error().message()));
    (void)util::logging::init_stderr_logger("info");
  }
  // The hook is installed after either logger; with the one on standard error log_file is empty,
  // so the hook gets no path.
  util::logging::install_panic_hook(log_file, system_dialog::report_panic);
  return log_file;
}

std::vector<std::string> banner_lines(const std::optional<fs::path>& log_file) {
  std::vector<std::string> lines = {
      "TILMARK 0.4.8 starting (ios/aarch64)", fmt::format("Multiplayer build: {}", build_identity::version_text()),
      "Helios support compiled in: false",    "NPatch support: in every build, from the game's data",
      "TilmX support compiled in: false",
  };
  if (log_file) lines.push_back(fmt::format("Log file: {}", log_file->string()));
  return lines;
}

void log_banner(const std::optional<fs::path>& log_file) {
  for (const std::string& line : banner_lines(log_file)) util::log::info(kTarget, "{}", line);
  util::android_memory::watch();
}

util::Result<int> run_with(const launch_mode::LaunchChoice& choice, platform::event_loop::EventSource& source) {
  using launch_mode::LaunchKind;
  // Runs for each mode that gets here, before any App exists.
  sim::parallel::start_worker_pool();
  const LaunchKind kind = choice.mode.kind;
  if (kind == LaunchKind::Normal) {
    // Only an ordinary launch turns on fatal dialogs and sets up the interface language; a spawn
    // is started by another program and reports through its result file.
    system_dialog::enable_fatal_messages();
    (void)i18n::init(std::nullopt, std::nullopt);
  }
  if (kind == LaunchKind::Exit) {
    launch_mode::print_exit(choice.mode.invalid_switch, std::cout);
    return 1;
  }
  // The guard is declared before the App, so on return the App is destroyed first and the instance
  // lock is released after it.
  std::optional<util::single_instance::InstanceGuard> lock;
  if (kind == LaunchKind::Normal || kind == LaunchKind::Spawn || kind == LaunchKind::Replay) {
    auto acquired = util::single_instance::acquire();
    if (!acquired) {
      // For the player a second ordinary launch is no error and ends with status 0, but a spawn
      // must fail, since its session would not start.
      if (kind != LaunchKind::Normal) {
        return util::fail("cannot start an external session or replay while another TILMARK instance is running");
      }
      util::log::info(kTarget, "TILMARK is already running — raised the existing window");
      return 0;
    }
    lock.emplace(std::move(*acquired));
  }
  std::unique_ptr<handler::App> app;
  if (kind == LaunchKind::Normal) {
    util::log::info(kTarget, "Retail startup switches: {}", launch::retail_switches::debug_form(choice.mode.options));
    app = std::make_unique<handler::App>(choice.mode.options);
  } else if (kind == LaunchKind::Spawn) {
    auto spawned = handler::App::new_spawn(choice.mode.options);
    if (!spawned) return std::unexpected(std::move(spawned.error()));
    app = std::move(*spawned);
  } else {
    return util::fail("this launch mode is not built yet");
  }
  // Both setters come before the loop: the App keeps the proxy and hands it to the frame host once
  // start-up has made its state.
  app->set_mod_switch(choice.mod);
  app->set_proxy(source.proxy());
  try {
    platform::event_loop::run(source, *app);
  } catch (const std::exception& failure) {
    // A failure raised again from the simulation thread: keep what the
    // replay recorded, tell the player, and let it go on.
    app->save_replay_after_panic();
    system_dialog::report_reraised_panic(failure.what());
    throw;
  }
  auto status = app->finish_run();
  if (!status) return std::unexpected(std::move(status.error()));
  util::log::info("tilmark::app::handler", "TILMARK shut down cleanly");
  return static_cast<int>(*status);
}

util::Result<int> run(const std::vector<std::string>& arguments) {
  auto choice = launch_mode::choose_launch_mode(arguments);
  if (!choice) return std::unexpected(std::move(choice.error()));
  // Answered before the SDL source is created, so printing the usage needs no window system.
  if (choice->mode.kind == launch_mode::LaunchKind::Exit) {
    launch_mode::print_exit(choice->mode.invalid_switch, std::cout);
    return 1;
  }
  auto source = platform::event_loop::create_sdl_source();
  if (!source) return std::unexpected(std::move(source.error()));
  return run_with(*choice, **source);
}

util::Result<int> finish(util::Result<int> outcome) {
  // Flushes on success too, so the last lines of an ordinary run reach the log.
  if (!outcome) util::log::error(kTarget, "TILMARK exited with an error: {}", outcome.error().message());
  util::log::flush();
  return outcome;
}

util::Result<int> run_after_tools(const std::vector<std::string>& arguments) {
  // The result is ignored on purpose of the flow here: when the folder cannot be used, the run
  // goes on in the working folder it already has.
  enter_data_folder();
  const auto log_file = init_logging(log_stem(arguments));
  log_banner(log_file);
  return finish(run(arguments));
}

}  // namespace app::entry::program
