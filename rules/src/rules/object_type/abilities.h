#pragma once

// The abilities a type gains at veteran and at elite rank.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/ini_parser.h"

namespace rules::object_type {

enum class Ability : std::uint8_t {
  Faster,
  Stronger,
  Firepower,
  Scatter,
  Rof,
  Sight,
  Cloak,
  TiberiumProof,
  VeinProof,
  SelfHeal,
  Explodes,
  RadarInvisible,
  Sensors,
  Fearless,
  C4,
  TiberiumHeal,
  GuardArea,
  Crusher,
};

inline constexpr std::size_t kAbilityCount = 18;

// The INI tokens, by ability index.
inline constexpr std::array<std::string_view, kAbilityCount> kAbilityTokens = {
    "FASTER",  "STRONGER",       "FIREPOWER",  "SCATTER",       "ROF",        "SIGHT",
    "CLOAK",   "TIBERIUM_PROOF", "VEIN_PROOF", "SELF_HEAL",     "EXPLODES",   "RADAR_INVISIBLE",
    "SENSORS", "FEARLESS",       "C4",         "TIBERIUM_HEAL", "GUARD_AREA", "CRUSHER"};

// The ability whose token equals the whole token in ASCII case folding;
// none for any other token (blanks around it included).
std::optional<Ability> ability_from_ini_token(std::string_view token);

// One flag per ability, all clear by default.
struct AbilityFlags {
  std::array<bool, kAbilityCount> flags{};

  bool has(Ability ability) const { return flags[static_cast<std::size_t>(ability)]; }
  void set(Ability ability) { flags[static_cast<std::size_t>(ability)] = true; }

  // The key as a name of at most 127 bytes split at commas; empty tokens are
  // dropped, tokens are not trimmed, and tokens that name no ability are
  // skipped.
  static AbilityFlags read(const ini_parser::IniSection& section, std::string_view key);

  friend bool operator==(const AbilityFlags&, const AbilityFlags&) = default;
};

}  // namespace rules::object_type
