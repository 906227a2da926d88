/*
 * Works out whether a mover stands on the ground or on a bridge deck after crossing from one cell
 * to another. Both cells are looked up in the path grid, then the height goes into position.z and
 * the change of standing is the return value. A deck level corrected by the terrain takes
 * precedence over the plain rule of target level plus four.
 */
#include "sim/game_entity/motion/movement_bridge.h"

#include "map/resolved_terrain/grid.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/pathfinding/core.h"

namespace sim::movement::movement_bridge {

namespace {

// A high bridge deck stands four levels above its cell.
constexpr std::int32_t kDeckLevels = 4;

std::optional<std::size_t> index_in(const pathfinding::core::PathGrid& grid, std::int32_t x, std::int32_t y) {
  // Negative coordinates must be refused before the cast to std::size_t, which would wrap them to
  // huge indexes.
  if (x < 0 || y < 0 || x >= grid.width() || y >= grid.height()) return std::nullopt;
  return static_cast<std::size_t>(y) * grid.width() + static_cast<std::size_t>(x);
}

}  // namespace

std::uint8_t resolve_cell_transition_bridge_state(ground_pose::Position& position,
                                                  const pathfinding::core::PathGrid* cells,
                                                  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                                  std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                                  bool on_bridge) {
  if (cells == nullptr) return kUnchanged;
  const auto a = index_in(*cells, x0, y0);
  const auto b = index_in(*cells, x1, y1);
  if (!a || !b) return kUnchanged;
  const std::int32_t a_level = cells->level(*a);
  const bool a_bridge = cells->is_bridge_cell(*a);
  const std::int32_t t = cells->level(*b);
  const bool b_bridge = cells->is_bridge_cell(*b);
  std::int32_t level = t;
  std::uint8_t answer = kUnchanged;
  const std::int32_t deck = t + kDeckLevels;
  const auto corrected = terrain == nullptr ? std::nullopt
                                            : terrain->corrected_high_bridge_deck_level(static_cast<std::int16_t>(x1),
                                                                                        static_cast<std::int16_t>(y1));
  if (corrected) {
    const std::int32_t d = *corrected;
    // A non-bridge source level with the deck leads onto it; otherwise on_bridge picks the layer.
    if (!a_bridge && a_level == d) {
      answer = kOntoDeck;
      level = d;
    } else {
      level = on_bridge ? d : t;
    }
  } else if (a_level == deck) {
    // Source level 6 and target level 2 give deck 6: a bridge target answers kOntoDeck with z 6, a
    // plain target left from a bridge cell kOffBridge with z 2.
    if (b_bridge) {
      answer = kOntoDeck;
      level = deck;
    } else if (a_bridge) {
      answer = kOffBridge;
    } else {
      level = on_bridge ? deck : t;
    }
  } else if (b_bridge) {
    level = on_bridge ? deck : t;
  } else if (!on_bridge || a_bridge) {
    answer = a_bridge ? kOffBridge : kUnchanged;
  } else {
    // Neither cell is a bridge but the mover is on one, so it keeps deck height.
    level = deck;
  }
  position.z = static_cast<std::uint8_t>(level);
  return answer;
}

}  // namespace sim::movement::movement_bridge
