/*
 * Chooses a few well-separated hostile colors for enemies and maps teams and names onto them.
 * from_rules filters the lobby's colors by hue, saturation and value, orders them, then repeatedly
 * adds the candidate farthest in RGB from those already picked. team_color and teamless_color only
 * read the resulting entries, using FNV-1a hashes so that equal inputs get equal colors. An empty
 * palette yields no color.
 */
#include "rules/team_colors.h"

#include <string>

#include "util/fnv1a.h"

namespace rules::team_colors {

namespace {

// Hues below 49 or from 210 (red, orange, magenta), saturation and value
// from 90.
bool looks_hostile(const color_scheme::Triple& hsv) {
  return (hsv[0] < 49 || hsv[0] >= 210) && hsv[1] >= 90 && hsv[2] >= 90;
}

// The channels are subtracted as signed numbers, so order does not matter: (10, 0, 0) and (0, 20,
// 0) give 100 + 400 = 500.
std::uint32_t squared_distance(const color_scheme::Triple& a, const color_scheme::Triple& b) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t d = static_cast<std::int32_t>(a[i]) - static_cast<std::int32_t>(b[i]);
    sum += static_cast<std::uint32_t>(d * d);
  }
  return sum;
}

// The square of 60: two colors differing by 60 in one channel alone are just far enough apart.
constexpr std::uint32_t kMinimumSquaredDistance = 3600;

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = util::fnv1a::kOffsetBasis;
  for (char c : text) util::fnv1a::mix(hash, static_cast<std::uint8_t>(c));
  return hash;
}

}  // namespace

EnemyTeamPalette EnemyTeamPalette::from_rules(const skirmish_colors::SkirmishColorMode& mode,
                                              std::span<const color_scheme::ColorSchemeEntry> schemes) {
  std::vector<TeamColorCandidate> candidates;
  std::vector<bool> seen(schemes.size(), false);
  for (const std::int32_t priority : mode.lobby_priorities()) {
    const std::int32_t entry = mode.entry_for_priority(priority);
    if (entry < 0 || static_cast<std::size_t>(entry) >= schemes.size()) continue;
    const auto index = static_cast<std::size_t>(entry);
    // Several priorities may lead to one scheme, which is considered once.
    if (seen[index]) continue;
    seen[index] = true;
    const color_scheme::Triple hsv = schemes[index].hsv;
    if (!looks_hostile(hsv)) continue;
    candidates.push_back({index, hsv, color_scheme::hsv_to_rgb(hsv[0], hsv[1], hsv[2])});
  }
  if (candidates.empty()) return EnemyTeamPalette();
  order_enemy_candidates(candidates);

  // These pointers refer into `candidates`, which must not grow or be reordered from here on.
  std::vector<const TeamColorCandidate*> selected{&candidates.front()};
  std::vector<bool> taken(candidates.size(), false);
  taken[0] = true;
  while (selected.size() < kMaxEnemyTeamColors) {
    std::optional<std::size_t> best;
    std::uint32_t best_distance = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (taken[i]) continue;
      // Ends as the distance to the nearest pick: 5000 and 4000 score 4000. `selected` is never
      // empty, so the starting maximum is always replaced.
      std::uint32_t distance = UINT32_MAX;
      for (const TeamColorCandidate* pick : selected) {
        distance = std::min(distance, squared_distance(candidates[i].rgb, pick->rgb));
      }
      // Ties go to the lower entry, whatever the candidate order.
      const bool better = !best || distance > best_distance ||
                          (distance == best_distance && candidates[i].entry < candidates[*best].entry);
      if (better) {
        best = i;
        best_distance = distance;
      }
    }
    // Further picks can only shrink these distances, so no remaining candidate could qualify
    // later.
    if (!best || best_distance < kMinimumSquaredDistance) break;
    taken[*best] = true;
    selected.push_back(&candidates[*best]);
  }

  std::vector<HouseColorIndex> entries;
  entries.reserve(selected.size());
  for (const TeamColorCandidate* pick : selected) {
    entries.push_back(pick->entry > 255 ? HouseColorIndex{0} : static_cast<HouseColorIndex>(pick->entry));
  }
  return EnemyTeamPalette(std::move(entries));
}

std::optional<HouseColorIndex> EnemyTeamPalette::team_color(std::uint32_t team) const {
  if (entries_.empty()) return std::nullopt;
  // With 4 entries, team 2 gets entries_[2], while team 6 shares a color chosen by the hash of
  // "team6".
  if (team < entries_.size()) return entries_[team];
  return entries_[fnv1a("team" + std::to_string(team)) % entries_.size()];
}

std::optional<HouseColorIndex> EnemyTeamPalette::teamless_color(std::string_view name,
                                                                std::span<const HouseColorIndex> used) const {
  if (entries_.empty()) return std::nullopt;
  const std::uint64_t hash = fnv1a(name);
  std::vector<HouseColorIndex> free;
  for (HouseColorIndex entry : entries_) {
    if (std::ranges::find(used, entry) == used.end()) free.push_back(entry);
  }
  // With every color used, one is shared rather than none returned.
  if (free.empty()) return entries_[hash % entries_.size()];
  return free[hash % free.size()];
}

}  // namespace rules::team_colors
