/*
 * Checks whether an infantryman may step from one cell into another, judged by ground levels,
 * slopes and bridge decks. A fake grid answers the queries of adjust_height_and_list, which
 * returns the verdict and also updates a walking level and a flag passed by reference. The tests
 * cover a call without a direction, steps from a given cell, and steps where the cell behind has
 * to be worked out from the direction.
 */
#include "sim/movement/infantry_entry.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sim::movement::infantry_entry::adjust_height_and_list;
using sim::movement::infantry_entry::EntryCell;
using sim::movement::infantry_entry::EntryCellFacts;
using sim::movement::infantry_entry::EntryCellQuery;

// This is bit 8 of the cell flags; kBoth adds bit 9, 0x200. Several rows below turn on having one
// without the other.
constexpr std::uint32_t kBridge = 0x100;
constexpr std::uint32_t kBoth = 0x300;

// A row-major grid 4 cells wide and 4 high; the dummy cell beyond it.
class FakeCells : public EntryCellQuery {
 public:
  std::map<std::size_t, EntryCellFacts> cells;
  std::map<std::size_t, std::int32_t> decks;
  // The fields are level, slope and flags, in that order.
  EntryCellFacts dummy_facts{9, 0, 0};
  // Mutable because neighbour is const yet has to record each direction it is asked for.
  mutable std::vector<std::int32_t> neighbour_directions;

  EntryCellFacts facts(EntryCell cell) const override {
    // The dummy flag must be tested before the index: the dummy carries index 0, which is also the
    // index of a real corner cell.
    if (cell.dummy) return dummy_facts;
    const auto it = cells.find(cell.index);
    return it == cells.end() ? EntryCellFacts{} : it->second;
  }
  std::optional<std::int32_t> deck_level(EntryCell cell) const override {
    const auto it = decks.find(cell.index);
    if (cell.dummy || it == decks.end()) return std::nullopt;
    return it->second;
  }
  EntryCell neighbour(EntryCell cell, std::int32_t direction) const override {
    neighbour_directions.push_back(direction);
    // Directions run clockwise from north at 0, with y growing southwards. From index 5, at (1,
    // 1), direction 6 gives (0, 1), index 4. The argument indexes these tables directly, so
    // callers must pass 0 to 7.
    constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int x = static_cast<int>(cell.index % 4) + kDx[direction];
    const int y = static_cast<int>(cell.index / 4) + kDy[direction];
    if (x < 0 || y < 0 || x >= 4 || y >= 4) return {true, 0};
    return {false, static_cast<std::size_t>(y * 4 + x)};
  }
};

constexpr EntryCell kA{false, 5};
constexpr EntryCell kB{false, 6};

// With no direction there is no step to judge, so the answer is true and only an unset level, -1,
// may be filled in. A bridge cell at level 2 without a deck gives 2 + 4 = 6.
TEST(InfantryEntry, NoDirectionSettlesTheWalkingLevel) {
  struct Case {
    const char* name;
    EntryCellFacts a;
    std::optional<std::int32_t> deck;
    std::int32_t level_in;
    std::int32_t level_out;
  };
  const std::vector<Case> cases = {
      {"bridge cell without a deck: its level plus 4", {2, 0, kBridge}, std::nullopt, -1, 6},
      {"bridge cell with a deck: the deck level", {2, 0, kBridge}, 7, -1, 7},
      {"flat cell leaves it unset", {2, 0, 0}, std::nullopt, -1, -1},
      {"a set level is kept", {2, 0, kBridge}, 7, 3, 3},
  };
  for (const Case& c : cases) {
    FakeCells cells;
    cells.cells[kA.index] = c.a;
    if (c.deck) cells.decks[kA.index] = *c.deck;
    std::int32_t level = c.level_in;
    std::uint8_t flag = 0;
    EXPECT_TRUE(adjust_height_and_list(cells, kA, -1, std::nullopt, level, flag)) << c.name;
    EXPECT_EQ(level, c.level_out) << c.name;
    EXPECT_EQ(flag, 0) << c.name;
  }
}

