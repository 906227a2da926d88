#pragma once

// The steps of reading one techno type, in the files of this folder. Each
// works on the type at `index` of its family and looks the type up again
// after every resolve, since a resolve may append to the type's own family.

#include <cstddef>

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/native_processing/pass_techno/reader_host.h"
#include "rules/sound_ini.h"

namespace rules::native_processing::pass_techno {

using pass_processor::RulesPassProcessor;
using processed_type::RulesTypeFamily;

inline constexpr std::string_view kLogTarget = "rules::native_processing::pass_techno";

// The Primary/Secondary or numbered weapon keys into the type's slots.
void read_weapon_slots(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index,
                       const IniSection& section, TechnoReaderHost& readers);

// A prism tower's normal and elite support weapons into free slots.
void place_prism_support_weapons(RulesPassProcessor& processor, std::size_t index, const IniSection& section,
                                 TechnoReaderHost& readers);

// The extension keys of every techno type.
void read_onyx_block(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index,
                     const IniSection& section, TechnoReaderHost& readers);

// The reads of the type's own family; `body` is the accumulated section as
// it stood when the type's read began.
void read_family_keys(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index,
                      const IniSection& section, const IniSection& body, const IniFile& art,
                      const sound_ini::SoundRegistry& sounds, TechnoReaderHost& readers);

// Clears or replaces an optional name by a resolution; absent keeps it.
inline void apply_type_key(std::optional<std::string>& target, const TypeKey& resolved) {
  if (resolved.kind == TypeKey::Kind::Key) target = resolved.key;
  if (resolved.kind == TypeKey::Kind::None) target.reset();
}

}  // namespace rules::native_processing::pass_techno
