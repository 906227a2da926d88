/*
 * Runs file lookup and folder listing that ignore ASCII case against real temporary folders.
 * find() returns one stored path for a wanted name, native_listing() gives a folder's entries in a
 * fixed order, and native_listing_over() merges several folders so that later ones override
 * earlier ones. Some tests store names that differ only in case, so they need a file system that
 * keeps such names apart.
 */
#include "util/case_insensitive_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace cip = util::case_insensitive_path;

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  return out;
}

TEST(CaseInsensitivePath, FindPrefersTheSmallestStoredName) {
  test_support::TempDir dir;
  test_support::write_file(dir / "Rules.ini", "a");
  test_support::write_file(dir / "rules.ini", "b");
  struct Case {
    const char* name;
    std::optional<const char*> found;
  };
  // Even the exact spelling rules.ini yields Rules.ini: the smallest stored name in byte order
  // wins, and R (0x52) is below r (0x72). A name with a folder part matches nothing.
  const Case cases[] = {
      {"RULES.INI", "Rules.ini"}, {"rules.ini", "Rules.ini"},
      {"rules.in", std::nullopt}, {"rules.ini ", std::nullopt},
      {"", std::nullopt},         {"..", std::nullopt},
      {".", std::nullopt},        {"sub/../rules.ini", std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = cip::find(dir.path(), c.name);
    if (c.found) {
      EXPECT_EQ(found, dir / *c.found) << c.name;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.name;
    }
  }
  test_support::write_file(dir / "RULES.INI", "c");
  EXPECT_EQ(cip::find(dir.path(), "rules.ini"), dir / "RULES.INI");
  EXPECT_EQ(cip::find(dir / "missing", "rules.ini"), std::nullopt);
}

TEST(CaseInsensitivePath, OnlyAsciiLettersFoldAndBadBytesAreReplaced) {
  test_support::TempDir dir;
  test_support::write_file(dir / "\xc3\x89t\xc3\xa9.ini", "");  // Été.ini
  test_support::write_file(dir / "bad\xff.ini", "");
  EXPECT_EQ(cip::find(dir.path(), "\xc3\x89T\xc3\xa9.INI"), dir / "\xc3\x89t\xc3\xa9.ini");
  EXPECT_EQ(cip::find(dir.path(), "\xc3\xa9t\xc3\xa9.ini"), std::nullopt);  // é is not É
  // The stored byte 0xFF is compared as U+FFFD, so a name holding that character finds the file,
  // and the returned path keeps the raw byte.
  EXPECT_EQ(cip::find(dir.path(), "BAD\xef\xbf\xbd.ini"), dir / "bad\xff.ini");
  EXPECT_EQ(cip::find(dir.path(), "bad\xff.ini"), std::nullopt);
}

TEST(CaseInsensitivePath, ListingOrder) {
  test_support::TempDir dir;
  for (const char* name : {"rules.ini", "A_B", "AB", "Rules.ini", "b", "a"}) test_support::write_file(dir / name, "");
  fs::create_directories(dir / "Maps");
  auto listing = cip::native_listing(dir.path());
  ASSERT_TRUE(listing);
  // AB before A_B shows that names are folded to upper case for sorting: B (0x42) is below _
  // (0x5F), while b (0x62) would be above it. Raw bytes settle the tie between the two rules
  // files.
  EXPECT_EQ(names(*listing), (std::vector<std::string>{"a", "AB", "A_B", "b", "Maps", "Rules.ini", "rules.ini"}));
  test_support::TempDir empty;
  EXPECT_EQ(cip::native_listing(empty.path()).value(), std::vector<fs::path>{});
}

TEST(CaseInsensitivePath, LaterFoldersOverride) {
  test_support::TempDir retail, mod, missing_parent;
  test_support::write_file(retail / "EXPANDMD01.MIX", "");
  test_support::write_file(retail / "du2md.mix", "");
  test_support::write_file(mod / "expandmd01.mix", "");
  test_support::write_file(mod / "Expandmd01.mix", "");
  fs::path missing = missing_parent / "none";
  const std::vector<fs::path> folders = {missing, retail.path(), mod.path()};
  auto merged = cip::native_listing_over(folders);
  ASSERT_TRUE(merged);
  // The mod folder replaces the retail spelling but keeps both of its own, and the missing folder
  // is skipped.
  EXPECT_EQ(*merged, (std::vector<fs::path>{retail / "du2md.mix", mod / "Expandmd01.mix", mod / "expandmd01.mix"}));

  const std::vector<fs::path> only_missing = {missing, missing_parent / "other"};
  auto none = cip::native_listing_over(only_missing);
  ASSERT_FALSE(none);
  // NotFound needs at least one folder to be asked for; an empty list of folders gives an empty
  // listing instead.
  EXPECT_EQ(none.error().kind(), util::IoErrorKind::NotFound);
  EXPECT_EQ(cip::native_listing_over({}).value(), std::vector<fs::path>{});

  // A folder that exists but cannot be listed ends the whole listing.
  test_support::write_file(missing_parent / "plain-file", "");
  const std::vector<fs::path> with_file = {retail.path(), missing_parent / "plain-file"};
  auto refused = cip::native_listing_over(with_file);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().kind(), util::IoErrorKind::NotFound);
}

}  // namespace
