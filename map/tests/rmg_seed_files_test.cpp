/*
 * Tests saving, listing, reading and deleting random-map seed files in a temporary folder,
 * together with the text and time conversions they rest on. Two of the folder tests write files by
 * hand into the base folder and its "Random Maps" subfolder, then call the library with the base
 * path. The round-trip test instead allocates a name, writes options under it, reads them back and
 * deletes the file; that order matters, since later steps need what earlier ones left on disk.
 * Each folder test makes its own scratch folder, so they share no files.
 */
#include "map/rmg/seed_files.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "map/rmg/seed_description.h"
#include "scratch_folder.h"
#include "sim/rng/legacy_crt_rng.h"

namespace {

using map::rmg::options::RmgOptions;
using map::rmg::seed_description::SeedDescription;
using map::rmg::seed_files::SavedSeedFile;
using map::rmg::seed_files::SeedFolder;
using map::rmg::seed_files::SystemTime;
using util::native_file_name::NativeFileName;

// The description is stored as hexadecimal character codes and reads back as "Lake". NumPlayers is
// more than a read lets through: 900 comes back as 120.
constexpr std::string_view kSeedText = "[RandomMap]\r\nDescription=4c,61,6b,65,\r\nSeed=77\r\nNumPlayers=900\r\n";

SavedSeedFile random_maps_file(std::string_view name) {
  return SavedSeedFile::in_random_maps(NativeFileName::from(name));
}

std::vector<std::string> names_of(const std::vector<map::rmg::seed_files::SavedSeed>& seeds) {
  std::vector<std::string> names;
  for (const auto& seed : seeds) names.push_back(seed.file.display());
  return names;
}

TEST(SeedDescription, TextAndUnitsConvertBothWays) {
  EXPECT_EQ(SeedDescription::from("abc").units(), u"abc");
  EXPECT_EQ(SeedDescription::from("abc").display_text(), "abc");
  // The explicit length of 5 carries the NUL into the view, and the conversion stops there, so
  // "cd" is dropped. With the NUL first, as in the next check, nothing is left and the description
  // counts as empty.
  EXPECT_EQ(SeedDescription::from(std::string_view("ab\0cd", 5)).units(), u"ab");
  EXPECT_TRUE(SeedDescription::from(std::string_view("\0x", 2)).is_empty());
  const SeedDescription clef = SeedDescription::from("\xF0\x9D\x84\x9E");  // U+1D11E
  // A character above U+FFFF takes two UTF-16 units: 0x1D11E - 0x10000 = 0xD11E, whose upper ten
  // bits 0x34 give 0xD834 and lower ten bits 0x11E give 0xDD1E.
  EXPECT_EQ(clef.units(), (std::u16string{char16_t(0xD834), char16_t(0xDD1E)}));
  EXPECT_EQ(clef.display_text(), "\xF0\x9D\x84\x9E");
  const char16_t lone[] = {0xD800, 0x0041};
  // A high surrogate without its partner becomes U+FFFD, three bytes in UTF-8, and the letter
  // after it survives. The literal is split because "\xBDA" would be read as one hexadecimal
  // escape.
  EXPECT_EQ(SeedDescription::from_units(std::u16string_view(lone, 2)).display_text(),
            "\xEF\xBF\xBD"
            "A");
  const char16_t cut[] = {0x41, 0, 0x42};
  EXPECT_EQ(SeedDescription::from_units(std::u16string_view(cut, 3)).units(), u"A");
}

TEST(SeedFiles, FileTimesCountFrom1601) {
  using map::rmg::seed_files::kUnixEpochFileTime;
  using map::rmg::seed_files::new_slot_file_time;
  using map::rmg::seed_files::system_time_to_file_time;
  EXPECT_EQ(system_time_to_file_time({false, 0, 0}), kUnixEpochFileTime);
  // A tick is 100 ns, so one second is 10,000,000 ticks and 250 ns adds 2; the remaining 50 ns are
  // dropped.
  EXPECT_EQ(system_time_to_file_time({false, 1, 250}), kUnixEpochFileTime + 10000002);
  EXPECT_EQ(new_slot_file_time({false, 0, 1900000}), kUnixEpochFileTime + 10000);  // 1.9 ms
  EXPECT_EQ(system_time_to_file_time({true, 10, 0}), kUnixEpochFileTime - 100000000);
  // 1601 lies 11,644,473,600 seconds before 1970, so one second more would go below zero. The
  // result stops at 0 instead of wrapping, and the next check stops at the largest value in the
  // same way.
  EXPECT_EQ(system_time_to_file_time({true, 11644473601ull, 0}), 0u);  // before 1601
  EXPECT_EQ(system_time_to_file_time({false, UINT64_MAX / 2, 0}), UINT64_MAX);
  // The sign is kept apart from the magnitude: -1.5 s is 1 s plus 500,000,000 ns before the epoch,
  // not -2 s plus half a second.
  const auto from = SystemTime::from(std::chrono::system_clock::time_point(std::chrono::milliseconds(-1500)));
  EXPECT_TRUE(from.before_epoch);
  EXPECT_EQ(from.seconds, 1u);
  EXPECT_EQ(from.nanoseconds, 500000000u);
}

TEST(SeedFiles, BrowsableNames) {
  for (auto name : {"SAVE1234.sed", "save1234.SED", "x.Sed"})
    EXPECT_TRUE(map::rmg::seed_files::is_browsable_seed(name)) << name;
  // The first two names have the right extension but are refused by name, whatever their case.
  // ".sed" fails because nothing stands before the extension.
  for (auto name : {"randmap.sed", "LASTMAP.SED", "seed.sedx", "a.se", ".sed", "sed"})
    EXPECT_FALSE(map::rmg::seed_files::is_browsable_seed(name)) << name;
}

TEST(SeedFiles, ListingsKeepIniSeedsInFolderOrderWithTheirWholeNames) {
  map_test::ScratchFolder base;
  const auto maps = base / "Random Maps";
  const std::string long_name = std::string(40, 'n') + ".sed";
  test_support::write_file(maps / long_name, kSeedText);
  // Without a section header this file is left out, whereas other.sed has a section and is listed
  // as an invalid seed.
  test_support::write_file(maps / "plain.sed", "no brackets here\nat all\n");
  test_support::write_file(maps / "other.sed", "[Basic]\nName=x\n");
  test_support::write_file(maps / "lastmap.sed", kSeedText);
  test_support::write_file(maps / "notes.txt", kSeedText);
  test_support::write_file(base / "base.sed", kSeedText);
  // Padding with spaces brings the file to 8,388,609 bytes, one more than 8 MiB, so its size and
  // not its content keeps it out.
  test_support::write_file(maps / "huge.sed", std::string(kSeedText) + std::string(8388609 - kSeedText.size(), ' '));
  std::filesystem::create_directory(maps / "folder.sed");
  std::error_code ignored;
  // Some systems refuse to create symbolic links. The error can be ignored because the expected
  // list is the same with or without the link.
  std::filesystem::create_symlink(maps / long_name, maps / "link.sed", ignored);

  const auto seeds = map::rmg::seed_files::list_saved_seeds(base.path());
  const std::vector<std::string> names = names_of(seeds);
  ASSERT_FALSE(names.empty());
  // The base folder's entry comes last and is cut off here; the check above keeps end() - 1 valid.
  // The rest is sorted because the order in which a folder yields its files is not fixed.
  std::vector<std::string> in_maps(names.begin(), names.end() - 1);
  std::sort(in_maps.begin(), in_maps.end());
  EXPECT_EQ(in_maps, (std::vector<std::string>{long_name, "other.sed"}));
  ASSERT_EQ(seeds.size(), 3u);
  EXPECT_EQ(seeds.back().file, (SavedSeedFile{NativeFileName::from("base.sed"), SeedFolder::Base}));
  for (const auto& seed : seeds) {
    EXPECT_GT(seed.file_time, map::rmg::seed_files::kUnixEpochFileTime);
    EXPECT_EQ(seed.is_valid(), seed.file.display() != "other.sed");
    if (seed.is_valid()) {
      EXPECT_EQ(seed.description.display_text(), "Lake");
    }
  }
  EXPECT_TRUE(map::rmg::seed_files::saved_seeds_available(base.path()));

  // The whole listed name reads the file it names.
  const auto listed =
      std::find_if(seeds.begin(), seeds.end(), [&](const auto& s) { return s.file.display() == long_name; });
  ASSERT_NE(listed, seeds.end());
  auto read = map::rmg::seed_files::read_browser_seed(base.path(), listed->file, RmgOptions{}, "fallback", false);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->seed, 77);
  EXPECT_EQ(read->num_players, 120);  // normalised
  EXPECT_EQ(read->description, u"Lake");
}

