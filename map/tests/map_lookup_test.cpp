/*
 * Checks how a map name becomes map bytes and a record of where they came from. A name may lead to
 * the built-in map, to a loose file under the game folders or to an entry of the asset store, and
 * the tests place files in two temporary folders to steer that search. Size limits, the refusal of
 * includes and of anything but regular files, and the process-wide folder settings are covered as
 * well. Those settings outlive a single test, which the test that changes them has to allow for.
 */
#include "map/map_lookup.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "assets/asset_manager/asset_store.h"
#include "map_file_test_writer.h"
#include "probe_store.h"
#include "rules/onyx_switch.h"
#include "test_support/temp_dir.h"
#include "util/sha256.h"

namespace {

namespace fs = std::filesystem;
using map::map_lookup::LoadedMapSource;
using map::map_lookup::MapInput;

// gtest builds a new fixture for each test, so both folders start out empty: root_ plays the game
// folder and assets_ is what the store reads.
class MapLookup : public ::testing::Test {
 protected:
  // Missing parent folders are created first. Binary mode keeps the bytes as given, which the
  // length and digest checks need.
  static void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Builds a new store on each call. Tests that put files into assets_ call it after writing them.
  assets::asset_manager::AssetStore store() { return map_test::probe_store(assets_.path()); }
  // Runs the lookup with a callback that returns only the source and never parses the map. That
  // lets a test check the limits and the file found without needing valid map content.
  util::Result<LoadedMapSource> identity(std::string_view name, bool bounded = false,
                                         std::size_t limit = map::map_lookup::kUnbounded) {
    const auto assets = store();
    return map::map_lookup::load_map_input_with_assets<LoadedMapSource>(
        root_.path(), name, assets, bounded, limit,
        [](MapInput input) -> util::Result<LoadedMapSource> { return std::move(input.source); });
  }

  test_support::TempDir root_;
  test_support::TempDir assets_;
};

TEST_F(MapLookup, BuiltInMap) {
  const auto bytes = map::map_lookup::bundled_map_bytes("TILM-Ice-Lake.MAP");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), map::map_lookup::kBuiltInMapLength);
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  EXPECT_TRUE(text.starts_with(";"));
  EXPECT_NE(text.find("\n[Header]\n"), std::string_view::npos);
  EXPECT_LT(text.find("\n[Header]\n"), text.find("\n[Terrain]\n\n[Preview]\n"));
  // Peers compare the built-in map by this digest: it may change only with
  // a new built-in map.
  EXPECT_EQ(util::sha256::sha256_hex(*bytes), "8a8cd434ff12e09acca309fbc4951b1e93df0cee64a9802f995dc25ff948e8bf");
  // The raw bytes are found only under the name with its extension, in any case, while the loader
  // below also accepts the bare name.
  EXPECT_FALSE(map::map_lookup::bundled_map_bytes("tilm-ice-lake"));

  const auto assets = store();
  for (const std::string name : {"tilm-ice-lake", "TILM-ICE-LAKE", "tilm-ice-lake.map"}) {
    auto loaded = map::map_lookup::load_map_by_name_or_path_with_assets(root_.path(), name, assets);
    ASSERT_TRUE(loaded) << name << ": " << loaded.error().message();
    const auto* bundled = std::get_if<LoadedMapSource::Bundled>(&loaded->source.value);
    ASSERT_NE(bundled, nullptr) << name;
    // The recorded name has to be a loose map name with its extension, even when the map was asked
    // for without one.
    EXPECT_TRUE(map::map_lookup::is_loose_map_name(bundled->logical_name)) << bundled->logical_name;
    EXPECT_EQ(bundled->payload_len, map::map_lookup::kBuiltInMapLength);
    EXPECT_EQ(bundled->source_sha256, util::sha256::sha256_hex(*bytes));
    const auto& map = loaded->map;
    EXPECT_EQ(map.basic.name, "Ice Lake");
    EXPECT_EQ(map.header.theater, "SNOW");
    EXPECT_EQ(map.header.width, 64u);
    EXPECT_EQ(map.header.local_size, (std::array<std::int32_t, 4>{2, 3, 60, 55}));
    EXPECT_EQ(map.cells.size(), 4096u);
    ASSERT_TRUE(map.waypoints.contains(1));
    EXPECT_EQ(map.waypoints.at(1).ry, 45);
    ASSERT_TRUE(map.preview.decoded);
    EXPECT_EQ(map.preview.decoded->width, 240u);
    // The empty [Terrain] is written but holds nothing to read.
    EXPECT_EQ(map.ini.section_names(),
              (std::vector<std::string_view>{"Basic", "Map", "Lighting", "General", "AudioVisual", "MTNK", "HTNK",
                                             "APOC", "Waypoints", "Header", "Preview", "PreviewPack", "OverlayPack",
                                             "OverlayDataPack", "IsoMapPack5"}));
  }
  // The limit is inclusive: a map of exactly that length passes, and a limit one byte lower
  // refuses it.
  const std::size_t length = map::map_lookup::kBuiltInMapLength;
  EXPECT_TRUE(identity("tilm-ice-lake", true, length));
  const auto short_limit = identity("tilm-ice-lake", true, length - 1);
  ASSERT_FALSE(short_limit);
  EXPECT_EQ(short_limit.error().message(), "map exceeds transfer size limit");
}

