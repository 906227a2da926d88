#include "rules/native_processing/pass_techno.h"

#include "util/panic.h"

namespace rules::native_processing::pass_techno {

void process_techno_family(pass_processor::RulesPassProcessor&, processed_type::RulesTypeFamily,
                           const ini_parser::IniFile&, const ini_parser::IniFile&, const sound_ini::SoundRegistry&) {
  util::invariant_failed("process_techno_family is not built yet");
}

}  // namespace rules::native_processing::pass_techno
