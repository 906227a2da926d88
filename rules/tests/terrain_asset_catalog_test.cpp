// Terrain types bound to their theater's art: radar colours, shape files and
// spawner frame counts.

#include "rules/terrain_asset_catalog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/tests/shp_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/art_data.h"
#include "test_support/capture_log.h"

namespace {

using namespace rules::terrain_asset_catalog;
using rules::ini_value::Rgb;
using rules::terrain_object_type::TerrainObjectType;
using rules::terrain_object_type::TerrainRadarColorReadPass;

// An SHP whose first frame paints the radar in the colour.
shp_test::Bytes shp(std::uint16_t frames, std::array<std::uint8_t, 3> radar = {}) {
  std::vector<shp_test::FrameLayout> layout(frames);
  // With zero frames there is no layout[0] to write to, so the colour is dropped.
  if (!layout.empty()) layout[0].radar = radar;
  return shp_test::write_shp(8, 8, layout);
}

// Sets has_image because a type without it gets no shape file name, as HIDDEN shows below.
TerrainObjectType terrain(std::string name, std::string image) {
  TerrainObjectType type;
  type.name = std::move(name);
  type.image = std::move(image);
  type.has_image = true;
  return type;
}

// Tests write their art files first, then call open_store, then bind. The order matters because
// bind dereferences store_, which is empty until open_store fills it.
class TerrainAssets : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
  }
  // Passes pointers to the caller's own elements, since binding writes radar_color back into the
  // types as well as returning a catalog.
  TerrainAssetCatalog bind(std::vector<TerrainObjectType>& types, std::string_view extension, bool restored = false) {
    std::vector<TerrainObjectType*> pointers;
    for (TerrainObjectType& type : types) pointers.push_back(&type);
    return TerrainAssetCatalog::bind(pointers, art_, *store_, extension, restored);
  }
  void open_store() { store_.emplace(open()); }
  rules::art_data::ArtRegistry art_ = rules::art_data::ArtRegistry::empty();
  std::optional<assets::asset_manager::AssetStore> store_;
};

TEST_F(TerrainAssets, RadarColoursFollowTheReadsInOrder) {
  store_test::write_file(root_ / "ROCK.SHP", shp(1, {10, 20, 30}));
  open_store();
  std::vector<TerrainObjectType> types;
  // Has no read passes, so its colour stays black.
  types.push_back(terrain("BARE", "BARE"));
  types.push_back(terrain("ROCK1", "ROCK"));
  // The pass names "rock" in lower case and still finds ROCK.SHP, whose first frame supplies
  // 10,20,30.
  types.back().reads = {TerrainRadarColorReadPass{"rock", std::nullopt}};
  types.push_back(terrain("ROCK2", "ROCK"));
  // Passes apply in order: the image's colour is set first, then replaced by the explicit text,
  // whose outer blanks are ignored.
  types.back().reads = {TerrainRadarColorReadPass{"rock", std::nullopt},
                        TerrainRadarColorReadPass{std::nullopt, " 255,128,0 "}};
  types.push_back(terrain("ROCK3", "ROCK"));
  types.back().reads = {TerrainRadarColorReadPass{"rock", "1,2"}, TerrainRadarColorReadPass{"gone", std::nullopt}};
  types.push_back(terrain("WRAP", "WRAP"));
  // Each part is reduced to a byte: 256 becomes 0, -1 becomes 255 and 7 is unchanged.
  types.back().reads = {TerrainRadarColorReadPass{std::nullopt, "256,-1,7"}};
  // The returned catalog isn't needed, as the colours are checked on the types themselves.
  bind(types, "tem");
  EXPECT_EQ(types[0].radar_color, (Rgb{0, 0, 0}));
  EXPECT_EQ(types[1].radar_color, (Rgb{10, 20, 30}));
  EXPECT_EQ(types[2].radar_color, (Rgb{255, 128, 0}));
  // Two fields are ignored; a missing image keeps the colour.
  EXPECT_EQ(types[3].radar_color, (Rgb{10, 20, 30}));
  EXPECT_EQ(types[4].radar_color, (Rgb{0, 255, 7}));
}

