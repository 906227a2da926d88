/*
 * Steps from the firing position towards the target about one cell at a time and returns the first
 * cell whose cliff or wall stops the shot. line_of_fire_blocking_cell takes the switches from the
 * weapon's projectile, runs the walk over WorldLineCells and then lets the warhead overrule a
 * wall. Each step asks cell_blocks_line_of_fire, which applies native_obstacle and then weighs how
 * near the line runs to the cell's centre. The cell of the step before is carried along, because a
 * cliff is a rise between neighbours.
 */
#include "sim/combat/line_of_fire.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/house/houses.h"
#include "sim/world/simulation.h"
#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::combat::line_of_fire {

namespace {

constexpr std::uint16_t kBridgeCell = 0x80;
constexpr std::int32_t kLevelHeight = 104;

bool same_cell(const CellFacts& a, const CellFacts& b) { return a.x == b.x && a.y == b.y; }

bool bridge(const CellFacts& cell) { return (cell.raw_flags & kBridgeCell) != 0; }

std::int32_t height_of(const CellFacts& cell) { return cell.deck_level.value_or(cell.level); }

// A bridge cell without a corrected deck level counts as four levels above its ground, so level 2
// gives 6. height_of adds no such four for the cell under test.
std::int32_t source_height(const CellFacts& cell) {
  if (!bridge(cell)) return cell.level;
  return cell.deck_level.value_or(cell.level + 4);
}

// Ground height in the middle of the cell, offset 128 of 256 on both axes. A slope that yields no
// height is a broken invariant and panics.
std::int32_t centre_height(const CellFacts& cell, const char* what) {
  const auto z = util::lepton::ground_height_with_level_height(cell.level, cell.slope, 128, 128, kLevelHeight,
                                                               util::lepton::kRampTable);
  if (!z) util::invariant_failed(what);
  return *z;
}

}  // namespace

bool native_obstacle(const CellFacts& cell, const CellFacts& previous, const CellFacts& source, const CellFacts& target,
                     const Switches& switches, const LineFacts& line, const LineCells& cells) {
  if (switches.cliffs) {
    const std::int32_t h = height_of(cell);
    // Both forms ask for a rise of at least four levels from the previous cell. From plain ground
    // at level 0 a cell at level 4 is a climb; from a bridge without a deck level the base is 0 +
    // 4, so it takes level 8.
    const bool climb = bridge(previous) && previous.deck_level ? h - *previous.deck_level > 3
                                                               : h - (bridge(previous) ? 4 : 0) - previous.level >= 4;
    // A climb stops only a shot fired from below its top; a source at level 4 still shoots over a
    // level 4 cliff.
    if (climb && source_height(source) < h) return true;
  }
  // A wall in the target's own cell never blocks, and neither does any wall when the target's
  // ground is lower than the source's.
  if (switches.walls && !same_cell(cell, target) && target.level >= source.level) {
    if (!cell.wall) return false;
    return !cells.wall_lets_through(*cell.wall, line);
  }
  return false;
}

std::optional<CellFacts> cell_blocks_line_of_fire(const Point& at, const CellFacts& source, const CellFacts& target,
                                                  const CellFacts& previous, const Switches& switches,
                                                  const LineFacts& line, LineCells& cells) {
  const CellFacts cell = cells.cell(at[0] / 256, at[1] / 256);
  if (!native_obstacle(cell, previous, source, target, switches, line, cells)) return std::nullopt;
  const Point centre{cell.x * 256 + 128, cell.y * 256 + 128, centre_height(cell, "Cell486840 slope")};
  const std::array<std::int32_t, 3> d{at[0] - centre[0], at[1] - centre[1], at[2] - centre[2]};
  // The distance includes height, so a line passing well above or below the centre is not near it.
  if (util::native_x87::sqrt_approx_length(d) < 86) return cell;
  // The two heights are dropped; the calls matter only for the panic on a source or target slope
  // without a ground height.
  centre_height(source, "source Cell486840 slope");
  centre_height(target, "target Cell486840 slope");
  const std::int64_t a = std::abs(static_cast<std::int64_t>(source.x) - target.x) * 256;
  const std::int64_t b = std::abs(static_cast<std::int64_t>(source.y) - target.y) * 256;
  const std::int64_t dx = std::abs(static_cast<std::int64_t>(d[0]));
  const std::int64_t dy = std::abs(static_cast<std::int64_t>(d[1]));
  // True when the offset from the centre lies mostly across the line's main axis. From cell (10,
  // 10) to (20, 12) a is 2560 and b is 512; an offset of dx 20 and dy 100 is about 102 long,
  // beyond 86, and takes this branch. Ties on either comparison go straight to blocked.
  if ((dy > dx && a > b) || (dx > dy && b > a)) {
    const CellFacts again = cells.cell(at[0] / 256, at[1] / 256);
    if (native_obstacle(again, previous, source, target, switches, line, cells)) return again;
    return std::nullopt;
  }
  return cell;
}

