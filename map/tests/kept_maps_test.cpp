/*
 * Checks how a received map is stored under a file name that no other map holds, without replacing
 * a file. A keep turns the logical name into a file name, looks for a copy with the same bytes in
 * the known folders, and otherwise writes under a lock, using the plain name or an alternative
 * with part of the hash. The fixture points the mod, download and game folders into one scratch
 * tree, so the tests can place rival files, links and locks there. The later tests call the scan
 * and the write directly.
 */
#include "map/kept_maps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "scratch_folder.h"
#include "test_support/temp_dir.h"
#include "util/sha256.h"

namespace map::kept_maps {
namespace {

namespace fs = std::filesystem;

// The span borrows the characters, so the text must outlive every use of it.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Eight hex digits stand for the first four bytes of the digest; the alternative name carries
// them.
std::string prefix8(std::string_view bytes) { return util::sha256::sha256_hex(bytes).substr(0, 8); }

TEST(KeptMapFileName, FromLogicalNames) {
  struct Case {
    std::string logical;
    std::string result;  // a file name, or the error
  };
  // Both slashes separate parts, and the last part loses its final extension before .map is added,
  // so "a.b.mpr" becomes "a.b.map". One error is for a path refused as a whole, the other for a
  // last part whose stem is empty, ends in a dot or space, or holds a forbidden character.
  const Case cases[] = {
      {"Arena", "Arena.map"},
      {"maps/sub\\Arena.mmx", "Arena.map"},
      {"a.b.mpr", "a.b.map"},
      {"Arena.", "Arena.map"},
      {"Arena..map", "received map has no file name"},
      {"Arena .map", "received map has no file name"},
      {"Ar?na.map", "received map has no file name"},
      {"maps/.hidden", "received map has no file name"},
      {"a<b.map", "received map has no file name"},
      {"a>b.map", "received map has no file name"},
      {"a|b.map", "received map has no file name"},
      {"a*b.map", "received map has no file name"},
      {"a\"b.map", "received map has no file name"},
      {".map", "received map has no file name"},
      {"../../etc/passwd", "invalid logical multiplayer map name"},
      {"maps/../x.map", "invalid logical multiplayer map name"},
      {"/home/user/x.map", "invalid logical multiplayer map name"},
      {"C:\\x.map", "invalid logical multiplayer map name"},
      {"x\x01.map", "invalid logical multiplayer map name"},
      {"maps/con.map", "invalid logical multiplayer map name"},
      {"x/.", "invalid logical multiplayer map name"},
      {"", "invalid logical multiplayer map name"},
  };
  for (const Case& c : cases) {
    const auto name = kept_map_file_name(c.logical);
    EXPECT_EQ(name ? *name : name.error().message(), c.result) << c.logical;
  }
  const std::string sha = util::sha256::sha256_hex(std::string_view("x"));
  EXPECT_EQ(kept_map_names("Arena.map", sha),
            std::pair(std::string("Arena.map"), "Arena-" + sha.substr(0, 8) + ".map"));
  // Only a lower-case .map is cut off before the hash is added, so .MAP stays inside the
  // alternative name.
  EXPECT_EQ(kept_map_names("Arena.MAP", sha).second, "Arena.MAP-" + sha.substr(0, 8) + ".map");
}

class KeepTest : public testing::Test {
 protected:
  // By default no extra name test is passed, so just the folders decide which names are held.
  util::Result<std::pair<fs::path, std::string>> keep(std::string_view logical, std::string_view bytes,
                                                      const NameTaken& taken = {}) {
    return keep_received_map_with_names_in(mod_, downloaded_, game_, logical, as_bytes(bytes), taken);
  }
  // Skips the lock file, which stays behind after a keep. The folder must exist, as the iterator
  // throws otherwise.
  std::size_t files_in(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename() != kKeepLockFileName) ++count;
    }
    return count;
  }

  map_test::ScratchFolder scratch_;
  fs::path game_ = scratch_ / "game";
  fs::path downloaded_ = scratch_ / "downloaded" / "maps";
  std::optional<fs::path> mod_ = scratch_ / "mod";
};

TEST_F(KeepTest, WritesTheStemOfTheLastPart) {
  const auto kept = keep("maps/sub/Arena.mpr", "bytes");
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(kept->second, "Arena.map");
  EXPECT_EQ(kept->first, downloaded_ / "Arena.map");
  EXPECT_EQ(test_support::read_file(downloaded_ / "Arena.map"), "bytes");
  // The lock file outlives the call and stays empty.
  EXPECT_TRUE(fs::is_regular_file(downloaded_ / kKeepLockFileName));
  EXPECT_EQ(fs::file_size(downloaded_ / kKeepLockFileName), 0u);
}

