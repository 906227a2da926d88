#include "rules/onyx_warhead.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::onyx_warhead {

HouseSelector read_house_selector(HouseSelector current, const ini_parser::IniSection& section, std::string_view key) {
  onyx_switch::OnyxReads onyx;
  return section.read_string_with(key, 2048, current, [](HouseSelector running, std::string_view text) {
    for (std::size_t i = 0; i < kHouseSelectorNames.size(); ++i) {
      if (util::ascii::equals_ignore_case(text, kHouseSelectorNames[i])) return static_cast<HouseSelector>(i);
    }
    return running;
  });
}

void OnyxWarheadRules::read_pass(const ini_parser::IniSection& section, const ResolvedSparkles& resolved_sparkles) {
  onyx_switch::OnyxReads onyx;
  duration = section.read_onyx_int("EMP.Duration", duration);
  cap = section.read_onyx_int("EMP.Cap", cap);
  if (resolved_sparkles) sparkles = *resolved_sparkles;
  affects_enemies = section.read_onyx_bool("AffectsEnemies", affects_enemies);
  affects_owner = section.read_onyx_nullable_bool("AffectsOwner", affects_owner);
  kill_driver.enabled = section.read_onyx_bool("KillDriver", kill_driver.enabled);
  kill_driver.kill_below_percent =
      section.read_onyx_double_bits("KillDriver.KillBelowPercent", kill_driver.kill_below_percent);
  kill_driver.chance = section.read_onyx_double_bits("KillDriver.Chance", kill_driver.chance);
  kill_driver.owner = read_house_selector(kill_driver.owner, section, "KillDriver.Owner");
  kill_driver.remove_veterancy = section.read_onyx_bool("KillDriver.RemoveVeterancy", kill_driver.remove_veterancy);
  effects_require_damage = section.read_onyx_bool("EffectsRequireDamage", effects_require_damage);
  effects_require_verses = section.read_onyx_bool("EffectsRequireVerses", effects_require_verses);
}

bool OnyxWarheadRules::can_affect_house(bool has_owner, bool same_house, bool allied, bool allies_default) const {
  if (!has_owner) return true;
  if (same_house && affects_owner) return *affects_owner;
  if (allied) return allies_default;
  return affects_enemies;
}

}  // namespace rules::onyx_warhead
