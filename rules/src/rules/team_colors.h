#pragma once

// The enemy team palette: up to fifteen hostile-looking house colours (red
// to orange and magenta, saturated and bright), chosen as far apart from
// each other as possible, for the teams and teamless houses of enemies.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rules/color_scheme.h"
#include "rules/house_colors.h"
#include "rules/skirmish_colors.h"

namespace rules::team_colors {

using house_colors::HouseColorIndex;

struct TeamColorCandidate {
  std::size_t entry = 0;  // the colour's entry number
  color_scheme::Triple hsv{};
  color_scheme::Triple rgb{};
  friend bool operator==(const TeamColorCandidate&, const TeamColorCandidate&) = default;
};

// Hues closest to pure red first, ties by entry number.
inline void order_enemy_candidates(std::span<TeamColorCandidate> candidates) {
  auto key = [](const TeamColorCandidate& c) {
    const int hue = c.hsv[0];
    return std::pair<int, std::size_t>(std::min(hue, 255 - hue), c.entry);
  };
  std::ranges::stable_sort(candidates,
                           [&](const TeamColorCandidate& a, const TeamColorCandidate& b) { return key(a) < key(b); });
}

inline constexpr std::size_t kMaxEnemyTeamColors = 15;

class EnemyTeamPalette {
 public:
  EnemyTeamPalette() = default;
  explicit EnemyTeamPalette(std::vector<HouseColorIndex> entries) : entries_(std::move(entries)) {}

  // The lobby colours of the mode, in priority order, that look hostile,
  // picked greedily: the reddest first, then each time the one farthest
  // from those picked, until fifteen or none is 60 RGB steps away.
  static EnemyTeamPalette from_rules(const skirmish_colors::SkirmishColorMode& mode,
                                     std::span<const color_scheme::ColorSchemeEntry> schemes);

  std::span<const HouseColorIndex> entries() const { return entries_; }
  // Teams below the count take their own entry, the others one chosen by
  // the hash of "team" and the number; nothing for an empty palette.
  std::optional<HouseColorIndex> team_color(std::uint32_t team) const;
  // An entry no house uses yet, chosen by the hash of the name (any entry
  // when all are used); nothing for an empty palette.
  std::optional<HouseColorIndex> teamless_color(std::string_view name, std::span<const HouseColorIndex> used) const;

  friend bool operator==(const EnemyTeamPalette&, const EnemyTeamPalette&) = default;

 private:
  std::vector<HouseColorIndex> entries_;
};

}  // namespace rules::team_colors
