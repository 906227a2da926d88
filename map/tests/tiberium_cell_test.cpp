/*
 * Checks how dense and how valuable a tiberium cell becomes from the neighbours that share its
 * type, and what a cell with a given overlay and density is worth. A fixture supplies an overlay
 * registry and two types; tests describe the surroundings as a map of coordinates to overlays,
 * which a callback hands to the code under test. Results are a pair of value and density index,
 * empty for cells without tiberium, or an error for broken rules data.
 */
#include "map/tiberium_cell.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "overlay_types_test_support.h"
#include "rules/overlay_types.h"

namespace {

using map::tiberium_cell::SpreadResult;
using map::tiberium_cell::TiberiumTypes;
using rules::tiberium_type::TiberiumTypeId;
using Cells = std::map<std::pair<std::uint16_t, std::uint16_t>, std::int32_t>;

// Overlays 2 to 5 are ore of type 0 (Value 25, 12 density levels), 10 to 13
// of type 1 (Value 50, 5 levels); overlay 7 is no tiberium.
struct Fixture {
  // Must stay above the registry: members are initialised in declaration order and the registry's
  // initialiser uses it.
  rules::terrain_rules::TerrainRules terrain;
  // 20 overlay slots, so the numbers 30 and 40 used by the error tests are absent.
  rules::overlay_types::OverlayTypeRegistry registry = overlay_types_test::registry(
      20,
      "[OV2]\nTiberium=yes\n[OV3]\nTiberium=yes\n[OV4]\nTiberium=yes\n[OV5]\nTiberium=yes\n"
      "[OV10]\nTiberium=yes\n[OV11]\nTiberium=yes\n[OV12]\nTiberium=yes\n[OV13]\nTiberium=yes\n",
      terrain);
  TiberiumTypes types = make_types(12, 5);

  // The level counts are parameters so that a test can set up the invalid count 0.
  static TiberiumTypes make_types(std::uint32_t levels0, std::uint32_t levels1) {
    return TiberiumTypes(
        {{{TiberiumTypeId{0}, {2, levels0, 4, 0}, true}, 25}, {{TiberiumTypeId{1}, {10, levels1, 4, 0}, true}, 50}});
  }

  // The cell is always (10, 10). Coordinates missing from the map return no value, which differs
  // from a stored -1 for a cell without an overlay.
  auto spread(std::uint8_t overlay, const Cells& cells, bool valid = true) const {
    return map::tiberium_cell::spread_cell_germinate_without_randomization(
        types, registry, valid, overlay, 10, 10, [&](std::uint16_t x, std::uint16_t y) -> std::optional<std::int32_t> {
          const auto it = cells.find({x, y});
          if (it == cells.end()) return std::nullopt;
          return it->second;
        });
  }
};

// Fills the neighbours of (10, 10) clockwise from (10, 9). The count must not exceed 8, the size
// of the table.
Cells ring(std::int32_t overlay, std::size_t count) {
  const std::pair<std::uint16_t, std::uint16_t> around[] = {{10, 9},  {11, 9}, {11, 10}, {11, 11},
                                                            {10, 11}, {9, 11}, {9, 10},  {9, 9}};
  Cells cells;
  for (std::size_t i = 0; i < count; ++i) cells[around[i]] = overlay;
  return cells;
}

// The second number is the density index and the first is (index + 1) times the type's Value:
// index 11 of type 0 gives 12 * 25 = 300. More neighbours need not mean more density, as with 5
// levels five neighbours give index 0 and seven give 3.
TEST(TiberiumCell, DensityFromSameTypeNeighbours) {
  const Fixture f;
  struct Case {
    const char* name;
    std::uint8_t overlay;
    Cells cells;
    SpreadResult expected;
  };
  // Three neighbours of type 0 count although their overlay is 3 and the cell's is 2. The entries
  // added below must not change the result for three.
  Cells mixed = ring(3, 3);
  mixed[{9, 11}] = 11;  // type 1
  mixed[{9, 10}] = 7;   // no tiberium
  mixed[{9, 9}] = -1;   // no overlay
  mixed[{10, 10}] = 2;  // the cell itself is not read
  const Case cases[] = {
      {"alone", 2, {}, {25, 0}},
      {"eight of twelve levels", 4, ring(5, 8), {12 * 25, 11}},
      {"seven of five levels", 12, ring(10, 7), {4 * 50, 3}},
      {"five of five levels", 12, ring(10, 5), {50, 0}},
      {"other types and overlays", 2, mixed, {5 * 25, 4}},
      {"a far cell", 2, Cells{{{12, 10}, 2}}, {25, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(f.spread(c.overlay, c.cells), c.expected) << c.name;
  // Neighbours of a cell at the edge wrap at 16 bits.
  const auto edge = map::tiberium_cell::spread_cell_germinate_without_randomization(
      f.types, f.registry, true, 2, 0, 0, [](std::uint16_t x, std::uint16_t y) -> std::optional<std::int32_t> {
        // From cell (0, 0) the upper left neighbour is at 0 - 1 = 0xFFFF on both axes. It alone
        // answers, and one neighbour gives index 1, worth 2 * 25.
        if (x == 0xFFFF && y == 0xFFFF) return 3;
        return std::nullopt;
      });
  EXPECT_EQ(edge, (SpreadResult{50, 1}));
}

TEST(TiberiumCell, NoResultAndErrors) {
  Fixture f;
  // No tiberium, or an invalid cell on the next line, is a success with an empty result and not an
  // error.
  EXPECT_EQ(f.spread(7, ring(2, 8)), std::nullopt);
  EXPECT_EQ(f.spread(2, ring(2, 8), false), std::nullopt);

  // Zero levels cannot be divided by, so the call must report the type.
  f.types = Fixture::make_types(0, 5);
  const auto bad = f.spread(2, ring(2, 3));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "Tiberium slot TiberiumTypeId(0) has invalid density divisor 0");

  // A neighbour whose lookup fails ends the call with that error.
  f.types = Fixture::make_types(12, 5);
  const auto missing = f.spread(2, Cells{{{10, 9}, 30}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Tiberium image refers to absent Overlay slot 30");
}

TEST(TiberiumCell, Value) {
  const Fixture f;
  using map::tiberium_cell::tiberium_value;
  // Density counts from 0, so 0 is worth one Value. Below, 11 is worth 12 * 50 = 600 although type
  // 1 has only 5 levels: the density is not capped.
  EXPECT_EQ(tiberium_value(true, 3, 0, f.registry, f.types), 25);
  EXPECT_EQ(tiberium_value(true, 11, 11, f.registry, f.types), 600);
  // Worth 0 whatever the density, as is an invalid cell on the next line.
  EXPECT_EQ(tiberium_value(true, 7, 200, f.registry, f.types), 0);
  EXPECT_EQ(tiberium_value(false, 3, 200, f.registry, f.types), 0);
  const TiberiumTypes rich({{{TiberiumTypeId{0}, {2, 12, 4, 0}, true}, 0x7FFF'FFFF}});
  EXPECT_EQ(tiberium_value(true, 3, 1, f.registry, rich), -2);  // wraps in 32 bits
  const auto failed = tiberium_value(true, 40, 1, f.registry, f.types);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Tiberium image refers to absent Overlay slot 40");
}

}  // namespace
