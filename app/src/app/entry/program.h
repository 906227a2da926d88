#pragma once

// The program's start-up after the one-shot tools declined the arguments:
// enter the data folder, start logging, write the banner, choose the launch
// mode and run it in the event loop; the run's status or error comes back.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/entry/launch_mode.h"
#include "app/platform/event_loop.h"
#include "util/error.h"

namespace app::entry::program {

util::Result<int> run_after_tools(const std::vector<std::string>& arguments);

// Makes the user's settings folder the working folder; false when it could
// not be used (a message on standard error when it could not be made or
// entered).
bool enter_data_folder();

// "map-picture" for a map-picture invocation, "du2" otherwise.
std::string_view log_stem(const std::vector<std::string>& arguments);

// Starts the file logger (else one on standard error) and the panic hook;
// the log file's path when a file logger runs.
std::optional<std::filesystem::path> init_logging(std::string_view stem);

// The banner's lines, in order.
std::vector<std::string> banner_lines(const std::optional<std::filesystem::path>& log_file);
void log_banner(const std::optional<std::filesystem::path>& log_file);

// Chooses the launch mode and runs it over the SDL event loop.
util::Result<int> run(const std::vector<std::string>& arguments);
// Builds the application for the mode and runs it over the source.
util::Result<int> run_with(const launch_mode::LaunchChoice& choice, platform::event_loop::EventSource& source);
// Logs an error and flushes the logger; the outcome unchanged.
util::Result<int> finish(util::Result<int> outcome);

}  // namespace app::entry::program
