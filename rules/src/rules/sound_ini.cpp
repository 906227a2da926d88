#include "rules/sound_ini.h"

#include "util/panic.h"

namespace rules::sound_ini {

std::optional<std::string> SoundRegistry::read_rules_reference(const ini_parser::IniSection&, std::string_view,
                                                               std::size_t, std::optional<std::string>) const {
  util::invariant_failed("SoundRegistry::read_rules_reference is not built yet");
}

}  // namespace rules::sound_ini
