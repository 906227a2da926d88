/*
 * Checks that load_from accepts a folder's two files only when they match a table of names, sizes
 * and SHA-256 hashes, and that terrain_folder finds the packaged folder.
 */
#include "assets/ice_pack.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace {

using namespace assets::ice_pack;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each test gets a fresh instance, and so its own folder holding two matching files. The table is
// computed from the same constants that SetUp writes, so the two cannot drift apart.
class IcePack : public testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir_ / "tilm_ice.mix", kArchive);
    test_support::write_file(dir_ / "tilm_ice_tiles.ini", kIni);
  }

  static constexpr std::string_view kArchive = "archive bytes";
  static constexpr std::string_view kIni = "[IceTiles]\n";
  const std::array<PackEntry, 2> table_ = {{
      {"tilm_ice.mix", kArchive.size(), util::sha256::sha256_bytes(bytes_of(kArchive))},
      {"tilm_ice_tiles.ini", kIni.size(), util::sha256::sha256_bytes(bytes_of(kIni))},
  }};
  test_support::TempDir dir_;
};

TEST_F(IcePack, LoadsTheShippedFilesInOrder) {
  auto loaded = load_from(dir_.path(), table_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->first, std::vector<std::uint8_t>(kArchive.begin(), kArchive.end()));
  EXPECT_EQ(loaded->second, std::vector<std::uint8_t>(kIni.begin(), kIni.end()));
}

TEST_F(IcePack, RefusesCopiesThatDoNotMatch) {
  const std::string mismatch = (dir_ / "tilm_ice.mix").string() + ": Terrain/tilm_ice.mix does not match this build";
  // The first copy is one byte longer. The second keeps the 13-byte length and differs in one
  // letter, so only the hash can tell it apart.
  for (std::string changed : {std::string(kArchive) + "!", std::string("Archive bytes")}) {
    test_support::write_file(dir_ / "tilm_ice.mix", changed);
    std::filesystem::remove(dir_ / "tilm_ice_tiles.ini");  // never opened after the archive fails
    auto loaded = load_from(dir_.path(), table_);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind(), util::IoErrorKind::InvalidData);
    EXPECT_EQ(loaded.error().message(), mismatch);
  }

  // Puts the matching archive back, so that the missing INI file is the only fault left.
  SetUp();
  std::filesystem::remove(dir_ / "tilm_ice_tiles.ini");
  auto missing = load_from(dir_.path(), table_);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), util::IoErrorKind::NotFound);
  EXPECT_TRUE(missing.error().message().starts_with((dir_ / "tilm_ice_tiles.ini").string() + ": "));
}

TEST(IcePackFolder, PackagedFolderFirst) {
  test_support::TempDir dir;
  // The expected path goes through bin/.., which resolves only if bin exists.
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_directories(dir / "share/tilmark/Terrain");
  // Path equality compares the elements as written, so the ".." must still be in the result.
  EXPECT_EQ(terrain_folder(dir / "bin"), dir / "bin/../share/tilmark/Terrain");
}

}  // namespace
