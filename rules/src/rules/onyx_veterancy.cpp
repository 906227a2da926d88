/*
 * Layers INI passes onto a type's veterancy and academy settings. Each read hands in the stored
 * value as its default, so the same object can go through several passes and later ones override
 * earlier ones. Techno types and lists arrive already resolved from the caller, wrapped in an
 * optional that tells a key not given from one given as empty. The academy flag is derived again
 * at the end of each academy pass, and `bonus_for` then answers from the stored lists and bonuses.
 */
#include "rules/onyx_veterancy.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/native_x87/masked.h"

namespace rules::onyx_veterancy {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

Real64 read_real(const ini_parser::IniSection& section, std::string_view key, Real64 current) {
  return section.read_onyx_double_bits(key, current);
}

// Strips the outer optional only: an empty outer leaves `stored` alone, while an outer holding an
// empty inner clears it.
void apply(std::optional<TechnoTypeReference>& stored, const ResolvedTechno& resolved) {
  if (resolved) stored = *resolved;
}

// The test is for Greater alone, so zero and negative bonuses do not count.
bool above_zero(Real64 value) {
  return MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(value.bits()), MaskedX87Chop53::load_i32(0)) ==
         MaskedX87Ordering::Greater;
}

// Both category and id must match, and the id comparison is case-sensitive.
bool holds(const std::vector<TechnoTypeReference>& list, const TechnoTypeReference& unit) {
  for (const TechnoTypeReference& entry : list) {
    if (entry.category == unit.category && entry.id == unit.id) return true;
  }
  return false;
}

}  // namespace

void VeterancyTypeRules::read_pass(VeterancyTypeRules& rules, const ini_parser::IniSection& section,
                                   const ResolvedTechno& veteran_type, const ResolvedTechno& elite_type) {
  // Lives until the function returns, so it spans all the reads below.
  onyx_switch::OnyxReads onyx;
  rules.passengers_gain_experience =
      section.read_onyx_bool("Experience.PromotePassengers", rules.passengers_gain_experience);
  rules.experience_from_passengers =
      section.read_onyx_bool("Experience.FromPassengers", rules.experience_from_passengers);
  rules.passenger_modifier = read_real(section, "Experience.PassengerModifier", rules.passenger_modifier);
  rules.mind_control_self_modifier =
      read_real(section, "Experience.MindControlSelfModifier", rules.mind_control_self_modifier);
  rules.mind_control_victim_modifier =
      read_real(section, "Experience.MindControlVictimModifier", rules.mind_control_victim_modifier);
  rules.spawn_owner_modifier = read_real(section, "Experience.SpawnOwnerModifier", rules.spawn_owner_modifier);
  rules.spawn_modifier = read_real(section, "Experience.SpawnModifier", rules.spawn_modifier);
  rules.experience_from_airstrike = section.read_onyx_bool("Experience.FromAirstrike", rules.experience_from_airstrike);
  rules.airstrike_modifier = read_real(section, "Experience.AirstrikeModifier", rules.airstrike_modifier);
  rules.include_passengers = section.read_onyx_bool("Promote.IncludePassengers", rules.include_passengers);
  rules.flash_[kVeteran] = section.read_onyx_nullable_int("Promote.VeteranFlash", rules.flash_[kVeteran]);
  rules.flash_[kElite] = section.read_onyx_nullable_int("Promote.EliteFlash", rules.flash_[kElite]);
  apply(rules.promote_types[kVeteran], veteran_type);
  apply(rules.promote_types[kElite], elite_type);
  rules.promote_experience_[kVeteran] =
      read_real(section, "Promote.VeteranExperience", rules.promote_experience_[kVeteran]);
  rules.promote_experience_[kElite] = read_real(section, "Promote.EliteExperience", rules.promote_experience_[kElite]);
}

void AcademyTypeRules::read_pass(AcademyTypeRules& rules, const ini_parser::IniSection& section,
                                 const std::optional<std::vector<TechnoTypeReference>>& types,
                                 const std::optional<std::vector<TechnoTypeReference>>& ignore) {
  onyx_switch::OnyxReads onyx;
  // A list that is given but empty still replaces the stored one. For `types` that widens the
  // academy to all units, since `bonus_for` takes an empty list as no restriction.
  if (types) rules.types = *types;
  if (ignore) rules.ignore = *ignore;
  // The order must match `kInfantryBonus` to `kBuildingBonus`, because the loop index is the bonus
  // index.
  constexpr std::array<std::string_view, 4> kBonusKeys = {"Academy.InfantryVeterancy", "Academy.AircraftVeterancy",
                                                          "Academy.VehicleVeterancy", "Academy.BuildingVeterancy"};
  for (std::size_t i = 0; i < kBonusKeys.size(); ++i)
    rules.bonus[i] = read_real(section, kBonusKeys[i], rules.bonus[i]);
  // Starts again from false so that an earlier pass cannot keep the flag up: an infantry bonus of
  // 0.5 sets it, and a later pass that puts 0 there, with the other three at 0, drops it.
  rules.academy = false;
  for (const Real64 bonus : rules.bonus) rules.academy = rules.academy || above_zero(bonus);
}

std::pair<bool, Real64> AcademyTypeRules::bonus_for(const TechnoTypeReference& unit, std::size_t index) const {
  // `ignore` wins over `types`: a unit named in both is not served.
  const bool applies = (types.empty() || holds(types, unit)) && (ignore.empty() || !holds(ignore, unit));
  // `at` throws for an index of 4 or more, even when the unit is not served. Callers must check
  // the flag before using the bonus.
  return {applies, bonus.at(index)};
}

}  // namespace rules::onyx_veterancy
