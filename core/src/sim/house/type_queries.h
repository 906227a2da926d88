#pragma once

// Two classifications of houses: whether a house is a civilian house, and
// which house a house selector names.

#include <cstdint>
#include <optional>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::house {

class Houses;

// Whether the side of the house's type (its country, else its name) is the
// side named "Civilian"; both unknown counts as equal. A missing house is
// not civilian.
bool house_type_is_civilian(const intern::StringInterner& interner, const Houses& houses, intern::InternedId house,
                            const rules::ruleset::RuleSet& rules);

// The candidates a selector chooses among.
struct SelectorCandidates {
  std::optional<intern::InternedId> fallback;
  std::optional<intern::InternedId> invoker;
  std::optional<intern::InternedId> killer;
  std::optional<intern::InternedId> victim;
  std::optional<intern::InternedId> random;
};

// 0 the fallback; 1 to 3 the invoker, killer or victim, else the fallback;
// 4 the first civilian house in array order; 5 and 6 the first house whose
// country is "Special" or "Neutral" (ignoring case); 7 the random
// candidate, else the fallback. Any other value names no house.
std::optional<intern::InternedId> house_kind(const intern::StringInterner& interner, const Houses& houses,
                                             std::uint8_t selector, const SelectorCandidates& candidates,
                                             const rules::ruleset::RuleSet& rules);

}  // namespace sim::house
