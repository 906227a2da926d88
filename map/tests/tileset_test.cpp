/*
 * Checks how the INI text of a theater becomes tile lists and set tables. Sections are read in the
 * order of their numbers and each set takes the next free tile ids, so the start of a set depends
 * on the counts before it. File names, pictures and animations are then looked up by tile id,
 * flags by set number. The tests also cover the older numbering, the size limits and the separate
 * search for lettered variant files.
 */
#include "map/tileset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using map::tileset::parse_tileset_sections;
using map::tileset::TilesetBounds;
using map::tileset::TilesetError;
using map::tileset::TilesetLookup;

// A helper that returns a value cannot use ASSERT, so a failure is recorded and the test goes on.
// A failed parse yields an empty lookup.
TilesetLookup parse(std::string_view text, std::string_view extension = "tem") {
  auto ini = rules::ini_parser::IniFile::from_str(text);
  EXPECT_TRUE(ini.has_value());
  auto sets = parse_tileset_sections(*ini, extension);
  EXPECT_TRUE(sets.has_value()) << sets.error().message();
  return sets.value_or(TilesetLookup{});
}

TEST(TilesetTest, SetsEndAtTheFirstMissingSectionOrMinusOneCount) {
  struct Case {
    std::string_view name;
    std::string_view ini;
    std::vector<TilesetBounds> bounds;
  };
  // Bounds are {first tile, count}: sets of 2, 1 and 3 tiles start at 0, 2 and 3, and set 4 is not
  // read because number 3 is absent. A count of -1 or no count stops the list, whereas -5 makes an
  // empty set, so the next one still starts at 0.
  const Case cases[] = {
      {"gap ends the list",
       "[TileSet0000]\nTilesInSet=2\n[TileSet0001]\nTilesInSet=1\n[TileSet0002]\nTilesInSet=3\n"
       "[TileSet0004]\nTilesInSet=5\n",
       {{0, 2}, {2, 1}, {3, 3}}},
      {"minus one ends the list",
       "[TileSet0000]\nTilesInSet=2\n[TileSet0001]\nTilesInSet=-1\n[TileSet0002]\nTilesInSet=3\n",
       {{0, 2}}},
      {"missing count ends the list", "[TileSet0000]\nTilesInSet=2\n[TileSet0001]\nFileName=x\n", {{0, 2}}},
      {"negative count takes a set number",
       "[TileSet0000]\nTilesInSet=-5\n[TileSet0001]\nTilesInSet=4\n",
       {{0, 0}, {0, 4}}},
  };
  for (const Case& c : cases) {
    const TilesetLookup sets = parse(c.ini);
    EXPECT_EQ(sets.bounds, c.bounds) << c.name;
    std::size_t total = 0;
    for (const auto& b : c.bounds) total += b.count;
    EXPECT_EQ(sets.len(), total) << c.name;
    // The variant list has one slot per tile, even though these tiles have no files, so it can be
    // indexed by tile id.
    EXPECT_EQ(sets.variant_file_names.size(), total) << c.name;
  }
}

TEST(TilesetTest, FileNamesPicturesAndSetFlags) {
  const TilesetLookup sets = parse(
      "[TileSet0000]\nTilesInSet=100\nFileName=clear\nSetName=Clear\nPictureFileName=hiclear\n"
      "Morphable=yes\nAllowTiberium=true\nShadowCaster=yes\nShadowTiles=0\n"
      "[TileSet0001]\nTilesInSet=2\nSetName=Blank\nPictureFileName=p\nShadowCaster=yes\nShadowTiles=3\n"
      "AllowBurrowing=no\n");
  ASSERT_EQ(sets.len(), 102u);
  // File numbers start at 1 and have at least two digits: tile 0 is 01, tile 11 is 12 and tile 99
  // is 100.
  EXPECT_EQ(sets.filename(0), "clear01.tem");
  EXPECT_EQ(sets.filename(11), "clear12.tem");
  EXPECT_EQ(sets.filename(99), "clear100.tem");
  EXPECT_EQ(sets.picture_names[0], "hiclear01");
  // A set without FileName keeps its tile ids but has no files or pictures.
  EXPECT_EQ(sets.filename(100), std::nullopt);
  EXPECT_EQ(sets.picture_names[100], std::nullopt);
  EXPECT_EQ(sets.filename(-1), std::nullopt);
  EXPECT_EQ(sets.filename(102), std::nullopt);

  EXPECT_EQ(sets.set_names, (std::vector<std::string>{"Clear", "Blank"}));
  // A key that is left out means false for Morphable and AllowTiberium but true for
  // AllowBurrowing.
  EXPECT_EQ(sets.morphable, (std::vector<bool>{true, false}));
  EXPECT_EQ(sets.allow_tiberium, (std::vector<bool>{true, false}));
  EXPECT_EQ(sets.allow_burrowing, (std::vector<bool>{true, false}));
  // Both sets ask for a shadow, but ShadowTiles=0 turns it off in the first.
  EXPECT_EQ(sets.casts_shadow, (std::vector<bool>{false, true}));
  EXPECT_EQ(sets.first_tile_of_set(1), 100);
  EXPECT_EQ(sets.first_tile_of_set(2), std::nullopt);
  EXPECT_EQ(sets.first_tile_of_set(-1), std::nullopt);
}