// B is the cell being left and A the one entered. One level of difference needs a slope on the
// lower cell, and two or three are refused even with slopes. The level is written even if the step
// is refused: an unset one becomes 4 beside a deckless bridge at level 0.
TEST(InfantryEntry, StepsBetweenCells) {
  struct Case {
    const char* name;
    EntryCellFacts a, b;
    std::optional<std::int32_t> deck_a, deck_b;
    std::int32_t level_in;
    bool allowed;
    std::int32_t level_out;
    std::uint8_t flag;
  };
  // In the last rows a deck matching the walking level replaces B's ground: deck 5 less 4 puts B
  // at 1, one above sloped A, so the step passes. Deck 7 puts B at 3, but its slope no longer
  // counts and the climb to 4 fails.
  const std::vector<Case> cases = {
      {"same level", {3, 0, 0}, {3, 0, 0}, {}, {}, 3, true, 3, 0},
      {"down one onto flat A", {0, 0, 0}, {1, 0, 0}, {}, {}, 1, false, 1, 0},
      {"down one onto sloped A", {0, 2, 0}, {1, 0, 0}, {}, {}, 1, true, 1, 0},
      {"up one from flat B", {1, 0, 0}, {0, 0, 0}, {}, {}, 0, false, 0, 0},
      {"up one from sloped B", {1, 0, 0}, {0, 4, 0}, {}, {}, 0, true, 0, 0},
      {"two levels", {0, 1, 0}, {2, 1, 0}, {}, {}, 2, false, 2, 0},
      {"three levels", {3, 1, 0}, {0, 1, 0}, {}, {}, 0, false, 0, 0},
      {"cliff down", {0, 0, 0}, {4, 0, 0}, {}, {}, 4, false, 4, 0},
      {"cliff down onto a deckless bridge cell", {0, 0, kBoth}, {4, 0, 0}, {}, {}, 4, true, 4, 1},
      {"cliff up", {4, 0, 0}, {0, 0, 0}, {}, {}, 0, false, 0, 0},
      {"off a deck onto high ground", {4, 0, 0}, {0, 0, kBridge}, {}, {}, 4, true, 4, 0},
      {"from under a bridge up a cliff", {4, 0, 0}, {0, 0, kBridge}, {}, {}, 0, false, 0, 0},
      {"unset level next to a bridge, A without bit 9", {4, 0, 0}, {0, 0, kBridge}, {}, {}, -1, false, 4, 0},
      {"unset level next to a bridge, A with bit 9", {4, 0, 0x200}, {0, 0, kBridge}, {}, {}, -1, true, 4, 0},
      {"onto a deck at its level, both bits", {0, 0, kBoth}, {0, 0, 0}, 4, {}, 4, true, 4, 1},
      {"onto a deck at its level, bit 8 only", {0, 0, kBridge}, {0, 0, 0}, 4, {}, 4, false, 4, 0},
      {"under a deck at ground level", {0, 0, kBridge}, {0, 0, 0}, 4, {}, 0, true, 0, 0},
      {"deck to deck at another height", {0, 0, kBoth}, {0, 0, kBridge}, 4, 6, 6, false, 6, 0},
      {"beneath two decks at ground level", {0, 0, kBridge}, {0, 0, kBridge}, 4, 6, 0, true, 0, 0},
      {"onto a deck from a bridge cell at the same level", {1, 0, kBoth}, {1, 0, kBridge}, {}, {}, 5, true, 5, 0},
      {"a matching deck lowers B for the steps", {0, 3, 0}, {2, 0, kBridge}, {}, 5, 5, true, 5, 0},
      {"a deckless bridge B is not lowered", {0, 3, 0}, {2, 0, kBridge}, {}, {}, 6, false, 6, 0},
      {"a matching deck flattens B", {4, 0, 0}, {2, 4, kBridge}, {}, 7, 7, false, 7, 0},
  };
  for (const Case& c : cases) {
    FakeCells cells;
    cells.cells[kA.index] = c.a;
    cells.cells[kB.index] = c.b;
    if (c.deck_a) cells.decks[kA.index] = *c.deck_a;
    if (c.deck_b) cells.decks[kB.index] = *c.deck_b;
    std::int32_t level = c.level_in;
    std::uint8_t flag = 0;
    // Direction 2 alone would make the western neighbour the cell behind. Passing B explicitly
    // overrides that, which is why no neighbour may be looked up.
    EXPECT_EQ(adjust_height_and_list(cells, kA, 2, kB, level, flag), c.allowed) << c.name;
    EXPECT_EQ(level, c.level_out) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
    EXPECT_TRUE(cells.neighbour_directions.empty()) << c.name;
  }
}

TEST(InfantryEntry, TheCellBehindIsTheNeighbourOppositeTheDirection) {
  FakeCells cells;
  // A is one level above the cell to its west, so the step passes only because that cell's slope
  // is read.
  cells.cells[kA.index] = {1, 0, 0};
  cells.cells[4] = {0, 3, 0};  // west of A, sloped
  std::int32_t level = 0;
  std::uint8_t flag = 0;
  // Moving east (2) into A: the cell behind is west (6); 10 AND 7 is 2.
  EXPECT_TRUE(adjust_height_and_list(cells, kA, 10, std::nullopt, level, flag));
  EXPECT_EQ(cells.neighbour_directions, (std::vector<std::int32_t>{6}));

  // Behind a map edge lies the dummy cell.
  cells.neighbour_directions.clear();
  cells.cells[0] = {9, 0, 0};
  // One level below the corner cell and sloped, so the dummy serves as a valid cell to climb from.
  cells.dummy_facts = {8, 5, 0};
  level = 8;
  EXPECT_TRUE(adjust_height_and_list(cells, {false, 0}, 4, std::nullopt, level, flag));  // south: behind is north
  EXPECT_EQ(cells.neighbour_directions, (std::vector<std::int32_t>{0}));
}

}  // namespace
