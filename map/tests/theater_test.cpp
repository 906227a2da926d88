/*
 * Builds small game folders, opens a store over them and runs the theater loaders on it, then
 * checks three things: the loaded data, the names the store keeps pinned, and the captured
 * warnings. Files have to be written before open(), and each load starts by dealing with the pins
 * an earlier one left. The load mode reports whether the terrain came from the installed view,
 * where loose files win, or from the retail archives alone. The second half lays ice tiles from a
 * loader callback over snow terrain, or shows that the callback's failure matters only where the
 * ice is wanted.
 */
#include "map/theater.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/tests/mix_test_writer.h"
#include "rules/theater.h"
#include "theater_test_support.h"

namespace {

using map::theater::TheaterData;
using map::theater::TheaterLoadMode;
using store_test::as_text;
using store_test::mix;
using store_test::text;
using theater_test::pal;
namespace fs = std::filesystem;

// Two sets of 2 and 16 tiles, 18 in all, so the set Bridges starts at tile 2. It has no FileName,
// and BridgeMiddle1 is left out to provoke the bridgehead warning.
constexpr std::string_view kTemperateIni =
    "[General]\nBridgeSet=1\nTunnels=0\nBridgeMiddle2=3\n"
    "[TileSet0000]\nTilesInSet=2\nFileName=clear\nSetName=Clear\n"
    "[TileSet0001]\nTilesInSet=16\nSetName=Bridges\n";

// Substring search, so a test can give only the telling part of a log line. An empty list never
// matches.
bool contains(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
}

// Calling temperate() again replaces du2.mix under the same name. The failure table relies on this
// to change the INI and palettes from case to case.
class TheaterTest : public theater_test::TheaterStoreTest {
 protected:
  // TEMPERATE's first archive inside du2.mix, with the INI, both required
  // palettes and two tiles, the first with one variant.
  void temperate(std::string_view ini = kTemperateIni, bool palettes = true) {
    // The tile contents are plain text, not TMP data: a theater load succeeds without decoding
    // them, and the text shows which copy answered a lookup.
    std::vector<mix_test::File> files = {{"temperatmd.ini", text(ini)},
                                         {"clear01.tem", text("retail 1")},
                                         {"clear01a.tem", text("retail 1a")},
                                         {"clear02.tem", text("retail 2")}};
    // Leaving these out keeps the INI readable, so a load gets as far as the palettes and fails
    // there.
    if (palettes) {
      files.push_back({"isotem.pal", pal(1)});
      files.push_back({"unittem.pal", pal(2)});
    }
    archive("du2.mix", {{"du2.mix.txt", text("du2.mix")}, {"temperat.mix", mix(files)}});
  }
};

// The loose clear01.tem competes with the archive's copy, which the last lookups use to tell the
// two views apart.
TEST_F(TheaterTest, InstalledLoadReadsSetsPalettesAndVariants) {
  temperate();
  loose("clear01.tem", "loose 1");
  auto store = open();
  // A lower-case name is accepted, and the warnings below repeat the caller's spelling.
  auto data = map::theater::load_theater(store, "temperate");
  ASSERT_TRUE(data) << data.error().message();
  EXPECT_EQ(data->load_mode, TheaterLoadMode::Installed);
  EXPECT_FALSE(data->uses_bundled_ice());
  EXPECT_EQ(data->extension, "tem");
  // 2 + 16 tiles: a set without a FileName still takes up its slots.
  EXPECT_EQ(data->tilesets.len(), 18u);
  // Tile indices count from 0 and file numbers from 1, so tile 1 is clear02.tem.
  EXPECT_EQ(data->tilesets.filename(1), "clear02.tem");
  EXPECT_EQ(data->tilesets.variant_file_names[0], (std::vector<std::string>{"clear01a.tem"}));
  EXPECT_TRUE(data->tilesets.variant_file_names[1].empty());
  EXPECT_NE(data->ini_source.find("temperat.mix"), std::string::npos) << data->ini_source;
  // The two palettes have different shifts, so swapping iso and unit would fail here.
  EXPECT_EQ(data->iso_palette, *assets::pal_file::Palette::from_bytes(pal(1)));
  EXPECT_EQ(data->unit_palette, *assets::pal_file::Palette::from_bytes(pal(2)));
  // No temperat.pal: the stand-in palette.
  EXPECT_EQ(data->theater_palette, map::theater::native_missing_theater_palette());
  EXPECT_EQ(data->theater_palette.color(10), assets::pal_file::Color::rgb(10, 245, 40));
  EXPECT_EQ(data->theater_palette.color(100), assets::pal_file::Color::rgb(100, 155, 144));
  // This is the set number as written in the INI, while the cliff range below holds that set's
  // first tile, 2.
  EXPECT_EQ(data->bridge_set, 1);
  EXPECT_EQ(data->cliff_ranges.bridge_set, 2);
  EXPECT_EQ(data->tunnels, 0);
  ASSERT_TRUE(data->high_bridge_rim_tiles);
  // The base is the first tile of set 1. The absent BridgeMiddle1 stays -1 and BridgeMiddle2 keeps
  // its written 3.
  EXPECT_EQ(data->high_bridge_rim_tiles->base, 2);
  EXPECT_EQ(data->high_bridge_rim_tiles->middle, (std::array<std::int32_t, 2>{-1, 3}));
  // Installed: nothing pinned, the loose tile answers.
  EXPECT_FALSE(store.pinned_names().has_value());
  EXPECT_EQ(as_text(*store.get_ref("clear01.tem")), "loose 1");
  // Kept in a variable because warnings() takes the captured lines, so a second call would not
  // return them again.
  const auto lines = warnings();
  EXPECT_TRUE(contains(lines,
                       "Theater temperate: BridgeSet present but BridgeMiddle1 missing — bridgehead anchor "
                       "damage visuals disabled"));
  EXPECT_TRUE(contains(lines, "Theater temperate: theater palette 'temperat.pal' unavailable"));
}

// Each case rewrites du2.mix, opens a new store and expects the full error text. The pins are set
// beforehand, so finding none afterwards proves that the failing load removed them.
TEST_F(TheaterTest, FailuresComeBackAsErrorsAndLeaveNoPins) {
  struct Case {
    std::string_view name;
    std::string_view theater;
    // When false, du2.mix gets an inner archive without an INI, and the palettes flag below is not
    // read.
    bool ini;
    bool palettes;
    TheaterLoadMode mode;
    // Compared as a whole. The same missing INI is worded differently for the Installed and Retail
    // modes.
    std::string message;
  };
  const Case cases[] = {
      {"unknown theater", "MARS", true, true, TheaterLoadMode::Installed, "Unknown map theater MARS"},
      {"missing INI", "TEMPERATE", false, true, TheaterLoadMode::Installed,
       "Could not find temperatmd.ini for the TEMPERATE theater"},
      {"missing retail INI", "TEMPERATE", false, true, TheaterLoadMode::Retail,
       "Could not find retail temperatmd.ini. Check your game data folder in Options and try again."},
      {"missing palettes", "TEMPERATE", true, false, TheaterLoadMode::Retail,
       "Could not find the TEMPERATE theater palettes. Check your game data folder in Options and try again."},
      {"bad tile sets", "TEMPERATE", true, true, TheaterLoadMode::Installed,
       "Theater tileset registry needs 70000 tile slots, more than the supported maximum 65535"},
  };
  for (const Case& c : cases) {
    // The case's name selects the INI, so renaming the case alone would give it the working text
    // and the load would succeed. One set of 70000 tiles already exceeds the limit of 65535.
    const std::string ini =
        c.name == "bad tile sets" ? std::string("[TileSet0000]\nTilesInSet=70000\n") : std::string(kTemperateIni);
    if (c.ini) {
      temperate(ini, c.palettes);
    } else {
      // The inner archive still exists, so what the load misses is the INI and not the archive.
      archive("du2.mix", {{"du2.mix.txt", text("du2.mix")}, {"temperat.mix", mix({{"isotem.pal", pal(1)}})}});
    }
    auto store = open();
    // Even an empty pin list counts as set, which makes the check after the load meaningful.
    store.set_pinned_names(assets::asset_manager::PinnedNames({}, {}));
    auto data = map::theater::load_theater_with(store, c.theater, c.mode);
    ASSERT_FALSE(data) << c.name;
    EXPECT_EQ(data.error().message(), c.message) << c.name;
    EXPECT_FALSE(store.pinned_names().has_value()) << c.name;
  }
  // load_theater hands the error on and logs it.
  auto store = open();
  // Drops what the cases above logged, because the warnings are compared below as a complete list.
  test_log::capture().take();
  auto data = map::theater::load_theater(store, "MARS");
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().message(), "Unknown map theater MARS");
  // Exactly one warning: the error's message behind the theater's name.
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Theater MARS: Unknown map theater MARS"}));
}