TEST(TilesetTest, SetNameSectionGivesTileAnimations) {
  // The set has no SetName, so its animations come from the section called No Name. The keys count
  // tiles from 1 within the set: Tile01 is tile id 0.
  const TilesetLookup sets = parse(
      "[TileSet0000]\nTilesInSet=4\nFileName=fall\n"
      "[No Name]\nTile01Anim=SPLASH\nTile01XOffset=3\nTile01YOffset=-4\nTile01AttachesTo=2\nTile01ZAdjust=7\n"
      "Tile02Anim=none\nTile03Anim=<NONE>\nTile04Anim=DRIP\n");
  ASSERT_NE(sets.tile_anim(0), nullptr);
  EXPECT_EQ(*sets.tile_anim(0), (map::tileset::TileAnimAttachment{"SPLASH", 3, -4, 2, 7}));
  // Both spellings of none give a null pointer and not an attachment with that name.
  EXPECT_EQ(sets.tile_anim(1), nullptr);
  EXPECT_EQ(sets.tile_anim(2), nullptr);
  ASSERT_NE(sets.tile_anim(3), nullptr);
  // Left-out keys give 0, except AttachesTo, which gives -1.
  EXPECT_EQ(*sets.tile_anim(3), (map::tileset::TileAnimAttachment{"DRIP", 0, 0, -1, 0}));
  EXPECT_EQ(sets.tile_anim(4), nullptr);
}

TEST(TilesetTest, LegacyExceptionsFollowTheOlderCounts) {
  const TilesetLookup sets = parse(
      "[TileSet0000]\nTilesInSet=10\n"
      "[TileSet0001]\nTilesInSet=6\nLastTilesInSet=6\n"
      "[TileSet0002]\nTilesInSet=8\nLastTilesInSet=5\n"
      "[TileSet0003]\nTilesInSet=3\nLastTilesInSet=-1\n"
      "[TileSet0004]\nTilesInSet=4\nLastTilesInSet=1\n");
  // Legacy numbering: 10 + 6, then set 2 adds 3 tiles after its old 5.
  EXPECT_EQ(sets.legacy_exceptions,
            (std::vector<map::tileset::LegacyTileIndexException>{{21, 3}, {10 + 6 + 5 + 3 + 1, 3}}));
}

TEST(TilesetTest, OversizedRegistryAndOrdinalOverflowFail) {
  // 65000 + 536 = 65536 is one more than the limit. The reported size leaves out the third set, so
  // parsing stops at the set that crosses it.
  auto big = rules::ini_parser::IniFile::from_str(
      "[TileSet0000]\nTilesInSet=65000\n[TileSet0001]\nTilesInSet=536\n[TileSet0002]\nTilesInSet=1\n");
  ASSERT_TRUE(big);
  auto sets = parse_tileset_sections(*big, "tem");
  ASSERT_FALSE(sets);
  EXPECT_EQ(sets.error(), TilesetError::registry_too_large(65'536));
  EXPECT_EQ(sets.error().message(),
            "Theater tileset registry needs 65536 tile slots, more than the supported maximum 65535");

  std::string text;
  // Empty sets keep the tile limit out of play. The loop writes 65537 of them, and the last
  // number, 65536, is the first one too large.
  for (int n = 0; n <= 65'536; ++n) text += fmt::format("[TileSet{:04}]\nTilesInSet=0\n", n);
  auto many = rules::ini_parser::IniFile::from_str(text);
  ASSERT_TRUE(many);
  auto overflow = parse_tileset_sections(*many, "tem");
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message(), "Theater tileset ordinal 65536 exceeds the supported maximum 65535");
}

TEST(TilesetTest, VariantChainsStopAtTheFirstMissingLetter) {
  const auto exists = [](const std::vector<std::string>& files) {
    // The predicate keeps its own copy of the list and does not depend on the temporary vector
    // passed in.
    return [files](std::string_view name) { return std::find(files.begin(), files.end(), name) != files.end(); };
  };
  // The file with c exists but is not reached, because b is missing.
  EXPECT_EQ(map::tileset::contiguous_variant_filenames("x01.tem", exists({"x01a.tem", "x01c.tem"})),
            (std::vector<std::string>{"x01a.tem"}));
  EXPECT_EQ(map::tileset::contiguous_variant_filenames("x01.tem", exists({"x01a.tem", "x01b.tem"})),
            (std::vector<std::string>{"x01a.tem", "x01b.tem"}));
  EXPECT_TRUE(map::tileset::contiguous_variant_filenames("x01.tem", exists({"x01b.tem"})).empty());
  // A name without an extension gets no variants, even if a file with the letter appended exists.
  EXPECT_TRUE(map::tileset::contiguous_variant_filenames("x01", exists({"x01a"})).empty());
}

}  // namespace
