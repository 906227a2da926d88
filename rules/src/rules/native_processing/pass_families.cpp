#include "rules/native_processing/pass_families.h"

#include "util/panic.h"

namespace rules::native_processing::pass_families {

void process_super_weapon_family(RulesPassProcessor&, const ini_parser::IniFile&, const sound_ini::EvaRegistry&,
                                 const sound_ini::SoundRegistry&) {
  util::invariant_failed("process_super_weapon_family is not built yet");
}

void process_anim_family(RulesPassProcessor&, const ini_parser::IniFile&, const sound_ini::SoundRegistry&) {
  util::invariant_failed("process_anim_family is not built yet");
}

void process_warhead_family(RulesPassProcessor&, const ini_parser::IniFile&) {
  util::invariant_failed("process_warhead_family is not built yet");
}

void process_plain_family(RulesPassProcessor&, processed_type::RulesTypeFamily, const ini_parser::IniFile&,
                          const ini_parser::IniFile&, const sound_ini::SoundRegistry&) {
  util::invariant_failed("process_plain_family is not built yet");
}

void process_particle_families(RulesPassProcessor&, const ini_parser::IniFile&, const ini_parser::IniFile&) {
  util::invariant_failed("process_particle_families is not built yet");
}

}  // namespace rules::native_processing::pass_families