TEST(SeedFiles, WrittenSeedsReadBackAndDelete) {
  map_test::ScratchFolder base;
  sim::rng::LegacyCrtRng rng;
  auto slot = map::rmg::seed_files::allocate_seed_file_name(base.path(), rng, nullptr);
  ASSERT_TRUE(slot.has_value());
  // 41 is 29 in hexadecimal, which gives the digits of the name.
  EXPECT_EQ(slot->display(), "SAVE0029.SED");  // the runtime's first rand() after state 1 is 41
  RmgOptions options;
  options.seed = 4321;
  options.description = u"Mine";
  // The last argument permits overwriting: the first write creates the file, the second is refused
  // because it exists, and the third replaces it.
  ASSERT_TRUE(map::rmg::seed_files::write_browser_seed(base.path(), *slot, options, false, false).has_value());
  EXPECT_FALSE(map::rmg::seed_files::write_browser_seed(base.path(), *slot, options, false, false).has_value());
  EXPECT_TRUE(map::rmg::seed_files::write_browser_seed(base.path(), *slot, options, false, true).has_value());

  // A fresh generator repeats the first draw, so the allocator has to notice the existing file and
  // move on to another name.
  sim::rng::LegacyCrtRng again;
  auto next = map::rmg::seed_files::allocate_seed_file_name(base.path(), again, nullptr);
  ASSERT_TRUE(next.has_value());
  EXPECT_NE(next->display(), "SAVE0029.SED");  // taken now

  auto back = map::rmg::seed_files::read_browser_seed(base.path(), *slot, RmgOptions{}, "fallback", false);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->seed, 4321);
  EXPECT_EQ(back->description, u"Mine");
  ASSERT_TRUE(map::rmg::seed_files::delete_seed(*slot, base.path()).has_value());
  EXPECT_FALSE(std::filesystem::exists(base / "Random Maps" / "SAVE0029.SED"));
}

