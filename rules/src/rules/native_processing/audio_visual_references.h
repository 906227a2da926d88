#pragma once

// The [AudioVisual] step of a rules pass: the audio-visual scalars, the
// global sounds and the animations its keys name, found or constructed in
// the retail order.

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/sound_ini.h"

namespace rules::native_processing::audio_visual_references {

// Reads [AudioVisual] of the pass into the processor's registry; a pass
// without the section changes nothing. Never fails.
void allocate_audio_visual_references(pass_processor::RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                                      const sound_ini::SoundRegistry& sounds);

// A light value in thousandths: the key read as a double whose default is
// the stored value's whole thousands, times 1000, truncated the x87 way.
std::int32_t read_light_thousandths(const ini_parser::IniSection& section, std::string_view key, std::int32_t stored);

}  // namespace rules::native_processing::audio_visual_references