TEST_F(KeepTest, NamesHeldInAnyFolderOrCaseTakeTheAlternative) {
  struct Case {
    fs::path existing;
  };
  const Case cases[] = {
      {game_ / "ARENA.mmx"},  // a map stem
      {*mod_ / "arena.MDO"},  // a map stem in the mod folder
      {downloaded_ / "arena.map"},
      {game_ / "Arena.MAP"},
  };
  for (const Case& c : cases) {
    test_support::write_file(c.existing, "other bytes");
    const auto kept = keep("Arena", "new bytes");
    ASSERT_TRUE(kept) << c.existing << ": " << kept.error().message();
    EXPECT_EQ(kept->second, "Arena-" + prefix8("new bytes") + ".map") << c.existing;
    // The kept file has to go as well: its bytes would match the next keep and be handed back
    // without a test of the names.
    fs::remove(kept->first);
    fs::remove(c.existing);
  }
  // A file named Arena without a map extension holds only that exact name.
  test_support::write_file(game_ / "arena", "x");
  test_support::write_file(game_ / "arena.txt", "x");
  EXPECT_EQ(keep("Arena", "new bytes").value().second, "Arena.map");
}

TEST_F(KeepTest, IdenticalBytesAreReused) {
  const auto first = keep("Arena", "same bytes");
  ASSERT_TRUE(first);
  // Another logical folder makes no difference, since only the last part names the file.
  const auto second = keep("Other/Arena.map", "same bytes");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(files_in(downloaded_), 1u);
  // A custom map of the game folder under another name counts too.
  test_support::write_file(game_ / "Copy.MPR", "game bytes");
  const auto copy = keep("Arena", "game bytes");
  ASSERT_TRUE(copy);
  // The file is handed back where it lies, under its own name, and nothing is copied to the
  // download folder.
  EXPECT_EQ(*copy, std::pair(game_ / "Copy.MPR", std::string("Copy.MPR")));
  EXPECT_EQ(files_in(downloaded_), 1u);
}

TEST_F(KeepTest, ACopyIsFoundEvenWhenTheLockCannotBeTaken) {
  // A folder in place of the lock file makes taking the lock fail. The first keep still succeeds,
  // so the search for equal bytes does not depend on the lock; the second has to write and is
  // refused.
  fs::create_directories(downloaded_ / kKeepLockFileName);
  test_support::write_file(game_ / "Copy.map", "game bytes");
  EXPECT_EQ(keep("Arena", "game bytes").value().first, game_ / "Copy.map");
  const auto refused = keep("Arena", "new bytes");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "map storage entry is not a regular file");
  EXPECT_FALSE(fs::exists(downloaded_ / "Arena.map"));
}

TEST_F(KeepTest, ANameTakenAfterTheScanMovesOnToTheAlternative) {
  // The caller's test runs after the scan: it stands in for a process that
  // writes the first name without taking the lock.
  const auto kept = keep("Arena", "new bytes", [&](std::string_view name) {
    if (name == "Arena.map") test_support::write_file(downloaded_ / "Arena.map", "someone else");
    // Reports the name as free although the file now exists, so it is left to the write to notice
    // it and move on.
    return false;
  });
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->second, "Arena-" + prefix8("new bytes") + ".map");
  EXPECT_EQ(test_support::read_file(downloaded_ / "Arena.map"), "someone else");
}

TEST_F(KeepTest, BothNamesHeld) {
  test_support::write_file(game_ / "arena.MMX", "x");
  // The file in the game folder holds the first name by its stem, and this test claims the second
  // whatever its hash digits are.
  const auto kept = keep("Arena", "new bytes", [](std::string_view name) { return name.starts_with("Arena-"); });
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().message(), "other maps already hold the names Arena.map and its alternative");
  // Counting works only on an existing folder, so the failed keep did create it, but left no map
  // there.
  EXPECT_EQ(files_in(downloaded_), 0u);
}

