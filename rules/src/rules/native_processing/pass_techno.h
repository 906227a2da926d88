#pragma once

// The techno family pass: buildings, aircraft, vehicles and infantry.

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/sound_ini.h"

namespace rules::native_processing::pass_techno {

void process_techno_family(pass_processor::RulesPassProcessor& processor, processed_type::RulesTypeFamily family,
                           const ini_parser::IniFile& pass, const ini_parser::IniFile& art,
                           const sound_ini::SoundRegistry& sounds);

}  // namespace rules::native_processing::pass_techno
