#include "sim/pathfinding/passability.h"

namespace sim::pathfinding::passability {

namespace {
constexpr std::uint8_t kNone = 255;
}

const std::array<std::array<std::uint8_t, 8>, 13> kZonePassability = {{
    {1, 2, 2, 2, 2, 2, 2, 3},  // Normal
    {1, 1, 2, 2, 2, 2, 2, 3},  // Crusher
    {1, 1, 1, 2, 2, 2, 2, 3},  // Destroyer
    {1, 1, 1, 1, 1, 1, 2, 3},  // AmphibiousDestroyer
    {1, 1, 2, 1, 1, 2, 2, 3},  // AmphibiousCrusher
    {1, 2, 2, 1, 1, 2, 2, 3},  // Amphibious
    {1, 1, 1, 2, 2, 2, 1, 3},  // Subterranean
    {1, 2, 2, 2, 2, 1, 2, 3},  // Infantry
    {1, 1, 1, 2, 2, 1, 2, 3},  // InfantryDestroyer
    {1, 1, 1, 1, 1, 1, 1, 3},  // Fly
    {2, 2, 2, 2, 1, 2, 2, 3},  // Water
    {2, 2, 2, 1, 1, 2, 2, 3},  // WaterBeach
    {1, 1, 1, 2, 2, 2, 2, 3},  // CrusherAll
}};

bool is_passable_for_zone(std::uint8_t movement_class, MovementZone zone) {
  const auto row = rules::locomotor_type::matrix_row(zone);
  if (movement_class > 7 || !row || *row >= kZonePassability.size()) return false;
  return kZonePassability[*row][movement_class] == kPassable;
}

std::uint8_t combine_team_movement_zones(MovementZone a, MovementZone b) {
  const auto row_a = rules::locomotor_type::matrix_row(a);
  const auto row_b = rules::locomotor_type::matrix_row(b);
  if (!row_a || !row_b || *row_a >= kZonePassability.size() || *row_b >= kZonePassability.size()) return kNone;
  const auto& pa = kZonePassability[*row_a];
  const auto& pb = kZonePassability[*row_b];
  std::uint8_t best = kNone;
  std::uint32_t best_score = 0;
  for (std::uint8_t c = 0; c < kZonePassability.size(); ++c) {
    const auto& pc = kZonePassability[c];
    bool rejected = false;
    std::uint32_t score = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      if (pc[k] == kPassable && (pa[k] == kImpassable || pb[k] == kImpassable)) rejected = true;
      if (pc[k] == kPassable && pa[k] == kPassable && pb[k] == kPassable) ++score;
    }
    if (!rejected && score > best_score) {
      best = c;
      best_score = score;
    }
  }
  // Row c is the movement zone of value c.
  return best;
}

}  // namespace sim::pathfinding::passability
