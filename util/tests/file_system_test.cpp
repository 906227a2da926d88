/*
 * Checks file writing through staging files, moves that refuse to overwrite, existence checks and
 * capped reads, all in temporary folders. A staged write puts the content in a temporary file and
 * hands its path to a commit step, which moves it into place. The tests therefore look at the
 * folder listing as well as the content, since a leftover staging file would show only there.
 */
#include "util/file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
namespace fs = util::file_system;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

void write_text(const std::filesystem::path& path, std::string_view text) {
  // The temporary stream is closed at the end of the statement, so the content can be read back at
  // once.
  std::ofstream(path, std::ios::binary) << text;
}

// The names in the folder, sorted.
std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so the names are sorted before they are compared with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// A replacing commit step that also reports the staging path it was given.
auto rename_to(const std::filesystem::path& target, std::filesystem::path* seen = nullptr) {
  // The target is copied into the closure, but seen is a bare pointer, so the path it points to
  // must outlive the commit call.
  return [target, seen](const std::filesystem::path& staged) {
    if (seen) *seen = staged;
    // The rename's result is passed back, so write_staged learns whether the commit failed.
    return fs::rename_over(staged, target);
  };
}

TEST(FileSystem, StagedWritesReplaceTheTargetThroughAFreshStagingFile) {
  TempDir folder;
  const auto target = folder.path() / "map.bin";
  write_text(target, "old");
  std::filesystem::path staged;
  const Bytes content = bytes_of("new content");
  ASSERT_TRUE(fs::write_staged(folder.path(), content, rename_to(target, &staged)));
  EXPECT_EQ(read_file(target), "new content");
  // A single name in the listing shows that the staging file was renamed and not copied.
  EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"map.bin"});

  const std::string name = staged.filename();
  // write_staged is given the folder and not the target, so ".map-" does not come from the name
  // map.bin. The process id keeps two processes from choosing the same name.
  const std::string prefix = ".map-" + std::to_string(::getpid()) + "-";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  ASSERT_EQ(name.substr(name.size() - 4), ".tmp");

  // A leftover staging file with the next number is skipped.
  const std::size_t number = std::stoul(name.substr(prefix.size()));
  write_text(folder.path() / (prefix + std::to_string(number + 1) + ".tmp"), "crash leftover");
  ASSERT_TRUE(fs::write_staged(folder.path(), Bytes{}, rename_to(target, &staged)));
  EXPECT_EQ(staged.filename(), prefix + std::to_string(number + 2) + ".tmp");
  EXPECT_EQ(read_file(target), "");
}

TEST(FileSystem, AFailedCommitRemovesTheStagingFileAndReturnsItsError) {
  TempDir folder;
  // The constructor from IoError lets a failure of the staging itself be reported in the commit's
  // own error type.
  struct CommitError {
    std::string text;
    explicit CommitError(std::string t) : text(std::move(t)) {}
    explicit CommitError(const util::IoError& e) : text(e.message()) {}
  };
  auto failed = fs::write_staged(folder.path(), bytes_of("x"), [](const std::filesystem::path&) {
    return std::expected<void, CommitError>(std::unexpected(CommitError("slot is busy")));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "slot is busy");
  EXPECT_TRUE(listing(folder.path()).empty());

  // A commit that moved the file before failing leaves nothing to remove.
  const auto moved = folder.path() / "moved";
  auto late = fs::write_staged(folder.path(), bytes_of("y"), [&](const std::filesystem::path& staged) {
    (void)fs::rename_over(staged, moved);
    return std::expected<void, CommitError>(std::unexpected(CommitError("late failure")));
  });
  ASSERT_FALSE(late);
  // A failed commit is not undone: the file stays where the commit moved it, and its absence at
  // the staging path causes no other error.
  EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"moved"});

  // Staging into a missing folder fails with the platform's error, converted.
  auto missing = fs::write_staged(folder.path() / "absent", bytes_of("z"), rename_to(folder.path() / "t"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), util::IoErrorKind::NotFound);
}

TEST(FileSystem, NewWritesNeverReplaceAnExistingFile) {
  TempDir folder;
  const auto target = folder.path() / "kept.map";
  // Empty content still creates the file.
  ASSERT_TRUE(fs::write_new(target, Bytes{}));
  EXPECT_EQ(read_file(target), "");
  write_text(target, "first");
  auto again = fs::write_new(target, bytes_of("second"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), util::IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(target), "first");
  // The refused write must clean up its staging file too.
  EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"kept.map"});
}

