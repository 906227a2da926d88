/*
 * Runs the game-data check on a generated demo folder, a damaged one and a missing one, then reads
 * back the three report files. The returned number judges the data: 0 when nothing required is
 * missing, 1 when something is. An error result is kept for a report that could not be written.
 */
#include "app/game_data_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demo_game.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as it is on every platform. A file that cannot be opened reads as an
// empty string.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GameDataCheck : public ::testing::Test {
 protected:
  test_support::TempDir temp_;
  // Members are initialized in declaration order, so temp_ has to stay above the paths built from
  // it.
  fs::path game_ = temp_.path() / "game";
  // Neither level exists yet, so the check has to create both.
  fs::path reports_ = temp_.path() / "reports" / "nested";
};

TEST_F(GameDataCheck, TheDemoFolderHasNothingMissingThatPreventsPlay) {
  ASSERT_TRUE(demo_game::write_game_folder(game_));
  // The second pass meets the first one's files; appending would turn "0" into "00".
  for (int run = 0; run < 2; ++run) {
    auto status = app::game_data_check::check_and_write_report(game_, reports_);
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(read(reports_ / "required.txt"), "");
    EXPECT_EQ(read(reports_ / "language.txt"), "0");
    const std::string optional = read(reports_ / "optional.txt");
    EXPECT_NE(optional.find("audio.idx / audio.bag: sound bank unavailable"), std::string::npos) << optional;
    EXPECT_NE(optional.find("\r\n"), std::string::npos);
    // Line breaks stand between lines, with none after the last.
    EXPECT_FALSE(optional.ends_with("\n"));
  }

  // Without its string table the folder cannot be played; a second run
  // replaces every file.
  fs::remove(game_ / "du2md.csf");
  auto status = app::game_data_check::check_and_write_report(game_, reports_);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(read(reports_ / "required.txt").starts_with("du2md.csf: "));
  // The earlier runs left "0" here, so an empty file shows that old content is replaced even when
  // there is no language to report.
  EXPECT_EQ(read(reports_ / "language.txt"), "");
}

TEST_F(GameDataCheck, AMissingFolderIsOneRequiredLine) {
  auto status = app::game_data_check::check_and_write_report(game_ / "none", reports_);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  const std::string required = read(reports_ / "required.txt");
  EXPECT_TRUE(required.starts_with((game_ / "none").string() + ": ")) << required;
  EXPECT_EQ(required.find('\n'), std::string::npos);
  EXPECT_EQ(read(reports_ / "optional.txt"), "");
  EXPECT_EQ(read(reports_ / "language.txt"), "");

  // A report directory that cannot be made is the tool's error.
  std::ofstream(temp_.path() / "file") << "x";
  // A regular file stands where a parent directory is needed, so creating the report directory
  // must fail.
  auto blocked = app::game_data_check::check_and_write_report(game_, temp_.path() / "file" / "reports");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().contexts().front(), "create game-data report directory");
}

}  // namespace
