/*
 * Reads the PassengerDeletion keys of an object type into an optional settings value and feeds
 * such a value to the state hasher. An empty result means the type has no passenger deletion. The
 * rate keys come first because they decide whether the rest is read at all.
 */
#include "rules/helios_passenger_deletion.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::helios_passenger_deletion {

using helios_shields::read_affected_house;
using ini_parser::IniSection;

std::optional<PassengerDeletionSettings> PassengerDeletionSettings::from_section(const IniSection& s) {
  std::optional<PassengerDeletionSettings> result;
  onyx_switch::helios_read([&] {
    PassengerDeletionSettings p;
    p.rate = s.read_int("PassengerDeletion.Rate", p.rate);
    p.use_cost_as_rate = s.read_bool("PassengerDeletion.UseCostAsRate", p.use_cost_as_rate);
    // This leaves the lambda, not the function, and result stays empty. A rate of 0 alone ends
    // here; a rate of 0 with UseCostAsRate set goes on, since the cost then supplies the rate.
    if (p.rate < 1 && !p.use_cost_as_rate) return;
    p.rate_size_multiply = s.read_bool("PassengerDeletion.Rate.SizeMultiply", p.rate_size_multiply);
    p.cost_multiplier = helios_shields::read_helios_number(s, "PassengerDeletion.CostMultiplier", p.cost_multiplier);
    p.cost_rate_cap = helios_shields::read_optional_integer(s, "PassengerDeletion.CostRateCap", p.cost_rate_cap);
    p.allowed_houses = read_affected_house(s, "PassengerDeletion.AllowedHouses", p.allowed_houses);
    p.dont_score = s.read_bool("PassengerDeletion.DontScore", p.dont_score);
    p.soylent = s.read_bool("PassengerDeletion.Soylent", p.soylent);
    p.soylent_multiplier =
        helios_shields::read_helios_number(s, "PassengerDeletion.SoylentMultiplier", p.soylent_multiplier);
    p.soylent_allowed_houses =
        read_affected_house(s, "PassengerDeletion.SoylentAllowedHouses", p.soylent_allowed_houses);
    p.display_soylent = s.read_bool("PassengerDeletion.DisplaySoylent", p.display_soylent);
    p.display_soylent_to_houses =
        read_affected_house(s, "PassengerDeletion.DisplaySoylentToHouses", p.display_soylent_to_houses);
    p.display_soylent_offset =
        s.read_helios_int_pair("PassengerDeletion.DisplaySoylentOffset", p.display_soylent_offset);
    // An empty name counts as no sound, so report_sound is either unset or holds text.
    if (const auto sound = s.read_name("PassengerDeletion.ReportSound", 128); sound && !sound->empty()) {
      p.report_sound = std::string(*sound);
    }
    if (auto list = s.read_list("PassengerDeletion.Anim", 2048)) p.anim.assign(list->begin(), list->end());
    p.under_emp = s.read_bool("PassengerDeletion.UnderEMP", p.under_emp);
    // Assigned last, so the caller gets either no settings or a fully read set.
    result = std::move(p);
  });
  return result;
}

void PassengerDeletionSettings::hash_state(util::state_hasher::StateHasher& h) const {
  using util::state_hasher::hash_value;
  hash_value(h, rate);
  hash_value(h, use_cost_as_rate);
  hash_value(h, rate_size_multiply);
  // Reals are hashed by their 64-bit pattern, which keeps the hash exact with no rounding or
  // conversion; two values that differ in a single bit hash different input.
  h.write_u64(cost_multiplier.bits());
  hash_value(h, cost_rate_cap);
  hash_value(h, allowed_houses.bits);
  hash_value(h, dont_score);
  hash_value(h, soylent);
  h.write_u64(soylent_multiplier.bits());
  hash_value(h, soylent_allowed_houses.bits);
  hash_value(h, display_soylent);
  hash_value(h, display_soylent_to_houses.bits);
  hash_value(h, display_soylent_offset);
  hash_value(h, report_sound);
  hash_value(h, anim);
  hash_value(h, under_emp);
}

}  // namespace rules::helios_passenger_deletion