TEST_F(TerrainAssets, ShapesAndSpawnerFrameCounts) {
  store_test::write_file(root_ / "TREE01.sno", shp(3));
  store_test::write_file(root_ / "ROCK02.SHP", shp(2));
  store_test::write_file(root_ / "SPAWN.SHP", shp(12));
  open_store();
  std::vector<TerrainObjectType> types;
  types.push_back(terrain("TREE01", "TREE01"));
  // A theater type takes the extension passed to bind, giving TREE01.sno; the others use .SHP.
  types.back().theater = true;
  types.push_back(terrain(" rock ", "ROCK02"));
  types.push_back(terrain("SPAWNER", "SPAWN"));
  types.back().spawns_tiberium = true;
  types.back().is_animated = true;
  types.push_back(terrain("LOST", "LOSTART"));
  types.back().spawns_tiberium = true;
  types.back().is_animated = true;
  // Spawns tiberium but isn't animated, so its absent art file causes no warning.
  types.push_back(terrain("STILL", "STILLART"));
  types.back().spawns_tiberium = true;
  types.push_back(terrain("HIDDEN", "ROCK02"));
  types.back().has_image = false;
  types.push_back(terrain("  ", "ROCK02"));
  // Empties the log before binding, so that the warnings collected later come from this bind
  // alone.
  test_log::capture().take();

  const TerrainAssetCatalog catalog = bind(types, "sno");
  // Seven types give six bindings: the one whose name is only blanks is skipped, while HIDDEN is
  // bound without a file name.
  EXPECT_EQ(catalog.bindings.size(), 6u);
  EXPECT_EQ(catalog.shape_filename("TREE01"), "TREE01.sno");
  // Blanks and case are ignored on both sides: the type is named " rock " and is looked up as "
  // Rock ".
  EXPECT_EQ(catalog.shape_filename("  Rock "), "ROCK02.SHP");
  // ROCK02.SHP has two frames, but a count is kept only for animated spawners.
  EXPECT_EQ(catalog.frame_count("rock"), std::nullopt);
  EXPECT_EQ(catalog.frame_count(" spawner "), 12);
  EXPECT_EQ(catalog.shape_filename("SPAWNER"), "SPAWN.SHP");
  EXPECT_EQ(catalog.frame_count("LOST"), std::nullopt);
  EXPECT_EQ(catalog.shape_filename("LOST"), std::nullopt);
  EXPECT_EQ(catalog.shape_filename("HIDDEN"), std::nullopt);
  EXPECT_EQ(catalog.frame_count(""), std::nullopt);
  std::vector<std::string> warnings;
  for (const test_log::Line& line : test_log::capture().take()) {
    if (line.target == "rules::terrain_asset_catalog") warnings.push_back(line.message);
  }
  // LOST is the sole animated spawner without a file, hence a single warning.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Terrain spawner [LOST] has no valid SHP LOSTART.SHP; no validated midpoint is available"}));

  // With the restored flag set, ROCK loses its shape file name, while the theater type TREE01
  // keeps its own and the spawner's frame count is still read.
  const TerrainAssetCatalog restored = bind(types, "sno", true);
  EXPECT_EQ(restored.shape_filename("TREE01"), "TREE01.sno");
  EXPECT_EQ(restored.shape_filename("ROCK"), std::nullopt);
  EXPECT_EQ(restored.frame_count("SPAWNER"), 12);

  // Only frame counts are folded.
  auto digest = [](const TerrainAssetCatalog& c) {
    // A fresh hasher for each catalog makes the results comparable.
    util::state_hasher::StateHasher hasher;
    c.hash(hasher);
    return hasher.finish();
  };
  // The two catalogs differ in ROCK's file name, yet the digests must agree.
  EXPECT_EQ(digest(catalog), digest(restored));
  TerrainAssetCatalog other = catalog;
  // Changing one count from 12 to 13 is enough to alter the digest.
  other.bindings.at("SPAWNER").frame_count = 13;
  EXPECT_NE(digest(catalog), digest(other));
  EXPECT_NE(digest(catalog), digest(TerrainAssetCatalog{}));
}

TEST(TerrainTheaters, ExtensionsNameTheirTheater) {
  // The extension is matched ignoring case, and an unknown one gives an empty name instead of an
  // error.
  EXPECT_EQ(theater_name_of_extension("SNO"), "SNOW");
  EXPECT_EQ(theater_name_of_extension("ubn"), "NEWURBAN");
  EXPECT_EQ(theater_name_of_extension("xyz"), "");
}

}  // namespace
