/*
 * Checks the path from map cells to tile images: used cells become keys of tile, sub-tile and
 * variant, and templates and bridge tiles add more. The loader then turns the keys into pixels
 * from TMP files or replacement pictures. Test files are loose files of a store, and a grey
 * palette makes each pixel show its palette index. Bad tiles do not stop a load; they are counted
 * and logged, so many checks read the captured log.
 */
#include "map/tile_images.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/tests/picture_fixtures.h"
#include "assets/tests/tmp_test_writer.h"
#include "rules/art_problems.h"
#include "theater_test_support.h"

namespace {

using map::tile_images::TileKey;
using map::tile_images::TileKeys;
using store_test::text;
using tmp_test::Cell;
using Bytes = std::vector<std::uint8_t>;
using map::tile_images::TileImage;
namespace fs = std::filesystem;

constexpr std::uint32_t kTw = 8, kTh = 4;  // an 8 x 4 diamond

Bytes tmp(std::uint32_t w, std::uint32_t h, const std::vector<std::optional<Cell>>& cells) {
  return tmp_test::write_tmp(w, h, kTw, kTh, cells);
}

// Only the red level varies, so it identifies the picture a tile came from.
Bytes png(std::uint32_t w, std::uint32_t h, std::uint8_t r) {
  return picture_fixtures::png_file({.width = w, .height = h}, picture_fixtures::solid(w, h, r, 20, 30, 255));
}

// The text must parse, as both results are dereferenced without a check. Variant chains are not
// resolved here.
map::tileset::TilesetLookup sets(std::string_view ini) {
  return *map::tileset::parse_tileset_sections(*rules::ini_parser::IniFile::from_str(ini), "tem");
}

assets::pal_file::Palette grey() {
  return assets::pal_file::Palette::from_rgb([](std::uint8_t i) { return assets::pal_file::Color::rgb(i, i, i); });
}

class TileImagesTest : public theater_test::TheaterStoreTest {
 protected:
  void write(const std::string& name, const Bytes& bytes) { store_test::write_file(root_ / name, bytes); }
};

TEST(TileKeyTest, PackingOrderAndCollection) {
  // The tile takes the low 16 bits, the sub-tile the next 8 and the variant the top 8.
  EXPECT_EQ((TileKey{0x1234, 0x56, 0x78}).packed(), 0x78561234u);
  // Keys sort by tile, then sub-tile, then variant. The packed numbers sort differently: the left
  // key packs to 0x09090001, which is above the right key's 2.
  EXPECT_LT((TileKey{1, 9, 9}), (TileKey{2, 0, 0}));
  EXPECT_LT((TileKey{1, 0, 9}), (TileKey{1, 1, 0}));
  // The repeated cell gives one key and -1, no tile, gives none. 65535 is a valid id, and the keys
  // start at variant 0.
  const map::tile_images::UsedCell cells[] = {{5, 1}, {-1, 0}, {5, 1}, {3, 0}, {65'535, 2}};
  EXPECT_EQ(map::tile_images::collect_used_tiles(cells), (TileKeys{{3, 0, 0}, {5, 1, 0}, {65'535, 2, 0}}));
}

TEST_F(TileImagesTest, InjectTemplateTilesAddsEveryNonEmptySlot) {
  // Slot 1 is empty, so it must be missing from the keys below.
  write("clear01.tem", tmp(2, 2, {Cell{}, std::nullopt, Cell{}, Cell{}}));
  write("clear02.tem", text("not a template"));
  auto store = open();
  const auto lookup = sets("[TileSet0000]\nTilesInSet=3\nFileName=clear\n[TileSet0001]\nTilesInSet=1\n");
  // A key from elsewhere, which has to survive the call.
  TileKeys keys = {{9, 9, 9}};
  ASSERT_TRUE(map::tile_images::inject_template_tiles(keys, 0, lookup, store));
  EXPECT_EQ(keys, (TileKeys{{0, 0, 0}, {0, 2, 0}, {0, 3, 0}, {9, 9, 9}}));

  struct Case {
    std::uint16_t tile;
    std::string_view message;
  };
  // Tile 3 exists but its set has no FileName, and tile 4 is past the end; both get the same
  // message. Tile 2 has a name but no file, and tile 1's file is not a template.
  const Case failures[] = {
      {3, "no entry in TilesetLookup"},
      {4, "no entry in TilesetLookup"},
      {2, "TMP clear03.tem missing from MIX archives"},
      {1, "TMP clear02.tem failed to parse: "},
  };
  for (const Case& c : failures) {
    TileKeys before = keys;
    auto result = map::tile_images::inject_template_tiles(keys, c.tile, lookup, store);
    ASSERT_FALSE(result) << c.tile;
    // Only the start is compared, because the parser's own text follows in the last case.
    EXPECT_TRUE(result.error().message().starts_with(c.message)) << result.error().message();
    // A failed call leaves the set of keys as it was.
    EXPECT_EQ(keys, before);
  }
}

TEST(BridgeMiddleTilesTest, FiveTilesFromEachMiddleOfEachBridgeSet) {
  map::theater::TheaterData theater;
  // The sets start at tiles 0, 100 and 116, and the last tile is 121.
  theater.tilesets = sets("[TileSet0000]\nTilesInSet=100\n[TileSet0001]\nTilesInSet=16\n[TileSet0002]\nTilesInSet=6\n");
  theater.bridge_set = 1;
  theater.high_bridge_rim_tiles = map::bridge_rim_tiles::HighBridgeRimTiles{};
  theater.high_bridge_rim_tiles->middle = {3, 0};
  using Tiles = std::vector<std::uint16_t>;
  // A middle counts from 1 within its set, so 3 starts at 100 + 3 - 1 = 102 and covers five tiles.
  // The 0 adds none.
  EXPECT_EQ(map::tile_images::BridgeMiddleTiles::from_theater(theater), (Tiles{102, 103, 104, 105, 106}));

  // The wood bridge set too; tiles past the end are left out, repeats kept once.
  theater.high_bridge_rim_tiles->middle = {3, 4};
  theater.wood_bridge_set = 2;
  // Middles 3 and 4 overlap in 103 to 106. In the wood set they would reach 123, but the tiles end
  // at 121.
  EXPECT_EQ(map::tile_images::BridgeMiddleTiles::from_theater(theater),
            (Tiles{102, 103, 104, 105, 106, 107, 118, 119, 120, 121}));

  // A single -1 voids the result, even beside a usable 3, while a 0 only does so when both are 0.
  theater.high_bridge_rim_tiles->middle = {3, -1};
  EXPECT_EQ(map::tile_images::BridgeMiddleTiles::from_theater(theater), std::nullopt);
  theater.high_bridge_rim_tiles->middle = {0, 0};
  EXPECT_EQ(map::tile_images::BridgeMiddleTiles::from_theater(theater), std::nullopt);
  theater.high_bridge_rim_tiles->middle = {3, 0};
  // There is no set 7, and without the wood set nothing remains to take tiles from.
  theater.bridge_set = 7;
  theater.wood_bridge_set.reset();
  EXPECT_EQ(map::tile_images::BridgeMiddleTiles::from_theater(theater), std::nullopt);
}

TEST_F(TileImagesTest, ImagesComeFromTheUsedSlotsAndEveryProblemIsCounted) {
  // Three filled slots, the second with depth data, and an empty fourth.
  write("clear01.tem", tmp(2, 2, {Cell{.fill = 10}, Cell{.depth = true, .fill = 40}, Cell{.fill = 70}, std::nullopt}));
  write("clear02.tem", text("broken"));
  auto store = open();
  const auto lookup = sets("[TileSet0000]\nTilesInSet=3\nFileName=clear\n[TileSet0001]\nTilesInSet=1\n");
  // One key or more for each outcome: two that load, an empty slot, a broken file, two keys of a
  // missing file, a tile without a name and an id past the end.
  const TileKeys used = {{0, 0, 0}, {0, 9, 0}, {0, 3, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}, {40, 0, 0}};
  test_log::capture().take();
  const auto images = map::tile_images::load_tile_images(store, lookup, grey(), used);

  ASSERT_EQ(images.size(), 2u);
  const auto tmp_file = *assets::tmp_file::TmpFile::from_bytes(*store.get("clear01.tem"));
  const TileImage& first = images.at({0, 0, 0});
  EXPECT_EQ(first.rgba, *tmp_file.tile_to_rgba(0, grey()));
  EXPECT_EQ(first.width, kTw);
  EXPECT_EQ(first.height, kTh);
  // Sub-tile 9 of a 2 x 2 template reads slot 1.
  const TileImage& wrapped = images.at({0, 9, 0});
  // 9 mod 4 slots is 1. The image stays under the requested key with sub-tile 9, so callers look
  // it up by the number they asked for.
  EXPECT_EQ(wrapped.rgba, *tmp_file.tile_to_rgba(1, grey()));
  EXPECT_EQ(wrapped.depth, tmp_file.tiles[1]->depth);
  EXPECT_FALSE(images.contains({0, 3, 0}));

  const auto lines = test_log::capture().take_messages();
  // The counts go by key and add up to the request: 2 + 1 + 1 + 2 + 1 + 1 = 8. Both keys of the
  // missing clear03.tem are counted.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Tile loading: 2 loaded (0 variants), 1 empty cells (expected), 1 blank slots, 2 missing files, "
                      "1 out-of-range, 1 parse errors (of 8 needed)"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Out-of-range tile ids (of 4 tile ids): 40"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "First TMP 'clear01.tem': tile_width=8, tile_height=4, template=2x2"),
            lines.end());
}

// Each variant finds its own picture by its letter, and one unusable picture affects only its own
// variant.
TEST_F(TileImagesTest, VariantsAndPicturesByLetter) {
  write("clear01.tem", tmp(1, 1, {Cell{.fill = 10}}));
  write("clear01a.tem", tmp(1, 1, {Cell{.fill = 20}}));
  write("clear01b.tem", tmp(1, 1, {Cell{.fill = 30}}));
  // Three times the cell size; the loaded image below is back at 8 x 4.
  write("hi01.png", png(3 * kTw, 3 * kTh, 100));
  write("hi01a.png", png(kTw, kTh, 110));
  write("hi01b.png", png(9 * kTw, 9 * kTh, 120));  // scale 9: too large
  auto store = open();
  auto lookup = sets("[TileSet0000]\nTilesInSet=1\nFileName=clear\nPictureFileName=hi\n");
  // The loader takes variants from the lookup, so the chains must be resolved first.
  map::tileset::resolve_contiguous_variant_chains(lookup, store);
  ASSERT_EQ(lookup.variant_file_names[0], (std::vector<std::string>{"clear01a.tem", "clear01b.tem"}));
  // Starts collecting art problems; the final take() expects just the oversized picture.
  rules::art_problems::begin();
  test_log::capture().take();
  // Only variant 0 is requested; the loader adds variants 1 and 2 itself.
  const auto images = map::tile_images::load_tile_images(store, lookup, grey(), {{0, 0, 0}});

  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images.at({0, 0, 0}).rgba, picture_fixtures::solid(kTw, kTh, 100, 20, 30, 255));
  EXPECT_EQ(images.at({0, 0, 1}).rgba, picture_fixtures::solid(kTw, kTh, 110, 20, 30, 255));
  const auto b_tmp = *assets::tmp_file::TmpFile::from_bytes(*store.get("clear01b.tem"));
  // The picture at scale 9 is refused, so variant b shows the pixels of its TMP file.
  EXPECT_EQ(images.at({0, 0, 2}).rgba, *b_tmp.tile_to_rgba(0, grey()));

  const auto lines = test_log::capture().take_messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Tile picture hi01.png: 1 cells at 3x"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Tile picture hi01b.png cannot be drawn: 72x36 with 1 frames is not 1 frames of a whole "
                      "multiple of 8x4"),
            lines.end());
  EXPECT_EQ(rules::art_problems::take().size(), 1u);
}

TEST_F(TileImagesTest, MissingPictureFallsBackToTheTmpPixels) {
  write("clear01.tem", tmp(1, 1, {Cell{.fill = 10}}));
  write("clear01a.tem", tmp(1, 1, {Cell{.fill = 20}}));
  auto store = open();
  auto lookup = sets("[TileSet0000]\nTilesInSet=1\nFileName=clear\nPictureFileName=hi\n");
  map::tileset::resolve_contiguous_variant_chains(lookup, store);
  // The variant disappears before the images load: its remaining variants are skipped.
  fs::remove(root_ / "clear01a.tem");
  // A new store, so that the lookup still names clear01a.tem while the folder no longer has it.
  auto reopened = open();
  test_log::capture().take();
  const auto images = map::tile_images::load_tile_images(reopened, lookup, grey(), {{0, 0, 0}});
  // The lost variant is logged and left out, and the base tile still loads.
  ASSERT_EQ(images.size(), 1u);
  const auto base = *assets::tmp_file::TmpFile::from_bytes(*reopened.get("clear01.tem"));
  EXPECT_EQ(images.at({0, 0, 0}).rgba, *base.tile_to_rgba(0, grey()));
  const auto lines = test_log::capture().take_messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Tile picture hi01.png cannot be drawn: the file is not found"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Resolved TMP variant disappeared during atlas load: clear01a.tem"),
            lines.end());
}

}  // namespace