TEST_F(MapLookup, LooseFilesThenAssetsThenTheRememberedError) {
  // Readable text without a [Map] section, so the file is found and then fails to parse.
  write(root_.path() / "broken.map", "[Basic]\nName=x\n");
  const auto assets_before = store();
  const auto failed = map::map_lookup::load_map_by_name_or_path_with_assets(root_.path(), "broken.map", assets_before);
  // The asset store has no such map, so the error of the loose file is reported and not a plain
  // "not found".
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Missing [Map] section in map");

  // With a good map of the same name among the assets, the broken loose file no longer decides the
  // result. The one cell checked below is the one map_text writes.
  write(assets_.path() / "broken.map", map_file_test::map_text());
  const auto assets = store();
  const auto loaded = map::map_lookup::load_map_by_name_or_path_with_assets(root_.path(), "broken.map", assets);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->map.cells.size(), 1u);

  const auto missing = map::map_lookup::load_map_by_name_or_path_with_assets(root_.path(), "nowhere", assets);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "Map 'nowhere' not found (checked the retail root and .mmx/.mdo/.map/.mpr/.mdm variants)");

  write(root_.path() / "big.map", map_file_test::map_text());
  const auto big = identity("big.map", true, 10);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message(), "map exceeds transfer size limit");
  // The file is found whatever the case of the name asked for, and the source records the name as
  // it is on disk.
  const auto found = identity("BIG.MAP");
  ASSERT_TRUE(found) << found.error().message();
  const auto* loose = std::get_if<LoadedMapSource::Loose>(&found->value);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->path.filename(), "big.map");
  EXPECT_EQ(loose->payload_len, map_file_test::map_text().size());
  EXPECT_EQ(loose->source_sha256, util::sha256::sha256_hex(map_file_test::map_text()));
}

TEST_F(MapLookup, LoosePathSearch) {
  const fs::path mod = root_.path() / "mod";
  const fs::path downloaded = root_.path() / "downloaded";
  // The same .sed name is placed in two folders to show that only the downloaded one is searched
  // for it: without a downloaded folder the copy in the mod folder is not used.
  write(mod / "seed.sed", "");
  write(downloaded / "seed.sed", "");
  write(mod / "lake.map.mmx", "");
  write(downloaded / "Other.MAP", "");
  // Gives the result relative to the root, or "none", so that the expectations do not depend on
  // where the temporary folder is.
  auto path = [&](std::optional<fs::path> down, std::string_view name) {
    auto found = map::map_lookup::local_map_path_in(mod, root_.path(), down, name);
    return found ? found->lexically_relative(root_.path()).generic_string() : std::string("none");
  };
  EXPECT_EQ(path(downloaded, "seed.sed"), "downloaded/seed.sed");
  EXPECT_EQ(path(std::nullopt, "seed.sed"), "none");
  // An extension is tried on top of one already there, so "lake.map" finds lake.map.mmx.
  EXPECT_EQ(path(downloaded, "lake.map"), "mod/lake.map.mmx");
  EXPECT_EQ(path(downloaded, "other.map"), "downloaded/Other.MAP");
  EXPECT_EQ(path(downloaded, (downloaded / "seed.sed").string()), "downloaded/seed.sed");

  // The bare name comes first, then the five extensions in this order. A name that already has one
  // of them, in any case, is tried as it is.
  EXPECT_EQ(map::map_lookup::asset_map_candidates("Lake"),
            (std::vector<std::string>{"Lake", "Lake.mmx", "Lake.mdo", "Lake.map", "Lake.mpr", "Lake.mdm"}));
  EXPECT_EQ(map::map_lookup::asset_map_candidates("Lake.MMX"), (std::vector<std::string>{"Lake.MMX"}));
}

