#pragma once

// The choice of the launch mode from the command line (after the one-shot
// tools declined it): the mod choice is taken out first, then a map
// picture, a replay, a capture, the retail switches' stop, a spawn or the
// ordinary launch. The replay, capture and map-picture requests are read by
// parsers that are not built yet: choosing one of those modes answers that.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/launch/mod_switch.h"
#include "app/launch/retail_switches.h"
#include "util/error.h"

namespace app::entry::launch_mode {

enum class LaunchKind : std::uint8_t { Normal, Spawn, Replay, Exit, ShellCapture, TacticalCapture, MapPicture };

struct AppLaunchMode {
  LaunchKind kind = LaunchKind::Normal;
  // Normal and Spawn.
  launch::retail_switches::RetailStartupOptions options;
  // Exit: true for an invalid -X switch, false for the usage.
  bool invalid_switch = false;
};

struct LaunchChoice {
  AppLaunchMode mode;
  std::optional<launch::mod_switch::ModSwitch> mod;
};

util::Result<LaunchChoice> choose_launch_mode(std::vector<std::string> arguments);

// Prints the usage or the invalid-switch message on `out`.
void print_exit(bool invalid_switch, std::ostream& out);

}  // namespace app::entry::launch_mode
