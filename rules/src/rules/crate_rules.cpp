/*
 * Lays the crate keys of one pass over the current values, so repeated passes add up. Most reads
 * take the current field as their fallback, while type and sound names go through the callbacks in
 * the references, which must be set before the call.
 */
#include "rules/crate_rules.h"

#include <algorithm>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/powerups.h"

namespace rules::crate_rules {

void CrateRules::apply_pass(const ini_parser::IniFile& pass, const CrateReferences& references) {
  const ini_parser::IniSection* section = pass.section("CrateRules");
  if (section == nullptr) return;
  const ini_parser::IniSection& s = *section;
  // The keys read only when this pass's section holds them.
  const auto present = [&](std::string_view key) {
    if (!s.is_present(key)) return false;
    onyx_switch::note_found(s.name(), key);
    return true;
  };
  // Two layers of optional: an empty outer one keeps the field, an empty inner one clears it.
  const auto reference = [](std::optional<std::string>& field, std::optional<std::optional<std::string>> read) {
    if (read) field = std::move(*read);
  };

  free_mcv = s.read_bool("FreeMCV", free_mcv);
  reference(wood_crate_img, references.overlay("WoodCrateImg"));
  reference(crate_img, references.overlay("CrateImg"));
  reference(water_crate_img, references.overlay("WaterCrateImg"));
  heal_crate_sound_binding = references.sound("HealCrateSound", heal_crate_sound_binding);
  // Only the upper end is capped: 600 becomes 512.
  if (present("CrateMinimum")) minimum = std::min(s.read_int("CrateMinimum", minimum), 512);
  if (present("CrateMaximum")) maximum = std::min(s.read_int("CrateMaximum", maximum), 512);
  radius = s.read_range("CrateRadius", radius);
  if (present("CrateRegen")) regen = s.read_double_bits("CrateRegen", regen);
  reference(unit_crate_type, references.vehicle("UnitCrateType"));
  if (present("SoloCrateMoney")) solo_crate_money = s.read_int("SoloCrateMoney", solo_crate_money);
  const auto crate = [&](std::string_view key, std::uint64_t& field) {
    // The fallback here is an empty text and not the current powerup, so a key that is present
    // replaces the field.
    if (present(key)) field = powerups::powerup_from_name(s.read_string(key, "", 128));
  };
  crate("SilverCrate", silver_crate);
  crate("WoodCrate", wood_crate);
  crate("WaterCrate", water_crate);
}

}  // namespace rules::crate_rules
