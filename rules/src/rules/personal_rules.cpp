#include "rules/personal_rules.h"

#include "util/panic.h"

namespace rules::personal_rules {

ini_cow::IniCow PersonalRules::scenario_root(const ini_parser::IniFile&) const {
  util::invariant_failed("PersonalRules::scenario_root is not built yet");
}

std::optional<std::uint32_t> PersonalRules::compatibility_crc() const {
  util::invariant_failed("PersonalRules::compatibility_crc is not built yet");
}

}  // namespace rules::personal_rules