TEST_F(KeepTest, HostileNamesWriteNothing) {
  const std::string hostile[] = {
      "../escape.map", "..\\escape.map", "/tmp/escape.map", "maps/../../escape.map",
      "C:escape.map",  "esc\nape.map",   "nul.map",         "maps/aux",
      "x/ .map",       "x/..map",
  };
  for (const std::string& name : hostile) {
    EXPECT_FALSE(keep(name, "bytes")) << name;
  }
  // Where "../escape.map" would land if it were simply joined to the download folder.
  EXPECT_FALSE(fs::exists(scratch_ / "downloaded" / "escape.map"));
  EXPECT_FALSE(fs::exists(scratch_ / "escape.map"));
  // The names are refused before the download folder is created.
  EXPECT_FALSE(fs::exists(downloaded_));
  // Just outside both ends of the range: empty, and one byte above 8 MiB.
  for (const std::size_t size : {std::size_t{0}, std::size_t{8 * 1024 * 1024 + 1}}) {
    const auto sized = keep("Arena", std::string(size, 'x'));
    ASSERT_FALSE(sized);
    EXPECT_EQ(sized.error().message(), "invalid received map length");
  }
  EXPECT_FALSE(fs::exists(downloaded_));
  // The write tests the file name itself, so a direct call cannot leave the folder either.
  EXPECT_FALSE(write_kept_map(downloaded_, "../escape.map", as_bytes("x")));
  EXPECT_FALSE(write_kept_map(downloaded_, "a/b.map", as_bytes("x")));
}

TEST_F(KeepTest, WriteKeptMapNeverReplaces) {
  EXPECT_EQ(write_kept_map(downloaded_, "a.map", as_bytes("one")).value(), WriteOutcome::Written);
  EXPECT_EQ(write_kept_map(downloaded_, "a.map", as_bytes("two")).value(), WriteOutcome::AlreadyExists);
  EXPECT_EQ(test_support::read_file(downloaded_ / "a.map"), "one");
  EXPECT_EQ(files_in(downloaded_), 1u);  // no staging file left
}

TEST_F(KeepTest, ScanRecordsOnlyRegularCustomMaps) {
  test_support::write_file(game_ / "a.map", "12345");
  test_support::write_file(game_ / "b.mmx", "12345");
  test_support::write_file(game_ / "A.MAP.txt", "12345");
  fs::create_symlink(game_ / "a.map", game_ / "link.map");
  fs::create_directories(game_ / "dir.map");
  // The missing folder must be skipped without making the scan fail.
  const fs::path folders[] = {game_, scratch_ / "missing"};
  KeptMapFiles found = KeptMapFiles::scan(folders);
  // Names compare without case. A link and a folder hold their names too, and a map file also
  // holds its stem, but A.MAP.txt has no map extension and holds just its whole name.
  for (const char* name : {"A.MAP", "b", "B.mmx", "a.map.TXT", "link.map", "dir.map", "a"}) {
    EXPECT_TRUE(found.contains_name(name)) << name;
  }
  EXPECT_FALSE(found.contains_name("a.map.txt.map"));
  // b.mmx has the same bytes, and a directory is listed in no fixed order, so the scan needs an
  // order of its own for a.map to win.
  EXPECT_EQ(found.existing(5, util::sha256::sha256_hex(std::string_view("12345"))),
            std::pair(game_ / "a.map", std::string("a.map")));
  // The size matches but the hash does not, so the content has to be compared.
  EXPECT_FALSE(found.existing(5, util::sha256::sha256_hex(std::string_view("54321"))));
  // The file changed since the scan: it no longer matches.
  test_support::write_file(game_ / "a.map", "123456");
  KeptMapFiles rescanned = KeptMapFiles::scan(folders);
  test_support::write_file(game_ / "a.map", "1234");
  // The scan recorded 6 bytes and the file now has 4, so the record alone must not be believed.
  EXPECT_FALSE(rescanned.existing(6, util::sha256::sha256_hex(std::string_view("123456"))));
}

TEST_F(KeepTest, KeepsWaitForTheLock) {
  fs::create_directories(downloaded_);
  const int fd = ::open((downloaded_ / kKeepLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  // flock belongs to the open file description, so this lock also blocks a keep in the same
  // process that opens the file again.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::atomic<bool> done{false};
  std::thread keeper([&] {
    EXPECT_TRUE(keep("Arena", "bytes"));
    done = true;
  });
  // Gives a keep that ignores the lock time to finish and be noticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(done);
  EXPECT_FALSE(fs::exists(downloaded_ / "Arena.map"));
  ::close(fd);
  // Must follow the close, which releases the lock; joining earlier would wait forever.
  keeper.join();
  EXPECT_TRUE(fs::exists(downloaded_ / "Arena.map"));
}

}  // namespace
}  // namespace map::kept_maps
