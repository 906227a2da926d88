/*
 * Fills the mind-control rules from the CombatDamage and General sections of a rule file and gives
 * bounds-checked access to the four capture tables. Fields that from_ini does not set keep their
 * struct defaults.
 */
#include "rules/mind_control_rules.h"

#include "rules/ini_parser.h"
#include "util/panic.h"

namespace rules::mind_control_rules {

MindControlRules MindControlRules::from_ini(const ini_parser::IniFile& rules, std::uint32_t passed_in) {
  MindControlRules r;
  r.passed_in = passed_in;
  const ini_parser::IniSection& combat = rules.section_or_empty("CombatDamage");
  const auto list = [](const ini_parser::IniSection& section, std::string_view key) {
    // A list that can't be read becomes an empty vector, so a consumer must check the size before
    // indexing.
    return section.read_int_list(key).value_or(std::vector<std::int32_t>{});
  };
  r.overload_count = list(combat, "OverloadCount");
  r.overload_damage = list(combat, "OverloadDamage");
  r.overload_frames = list(combat, "OverloadFrames");
  const ini_parser::IniSection& general = rules.section_or_empty("General");
  // These positions are the indexes ai_capture_table takes: 0 low money, 1 low power, 2 wounded, 3
  // normal.
  r.ai_capture[0] = list(general, "AICaptureLowMoney");
  r.ai_capture[1] = list(general, "AICaptureLowPower");
  r.ai_capture[2] = list(general, "AICaptureWounded");
  r.ai_capture[3] = list(general, "AICaptureNormal");
  r.ai_capture_low_money_mark = general.read_int("AICaptureLowMoneyMark", 0);
  r.ai_capture_wounded_mark = general.read_double_to_float("AICaptureWoundedMark", {});
  return r;
}

const std::vector<std::int32_t>& MindControlRules::ai_capture_table(std::size_t index) const {
  // An index of 4 or more goes to invariant_failed instead of reading past the array.
  if (index >= ai_capture.size()) util::invariant_failed("a capture table index is 0 to 3");
  return ai_capture[index];
}

}  // namespace rules::mind_control_rules
