#pragma once

// The techno family pass: buildings, aircraft, vehicles and infantry. Every
// type of the family whose section the pass has is read, by index from 0,
// the family's length compared before each visit, so a type that a key of
// the family constructs is read later in the same call. The order of types
// and of keys within a type fixes the indices of the types that keys name.

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/native_processing/pass_techno/reader_host.h"
#include "rules/sound_ini.h"

namespace rules::native_processing::pass_techno {

// Reads the family with the owners' own readers.
void process_techno_family(pass_processor::RulesPassProcessor& processor, processed_type::RulesTypeFamily family,
                           const ini_parser::IniFile& pass, const ini_parser::IniFile& art,
                           const sound_ini::SoundRegistry& sounds);

// The same with the given readers.
void process_techno_family_with(pass_processor::RulesPassProcessor& processor, processed_type::RulesTypeFamily family,
                                const ini_parser::IniFile& pass, const ini_parser::IniFile& art,
                                const sound_ini::SoundRegistry& sounds, TechnoReaderHost& readers);

}  // namespace rules::native_processing::pass_techno
