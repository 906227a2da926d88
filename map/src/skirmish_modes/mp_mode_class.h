#pragma once

// The six native classes of the multiplayer game modes, each the section of
// the modes INI its rows stand in, with the fixed policy switches of the
// class and the judgement whether a setup may start in it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "util/save_codec/forms.h"

namespace skirmish_modes::mp_mode_class {

// Saved as its index; its name is its JSON form and its section name.
enum class MpModeClass : std::uint8_t {
  Battle = 0,
  ManBattle = 1,
  Siege = 2,
  Unholy = 3,
  FreeForAll = 4,
  Cooperative = 5,
};

inline constexpr std::array<MpModeClass, 6> kMpModeClasses = {MpModeClass::Battle,     MpModeClass::ManBattle,
                                                              MpModeClass::Siege,      MpModeClass::Unholy,
                                                              MpModeClass::FreeForAll, MpModeClass::Cooperative};

// The fixed switches of a class.
struct MpModePolicy {
  std::optional<std::size_t> max_human_players;  // none: the class sets no limit
  bool allows_computer_players = false;
  bool allows_spectators = false;
  bool paranoid_ignores_allies_allowed = false;
  bool network_diplomacy_briefing = false;
  bool starting_house_role_alliances = false;
  bool allows_teams = false;
  bool shares_team_bases = false;
  bool skips_network_score_dialog = false;
  bool shared_allied_victory = false;
  bool mod_map_additions = false;
  friend bool operator==(const MpModePolicy&, const MpModePolicy&) = default;
};

// What a caller does before a start the class allows.
enum class SetupStartArrangement : std::uint8_t {
  AsArranged,           // start as the players arranged it
  FreeForAllRoles,      // derive the free-for-all roles first
  CooperativePartners,  // bind the cooperative partners first
};

// A start the class refuses, with the string-table key to show (none: show
// nothing, and do not start either).
struct SetupStartRefusal {
  std::optional<std::string_view> key;
  friend bool operator==(const SetupStartRefusal&, const SetupStartRefusal&) = default;
};

MpModePolicy policy(MpModeClass mode_class);
std::string_view section(MpModeClass mode_class);
constexpr bool uses_cooperative_setup(MpModeClass mode_class) { return mode_class == MpModeClass::Cooperative; }
// Battle and FreeForAll: the classes a default mode and an outside client's
// modes may have.
constexpr bool is_open_battle(MpModeClass mode_class) {
  return mode_class == MpModeClass::Battle || mode_class == MpModeClass::FreeForAll;
}

// `unholy_switch` comes from the caller's setup and must be set for an
// Unholy start; `roles` has one siege role per human player in seat order
// (0 none, 1 defender, 2 attacker).
std::variant<SetupStartArrangement, SetupStartRefusal> validate_setup_start(MpModeClass mode_class, bool unholy_switch,
                                                                            std::span<const std::int32_t> roles);

}  // namespace skirmish_modes::mp_mode_class

template <>
struct util::save_codec::EnumForm<skirmish_modes::mp_mode_class::MpModeClass> {
  static constexpr std::string_view kName = "MpModeClass";
  static constexpr std::array<std::string_view, 6> kVariants = {"Battle", "ManBattle",  "Siege",
                                                                "Unholy", "FreeForAll", "Cooperative"};
};
