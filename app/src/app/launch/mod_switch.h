#pragma once

// The command line's mod choice: "--mod <folder>" or "--no-mod", taken out
// of the launch arguments before the launch mode is chosen.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/error.h"

namespace app::launch::mod_switch {

struct UseMod {
  std::string folder;
  friend bool operator==(const UseMod&, const UseMod&) = default;
};
struct NoMod {
  friend bool operator==(const NoMod&, const NoMod&) = default;
};
using ModSwitch = std::variant<UseMod, NoMod>;

// Removes the switch (and the folder after --mod) from the arguments.
util::Result<std::optional<ModSwitch>> take_switch(std::vector<std::string>& arguments);

}  // namespace app::launch::mod_switch
