/*
 * Tests the ground height a unit has at a point and the speed fraction it starts a fresh track
 * with. Both read one small hill map: heights come from the level of a cell or of its bridge deck,
 * and the speed cases compare such heights at the source and the destination to choose the uphill,
 * downhill or level factor. Results are compared exactly, as bit patterns turned back into
 * doubles.
 */
#include "sim/pathfinding/terrain_speed.h"

#include <gtest/gtest.h>

#include <bit>

#include "path_grid_support.h"

namespace {

using namespace sim::pathfinding::terrain_speed;
using util::native_x87::NativeF32Bits;

NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }
double as_double(NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }

// Row 0: level 0, level 1, level 2; row 1: a deck of level 6 over (0, 1)
// and a deck cell without a corrected level at (1, 1), both on level 1.
ResolvedTerrainGrid hill() {
  // Cells are stored row by row, three to a row, so indexes 3 and 4 are (0, 1) and (1, 1).
  auto cells = path_grid_support::open_cells(3, 2);
  cells[1].level = 1;
  cells[2].level = 2;
  cells[2].speed_costs.track = NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(0.5F));
  for (const std::size_t i : {3, 4}) cells[i].level = 1;
  cells[3].bridge_facts.raw_flags = 0x180;
  cells[3].bridge_facts.fixed_deck_level = 6;
  cells[4].bridge_facts.raw_flags = 0x100;
  return ResolvedTerrainGrid::from_cells(3, 2, std::move(cells));
}

TEST(TerrainSpeed, GradeHeights) {
  const auto terrain = hill();
  const auto query = NativeCellQuery::canonical(terrain);
  struct Case {
    std::int32_t x, y;
    bool on_bridge;
    std::int32_t height;
  };
  // Points are in leptons, 256 to a cell, and a level is 104 high: 522 / 256 gives column 2, level
  // 2, height 208. The deck of level 6 gives 6 * 104 = 624. Without a corrected level the deck
  // lies four levels, 416, above its ground. On a cell without a deck the bridge flag changes
  // nothing.
  for (const Case c : {Case{128, 128, false, 0}, Case{512 + 10, 10, false, 208}, Case{128, 384, true, 624},
                       Case{128, 384, false, 104}, Case{384, 384, true, 104 + 416}, Case{384, 128, true, 104}}) {
    EXPECT_EQ(track_grade_height(query, c.x, c.y, c.on_bridge), c.height) << c.x << "," << c.y << " " << c.on_bridge;
  }
}

TEST(TerrainSpeed, FreshTrackFractions) {
  const auto terrain = hill();
  // In order: tracked uphill, tracked downhill, wheeled uphill, wheeled downhill.
  const auto config = TerrainSpeedConfig::from_general(f64(0.8), f64(1.2), f64(0.6), f64(1.4));
  struct Case {
    const char* name;
    SpeedType speed_type;
    std::int32_t from_x;
    std::uint16_t to_x;
    std::optional<double> override_value;
    bool slowed;
    double fraction;
  };
  // from_x is in leptons but to_x is a cell: 128 lies in column 0, so going to column 1 climbs
  // from level 0 to 1. An override is capped at 1, and a result of zero is replaced by 0.5.
  const Case cases[] = {
      {"tracked uphill", SpeedType::Track, 128, 1, std::nullopt, false, 0.8},
      {"wheeled uphill", SpeedType::Wheel, 128, 1, std::nullopt, false, 0.6},
      {"tracked downhill", SpeedType::Track, 384, 0, std::nullopt, false, 1.2},
      {"wheeled downhill", SpeedType::Wheel, 384, 0, std::nullopt, false, 1.4},
      {"level", SpeedType::Track, 10, 0, std::nullopt, false, 1.0},
      {"destination terrain speed", SpeedType::Track, 512 + 128, 2, std::nullopt, false, 0.5},
      {"override above one", SpeedType::Track, 10, 0, 3.0, false, 1.0},
      {"override below one", SpeedType::Track, 10, 0, 0.25, false, 0.25},
      {"zero becomes a half", SpeedType::Track, 10, 0, 0.0, false, 0.5},
      {"slowed", SpeedType::Track, 10, 0, std::nullopt, true, 0.75},
  };
  for (const Case& c : cases) {
    const auto override_bits = c.override_value ? std::optional<NativeF64Bits>(f64(*c.override_value)) : std::nullopt;
    const auto fraction =
        fresh_track_speed_fraction(c.speed_type, c.from_x, 128, c.to_x, 0, 0, override_bits, terrain, config, c.slowed);
    EXPECT_EQ(as_double(fraction), c.fraction) << c.name;
  }
  // The destination's deck flag lifts it onto the deck, level with a
  // source on the deck.
  const auto on_deck = fresh_track_speed_fraction(
      SpeedType::Track, 128, 384, 0, 1, kSourceOnBridge | kDestinationOnBridge, std::nullopt, terrain, config, false);
  EXPECT_EQ(as_double(on_deck), 1.0);
  // Source and destination are the same cell, but only the destination counts as on the deck: from
  // 104 up to 624 is uphill.
  const auto climbing = fresh_track_speed_fraction(SpeedType::Track, 128, 384, 0, 1, kDestinationOnBridge, std::nullopt,
                                                   terrain, config, false);
  EXPECT_EQ(as_double(climbing), 0.8);
}

}  // namespace
