#pragma once

// The system's own computer player's rules.

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/ini_cow.h"
#include "util/save_codec/forms.h"

namespace rules::tilm_ai {

// Which computer-player logic a house uses.
enum class AiProfile : std::uint32_t {
  Original,  // the retail AI
  Tilm,      // the system's own commander
};

// A mod's scenario root: unchanged when its [General] has a "TilmAI" key,
// otherwise with "TilmAI=no" added to [General].
ini_cow::IniCow mod_scenario_root(ini_cow::IniCow root);

}  // namespace rules::tilm_ai

template <>
struct util::save_codec::EnumForm<rules::tilm_ai::AiProfile> {
  static constexpr std::string_view kName = "AiProfile";
  static constexpr std::array<std::string_view, 2> kVariants = {"Original", "Tilm"};
};
