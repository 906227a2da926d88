/*
 * Splits the launch arguments in one pass into the mod choice and the rest, and replaces the
 * caller's list only when the whole scan succeeds.
 */
#include "app/launch/mod_switch.h"

namespace app::launch::mod_switch {

util::Result<std::optional<ModSwitch>> take_switch(std::vector<std::string>& arguments) {
  std::optional<ModSwitch> found;
  std::vector<std::string> rest;
  rest.reserve(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument != "--mod" && argument != "--no-mod") {
      rest.push_back(argument);
      continue;
    }
    if (found) return util::fail("give --mod or --no-mod once");
    if (argument == "--no-mod") {
      found = NoMod{};
      continue;
    }
    if (i + 1 >= arguments.size()) return util::fail("--mod needs the name of a folder in Mods");
    // The increment consumes the folder, so "--mod --no-mod" picks a folder called "--no-mod".
    found = UseMod{arguments[++i]};
  }
  arguments = std::move(rest);
  return found;
}

}  // namespace app::launch::mod_switch
