// The tilmark executable's entry.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/entry/program.h"
#include "app/frontend/command_line_tools.h"
#include "sim/parallel/worker_pool.h"
#include "util/du2_launch.h"
#include "util/launch_ticket.h"

namespace {

int report_error(const util::Error& error) {
  std::string line = fmt::format("Error: {}\n", error.message());
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

int run(const std::vector<std::string>& args) {
  if (auto answer = app::frontend::run_one_shot_tools(args, std::cout)) {
    if (!*answer) return report_error(answer->error());
    return **answer;
  }
  auto status = app::entry::program::run_after_tools(args);
  if (!status) return report_error(status.error());
  if (*status < 0 || *status > 255)
    return report_error(util::Error(fmt::format("exit code {} is not a process status", *status)));
  return *status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  util::launch_ticket::take_from_env();
  sim::parallel::start_worker_pool();
  util::du2_launch::configure(args);
  // The last guard: errors are values everywhere below, so an exception
  // here is a fault; it ends the program with a message, not an abort.
  try {
    return run(args);
  } catch (const std::exception& e) {
    return report_error(util::Error(fmt::format("unexpected failure: {}", e.what())));
  } catch (...) {
    return report_error(util::Error("unexpected failure"));
  }
}
