/*
 * Checks that a packaged map is installed into a user folder once, with an empty marker file to
 * record it. The fixture writes a small packaged map into a scratch tree, and the tests call the
 * installer on real files and then look at what is on disk. A marker without a map stops a later
 * copy, while a map without a marker only gains the marker. The last test changes the working
 * directory of the whole process and puts it back before its assertions.
 */
#include "map/installed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scratch_folder.h"
#include "test_support/temp_dir.h"

namespace map::installed {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class InstalledTest : public testing::Test {
 protected:
  void SetUp() override { test_support::write_file(packaged_, "[Basic]\nName=Arctic\n"); }

  // Declared first because the two paths below are initialised from it, in declaration order.
  map_test::ScratchFolder scratch_;
  fs::path packaged_ = scratch_ / "package" / "Maps" / kArcticMapName;
  fs::path destination_ = scratch_ / "user" / "maps";
};

TEST_F(InstalledTest, InstallsOnceIntoANewFolder) {
  ASSERT_TRUE(install_arctic_map(destination_, packaged_));
  EXPECT_EQ(test_support::read_file(destination_ / kArcticMapName), "[Basic]\nName=Arctic\n");
  EXPECT_EQ(fs::file_size(destination_ / kArcticMarkerName), 0u);
  // A map the user deleted stays deleted.
  fs::remove(destination_ / kArcticMapName);
  ASSERT_TRUE(install_arctic_map(destination_, packaged_));
  EXPECT_FALSE(fs::exists(destination_ / kArcticMapName));
}

TEST_F(InstalledTest, AMapInOtherCaseGetsOnlyTheMarker) {
  // Differs from kArcticMapName in case, so the check below for the exact name needs a file system
  // that tells case apart.
  const fs::path existing = destination_ / "arctic_circle_16_ice_passages.MAP";
  test_support::write_file(existing, "user copy");
  ASSERT_TRUE(install_arctic_map(destination_, packaged_));
  EXPECT_EQ(test_support::read_file(existing), "user copy");
  EXPECT_FALSE(fs::exists(destination_ / kArcticMapName));
  EXPECT_TRUE(fs::exists(destination_ / kArcticMarkerName));
}

TEST_F(InstalledTest, APartInstallIsCompleted) {
  // A map without a marker is the state of an install cut short: the next call keeps the bytes and
  // adds the marker.
  test_support::write_file(destination_ / kArcticMapName, "first run");
  ASSERT_TRUE(install_arctic_map(destination_, packaged_));
  EXPECT_EQ(test_support::read_file(destination_ / kArcticMapName), "first run");
  EXPECT_TRUE(fs::exists(destination_ / kArcticMarkerName));
}

TEST_F(InstalledTest, ThePackagedMapMustBeASmallRegularFile) {
  fs::remove(packaged_);
  EXPECT_FALSE(install_arctic_map(destination_, packaged_));  // missing
  // Opening a pipe for reading normally blocks until a writer appears, and none does here, so the
  // type has to be settled without such a wait.
  ASSERT_EQ(::mkfifo(packaged_.c_str(), 0600), 0);
  const auto pipe = install_arctic_map(destination_, packaged_);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().message(), packaged_.string() + " is not a regular file");
  fs::remove(packaged_);
  test_support::write_file(packaged_, "");
  fs::resize_file(packaged_, kMaxPackagedMapSize + 1);
  const auto large = install_arctic_map(destination_, packaged_);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().message(), packaged_.string() + " exceeds the map size limit");
  // None of the three refusals (missing, pipe, too large) left even the destination folder behind.
  EXPECT_FALSE(fs::exists(destination_));
  fs::resize_file(packaged_, kMaxPackagedMapSize);
  EXPECT_TRUE(install_arctic_map(destination_, packaged_));
  EXPECT_EQ(fs::file_size(destination_ / kArcticMapName), kMaxPackagedMapSize);
}

TEST_F(InstalledTest, WriteIfAbsentKeepsAnExistingFile) {
  const fs::path path = scratch_ / "file";
  ASSERT_TRUE(write_if_absent(path, as_bytes("one")));
  ASSERT_TRUE(write_if_absent(path, as_bytes("two")));
  EXPECT_EQ(test_support::read_file(path), "one");
  EXPECT_FALSE(write_if_absent(scratch_ / "missing" / "file", as_bytes("x")));
}

TEST_F(InstalledTest, DesktopMapComesFromADevelopmentTree) {
  const fs::path previous = fs::current_path();
  const fs::path plain = scratch_ / "plain";
  const fs::path tree = scratch_ / "tree";
  fs::create_directories(plain);
  test_support::write_file(tree / "map" / "CMakeLists.txt", "");
  test_support::write_file(tree / "data" / "Maps" / kArcticMapName, "tree map");
  // Beside the test binary there is no packaged "Maps" folder.
  fs::current_path(plain);
  const auto without = install_desktop_map(destination_);
  // Recorded now because the second call creates the folder.
  const bool written_without = fs::exists(destination_);
  fs::current_path(tree);
  const auto with = install_desktop_map(destination_);
  // Restored before the assertions: a failing ASSERT returns from the test and would leave later
  // tests in the scratch tree.
  fs::current_path(previous);
  ASSERT_TRUE(without);
  EXPECT_FALSE(written_without);
  ASSERT_TRUE(with);
  EXPECT_EQ(test_support::read_file(destination_ / kArcticMapName), "tree map");
}

}  // namespace
}  // namespace map::installed