// Every loose file here would win in the installed view, so each check shows a retail copy being
// preferred or a loose one being hidden.
TEST_F(TheaterTest, RetailLoadPinsTheTerrainToTheRetailArchives) {
  temperate();
  loose("clear01.tem", "loose 1");
  loose("clear01b.tem", "loose 1b");
  // 768 bytes are 256 entries of three levels, so this is a usable palette and loses only because
  // of the retail load.
  loose("isotem.pal", std::string(768, '\x05'));
  auto store = open();
  // The last argument asks for the retail terrain.
  auto data = map::theater::load_theater_for_play(store, "TEMPERATE", true);
  ASSERT_TRUE(data) << data.error().message();
  EXPECT_EQ(data->load_mode, TheaterLoadMode::Retail);
  ASSERT_TRUE(store.pinned_names().has_value());
  EXPECT_EQ(as_text(*store.get_ref("clear01.tem")), "retail 1");
  EXPECT_FALSE(store.get_ref("clear01b.tem").has_value());  // pinned, and no retail archive holds it
  EXPECT_EQ(data->iso_palette, *assets::pal_file::Palette::from_bytes(pal(1)));
  // clear01b.tem exists only as a loose file, so the retail chain ends at the letter a.
  EXPECT_EQ(data->tilesets.variant_file_names[0], (std::vector<std::string>{"clear01a.tem"}));

  // The next load clears the pins first.
  auto installed = map::theater::load_theater(store, "TEMPERATE");
  ASSERT_TRUE(installed);
  EXPECT_FALSE(store.pinned_names().has_value());
  // Without pins the loose clear01b.tem extends the chain on the same store, so variants are
  // resolved anew by each load.
  EXPECT_EQ(installed->tilesets.variant_file_names[0], (std::vector<std::string>{"clear01a.tem", "clear01b.tem"}));
}

