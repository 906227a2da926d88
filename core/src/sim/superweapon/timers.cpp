/*
 * Turns the registry's instances into a list of timer rows as of `now`. The registry is only read,
 * and the rows are copies, so they must be built again for a later frame.
 */
#include "sim/superweapon/timers.h"

#include <algorithm>

#include "rules/ruleset/rule_set.h"
#include "rules/superweapon_type.h"

namespace sim::superweapon::timers {

std::vector<SuperTimerView> super_timer_views(const intern::StringInterner& interner,
                                              const registry::SuperWeapons& supers,
                                              const rules::ruleset::RuleSet& rules, std::int32_t now) {
  std::vector<SuperTimerView> views;
  for (const auto& [house, instances] : supers.houses) {
    for (const auto& [type_id, instance] : instances) {
      if (!instance.is_active || !instance.timer_place) continue;
      const auto* type = rules.super_weapon(interner.name(type_id));
      std::int32_t recharge = instance.custom_recharge_time;
      // -1 means no recharge time of its own, so a custom time of 0 is kept and does not fall back
      // to the type.
      if (recharge == -1) recharge = type != nullptr ? type->recharge_time : 0;
      views.push_back({house.value, type_id.value, static_cast<std::uint32_t>(instance.charge_remaining(now)),
                       static_cast<std::uint32_t>(recharge), *instance.timer_place, instance.is_suspended,
                       instance.is_ready});
    }
  }
  // Rows were pushed in house and type order, which a plain sort could lose among equal places.
  std::ranges::stable_sort(views, {}, &SuperTimerView::place);
  return views;
}

}  // namespace sim::superweapon::timers
