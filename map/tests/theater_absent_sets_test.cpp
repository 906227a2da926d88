// A tile set a theater lacks is held as the first tile -1, and the terrain's
// range tests read it as a range that starts there: the tunnel sets hold the
// tiles -1 to 2, the water set -1 to 12 and an absent cliff set -1 to 38.
// The moon theater drops its bridge, cliff and water sets even when named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/recalc.h"
#include "map/resolved_terrain/tubes_in_grid.h"
#include "map/theater.h"
#include "rules/terrain_rules.h"
#include "rules/theater.h"
#include "theater_test_support.h"

namespace {

namespace fs = std::filesystem;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::tube_facts::TubeFact;

// Set 0 holds the tiles 0 to 2; with `named`, every special key names one of
// the sets 1 to 8 (tiles 3 onward).
std::string theater_ini(bool named) {
  std::string ini = "[General]\n";
  if (named) {
    ini +=
        "Tunnels=1\nTrackTunnels=1\nDirtTunnels=1\nDirtTrackTunnels=1\nCliffSet=2\nCliffRamps=3\nWaterSet=4\n"
        "ShorePieces=5\nBridgeSet=6\nWoodBridgeSet=7\nWaterCaves=8\nWaterfallEast=8\nWaterfallWest=8\n"
        "WaterfallNorth=8\nWaterfallSouth=8\n";
  }
  ini += "[TileSet0000]\nTilesInSet=3\nFileName=clear\n";
  for (int set = 1; set <= 8; ++set) ini += fmt::format("[TileSet{:04}]\nTilesInSet=40\n", set);
  return ini;
}

class TheaterAbsentSetsTest : public theater_test::TheaterStoreTest {
 protected:
  map::theater::TheaterData load(const rules::theater::TheaterDef& def, bool named) {
    archive(std::string(def.mix_files()[0]),
            {{fmt::format("{}md.ini", def.base_name), store_test::text(theater_ini(named))},
             {std::string(def.iso_palette), theater_test::pal(1)},
             {std::string(def.unit_palette), theater_test::pal(2)}});
    auto store = open();
    auto data = map::theater::load_theater(store, def.name);
    fs::remove(root_ / def.mix_files()[0]);
    EXPECT_TRUE(data) << def.name << ": " << data.error().message();
    return data ? std::move(*data) : map::theater::TheaterData{};
  }
};

TEST_F(TheaterAbsentSetsTest, AbsentTunnelSetsGiveTheLowTilesAutomaticTubesInEveryTheater) {
  const auto tunnel = rules::terrain_rules::as_index(rules::terrain_rules::LandType::Tunnel);
  for (const rules::theater::TheaterDef& def : rules::theater::kTheaters) {
    for (const bool named : {false, true}) {
      const map::theater::TheaterData theater = load(def, named);
      SCOPED_TRACE(fmt::format("{} {}", def.name, named ? "named" : "absent"));
      ASSERT_EQ(theater.tunnels, named ? 3 : -1);

      // The recalculation's facing of a Tunnel cell's tile.
      map::resolved_terrain::recalc::LoadCellRecalcState state;
      state.theater = &theater;
      struct Case {
        std::int32_t tile;
        std::optional<std::uint8_t> absent, named;
      };
      const Case cases[] = {{-1, 2, std::nullopt}, {0, 4, std::nullopt}, {2, 0, std::nullopt},
                            {3, std::nullopt, 2},  {6, std::nullopt, 0}, {7, std::nullopt, std::nullopt}};
      for (const Case& c : cases) {
        EXPECT_EQ(state.automatic_tube_direction(c.tile), named ? c.named : c.absent) << "tile " << c.tile;
      }

      // The grid build's automatic tubes read the same ranges.
      std::vector<ResolvedTerrainCell> cells(3);
      for (std::uint16_t x = 0; x < 3; ++x) {
        cells[x].rx = x;
        cells[x].land_type = tunnel;
        cells[x].final_tile_index = x == 0 ? 1 : x == 1 ? 4 : 7;
      }
      std::vector<TubeFact> tubes;
      map::resolved_terrain::tubes_in_grid::build_auto_low_bridge_tubes(cells, 3, 1, &theater, tubes);
      const std::vector<TubeFact> expected = named ? std::vector{TubeFact::automatic_recalc_shell(1, 0, 4)}
                                                   : std::vector{TubeFact::automatic_recalc_shell(0, 0, 6)};
      EXPECT_EQ(tubes, expected);
    }
  }
}

TEST_F(TheaterAbsentSetsTest, AbsentWaterAndCliffSetsCoverTheLowTilesAndTheMoonDropsThemEvenWhenNamed) {
  for (const rules::theater::TheaterDef& def : rules::theater::kTheaters) {
    const bool lunar = def.name == "LUNAR";
    for (const bool named : {false, true}) {
      const map::theater::TheaterData theater = load(def, named);
      SCOPED_TRACE(fmt::format("{} {}", def.name, named ? "named" : "absent"));
      const bool absent = !named || lunar;

      ResolvedTerrainGrid grid = ResolvedTerrainGrid::from_cells(1, 1, std::vector<ResolvedTerrainCell>(1));
      grid.bind_asset_catalogs(&theater, nullptr, nullptr, nullptr, false, 0);
      EXPECT_EQ(grid.water_tiles.water_base, absent ? -1 : 123);
      for (const std::int32_t tile : {0, 12}) EXPECT_EQ(grid.tile_is_water_set(tile), absent) << "tile " << tile;
      EXPECT_FALSE(grid.tile_is_water_set(13));

      // The bridge-ramp test reads an absent cliff set from -1; the special
      // tile test holds no tile there.
      const auto& ranges = theater.cliff_ranges;
      EXPECT_EQ(ranges.cliff_set.has_value(), !absent);
      for (const std::int32_t tile : {0, 2}) {
        EXPECT_EQ(ranges.is_on_bridge_ramp_tile(tile, 9), absent) << "tile " << tile;
        EXPECT_FALSE(ranges.is_special_terrain_tile(tile, 9)) << "tile " << tile;
      }
      // The moon keeps its ramps, caves and waterfalls.
      EXPECT_EQ(ranges.cliff_ramps.has_value(), named);
      EXPECT_EQ(ranges.waterfall_east.has_value(), named);
    }
  }
}

}  // namespace
