#pragma once

// Where a team-AI INI definition came from, and the name keys of the
// registry of team-AI definitions.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::team_ai_ini {

enum class TeamAiDefinitionSource : std::uint32_t {
  FixedAimd,  // the game's fixed AI INI
  Scenario,
};
std::string_view debug_name(TeamAiDefinitionSource source);

// The key of a definition's name: trimmed of white space, ASCII upper-cased.
std::string definition_key(std::string_view name);

// Each definition's key to its position; of names sharing a key, the last.
template <class Names>
std::map<std::string, std::size_t> name_positions(const Names& names) {
  std::map<std::string, std::size_t> positions;
  std::size_t position = 0;
  for (const auto& name : names) positions.insert_or_assign(definition_key(name), position++);
  return positions;
}

}  // namespace rules::team_ai_ini

template <>
struct util::save_codec::EnumForm<rules::team_ai_ini::TeamAiDefinitionSource> {
  static constexpr std::string_view kName = "TeamAiDefinitionSource";
  static constexpr std::array<std::string_view, 2> kVariants = {"FixedAimd", "Scenario"};
};
