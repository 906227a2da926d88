#pragma once

// The sound and EVA registries of the audio definitions, and the general
// sound references that the rules passes collect.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_parser.h"

namespace rules::sound_ini {

// The parsed sound INI, built once per set of audio definitions and shared
// read-only. Its entries come with the audio definitions.
class SoundRegistry {
 public:
  // A rules key naming a sound, read through the section's layers (values
  // cut to buffer - 1 characters and trimmed): a listed name replaces the
  // running value with the name as the sound INI writes it; an empty or
  // unlisted one leaves it.
  std::optional<std::string> read_rules_reference(const ini_parser::IniSection& section, std::string_view key,
                                                  std::size_t buffer, std::optional<std::string> current) const;
};

// The parsed EVA INI, built and shared like the sound registry. Its events
// come with the audio definitions.
class EvaRegistry {};

struct GlobalSoundReferences {
  std::optional<std::string> gui_build;
  std::optional<std::string> gui_tab;
  std::optional<std::string> bomb_ticking;
  std::optional<std::string> bomb_attach;
  std::optional<std::string> psychic_reveal;
  std::optional<std::string> mind_control;
  std::optional<std::string> mind_cleared;
  std::optional<std::string> mastermind_overload;
  std::optional<std::string> building_slam;
  std::optional<std::string> building_drop;

  static constexpr std::string_view kSavedName = "GlobalSoundReferences";
  template <class V>
  void fields(V& v) {
    v.field("gui_build", gui_build);
    v.field("gui_tab", gui_tab);
    v.field("bomb_ticking", bomb_ticking);
    v.field("bomb_attach", bomb_attach);
    v.field("psychic_reveal", psychic_reveal);
    v.field("mind_control", mind_control);
    v.field("mind_cleared", mind_cleared);
    v.field("mastermind_overload", mastermind_overload);
    v.field("building_slam", building_slam);
    v.field("building_drop", building_drop);
  }
  friend bool operator==(const GlobalSoundReferences&, const GlobalSoundReferences&) = default;
};

}  // namespace rules::sound_ini