// The retail attempt fails on the INI, which exists only as a loose file. The installed attempt
// then finds the INI and unit palette loose and the iso palette in the archive.
TEST_F(TheaterTest, RetailFailureFallsBackToTheInstalledTerrainWithAWarning) {
  archive("du2.mix", {{"du2.mix.txt", text("du2.mix")}, {"temperat.mix", mix({{"isotem.pal", pal(1)}})}});
  loose("temperatmd.ini", kTemperateIni);
  loose("unittem.pal", std::string(768, '\x02'));
  auto store = open();
  test_log::capture().take();
  auto data = map::theater::load_theater_for_play(store, "TEMPERATE", true);
  ASSERT_TRUE(data) << data.error().message();
  EXPECT_EQ(data->load_mode, TheaterLoadMode::Installed);
  // The warning carries the whole retail error behind its prefix, so the reason for the fallback
  // is not lost.
  EXPECT_TRUE(contains(warnings(),
                       "Theater TEMPERATE: retail terrain unavailable, reading the installed terrain: Could not find "
                       "retail temperatmd.ini. Check your game data folder in Options and try again."));

  // Without any INI the installed error reaches the caller.
  auto bare_store = [&] {
    // The files change before the new store is opened. Dropping temperat.mix also removes the iso
    // palette, yet the missing INI is what gets reported.
    archive("du2.mix", {{"du2.mix.txt", text("du2.mix")}});
    fs::remove(root_ / "temperatmd.ini");
    return open();
  }();
  auto missing = map::theater::load_theater_for_play(bare_store, "TEMPERATE", true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Could not find temperatmd.ini for the TEMPERATE theater");
}

// The same folder and the same request for retail terrain as in the pinning test, but with a mod
// folder open the installed terrain is loaded and nothing is pinned.
TEST_F(TheaterTest, ModFolderSkipsTheRetailTerrain) {
  temperate();
  // One unrelated file is enough content for the mod folder.
  loose("note.txt", "mod", mod_);
  auto store = open_with_mod();
  // Guards the premise: without a recognised mod folder the checks below would test the wrong
  // thing.
  ASSERT_TRUE(store.mod_folder().has_value());
  auto data = map::theater::load_theater_for_play(store, "TEMPERATE", true);
  ASSERT_TRUE(data) << data.error().message();
  EXPECT_EQ(data->load_mode, TheaterLoadMode::Installed);
  EXPECT_FALSE(store.pinned_names().has_value());
}

// Every theater keeps the retail result for keys written as -1: no set, no
// tile range, tunnels and the high-bridge base at -1, and no tile special.
TEST_F(TheaterTest, MinusOneMarkersNameNoTileRangeInEveryTheater) {
  // Archive, INI and palette names differ by theater, so they are taken from the definition.
  for (const rules::theater::TheaterDef& def : rules::theater::kTheaters) {
    const std::string ext(def.extension);
    // The only set has 3 tiles, so tiles 0 to 2 exist and a -1 wrongly taken as a set or tile
    // number would have something to hit.
    const std::string ini = fmt::format(
        "[General]\nBridgeSet=-1\nWoodBridgeSet=-1\nSlopeSetPieces=-1\nTunnels=-1\nTrackTunnels=-1\n"
        "DirtTunnels=-1\nDirtTrackTunnels=-1\nCliffSet=-1\nCliffRamps=-1\nWaterCliffs=-1\nDestroyableCliffs=-1\n"
        "WaterCaves=-1\nWaterfallEast=-1\nWaterfallWest=-1\nWaterfallNorth=-1\nWaterfallSouth=-1\n"
        "ClearTile=-1\nWaterSet=-1\nMedians=-1\nIce1Set=-1\nBridgeMiddle1=-1\nBridgeMiddle2=-1\n"
        "[TileSet0000]\nTilesInSet=3\nFileName=clear\n");
    // The INI's name is the base name plus "md.ini", as in temperatmd.ini for TEMPERATE.
    archive(std::string(def.mix_files()[0]), {{fmt::format("{}md.ini", def.base_name), text(ini)},
                                              {std::string(def.iso_palette), pal(1)},
                                              {std::string(def.unit_palette), pal(2)}});
    auto store = open();
    auto data = map::theater::load_theater(store, def.name);
    ASSERT_TRUE(data) << def.name << ": " << data.error().message();
    // The tunnel keys are plain numbers and keep the -1, whereas the set keys below turn into
    // empty optionals.
    EXPECT_EQ(data->tunnels, -1) << def.name;
    EXPECT_EQ(data->track_tunnels, -1) << def.name;
    EXPECT_EQ(data->dirt_tunnels, -1) << def.name;
    EXPECT_EQ(data->dirt_track_tunnels, -1) << def.name;
    EXPECT_EQ(data->bridge_set, std::nullopt) << def.name;
    EXPECT_EQ(data->wood_bridge_set, std::nullopt) << def.name;
    EXPECT_EQ(data->slope_set_pieces, std::nullopt) << def.name;
    EXPECT_EQ(data->cliff_ranges, map::theater_general::TheaterCliffRanges{}) << def.name;
    EXPECT_EQ(data->tile_keys, map::theater_general::ResolvedTileKeys{}) << def.name;
    EXPECT_EQ(data->ice_sets, std::nullopt) << def.name;
    // The optional is filled even without a bridge set, so its presence does not tell that the
    // theater has one; the markers are inside.
    ASSERT_TRUE(data->high_bridge_rim_tiles) << def.name;
    EXPECT_EQ(*data->high_bridge_rim_tiles, map::bridge_rim_tiles::HighBridgeRimTiles{}) << def.name;
    // No tile, the first and last tile of the only set, and the highest 16-bit id. A range
    // starting at -1 would catch the lower ones.
    for (const std::int32_t tile : {-1, 0, 2, 65'535}) {
      EXPECT_FALSE(data->cliff_ranges.is_special_terrain_tile(tile, 0)) << def.name << " tile " << tile;
    }
    // Takes this theater's archive away so that the next round's folder holds only its own.
    fs::remove(root_ / def.mix_files()[0]);
  }
}

// Exercises the palette functions without a full theater load.
TEST_F(TheaterTest, PaletteHelpers) {
  temperate();
  loose("temperat.pal", std::string(768, '\x03'));
  auto store = open();
  // The order is iso, unit, theater, and the name's case does not matter.
  EXPECT_EQ(map::theater::theater_palette_names("newurban"),
            (map::theater::TheaterPaletteNames{"isoubn.pal", "unitubn.pal", "urbann.pal"}));
  EXPECT_EQ(map::theater::theater_palette_names("MARS"), std::nullopt);
  // The palettes lie in temperat.mix inside du2.mix. No theater load has run on this store, so the
  // test activates the archive itself.
  store.activate_theater_archives("TEMPERATE", std::vector<std::string>{"temperat.mix"});
  const auto both = map::theater::load_theater_unit_and_iso_palettes(store, "TEMPERATE");
  ASSERT_TRUE(both);
  // The iso palette comes first and the unit palette second, the reverse of the order in the
  // function's name.
  EXPECT_EQ(both->first, *assets::pal_file::Palette::from_bytes(pal(1)));
  EXPECT_EQ(both->second, *assets::pal_file::Palette::from_bytes(pal(2)));
  // A known theater whose palettes are not in this folder gives an empty result.
  EXPECT_EQ(map::theater::load_theater_unit_and_iso_palettes(store, "SNOW"), std::nullopt);
  test_log::capture().take();
  // The file exists but holds a few bytes of text, so unusable content is reported in the same
  // words as a missing file. The last two arguments supply the warning's wording.
  EXPECT_EQ(map::theater::load_exact_palette(store, "clear01.tem", "TEMPERATE", "unit"), std::nullopt);
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Theater TEMPERATE: unit palette 'clear01.tem' unavailable"}));
}

}  // namespace

namespace {

// Gives a snow theater that refers to four sets but defines only two, and loaders that stand for a
// present and an absent ice pack.
class IcePackTest : public TheaterTest {
 protected:
  // Retail snow with Ice1Set at tile 4096; the pack adds the other two ice
  // sets and the shore set.
  void snow(std::string_view general = "IceShoreSet=4\nIce1Set=1\nIce2Set=2\nIce3Set=3\n") {
    // Set 1 covers tiles 4096 to 4159. The general keys also name sets 2 to 4, which this INI does
    // not contain; a test can pass other keys to break the match with the pack.
    const std::string ini = fmt::format(
        "[General]\n{}\n[TileSet0000]\nTilesInSet=4096\n[TileSet0001]\nTilesInSet=64\nFileName=ice1\n", general);
    archive("du2.mix", {{"du2.mix.txt", text("du2.mix")},
                        {"snowmd.mix", mix({{"snowmd.ini", text(ini)},
                                            {"ice101.sno", text("retail ice 1")},
                                            {"isosno.pal", pal(1)},
                                            {"unitsno.pal", pal(2)}})}});
    // Rivals the pack's tile of the same name, so the test can see which one wins.
    loose("ice201.sno", "loose ice 2");
  }
  // The loader returns the archive's bytes first and the INI's bytes second.
  static map::theater::IcePackLoader pack() {
    return [] {
      // The numbering continues after the two retail sets, so the sections can be appended: ice2
      // starts at tile 4160, ice3 at 4224 and the shore at 4288.
      const std::string ini =
          "[TileSet0002]\nTilesInSet=64\nFileName=ice2\n[TileSet0003]\nTilesInSet=64\nFileName=ice3\n"
          "[TileSet0004]\nTilesInSet=1\nFileName=shore\n";
      // Only one tile file is packed; the load succeeds although the other named tiles have none.
      return std::expected<std::pair<Bytes, Bytes>, util::IoError>(
          std::pair{mix({{"ice201.sno", text("pack ice 2")}}), Bytes(ini.begin(), ini.end())});
    };
  }
  // Fails whenever it is called, so a load that succeeds with it did not need the pack.
  static map::theater::IcePackLoader missing_pack() {
    return [] {
      return std::expected<std::pair<Bytes, Bytes>, util::IoError>(
          std::unexpected(util::IoError::custom(util::IoErrorKind::NotFound, "tilm_ice.mix")));
    };
  }
  using Bytes = std::vector<std::uint8_t>;
};

TEST_F(IcePackTest, PackTilesAreLaidOverTheRetailSnowTerrain) {
  snow();
  auto store = open();
  auto map_ini = rules::ini_parser::IniFile::from_str("[Map]\nTilmIce=yes\n");
  auto data = map::theater::load_scenario_theater(store, "SNOW", *map_ini, false, pack());
  ASSERT_TRUE(data) << data.error().message();
  EXPECT_EQ(data->load_mode, TheaterLoadMode::IcePack);
  EXPECT_TRUE(data->uses_bundled_ice());
  EXPECT_EQ(data->ice_sets, map::theater_general::kIcePackIceSets);
  // The retail sets give 4096 + 64 tiles and the pack 64 + 64 + 1, together 4289.
  EXPECT_EQ(data->tilesets.len(), 4096u + 64 * 3 + 1);
  // Tile 4160 is 4096 + 64, the first tile of the first set from the pack.
  EXPECT_EQ(data->tilesets.filename(4160), "ice201.sno");
  // The pack beats the loose file, while tiles it does not hold still come from the retail
  // archive.
  EXPECT_EQ(as_text(*store.get_ref("ice201.sno")), "pack ice 2");
  EXPECT_EQ(as_text(*store.get_ref("ice101.sno")), "retail ice 1");
}

TEST_F(IcePackTest, PackFailuresReachTheCaller) {
  snow();
  auto store = open();
  // "true" works as well as "yes", and the theater's name may be in lower case: the pack error
  // below shows that both were understood.
  auto map_ini = rules::ini_parser::IniFile::from_str("[Map]\nTilmIce=true\n");
  auto missing = map::theater::load_scenario_theater(store, "snow", *map_ini, true, missing_pack());
  ASSERT_FALSE(missing);
  // The text for the player is a context added around the loader's NotFound error, so it is read
  // from contexts() and not message().
  EXPECT_EQ(
      missing.error().contexts(),
      (std::vector<std::string>{"This map needs TILM’s ice tiles. Reinstall TILMARK to restore its Terrain folder."}));
  EXPECT_FALSE(store.pinned_names().has_value());

  // Ice3Set no longer names set 3, so the retail INI does not fit the pack. The load fails even
  // though the pack itself is delivered.
  snow("IceShoreSet=4\nIce1Set=1\nIce2Set=2\nIce3Set=0\n");
  auto other_store = open();
  // Asks for the ice directly, without a map INI.
  auto wrong = map::theater::load_theater_with_bundled_ice(other_store, "SNOW", true, false, pack());
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().message().ends_with("Check your game data folder in Options and try again."))
      << wrong.error().message();
}

// Both loads get the failing loader. The first has the map key but another theater, the second has
// snow but no key, so each lacks one of the two conditions for the pack.
TEST_F(IcePackTest, OtherTheatersAndMapsWithoutTheKeyIgnoreThePack) {
  snow();
  temperate();
  // Replaces the du2.mix written by the helpers with one holding both theaters. This snow INI has
  // no ice keys, so it can load only as plain terrain.
  archive("du2.mix",
          {{"du2.mix.txt", text("du2.mix")},
           {"snowmd.mix", mix({{"snowmd.ini", text("[TileSet0000]\nTilesInSet=1\nFileName=ice1\n")},
                               {"isosno.pal", pal(1)},
                               {"unitsno.pal", pal(2)}})},
           {"temperat.mix",
            mix({{"temperatmd.ini", text(kTemperateIni)}, {"isotem.pal", pal(1)}, {"unittem.pal", pal(2)}})}});
  auto store = open();
  auto ice_map = rules::ini_parser::IniFile::from_str("[Map]\nTilmIce=yes\n");
  auto temperate_data = map::theater::load_scenario_theater(store, "TEMPERATE", *ice_map, false, missing_pack());
  ASSERT_TRUE(temperate_data) << temperate_data.error().message();
  EXPECT_EQ(temperate_data->load_mode, TheaterLoadMode::Installed);

  auto plain_map = rules::ini_parser::IniFile::from_str("[Map]\nTheater=SNOW\n");
  auto snow_data = map::theater::load_scenario_theater(store, "SNOW", *plain_map, false, missing_pack());
  ASSERT_TRUE(snow_data) << snow_data.error().message();
  EXPECT_EQ(snow_data->load_mode, TheaterLoadMode::Installed);
}

}  // namespace
