/*
 * Reads a building's upgrade keys from its rules section and the slot art from its art section.
 * Passes accumulate: a missing key leaves what an earlier pass set.
 */
#include "rules/building_upgrade.h"

#include <string>

#include "rules/ini_parser.h"

namespace rules::building_upgrade {

void BuildingPowerUpArt::read_pass(const ini_parser::IniSection& art, std::size_t index) {
  // Slots count from 0 but keys from 1, so index 0 reads "PowerUp1Anim".
  const std::string prefix = "PowerUp" + std::to_string(index + 1);
  if (std::string name = art.read_string(prefix + "Anim", "", 16); !name.empty()) normal_name = std::move(name);
  if (std::string name = art.read_string(prefix + "DamagedAnim", "", 16); !name.empty()) {
    damaged_name = std::move(name);
  }
  location[0] = art.read_int(prefix + "LocXX", location[0]);
  location[1] = art.read_int(prefix + "LocYY", location[1]);
  location[2] = art.read_int(prefix + "LocZZ", location[2]);
  y_sort = art.read_int(prefix + "YSort", y_sort);
}

void BuildingUpgradeRules::read_pass(const ini_parser::IniSection& section, const ini_parser::IniSection& art) {
  if (std::string name = section.read_string("PowersUpBuilding", "", 24); !name.empty()) host = std::move(name);
  level = section.read_int("PowersUpToLevel", level);
  slots = section.read_int("Upgrades", slots);
  for (std::size_t i = 0; i < power_up_art.size(); ++i) {
    // Uses the slot count just read: 2 reads slots 0 and 1, and above 3 still reads three. The
    // cast keeps the comparison signed, so a negative count reads none.
    if (slots >= static_cast<std::int32_t>(i) + 1) power_up_art[i].read_pass(art, i);
  }
}

}  // namespace rules::building_upgrade