std::optional<CellFacts> walk_line_for_blocking_cell(const Point& from, const Point& to, const Switches& switches,
                                                     const LineFacts& line, bool onyx, LineCells& cells) {
  if (!switches.cliffs && !switches.walls && !switches.buildings) return std::nullopt;
  // The larger of the two cell distances gives the step count. From x 128 to x 1000 with equal y
  // that is 3 steps of 872 / 3 = 290, testing x 128, 418 and 708. With both ends in one cell n is
  // 0, which skips the division and leaves the line clear.
  const std::int32_t n = std::max(std::abs(from[1] / 256 - to[1] / 256), std::abs(from[0] / 256 - to[0] / 256));
  Point step{};
  if (n > 0) {
    for (std::size_t k = 0; k < 3; ++k) {
      step[k] = static_cast<std::int32_t>((static_cast<std::int64_t>(to[k]) - from[k]) / n);
    }
  }
  CellFacts source;
  CellFacts target;
  // The lookup order differs under Onyx and must stay so, since each lookup off the map stamps the
  // same shared cell.
  if (onyx) {
    target = cells.cell(to[0] / 256, to[1] / 256);
    source = cells.cell(from[0] / 256, from[1] / 256);
  } else {
    source = cells.cell(from[0] / 256, from[1] / 256);
    target = cells.cell(to[0] / 256, to[1] / 256);
  }
  // The first step tests the source cell against itself, so plain ground there is no climb, but a
  // wall in it can stop the line.
  CellFacts previous = source;
  for (std::int32_t i = 0; i < n; ++i) {
    const Point at{from[0] + i * step[0], from[1] + i * step[1], from[2] + i * step[2]};
    if (auto blocked = cell_blocks_line_of_fire(at, source, target, previous, switches, line, cells)) return blocked;
    previous = cells.cell(at[0] / 256, at[1] / 256);
  }
  return std::nullopt;
}

CellFacts WorldLineCells::cell(std::int32_t x, std::int32_t y) {
  CellFacts facts;
  facts.x = x;
  facts.y = y;
  const auto* grid = world_.resolved_terrain_grid();
  if (grid == nullptr) return facts;
  using map::resolved_terrain::native_cell::NativeCellQuery;
  const NativeCellQuery query = NativeCellQuery::canonical(*grid);
  // Coordinates are cut to 16 bits for the lookup, and the cell found then supplies x and y.
  const auto id = query.lookup(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  const auto [cx, cy] = query.coord(id);
  facts.x = cx;
  facts.y = cy;
  // The low byte is read as signed, so 0xFF is level -1.
  facts.level = static_cast<std::int8_t>(query.ground_fields(id) & 0xFF);
  facts.slope = grid->native_cell_ground_fields(id);
  facts.raw_flags = static_cast<std::uint16_t>(query.flags(id) & 0xFFFF);
  if (const auto index = id.real_index()) {
    if (const auto deck = grid->corrected_high_bridge_deck_at(static_cast<std::size_t>(*index)))
      facts.deck_level = *deck;
  }
  return facts;
}

bool WorldLineCells::wall_lets_through(const Wall& wall, const LineFacts& line) const {
  if (!rules_.allied_wall_transparency || !line.has_owner || !wall.owned) return false;
  const auto houses = world_.houses.order();
  // Owners are indexes into the house order; one out of range leaves the wall blocking.
  if (wall.owner >= houses.size() || line.owner >= houses.size()) return false;
  return world_.house_alliances.is_allied(world_.interner, houses[wall.owner], houses[line.owner]);
}

std::optional<CellFacts> line_of_fire_blocking_cell(const world::Simulation& world,
                                                    const rules::ruleset::RuleSet& rules, const Point& from,
                                                    const Point& to, const rules::weapon_type::WeaponType& weapon,
                                                    const LineFacts& line) {
  Switches switches;
  // Without a projectile the switches stay off and the walk returns before any lookup.
  if (const auto* projectile = combat_weapon::projectile_of(rules, weapon)) {
    switches.cliffs = projectile->subject_to_cliffs;
    switches.walls = projectile->subject_to_walls;
  }
  WorldLineCells cells(world, rules);
  auto blocked = walk_line_for_blocking_cell(from, to, switches, line, rules.onyx_plays, cells);
  if (!blocked) return std::nullopt;
  // The warhead is asked only about the cell that ended the walk; walls count as obstacles until
  // then.
  if (blocked->wall) {
    const auto* warhead = combat_weapon::warhead_of(rules, weapon);
    if (warhead != nullptr && warhead->wall) return std::nullopt;
  }
  return blocked;
}

}  // namespace sim::combat::line_of_fire
