/*
 * Fills the per-mission control table from the rules INI and hands out its entries. For each
 * mission the section named by its map name is looked up, flags and rates are read over the
 * defaults, and the rates are turned into whole frames. A mission without a section keeps the
 * default entry.
 */
#include "rules/mission_data.h"

#include "rules/ini_value.h"
#include "util/native_x87.h"
#include "util/panic.h"

namespace rules::mission_data {

namespace {

using util::native_x87::X87Chop53;

constexpr double kFramesPerUnit = 900.0;

// Rates are given in minutes of 900 frames; the product is truncated by the
// retail float-to-integer conversion.
std::int32_t frames_of(double units) { return X87Chop53::ftol_f64_low_masked(units * kFramesPerUnit); }

// The double as the C runtime reads it, through the rules layers.
double read_units(const ini_parser::IniSection& section, std::string_view key, double fallback) {
  // The callback ignores the value carried so far, so a later value replaces an earlier one. Text
  // that does not parse gives 0.0, not the fallback.
  return section.fold_rules_values(key, fallback, [](double, std::string_view value) {
    return ini_value::try_parse_leading_f64(value, false).value_or(0.0);
  });
}

}  // namespace

MissionControl MissionControl::from_ini(const ini_parser::IniFile& rules) {
  MissionControl control;
  // 0.016 * 900 is 14.4, truncated to 14, the same as the member defaults of MissionControlEntry.
  const std::int32_t default_rate = frames_of(0.016);
  for (std::size_t mission = 0; mission < kMissionMapNames.size(); ++mission) {
    MissionControlEntry entry{default_rate, default_rate};
    if (const ini_parser::IniSection* section = rules.section(kMissionMapNames[mission])) {
      entry.no_threat = section->read_bool("NoThreat", entry.no_threat);
      entry.zombie = section->read_bool("Zombie", entry.zombie);
      entry.recruitable = section->read_bool("Recruitable", entry.recruitable);
      entry.paralyzed = section->read_bool("Paralyzed", entry.paralyzed);
      entry.retaliate = section->read_bool("Retaliate", entry.retaliate);
      entry.scatter = section->read_bool("Scatter", entry.scatter);
      const double rate = read_units(*section, "Rate", 0.016);
      const double aa_rate = read_units(*section, "AARate", 0.0);
      entry.rate = frames_of(rate);
      // Zero is tested before the conversion: an absent AARate copies the rate, while 0.001
      // becomes 0.9 and so 0 frames.
      entry.aa_rate = aa_rate != 0.0 ? frames_of(aa_rate) : entry.rate;
    }
    control.entries[mission] = entry;
  }
  return control;
}

const MissionControlEntry& MissionControl::entry(MissionType mission) const {
  util::check_invariant(mission != MissionType::None, "mission control is asked only for real missions");
  // None is -1 and would become a huge index here, hence the check first.
  return entries[static_cast<std::size_t>(static_cast<std::int8_t>(mission))];
}

}  // namespace rules::mission_data
