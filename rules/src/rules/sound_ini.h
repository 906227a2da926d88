#pragma once

// The general sound references that the rules passes collect.

#include <optional>
#include <string>
#include <string_view>

namespace rules::sound_ini {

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
