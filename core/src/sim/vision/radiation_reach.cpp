/*
 * Both functions start from the cell's (site id, level) pairs in the radiation state and change
 * nothing there. The first walks them until one site passes the tests of level, warhead and delay;
 * the second sorts its own list of them by level.
 */
#include "sim/vision/radiation_reach.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "rules/ruleset/rule_set.h"

namespace sim::vision::radiation {

namespace {

constexpr std::string_view kDefaultWarhead = "<RadiationDefault>";

}  // namespace

bool radiation_reaches(const RadiationState& state, std::uint16_t x, std::uint16_t y, std::uint32_t frame,
                       const rules::ruleset::RuleSet& rules, bool building) {
  for (const auto& [id, level] : state.cell_site_levels(x, y)) {
    if (level < 1) continue;
    const RadSite* site = state.site(id);
    if (site == nullptr) continue;
    const auto effective = rules.effective_radiation(site->rad_type ? std::optional<std::string_view>(*site->rad_type)
                                                                    : std::optional<std::string_view>());
    const bool named = !effective.site_warhead.empty() && rules.warhead(effective.site_warhead) != nullptr;
    // The default warhead matters only when the site's own name is empty or unknown to the rules.
    if (!named && rules.warhead(kDefaultWarhead) == nullptr) continue;
    if (rules.radiation.use_global_application_delay) return true;
    const std::int32_t delay = building ? effective.application_delay_building : effective.application_delay;
    // The test for at least 1 comes first, so a delay of 0 never divides. With a delay of 16,
    // frames 0, 16 and 32 pass and 17 does not.
    if (delay >= 1 && frame % static_cast<std::uint32_t>(delay) == 0) return true;
  }
  return false;
}

std::vector<std::pair<RadSiteId, std::int32_t>> levels_by_damage_order(const RadiationState& state, std::uint16_t x,
                                                                       std::uint16_t y) {
  auto levels = state.cell_site_levels(x, y);
  std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return levels;
}

}  // namespace sim::vision::radiation
