/*
 * Lays one pass's bounty keys over a type's held values, the value shared by the ranks first and
 * the rank values over it.
 */
#include "rules/onyx_bounty.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_bounty {

void BountyTypeRules::read_pass(BountyTypeRules& bounty, const ini_parser::IniSection& section) {
  onyx_switch::OnyxReads onyx;
  if (const auto all = section.read_onyx_nullable_int("Bounty.Value", std::nullopt)) bounty.values.fill(*all);
  constexpr std::array<std::string_view, 3> kRankKeys = {"Bounty.RookieValue", "Bounty.VeteranValue",
                                                         "Bounty.EliteValue"};
  // Runs after the fill so that each rank starts from the shared value: Bounty.Value 100 with
  // Bounty.EliteValue 300 gives 100, 100, 300.
  for (std::size_t rank = 0; rank < kRankKeys.size(); ++rank) {
    bounty.values[rank] = section.read_onyx_int(kRankKeys[rank], bounty.values[rank]);
  }
  bounty.enabled = section.read_onyx_bool("Bounty", bounty.enabled);
  bounty.display = section.read_onyx_nullable_bool("Bounty.Display", bounty.display);
}

}  // namespace rules::onyx_bounty
