#pragma once

// Whether the straight line from a firing position to its target is stopped
// by the cells between them: cliffs the shot would have to climb and walls
// in the way, for projectiles subject to them. Walks the line cell by cell;
// the target's own position is never tested. Read-only.

#include <array>
#include <cstdint>
#include <optional>

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::line_of_fire {

using Point = std::array<std::int32_t, 3>;

// A wall overlay in a cell and the house that owns it.
struct Wall {
  bool owned = false;
  std::uint32_t owner = 0;
};

// What the tests read of one cell.
struct CellFacts {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int8_t level = 0;
  std::uint8_t slope = 0;
  std::uint16_t raw_flags = 0;
  // The corrected deck level of a high bridge in the cell, when the grid
  // gives one.
  std::optional<std::int32_t> deck_level;
  std::optional<Wall> wall;
};

struct Switches {
  bool cliffs = false;
  bool walls = false;
  bool buildings = false;
};

// The firer the line belongs to.
struct LineFacts {
  std::optional<std::uint64_t> firer;
  std::optional<std::uint64_t> target;
  bool has_owner = false;
  std::uint32_t owner = 0;
};

// The world's cells as the walk reads them. Lookups happen in the walk's
// order (the shared cell outside the map is stamped by each).
class LineCells {
 public:
  virtual ~LineCells() = default;
  virtual CellFacts cell(std::int32_t x, std::int32_t y) = 0;
  // Whether a wall lets the firer's shots pass: the allied-wall switch is on
  // and the wall's owner is allied with the firer's.
  virtual bool wall_lets_through(const Wall& wall, const LineFacts& line) const = 0;
};

// The retail obstacle rules for one cell, with the cell before it on the
// line and the line's source and target cells.
bool native_obstacle(const CellFacts& cell, const CellFacts& previous, const CellFacts& source, const CellFacts& target,
                     const Switches& switches, const LineFacts& line, const LineCells& cells);

// The test of the position's cell: an obstacle blocks when the line passes
// within 86 leptons of the cell's centre or does not pass it off centre
// across the line's main direction.
std::optional<CellFacts> cell_blocks_line_of_fire(const Point& at, const CellFacts& source, const CellFacts& target,
                                                  const CellFacts& previous, const Switches& switches,
                                                  const LineFacts& line, LineCells& cells);

// The first cell that stops the line; none when it is clear.
std::optional<CellFacts> walk_line_for_blocking_cell(const Point& from, const Point& to, const Switches& switches,
                                                     const LineFacts& line, bool onyx, LineCells& cells);

// The world's cells: the resolved terrain grid through its canonical cell
// query (off the map the shared dummy cell stamped at the coordinates), or
// flat level-0 cells without a grid. The world holds no overlay grid yet,
// so no cell shows a wall.
class WorldLineCells final : public LineCells {
 public:
  // The world and the rules must outlive the cells.
  WorldLineCells(const world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}
  CellFacts cell(std::int32_t x, std::int32_t y) override;
  bool wall_lets_through(const Wall& wall, const LineFacts& line) const override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// The line of fire of a weapon from a firing position to its target: the
// cell that stops it, none when the shot gets through. The switches come
// from the weapon's projectile (none without one); a wall does not stop a
// weapon whose warhead hits walls.
std::optional<CellFacts> line_of_fire_blocking_cell(const world::Simulation& world,
                                                    const rules::ruleset::RuleSet& rules, const Point& from,
                                                    const Point& to, const rules::weapon_type::WeaponType& weapon,
                                                    const LineFacts& line);

}  // namespace sim::combat::line_of_fire