TEST(SeedFiles, ReadingAndDeletingActOnlyOnSeedFilesInTheFolder) {
  map_test::ScratchFolder base;
  test_support::write_file(base / "keep.ini", kSeedText);
  test_support::write_file(base / "Random Maps" / "bad.sed", "[RandomMap\n");
  test_support::write_file(base / "Random Maps" / "none.sed", "[Basic]\n");
  test_support::write_file(base / "Random Maps" / "huge.sed", std::string(8388609, '['));
  const auto read = [&](std::string_view name) {
    return map::rmg::seed_files::read_browser_seed(base.path(), random_maps_file(name), RmgOptions{}, "", false);
  };
  for (auto name : {"../keep.ini", "../keep.sed", "keep.ini", "a/b.sed", "missing.sed"}) {
    EXPECT_FALSE(read(name).has_value()) << name;
    EXPECT_FALSE(map::rmg::seed_files::delete_seed(random_maps_file(name), base.path()).has_value()) << name;
  }
  // This file exists and its name has no path in it, so the extension alone is the reason to
  // refuse.
  EXPECT_FALSE(
      map::rmg::seed_files::delete_seed({NativeFileName::from("keep.ini"), SeedFolder::Base}, base.path()).has_value());
  EXPECT_TRUE(std::filesystem::exists(base / "keep.ini"));
  ASSERT_FALSE(read("none.sed").has_value());
  EXPECT_EQ(read("none.sed").error().message(), "missing [RandomMap]");
  EXPECT_EQ(read("none.sed").error().kind(), util::IoErrorKind::InvalidData);
  EXPECT_FALSE(read("huge.sed").has_value());
  EXPECT_FALSE(read("bad.sed").has_value());
  // Overwriting is allowed here, so the refusal comes from the path in the name and not from an
  // existing file.
  EXPECT_FALSE(
      map::rmg::seed_files::write_browser_seed(base.path(), random_maps_file("../x.sed"), RmgOptions{}, false, true)
          .has_value());
}

}  // namespace
