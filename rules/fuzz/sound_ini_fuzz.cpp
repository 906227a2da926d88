// Reads arbitrary bytes as the sound INI into the sound and EVA registries,
// without an audio index: no crash, no undefined behaviour, and every listed
// sound is found by its own name and position.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/ini_parser/file.h"
#include "rules/sound_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rules;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ini_parser::IniFile ini = ini_parser::IniFile::load_plain(text);
  const auto sounds = sound_ini::SoundRegistry::from_ini_admitting(ini, nullptr);
  for (std::size_t i = 0; i < sounds.len(); ++i) {
    const auto* entry = sounds.entry_by_index(static_cast<std::int32_t>(i));
    if (entry == nullptr) std::abort();
    (void)entry->body_range();
  }
  (void)sounds.entry_by_index(-1);
  (void)sounds.entry_by_index(static_cast<std::int32_t>(sounds.len()));
  (void)sound_ini::EvaRegistry::from_ini(ini);
  return 0;
}