TEST(FileSystem, NewWritesToABareNameStageInTheCurrentFolder) {
  TempDir folder;
  const auto previous = std::filesystem::current_path();
  // A bare name has an empty parent path, so the staging folder falls back to the current one. The
  // current folder belongs to the whole process, so it is restored before the first ASSERT, which
  // could leave the test early and remove the folder while still in use.
  std::filesystem::current_path(folder.path());
  auto written = fs::write_new("bare.bin", bytes_of("here"));
  std::filesystem::current_path(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(read_file(folder.path() / "bare.bin"), "here");
  EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"bare.bin"});
}

TEST(FileSystem, NoClobberMovesKeepTheSourceOnFailure) {
  TempDir folder;
  const auto source = folder.path() / "source";
  const auto target = folder.path() / "target";
  write_text(source, "s");
  write_text(target, "t");
  // The refusal must come without touching the source, so the caller can try another name.
  EXPECT_FALSE(fs::persist_noclobber(source, target));
  EXPECT_EQ(read_file(source), "s");
  std::filesystem::remove(target);
  ASSERT_TRUE(fs::persist_noclobber(source, target));
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(read_file(target), "s");
}

TEST(FileSystem, ExistenceFollowsLinksAndRegularFilesRefuseEverythingElse) {
  TempDir folder;
  const auto file = folder.path() / "file";
  const auto link = folder.path() / "link";
  const auto dangling = folder.path() / "dangling";
  write_text(file, "content");
  std::filesystem::create_symlink(file, link);
  std::filesystem::create_symlink(folder.path() / "nowhere", dangling);

  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(link));
  EXPECT_TRUE(fs::exists(folder.path()));
  // The link itself exists, but its target does not, and exists reports on the target.
  EXPECT_FALSE(fs::exists(dangling));
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));

  auto opened = fs::regular_file(file);
  ASSERT_TRUE(opened);
  Bytes read;
  ASSERT_TRUE(opened->read_to_end(read, 100));
  EXPECT_EQ(read, bytes_of("content"));

  // The link points to a regular file and is still refused, so regular_file judges the path
  // itself, unlike exists.
  for (const auto& refused : {link, folder.path()}) {
    auto error = fs::regular_file(refused);
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error().kind(), util::IoErrorKind::InvalidData);
    EXPECT_EQ(error.error().message(), refused.string() + " is not a regular file");
  }
  EXPECT_EQ(fs::regular_file(folder.path() / "missing").error().kind(), util::IoErrorKind::NotFound);
}

TEST(FileSystem, ReadCappedStopsAtTheCapOrTheEnd) {
  TempDir folder;
  const auto file = folder.path() / "six";
  write_text(file, "abcdef");
  struct Case {
    std::uint64_t most;
    std::string_view expected;
  };
  // The caps fall below, at and just above the 6 bytes of content. UINT64_MAX shows that a huge
  // cap is only a limit and not a size to allocate.
  for (const Case& c :
       {Case{0, ""}, Case{4, "abcd"}, Case{6, "abcdef"}, Case{7, "abcdef"}, Case{UINT64_MAX, "abcdef"}}) {
    auto read = fs::read_capped(file, c.most);
    ASSERT_TRUE(read) << c.most;
    EXPECT_EQ(*read, bytes_of(c.expected)) << c.most;
  }

  write_text(folder.path() / "empty", "");
  EXPECT_EQ(fs::read_capped(folder.path() / "empty", 10).value(), Bytes{});
  EXPECT_EQ(fs::read_capped(folder.path() / "missing", 10).error().kind(), util::IoErrorKind::NotFound);
  // Opening a folder for reading succeeds on Linux and the read then fails with EISDIR, so this
  // covers an error after the open.
  EXPECT_EQ(fs::read_capped(folder.path(), 10).error().raw_os_error(), EISDIR);

  // An open file is read from where it stands.
  auto opened = fs::File::open_read(file);
  ASSERT_TRUE(opened);
  std::uint8_t first[2];
  ASSERT_EQ(opened->read(first).value(), 2u);
  // The first read took "ab", so the cap of 3 counts from there and not from the start of the
  // file.
  EXPECT_EQ(fs::read_capped(*opened, 3).value(), bytes_of("cde"));
}

TEST(FileSystem, ReadCappedReservesNoMoreThanTheCap) {
  // A sparse file whose metadata claims a gibibyte.
  TempDir folder;
  const auto file = folder.path() / "sparse";
  write_text(file, "");
  // truncate extends the file to 1 << 30 bytes without writing data; the gap reads as zeros.
  ASSERT_EQ(::truncate(file.c_str(), 1 << 30), 0);
  auto read = fs::read_capped(file, 4096);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 4096u);
  // The bound of 1 MiB leaves room for the buffer to grow past 4096 bytes but fails if the claimed
  // file size is reserved.
  EXPECT_LT(read->capacity(), 1u << 20);
}

}  // namespace