TEST_F(MapLookup, NamesAndFolders) {
  struct Case {
    std::string name;
    bool loose;
    bool custom;
  };
  // The custom names are the narrower group: .mmx and .mdo are loose map names but not custom
  // ones, and .sed is neither.
  for (const Case& c : std::vector<Case>{{"a.MMX", true, false},
                                         {"a.mdo", true, false},
                                         {"a.Map", true, true},
                                         {"a.mpr", true, true},
                                         {"a.mdm", true, true},
                                         {"a.sed", false, false},
                                         {"a", false, false}}) {
    EXPECT_EQ(map::map_lookup::is_loose_map_name(c.name), c.loose) << c.name;
    EXPECT_EQ(map::map_lookup::is_custom_map_name(c.name), c.custom) << c.name;
  }
  // An absolute path is cut down to its file name, which means something on another machine; a
  // relative one is kept whole.
  EXPECT_EQ(map::map_lookup::portable_map_name("/games/maps/Lake.map"), "Lake.map");
  EXPECT_EQ(map::map_lookup::portable_map_name("maps/Lake.map"), "maps/Lake.map");

  // The bare root contains any absolute path, so it must not count as a match: /games is chosen
  // although "/" comes first, and /elsewhere/a.map finds nothing. A path with ".." in it is
  // refused even though it begins with /games.
  const std::vector<fs::path> folders = {"/", "/games/other", "/games"};
  EXPECT_EQ(map::map_lookup::saved_map_folder_in("/games/maps/a.map", folders), fs::path("/games"));
  EXPECT_EQ(map::map_lookup::saved_map_folder_in("/games/../etc/a.map", folders), std::nullopt);
  EXPECT_EQ(map::map_lookup::saved_map_folder_in("/elsewhere/a.map", folders), std::nullopt);

  // Bytes that cannot be read as a map give an empty ini here and not an error.
  EXPECT_EQ(map::map_lookup::decode_metadata(
                MapInput{std::vector<std::uint8_t>{0, 0, 7}, LoadedMapSource{LoadedMapSource::LegacyFallback{"x"}}})
                .ini.section_count(),
            0u);
}

// The first downloaded folder set in the process stays, and later calls change nothing. Another
// test in the same run may have set it already, so the expected value is whatever was there
// before, or else the first folder set here. The fallback passed to random_map_dir is not used
// once a folder is set.
TEST_F(MapLookup, ProcessWideFolders) {
  // A read before the folder is set does not use up the one set.
  const auto before = map::map_lookup::downloaded_maps_dir();
  const fs::path first = root_.path() / "kept";
  map::map_lookup::set_downloaded_maps_dir(first);
  map::map_lookup::set_downloaded_maps_dir(root_.path() / "later");
  const fs::path expected = before.value_or(first);
  EXPECT_EQ(map::map_lookup::downloaded_maps_dir(), expected);
  EXPECT_EQ(map::map_lookup::random_map_dir("/fallback"), expected);

  // Unlike the downloaded folder, the mod folder can be replaced and cleared. It is cleared at the
  // end so that tests run later do not see it.
  map::map_lookup::set_mod_dir(fs::path("/mods/one"));
  EXPECT_EQ(map::map_lookup::game_folders("/game"), (std::vector<fs::path>{"/game", "/mods/one"}));
  map::map_lookup::set_mod_dir(std::nullopt);
  EXPECT_EQ(map::map_lookup::game_folders("/game"), (std::vector<fs::path>{"/game"}));
}

TEST_F(MapLookup, IncludesOfALooseMapAreRefused) {
  const rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::OnyxWay::mode_of(true));
  write(root_.path() / "incl.map", map_file_test::map_text("0,0,50,40", "[#include]\n1=rules.ini\n"));
  // The included file does exist among the assets, so the refusal shows that a loose map may not
  // draw on them.
  write(assets_.path() / "rules.ini", "[Basic]\nName=outside\n");
  const auto assets = store();
  const auto loaded = map::map_lookup::load_map_by_name_or_path_with_assets(root_.path(), "incl.map", assets);
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().message().starts_with("Map include refused: ")) << loaded.error().message();
}

TEST_F(MapLookup, AbsolutePathsAreReadWithinTheirLimit) {
  const fs::path big = root_.path() / "big.map";
  write(big, "");
  // Makes the file one byte too long without writing its content. The call below sets no limit of
  // its own, so the refusal comes from the limit on absolute paths.
  fs::resize_file(big, map::map_lookup::kAbsolutePathLimit + 1);
  const auto by_path = identity(big.string());
  ASSERT_FALSE(by_path);
  EXPECT_EQ(by_path.error().message(), "map exceeds transfer size limit");
}

TEST_F(MapLookup, OnlyRegularFilesAreRead) {
  const fs::path pipe = root_.path() / "pipe.map";
  // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
  // so here, so a lookup that simply opened the path would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories(root_.path() / "folder.map");
  for (const fs::path& path : {pipe, root_.path() / "folder.map"}) {
    // An absolute name is taken as it is, but never waited on or read.
    const auto found = identity(path.string());
    ASSERT_FALSE(found) << path;
    EXPECT_EQ(found.error().message(), "cannot open " + path.string());
  }
}

}  // namespace
