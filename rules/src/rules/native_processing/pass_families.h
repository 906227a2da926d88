#pragma once

// The family passes that the type data step delegates to, in the order it
// calls them. Each visits its family by index, comparing with the family's
// current length before every visit.

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/sound_ini.h"

namespace rules::native_processing::pass_families {

using pass_processor::RulesPassProcessor;

void process_house_family(RulesPassProcessor& processor, const ini_parser::IniFile& pass, bool root);
void process_super_weapon_family(RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                                 const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds);
void process_anim_family(RulesPassProcessor& processor, const ini_parser::IniFile& art,
                         const sound_ini::SoundRegistry& sounds);
void process_warhead_family(RulesPassProcessor& processor, const ini_parser::IniFile& pass);
void process_plain_family(RulesPassProcessor& processor, processed_type::RulesTypeFamily family,
                          const ini_parser::IniFile& pass, const ini_parser::IniFile& art,
                          const sound_ini::SoundRegistry& sounds);
void process_particle_families(RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                               const ini_parser::IniFile& art, const sound_ini::SoundRegistry& sounds);

// After the last layer, overlays first: the theater images of every overlay
// and every animation for the processor's theater.
void init_overlay_theater(RulesPassProcessor& processor);
void init_anim_theater(RulesPassProcessor& processor);

}  // namespace rules::native_processing::pass_families
