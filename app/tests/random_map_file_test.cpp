// The map tool's generation over a game folder: the report, the written
// map, and the failures that leave the output as it was.

#include "app/random_map_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "demo_game.h"
#include "map/map_file.h"
#include "map/rmg/options.h"
#include "test_support/temp_dir.h"
#include "util/sha256.h"

namespace {

namespace fs = std::filesystem;
using app::random_map_file::GameFolders;
using app::random_map_file::generate_into;

// Binary mode keeps the bytes as they are on disk, which the hash and the length in the report are
// compared with.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test a fresh demo game folder, made fit for random maps, and one fixed set of
// options. The members depend on their order: game_ and output_ are built from temp_, so it must
// stay ahead of them.
class RandomMapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_game::write_game_folder(game_));
    // The last field allows random maps for the mode; with false, generation refuses, as the
    // failure test shows.
    modes("[Battle]\n1=Battle,Tip,duel.ini,std,true\n");
    std::ofstream(game_ / "duel.ini", std::ios::binary) << "[General]\n";
    // The demo's theater with every ground tile at its one clear tile.
    std::ofstream(game_ / "temperatmd.ini", std::ios::binary)
        << "[General]\nClearTile=0\nRoughTile=0\nSandTile=0\nGreenTile=0\nPaveTile=0\n"
           "[TileSet0000]\nTilesInSet=1\nFileName=clear\nSetName=Clear\n";
    options_.seed = 4242;
    options_.num_players = 2;
    // Comes after the fields are set, because the share code and the seed text are both taken from
    // the normalized options.
    options_.normalize();
  }

  // Replaces the whole file, so a test can swap the catalog that SetUp wrote.
  void modes(std::string_view text) { std::ofstream(game_ / "MPModesMD.ini", std::ios::binary) << text; }

  test_support::TempDir temp_;
  fs::path game_ = temp_.path() / "game";
  fs::path output_ = temp_.path() / "out.map";
  map::rmg::options::RmgOptions options_;
};

TEST_F(RandomMapFileTest, ASeedFileAndItsShareCodeWriteTheSameMap) {
  const std::string code = options_.share_code(false);
  // The spaces and the newline around the code must be ignored: the report gives the bare code
  // back.
  auto report = generate_into("  " + code + "\n", output_, GameFolders{game_, std::nullopt});
  ASSERT_TRUE(report) << report.error().message();
  const std::string text = read(output_);
  EXPECT_EQ(report->code, code);
  EXPECT_EQ(report->sha256, util::sha256::sha256_hex(text));
  EXPECT_EQ(report->byte_length, text.size());
  EXPECT_EQ(report->seed, 4242);
  EXPECT_EQ(report->players, 2u);
  // No .part file may be left beside the output, after success or, in the next test, after
  // failure.
  EXPECT_FALSE(fs::exists(temp_.path() / "out.map.part"));

  // The map library reads what was written.
  auto map =
      map::map_file::MapFile::from_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(map->header.theater, "TEMPERATE");

  // The seed file's text over an existing output: the same bytes and the
  // canonical code.
  std::ofstream(output_, std::ios::binary) << "old";
  auto again = generate_into(options_.to_sed_bytes(false), output_, GameFolders{game_, std::nullopt});
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *report);
  EXPECT_EQ(read(output_), text);

  // ordered_json keeps the keys as written; the plain json type sorts them and could not show
  // their order.
  const auto json = nlohmann::ordered_json::parse(report->to_json());
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "sha256", "byte_length", "seed", "players"}));
  EXPECT_EQ(json["seed"], 4242);
}

TEST_F(RandomMapFileTest, FailuresLeaveTheOutputAsItWas) {
  struct Case {
    std::string modes;  // empty: no modes file
    std::string message;
  };
  // The first case differs from SetUp's catalog only in its last field; the second keeps true but
  // has no [Battle] section.
  const Case cases[] = {
      {"[Battle]\n1=Battle,Tip,duel.ini,std,false\n", "GameMode=1 in MPModesMD.ini does not allow random maps"},
      {"[Siege]\n1=Siege,Tip,duel.ini,std,true\n", "the selected mode catalog has no Skirmish game mode"},
  };
  std::ofstream(output_, std::ios::binary) << "old";
  for (const Case& c : cases) {
    modes(c.modes);
    auto report = generate_into(options_.share_code(false), output_, GameFolders{game_, std::nullopt});
    ASSERT_FALSE(report) << c.message;
    EXPECT_EQ(report.error().message(), c.message);
  }
  fs::remove(game_ / "MPModesMD.ini");
  auto missing = generate_into(options_.share_code(false), output_, GameFolders{game_, std::nullopt});
  ASSERT_FALSE(missing);
  auto gone = generate_into(options_.share_code(false), output_, GameFolders{temp_.path() / "none", std::nullopt});
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().message().starts_with("the game files are not loaded")) << gone.error().message();
  // Four failed runs have come before this, and not one may have emptied or replaced the file.
  EXPECT_EQ(read(output_), "old");
  EXPECT_FALSE(fs::exists(temp_.path() / "out.map.part"));
}

}  // namespace
