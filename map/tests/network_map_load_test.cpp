/*
 * Tests how a multiplayer map is read, checked and identified by digest. Seeds and maps take
 * different paths: a seed is reduced to normalized option text through SeedOptionsHost before its
 * digest is taken and is not checked as a map, while a map needs its [Map] section and may not
 * pull in outside files. The fixture lays out game and mod folders on disk, so loading, include
 * handling and the search for a local file with a given digest run against real paths.
 */
#include "map/source/network_map_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/asset_manager/asset_store.h"
#include "map_file_test_writer.h"
#include "probe_store.h"
#include "rules/onyx_switch.h"
#include "scratch_folder.h"
#include "test_support/temp_dir.h"
#include "util/sha256.h"

namespace map::source::network_map_load {
namespace {

namespace fs = std::filesystem;
using rules::ini_parser::IniFile;

// Reads [RandomMap] Seed, clamped to 0..100, as the generator's options
// would; writes "Urban" only when asked.
class FakeSeeds : public SeedOptionsHost {
 public:
  // A missing Seed counts as 0, as does text strtol cannot read. The urban flag merely adds a
  // line, which is enough to change the normalized text and with it the digest.
  util::Result<std::string> normalized_seed_text(const IniFile& ini, bool urban_areas) const override {
    const auto* section = ini.section("RandomMap");
    if (section == nullptr) return util::fail("no [RandomMap]");
    const auto value = section->get("Seed");
    long seed = value ? std::strtol(std::string(*value).c_str(), nullptr, 10) : 0;
    seed = std::clamp(seed, 0L, 100L);
    std::string text = "[RandomMap]\nSeed=" + std::to_string(seed) + "\n";
    if (urban_areas) text += "UrbanAreas=no\n";
    return text;
  }
};

TEST(NetworkMapDigest, EffectiveDigests) {
  const FakeSeeds seeds;
  const std::string map = map_file_test::map_text();
  // Reports with EXPECT because ASSERT needs a function returning void, and this lambda returns
  // the digest.
  const auto digest = [&](std::string_view text, bool seed, bool urban = false) {
    auto answer = effective_network_map_digest(packed_test::ini(text), seed, urban, seeds);
    EXPECT_TRUE(answer) << answer.error().message();
    return answer ? *answer : std::string();
  };
  // A [Digest] section inside the map does not count towards the digest, whereas the added [Basic]
  // section further down does.
  EXPECT_EQ(digest(map, false), digest(map + "[Digest]\n1=abcd\n", false));
  EXPECT_EQ(digest(map, false), packed_test::ini(map).multiplayer_digest());
  EXPECT_NE(digest(map, false), digest(map + "[Basic]\nName=x\n", false));

  const std::string normal = "[RandomMap]\nSeed=100\n";
  // The fake clamps 250 to 100 and writes back neither the comment nor Extra, so both texts
  // normalize to the same string.
  EXPECT_EQ(digest(normal, true), digest("; a comment\n[RandomMap]\nSeed=250\nExtra=1\n", true));
  // The text is already exactly what the fake writes, so its plain digest equals the seed digest.
  EXPECT_EQ(digest(normal, true), packed_test::ini(normal).multiplayer_digest());
  EXPECT_NE(digest(normal, true), digest(normal, true, true));
  EXPECT_NE(digest(normal, true), digest("[RandomMap]\nSeed=99\n", true));

  const auto missing = effective_network_map_digest(packed_test::ini("[Other]\n"), true, false, seeds);
  ASSERT_FALSE(missing);
  // The host's own message is kept behind a prefix that tells which step failed.
  EXPECT_EQ(missing.error().message(), "random-map seed options: no [RandomMap]");
}

TEST(NetworkMapContent, SeedsPassMapsMustParse) {
  // The flag marks the content as a seed, which passes even without a [Map] section.
  EXPECT_TRUE(validate_network_map_content(packed_test::ini("[Whatever]\n"), true));
  EXPECT_TRUE(validate_network_map_content(packed_test::ini(map_file_test::map_text()), false));
  const auto refused = validate_network_map_content(packed_test::ini("[Basic]\nName=x\n"), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Missing [Map] section in map");
}

class NetworkMapFolders : public testing::Test {
 protected:
  assets::asset_manager::AssetStore store() { return map_test::probe_store(assets_.path()); }

  // Must stay ahead of game_ and mod_: members are initialized in declaration order, and both
  // paths are built from it.
  map_test::ScratchFolder scratch_;
  fs::path game_ = scratch_ / "game";
  fs::path mod_ = scratch_ / "mod";
  test_support::TempDir assets_;
};

TEST_F(NetworkMapFolders, LoadedBoundedWithIncludesInsideTheMap) {
  const rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::OnyxWay::mode_of(true));
  const auto assets = store();
  test_support::write_file(game_ / "plain.map", map_file_test::map_text());
  // Twelve characters plus the literal's closing zero make 13 bytes, so the junk also contains a
  // null byte.
  test_support::write_file(game_ / "junk.map", std::string("\x01\x02 not a map", 13));
  test_support::write_file(game_ / "incl.map", map_file_test::map_text("0,0,50,40", "[#include]\n1=rules.ini\n"));
  // Seeds are looked for in the random-map folder only.
  test_support::write_file(map_lookup::random_map_dir(game_) / "incl.sed",
                           "[#include]\n1=rules.ini\n[RandomMap]\nSeed=3\n");
  // One byte over the limit. A line of semicolons would otherwise parse as a comment, so the size
  // is what gets it refused.
  test_support::write_file(game_ / "huge.map", std::string(kNetworkMapLimit + 1, ';'));
  // Lies right beside incl.map, so the refusal there cannot come from a file that is merely
  // absent.
  test_support::write_file(game_ / "rules.ini", "[Basic]\nName=outside\n");

  const auto plain = load_network_map_ini(game_, "plain.map", assets);
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_TRUE(plain->ini.section("Map"));
  // Loading does not judge the content: junk gives an ini without sections, not an error.
  const auto junk = load_network_map_ini(game_, "junk.map", assets);
  ASSERT_TRUE(junk) << junk.error().message();
  EXPECT_TRUE(junk->ini.section_names().empty());
  // A seed is not expanded: its options are all that counts.
  const auto seed = load_network_map_ini(game_, "incl.sed", assets);
  ASSERT_TRUE(seed) << seed.error().message();
  EXPECT_TRUE(seed->ini.section("RandomMap"));

  // Compared by prefix, which leaves room for detail after it. The path ../game/plain.map leads to
  // a file that exists, so it is the form of the name that is refused.
  for (const auto& [name, error] :
       {std::pair{"incl.map", "Map include refused: "}, std::pair{"huge.map", "map exceeds transfer size limit"},
        std::pair{"nowhere.map", "Map 'nowhere.map' not found"},
        std::pair{"../game/plain.map", "invalid logical multiplayer map name"},
        std::pair{"/etc/hostname", "invalid logical multiplayer map name"}}) {
    const auto loaded = load_network_map_ini(game_, name, assets);
    ASSERT_FALSE(loaded) << name;
    EXPECT_TRUE(loaded.error().message().starts_with(error)) << loaded.error().message();
  }

  auto resolved = resolve_network_map_ini(std::move(*plain), assets, false, "plain.map");
  ASSERT_TRUE(resolved) << resolved.error().message();
  // The same include is refused when resolved as a map and accepted as a seed, which the third
  // argument decides.
  auto with_include = map_lookup::LoadedMapIni{packed_test::ini("[#include]\n1=rules.ini\n"), seed->source};
  EXPECT_FALSE(resolve_network_map_ini(with_include, assets, false, "x.map"));
  EXPECT_TRUE(resolve_network_map_ini(with_include, assets, true, "x.sed"));
}

TEST_F(NetworkMapFolders, MatchingLocalCopy) {
  const std::string bytes = "[Basic]\nName=a\n";
  // This digest is taken over the raw bytes of the file, not over the parsed ini as in the tests
  // above.
  const std::string digest = util::sha256::sha256_hex(bytes);
  test_support::write_file(game_ / "maps" / "Arena.map", bytes);
  test_support::write_file(mod_ / "maps" / "arena.MAP", bytes);
  test_support::write_file(game_ / "Other.map", "[Basic]\nName=b\n");
  test_support::write_file(scratch_ / "outside.map", bytes);

  // Both folders hold matching bytes and the mod folder wins. Names match without regard to case,
  // and the answer carries the spelling found on disk.
  EXPECT_EQ(matching_loose_map_path(game_, mod_, "maps/Arena.map", digest), mod_ / "maps" / "arena.MAP");
  EXPECT_EQ(matching_loose_map_path(game_, std::nullopt, "maps/Arena.map", digest), game_ / "maps" / "Arena.map");
  fs::remove(mod_ / "maps" / "arena.MAP");
  fs::create_directories(mod_ / "maps" / "arena.MAP");  // unreadable here: the game folder's copy serves
  EXPECT_EQ(matching_loose_map_path(game_, mod_, "maps/Arena.map", digest), game_ / "maps" / "Arena.map");

  struct Case {
    std::string name;
    std::string digest;
  };
  // The file outside.map holds the right bytes, so the rows that reach for it fail on their path.
  // Other.map exists but its bytes differ, and the shortened digest has 63 characters instead of
  // 64.
  const Case refused[] = {
      {"Other.map", digest},
      {"Arena", digest},  // no extension is added
      {"../outside.map", digest},
      {"/" + (scratch_ / "outside.map").relative_path().string(), digest},
      {"maps/Arena.map", std::string(64, 'A')},
      {"maps/Arena.map", digest.substr(1)},
      {"", digest},
  };
  for (const Case& c : refused)
    EXPECT_EQ(matching_loose_map_path(game_, mod_, c.name, c.digest), std::nullopt) << c.name;
  // The last extension decides, in upper or lower case, so a.sed.map is not a seed.
  EXPECT_TRUE(is_seed_selection("a.SED"));
  EXPECT_FALSE(is_seed_selection(""));
  EXPECT_FALSE(is_seed_selection("a.sed.map"));
}

}  // namespace
}  // namespace map::source::network_map_load
