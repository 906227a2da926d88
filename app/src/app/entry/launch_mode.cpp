/*
 * Turns the command line into a LaunchChoice by a chain of tests in which the first match decides.
 * The mod switch is removed before the other tests, so their checks of the first argument work on
 * the list without it. The retail switches are consumed near the end, and what they leave must be
 * empty or a lone spawn flag. print_exit serves the Exit kind, whose two outcomes print a text and
 * start no game.
 */
#include "app/entry/launch_mode.h"

#include <fmt/format.h>

#include <algorithm>

#include "i18n/text.h"
#include "util/log.h"
#include "util/quoted.h"

namespace app::entry::launch_mode {
namespace {

constexpr std::string_view kTarget = "tilmark::entry";

bool any_is(const std::vector<std::string>& arguments, std::string_view flag) {
  return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

bool is_spawn(const std::string& argument) {
  // Exactly six bytes, with ASCII letters folded by hand so that no locale takes part: "-spawn"
  // and "-Spawn" match, "-SPAWNX" does not.
  if (argument.size() != 6 || !i18n::is_valid_utf8(argument)) return false;
  std::string upper = argument;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper == "-SPAWN";
}

// The capture and replay requests' parsers are not built yet.
util::Error not_built(std::string_view flag) { return util::Error(fmt::format("{} is not built yet", flag)); }

// The shell-capture parser over arguments that hold no other launch mode:
// none finds no request.
util::Result<void> no_shell_capture(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  if (arguments.front() == "--shell-capture") return std::unexpected(not_built("--shell-capture"));
  return util::fail("unknown argument {}; ordinary TILMARK launch takes no arguments",
                    util::quoted::debug(arguments.front()));
}

}  // namespace

util::Result<LaunchChoice> choose_launch_mode(std::vector<std::string> arguments) {
  auto mod = launch::mod_switch::take_switch(arguments);
  if (!mod) return std::unexpected(std::move(mod.error()));
  LaunchChoice choice{.mode = {}, .mod = std::move(*mod)};
  if (!arguments.empty() && arguments.front() == "--map-picture") return std::unexpected(not_built("--map-picture"));
  if (any_is(arguments, "--replay") || any_is(arguments, "--replay-capture")) {
    // any_is found a match, so the list is not empty and front() is valid.
    if (arguments.front() != "--replay") return util::fail("--replay must be first");
    return std::unexpected(not_built("--replay"));
  }
  if (any_is(arguments, "--tactical-capture") || any_is(arguments, "--shell-capture")) {
    if (arguments.front() == "--tactical-capture") return std::unexpected(not_built("--tactical-capture"));
    // The list holds a capture flag, so no_shell_capture cannot succeed here: it reports
    // --shell-capture or, as unknown, whatever argument stands first.
    if (auto none = no_shell_capture(arguments); !none) return std::unexpected(std::move(none.error()));
  }
  auto consumed = launch::retail_switches::consume_retail_switches(arguments);
  // A stop asked for by the retail switches wins over leftover arguments, which are not examined.
  if (consumed.options.exit) {
    choice.mode.kind = LaunchKind::Exit;
    choice.mode.invalid_switch = *consumed.options.exit == launch::retail_switches::StartupExit::InvalidSwitch;
    return choice;
  }
  // A rest of {"-spawn"} is a spawn; {"-spawn", "x"} or two spawn flags reach the last error,
  // while {"x"} is reported as an unknown argument.
  const auto spawns = std::count_if(consumed.rest.begin(), consumed.rest.end(), is_spawn);
  if (spawns == 1 && consumed.rest.size() == 1) {
    choice.mode = {.kind = LaunchKind::Spawn, .options = consumed.options, .invalid_switch = false};
    return choice;
  }
  if (spawns == 0) {
    if (auto none = no_shell_capture(consumed.rest); !none) return std::unexpected(std::move(none.error()));
    choice.mode = {.kind = LaunchKind::Normal, .options = consumed.options, .invalid_switch = false};
    return choice;
  }
  return util::fail("-SPAWN cannot be combined with other launch modes or unknown arguments");
}

void print_exit(bool invalid_switch, std::ostream& out) {
  if (invalid_switch) {
    util::log::warn(kTarget,
                    "Invalid option switch: an -X switch had something other than Q after it, so the game did not "
                    "start.");
    out << "***FATAL*** String Manager failed to initilaized properly\n";
  } else {
    out << launch::retail_switches::usage_text() << '\n';
  }
  out.flush();
}

}  // namespace app::entry::launch_mode
