/*
 * Answers whether a house counts as civilian and turns a selector number into a house id, reading
 * the house list and the rules without changing either. Text is the link between the two: a
 * house's interned id is turned back into a name, which the rules map to a side or which is
 * compared with a country's name. An unissued id has no name to read, so both paths ask issued()
 * first. Where several houses match, the earliest in houses.order() wins.
 */
#include "sim/house/type_queries.h"

#include "rules/ruleset/rule_set.h"
#include "sim/house/houses.h"

namespace sim::house {

namespace {

// Folds only a to z, so "Neutral" equals "NEUTRAL" whatever the locale; texts of different length
// fail before a character is compared.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::optional<intern::InternedId> first_of_country(const intern::StringInterner& interner, const Houses& houses,
                                                   std::string_view country, const rules::ruleset::RuleSet& rules) {
  const auto index = rules.country_index(country);
  if (!index) return std::nullopt;
  // Houses are compared with the rules' own spelling of the country, not with the text the caller
  // passed.
  const auto canonical = rules.country_name(index->value);
  if (!canonical) return std::nullopt;
  for (const auto id : houses.order()) {
    const HouseState& house = houses.at(id);
    if (house.country && interner.issued(*house.country) &&
        equal_ignoring_case(interner.name(*house.country), *canonical)) {
      return id;
    }
  }
  return std::nullopt;
}

}  // namespace

bool house_type_is_civilian(const intern::StringInterner& interner, const Houses& houses, intern::InternedId house,
                            const rules::ruleset::RuleSet& rules) {
  const HouseState* state = houses.get(house);
  if (state == nullptr) return false;
  const intern::InternedId type = state->house_type_id();
  if (!interner.issued(type)) return false;
  const auto side = rules.country_side_index(interner.name(type));
  const std::optional<std::uint8_t> country_side =
      side && side->present ? std::optional<std::uint8_t>(side->index) : std::nullopt;
  const auto civilian = rules.side_index("Civilian");
  const std::optional<std::uint8_t> civilian_side =
      civilian ? std::optional<std::uint8_t>(civilian->value) : std::nullopt;
  // Compares optionals, not bare numbers: when the rules have no "Civilian" side, a house of
  // unknown side is civilian and a house on side 0 is not.
  return country_side == civilian_side;
}

std::optional<intern::InternedId> house_kind(const intern::StringInterner& interner, const Houses& houses,
                                             std::uint8_t selector, const SelectorCandidates& candidates,
                                             const rules::ruleset::RuleSet& rules) {
  switch (selector) {
    case 0:
      return candidates.fallback;
    case 1:
      // The fallback may itself be empty, so the selectors that use it can still name no house.
      return candidates.invoker ? candidates.invoker : candidates.fallback;
    case 2:
      return candidates.killer ? candidates.killer : candidates.fallback;
    case 3:
      return candidates.victim ? candidates.victim : candidates.fallback;
    case 4:
      for (const auto id : houses.order()) {
        if (house_type_is_civilian(interner, houses, id, rules)) return id;
      }
      return std::nullopt;
    case 5:
      return first_of_country(interner, houses, "Special", rules);
    case 6:
      return first_of_country(interner, houses, "Neutral", rules);
    case 7:
      return candidates.random ? candidates.random : candidates.fallback;
    default:
      return std::nullopt;
  }
}

}  // namespace sim::house
