/*
 * Checks the search for a resource folder near the executable's directory, using real folders in a
 * temporary tree. Candidates are tried in order, and the result is empty when none exists.
 */
#include "util/platform_dir.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace {

TEST(PlatformDir, PrefersTheFolderBesideTheExecutable) {
  test_support::TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::create_directories(dir / "Resources" / "languages");
  std::filesystem::create_directories(bin);
  // Paths compare by their text, so the expected value must keep the unresolved ".." part.
  EXPECT_EQ(util::platform_dir::packaged_resource_dir(bin, "languages"), bin / "../Resources" / "languages");
  std::filesystem::create_directories(bin / "languages");
  EXPECT_EQ(util::platform_dir::packaged_resource_dir(bin, "languages"), bin / "languages");
}

TEST(PlatformDir, LaterCandidatesAndNone) {
  test_support::TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::create_directories(bin);
  EXPECT_EQ(util::platform_dir::packaged_resource_dir(bin, "maps"), std::nullopt);
  // A plain file with the wanted name must not be taken for the folder.
  test_support::write_file(dir / "share" / "tilmark" / "maps", "a file, not a folder");
  std::filesystem::create_directories(dir / "lib" / "TILMARK" / "maps");
  EXPECT_EQ(util::platform_dir::packaged_resource_dir(bin, "maps"), bin / "../lib/TILMARK" / "maps");
}

}  // namespace
