#pragma once

// The system's own computer player's rules.

#include "rules/ini_cow.h"

namespace rules::tilm_ai {

// A mod's scenario root: unchanged when its [General] has a "TilmAI" key,
// otherwise with "TilmAI=no" added to [General].
ini_cow::IniCow mod_scenario_root(ini_cow::IniCow root);

}  // namespace rules::tilm_ai
