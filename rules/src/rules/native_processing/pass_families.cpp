/*
 * Stands in for the house and super weapon passes with bodies that read nothing: each ignores its
 * arguments and reports a broken invariant as soon as it is called.
 */
#include "rules/native_processing/pass_families.h"

#include "util/panic.h"

namespace rules::native_processing::pass_families {

void process_house_family(RulesPassProcessor&, const ini_parser::IniFile&, bool) {
  util::invariant_failed("process_house_family is not built yet");
}

void process_super_weapon_family(RulesPassProcessor&, const ini_parser::IniFile&, const sound_ini::EvaRegistry&,
                                 const sound_ini::SoundRegistry&) {
  util::invariant_failed("process_super_weapon_family is not built yet");
}

}  // namespace rules::native_processing::pass_families
