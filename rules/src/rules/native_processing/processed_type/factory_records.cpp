/*
 * Folds one rules section into a type's factory-owner or explicit-factory record. A pass checks
 * the record's phase, then lays the section's values over those of earlier passes, keeping the old
 * value where a key is missing. Lists are replaced whole, never appended to.
 */
#include "rules/native_processing/processed_type/factory_records.h"

#include <string>

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"

namespace rules::native_processing::processed_type {

namespace {

constexpr std::size_t kNameBuffer = 2048;

// Phase 1 passes too, so a record left in mid-read can be read again.
bool phase_readable(std::int32_t phase) { return phase == kPhaseNew || phase == kPhaseReading || phase == kPhaseRead; }

// The countries a country-list key names, in order; nothing when the key
// gives no value.
std::optional<std::vector<ruleset::CountryIdx>> read_countries(const ini_parser::IniSection& section,
                                                               std::string_view key, const CountryLookup& country) {
  const std::optional<std::string_view> value = section.read_name(key, kNameBuffer);
  if (!value) return std::nullopt;
  std::vector<ruleset::CountryIdx> found;
  auto pieces = ini_value::strtok(*value, ",");
  while (auto piece = pieces.next()) {
    // Unknown names are dropped but repeats stay: with A and B known, "A,x,B,A" gives A, B, A.
    if (auto index = country(*piece)) found.push_back(*index);
  }
  // May be empty, as for "none"; the caller then clears its stored list instead of keeping it.
  return found;
}

}  // namespace

void OnyxFactoryOwners::read_pass(OnyxFactoryOwners& owners, const ini_parser::IniSection& section,
                                  const CountryLookup& country, const BuildingListLookup& buildings) {
  // Lives until the return, so it spans the lookups as well.
  onyx_switch::OnyxReads scope;
  if (!phase_readable(owners.phase)) return;
  if (owners.phase == kPhaseNew) owners.phase = kPhaseReading;
  if (auto built_at = buildings("BuiltAt")) owners.built_at = std::move(*built_at);
  if (auto allowed = read_countries(section, "FactoryOwners", country)) owners.allowed = std::move(*allowed);
  if (auto forbidden = read_countries(section, "FactoryOwners.Forbidden", country)) {
    owners.forbidden = std::move(*forbidden);
  }
  // "HaveAllPlans" feeds `permanent` as the fallback of "Permanent".
  const bool have_all_plans = section.read_onyx_bool("FactoryOwners.HaveAllPlans", owners.permanent);
  // From a stored false, HaveAllPlans=yes alone gives true, but adding Permanent=no gives false.
  owners.permanent = section.read_onyx_bool("FactoryOwners.Permanent", have_all_plans);
  owners.has_all_plans = section.read_onyx_bool("FactoryOwners.HasAllPlans", owners.has_all_plans);
  owners.phase = kPhaseRead;
}

void OnyxExplicitFactory::read_pass(OnyxExplicitFactory& factory, const ini_parser::IniSection& section,
                                    bool skip_read) {
  onyx_switch::OnyxReads scope;
  if (!phase_readable(factory.phase)) return;
  if (factory.phase == kPhaseNew) factory.phase = kPhaseReading;
  // Skipping keeps the stored flag, yet the phase still ends at 2.
  if (!skip_read) factory.explicit_only = section.read_onyx_bool("Factory.ExplicitOnly", factory.explicit_only);
  factory.phase = kPhaseRead;
}

}  // namespace rules::native_processing::processed_type
