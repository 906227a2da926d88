/*
 * Overlays one pass's EMP keys on the stored record, taking the sparkles animation already
 * resolved by the caller.
 */
#include "rules/onyx_emp.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_emp {

void EmpTypeRules::read_pass(EmpTypeRules& emp, const ini_parser::IniSection& section, const Sparkles& resolved) {
  onyx_switch::OnyxReads onyx;
  emp.immune = section.read_onyx_nullable_bool("ImmuneToEMP", emp.immune);
  emp.modifier = section.read_onyx_double_bits("EMP.Modifier", emp.modifier);
  // Stores both optional layers, so an explicit none stays distinct from never given.
  if (resolved) emp.sparkles = resolved;
  emp.threshold = section.read_onyx_emp_threshold("EMP.Threshold", emp.threshold);
}

}  // namespace rules::onyx_emp
