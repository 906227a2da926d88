/*
 * Answers three questions about a game-mode class: its fixed switches, its INI section name, and
 * whether a setup may start in it. The functions keep no state and do not call one another, so a
 * caller may use them in any order. The start check returns either what must be arranged first or
 * a refusal, and Siege is the one class that looks at the players' roles.
 */
#include "skirmish_modes/mp_mode_class.h"

namespace skirmish_modes::mp_mode_class {

MpModePolicy policy(MpModeClass mode_class) {
  if (mode_class == MpModeClass::Cooperative) {
    return MpModePolicy{.max_human_players = 2,
                        .allows_computer_players = false,
                        .allows_spectators = false,
                        .paranoid_ignores_allies_allowed = true,
                        .network_diplomacy_briefing = true,
                        .starting_house_role_alliances = true,
                        .allows_teams = false,
                        .shares_team_bases = true,
                        .skips_network_score_dialog = true,
                        .shared_allied_victory = true,
                        .mod_map_additions = false};
  }
  // The other five classes share these values except for computer players: Battle and FreeForAll
  // allow them, while ManBattle, Siege and Unholy do not.
  return MpModePolicy{.max_human_players = std::nullopt,
                      .allows_computer_players = is_open_battle(mode_class),
                      .allows_spectators = true,
                      .paranoid_ignores_allies_allowed = false,
                      .network_diplomacy_briefing = false,
                      .starting_house_role_alliances = false,
                      .allows_teams = true,
                      .shares_team_bases = true,
                      .skips_network_score_dialog = false,
                      .shared_allied_victory = false,
                      .mod_map_additions = true};
}

std::string_view section(MpModeClass mode_class) {
  // The enum value indexes the name table, so both must keep the same order. A value past
  // Cooperative makes at() throw std::out_of_range.
  return util::save_codec::EnumForm<MpModeClass>::kVariants.at(static_cast<std::size_t>(mode_class));
}

std::variant<SetupStartArrangement, SetupStartRefusal> validate_setup_start(MpModeClass mode_class, bool unholy_switch,
                                                                            std::span<const std::int32_t> roles) {
  switch (mode_class) {
    case MpModeClass::Battle:
    case MpModeClass::ManBattle:
      return SetupStartArrangement::AsArranged;
    case MpModeClass::FreeForAll:
      return SetupStartArrangement::FreeForAllRoles;
    case MpModeClass::Cooperative:
      return SetupStartArrangement::CooperativePartners;
    case MpModeClass::Unholy:
      if (unholy_switch) return SetupStartArrangement::AsArranged;
      return SetupStartRefusal{};
    case MpModeClass::Siege:
      break;
  }
  // Siege needs exactly one defender and at least one attacker: {1, 2, 0, 2} may start, while {0,
  // 2} and an empty list both end in NoDefender.
  bool defender = false;
  bool attacker = false;
  for (const std::int32_t role : roles) {
    if (role == 0) continue;
    if (role == 2) {
      attacker = true;
    } else if (role == 1) {
      // The first bad seat decides the message: {1, 1, 3} stops here, {3, 1, 1} gives IllegalTeam.
      if (defender) return SetupStartRefusal{"MP:OnlyOneBeseiged"};
      defender = true;
    } else {
      return SetupStartRefusal{"MP:IllegalTeam"};
    }
  }
  if (!defender) return SetupStartRefusal{"MP:NoDefender"};
  if (!attacker) return SetupStartRefusal{"MP:NoAttackers"};
  return SetupStartArrangement::AsArranged;
}

}  // namespace skirmish_modes::mp_mode_class
