#pragma once

// The order in which the enemy-team palette considers its candidate colours.

#include <algorithm>
#include <cstddef>
#include <span>

#include "rules/color_scheme.h"

namespace rules::team_colors {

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

}  // namespace rules::team_colors
