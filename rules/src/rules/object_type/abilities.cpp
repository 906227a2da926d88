/*
 * Turns a list of ability names into flags, where a token's position in the table is cast straight
 * to the enum, so table and enum must keep the same order.
 */
#include "rules/object_type/abilities.h"

#include "util/ascii.h"

namespace rules::object_type {

std::optional<Ability> ability_from_ini_token(std::string_view token) {
  for (std::size_t i = 0; i < kAbilityTokens.size(); ++i) {
    if (util::ascii::equals_ignore_case(token, kAbilityTokens[i])) return static_cast<Ability>(i);
  }
  return std::nullopt;
}

AbilityFlags AbilityFlags::read(const ini_parser::IniSection& section, std::string_view key) {
  AbilityFlags result;
  const auto tokens = section.read_list(key, 128);
  if (!tokens) return result;
  for (std::string_view token : *tokens) {
    // Repeated tokens just set the same flag again.
    if (const auto ability = ability_from_ini_token(token)) result.set(*ability);
  }
  return result;
}

}  // namespace rules::object_type
