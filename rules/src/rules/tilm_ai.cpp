#include "rules/tilm_ai.h"

#include "util/panic.h"

namespace rules::tilm_ai {

ini_cow::IniCow mod_scenario_root(ini_cow::IniCow) {
  util::invariant_failed("tilm_ai::mod_scenario_root is not built yet");
}

}  // namespace rules::tilm_ai
