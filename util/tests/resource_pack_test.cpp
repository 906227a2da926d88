/*
 * Exercises the installer of resource packs, from reading a ZIP to swapping its folders into a
 * game root. The free-standing tests drive the stages one at a time: planning, unpacking,
 * replacing a folder, rewriting the configuration and asking for free space. The InstallTest cases
 * run the whole install against a temporary root and compare the folders left behind. Failures
 * come from an injected FileOps whose rename or write fails, a FreeSpace probe with a chosen
 * answer, or a cancel flag raised in the progress callback, so no full disk or changed permission
 * is needed.
 */
#include "util/resource_pack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "zip_test_writer.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
namespace rp = util::resource_pack;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
using test_support::ZipItem;
using Kind = rp::PackError::Kind;

// One TiB, far above any pack built here plus the margin, so the space check passes unless a test
// supplies its own probe.
constexpr std::uint64_t kLots = std::uint64_t{1} << 40;

// The path is ignored, so the answer is the same whichever folder the installer asks about.
rp::FreeSpace fixed_free(std::uint64_t bytes) {
  return [bytes](const fs::path&) -> std::expected<std::uint64_t, util::IoError> { return bytes; };
}

void no_progress(std::uint64_t, std::uint64_t) {}

// The ordinary pack: a game folder and an HD folder.
std::vector<ZipItem> game_pack(std::string_view version = "new") {
  // The default contents are 8, 13 and 7 bytes long ("new-main", "new-expansion", "new-art"),
  // which is where the 8 + 13 + 7 in the install tests comes from. Changing a text here changes
  // those totals. The upper-case DU2MD.MIX checks that the game folder is recognised whatever the
  // case of its file names.
  return {ZipItem::folder("Game/"), ZipItem::file("Game/du2.mix", std::string(version) + "-main"),
          ZipItem::file("Game/DU2MD.MIX", std::string(version) + "-expansion", true),
          ZipItem::file("TILM HD/art.mix", std::string(version) + "-art")};
}

// Writes the items to a temporary ZIP and plans it. A failure to open is turned into a PackError
// as well, so a caller sees one error type whether opening or planning refused the pack. The ZIP
// is deleted on return, so only the plan outlives the call.
std::expected<rp::Plan, rp::PackError> plan_of(const std::vector<ZipItem>& items) {
  TempDir dir;
  if (items.empty()) {
    // libzip writes no file for an empty archive: the bare end record.
    std::vector<std::uint8_t> end_record{'P', 'K', 5, 6};
    // The four signature bytes plus 18 zeros make 22 bytes, the size of an end record without a
    // comment; the zeros declare no entries.
    end_record.resize(22, 0);
    test_support::write_bytes(dir / "p.zip", end_record);
  } else {
    test_support::write_zip(dir / "p.zip", items);
  }
  auto archive = util::zip_reader::Archive::open(dir / "p.zip");
  if (!archive) return std::unexpected(rp::PackError::from_zip(archive.error()));
  return rp::plan(*archive);
}

// Renames that fail with "permission denied" when `fails` says so.
rp::FileOps failing_renames(std::function<bool(const fs::path& from, const fs::path& to)> fails) {
  rp::FileOps ops = rp::system_file_ops();
  // The real rename is copied into the lambda before ops.rename is overwritten. Calling ops.rename
  // from inside would reach the replacement instead.
  ops.rename = [fails, real = ops.rename](const fs::path& from,
                                          const fs::path& to) -> std::expected<void, util::IoError> {
    if (fails(from, to)) return std::unexpected(util::IoError::from_errno(EACCES));
    return real(from, to);
  };
  return ops;
}

// Looks only at the direct parent's name, so it holds for a folder lying immediately inside a
// staging folder and not for files deeper down. The failing renames use it to tell the new "Game"
// in staging from the installed "Game" in the root.
bool in_staging(const fs::path& path) { return path.parent_path().filename().string().starts_with(rp::kStagingPrefix); }

std::vector<std::string> root_names(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order. The byte-wise sort puts dots before capitals and
  // capitals before small letters, so expected lists read "Game", "Mods", "config.toml".
  std::sort(names.begin(), names.end());
  return names;
}

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    // The pack lives in a different temporary folder from the root, so listings of the root show
    // only what the test or the installer put there.
    zip_ = packs_ / "pack.zip";
    test_support::write_zip(zip_, game_pack());
  }

  // Gives each replaced file a text that differs from the pack's, so a read tells which version is
  // in place. old-only.ini has no counterpart in the pack and shows whether a folder was replaced
  // whole or merely written over.
  void old_install() {
    write_file(root_.path() / "Game" / "du2.mix", "old-main");
    write_file(root_.path() / "Game" / "old-only.ini", "x");
    write_file(root_.path() / "Mods" / "TILM HD" / "art.mix", "old-art");
  }

  // Runs the install with the fixture's pack, root and cancel flag. Tests that need to watch
  // progress call rp::install directly, because this wrapper discards it.
  std::expected<rp::Installed, rp::PackError> install(const rp::FileOps& ops = rp::system_file_ops(),
                                                      rp::FreeSpace free = fixed_free(kLots)) {
    return rp::install(zip_, root_.path(), cancel_, free, no_progress, ops);
  }

  TempDir packs_;
  TempDir root_;
  fs::path zip_;
  rp::CancelFlag cancel_{false};
};

TEST(ResourcePack, Ignored) {
  using V = std::vector<std::string>;
  // Each component of the path is tested, not just the last. "__MACOSX" matches in that exact case
  // only, while .DS_Store and Thumbs.db match in any case, and a longer name such as Thumbs.db.bak
  // is no match.
  EXPECT_TRUE(rp::ignored(V{"Game", "__MACOSX", "x"}));
  EXPECT_TRUE(rp::ignored(V{"Game", ".ds_store"}));
  EXPECT_TRUE(rp::ignored(V{"THUMBS.DB"}));
  EXPECT_FALSE(rp::ignored(V{"Game", "__macosx", "x"}));
  EXPECT_FALSE(rp::ignored(V{"Game", "Thumbs.db.bak"}));
}

TEST(ResourcePack, Plans) {
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    std::expected<rp::Plan, std::string> expected;
  };
  // Planning is judged by names and sizes alone, so the contents are filler of the wanted length.
  auto f = [](std::string name, std::size_t size) { return ZipItem::file(std::move(name), std::string(size, 'x')); };
  const std::string no_game = "no folder in that ZIP holds du2md.mix and du2.mix";
  // A Plan lists the game folder, the bytes to unpack and whether there is HD art. In the first
  // case 3 + 5 + 7 gives 15. In the litter case 1 + 1 + 10 gives 12: the lower-case __macosx file
  // counts, the three 100-byte litter files and the 1000-byte files elsewhere do not. The "a dot",
  // "absolute" and "a drive" packs hold no game either, yet expect the path error, so a bad path
  // takes precedence over a missing game. Byte 0x81 must appear in the message as U+00FC, its code
  // page 437 meaning.
  const Case cases[] = {
      {"game and hd",
       {f("Game/du2.mix", 3), f("Game/du2md.mix", 5), f("TILM HD/art.mix", 7)},
       rp::Plan{"Game", 15, true}},
      {"folder entries count nothing",
       {ZipItem::folder("Game/"), f("Game/du2.mix", 1), f("Game/du2md.mix", 1)},
       rp::Plan{"Game", 2, false}},
      {"an hd folder entry alone sets hd",
       {ZipItem::folder("TILM HD/"), f("Game/du2.mix", 1), f("Game/du2md.mix", 1)},
       rp::Plan{"Game", 2, true}},
      {"litter and other folders are not counted",
       {f("Game/du2.mix", 1), f("Game/du2md.mix", 1), f("Game/__MACOSX/x", 100), f("Game/.ds_store", 100),
        f("Game/THUMBS.DB", 100), f("Game/__macosx/x", 10), f("Other/x", 1000), f("readme.txt", 1000)},
       rp::Plan{"Game", 12, false}},
      {"under Mods", {f("Mods/du2.mix", 1), f("Mods/du2md.mix", 1)}, std::unexpected(no_game)},
      {"under MODS", {f("MODS/du2.mix", 1), f("MODS/du2md.mix", 1)}, std::unexpected(no_game)},
      {"under a hidden folder", {f(".hidden/du2.mix", 1), f(".hidden/du2md.mix", 1)}, std::unexpected(no_game)},
      {"under TILM HD", {f("TILM HD/du2.mix", 1), f("TILM HD/du2md.mix", 1)}, std::unexpected(no_game)},
      {"only du2.mix", {f("Game/du2.mix", 1)}, std::unexpected(no_game)},
      {"too deep", {f("Game/Sub/du2.mix", 1), f("Game/du2md.mix", 1)}, std::unexpected(no_game)},
      {"empty", {}, std::unexpected(no_game)},
      {"two games",
       {f("A/du2.mix", 1), f("A/du2md.mix", 1), f("B/du2.mix", 1), f("B/du2md.mix", 1)},
       std::unexpected("cannot read that ZIP (more than one game folder)")},
      {"a climb",
       {f("Game/du2.mix", 1), f("Game/du2md.mix", 1), f("../evil.ini", 1)},
       std::unexpected("cannot read that ZIP (a path outside its folder: ../evil.ini)")},
      {"a dot", {f("./x", 1)}, std::unexpected("cannot read that ZIP (a path outside its folder: ./x)")},
      {"absolute", {f("/etc/x", 1)}, std::unexpected("cannot read that ZIP (a path outside its folder: /etc/x)")},
      {"a drive", {f("C:\\x", 1)}, std::unexpected("cannot read that ZIP (a path outside its folder: C:\\x)")},
      {"a code page 437 climb",
       {f("..\\\x81", 1)},
       std::unexpected("cannot read that ZIP (a path outside its folder: ..\\\u00FC)")},
      {"a link",
       {f("Game/du2.mix", 1), f("Game/du2md.mix", 1), ZipItem::link("Game/data", "/etc")},
       std::unexpected("cannot read that ZIP (a link at Game/data)")},
  };
  for (const auto& c : cases) {
    auto planned = plan_of(c.items);
    // Stopping with ASSERT before the dereference matters: reading the value of a failed plan, or
    // the error of a successful one, is undefined.
    if (c.expected) {
      ASSERT_TRUE(planned) << c.what << ": " << planned.error().message();
      EXPECT_EQ(*planned, *c.expected) << c.what;
    } else {
      ASSERT_FALSE(planned) << c.what;
      EXPECT_EQ(planned.error().message(), c.expected.error()) << c.what;
    }
  }
}

TEST(ResourcePack, ErrorTexts) {
  EXPECT_EQ(rp::PackError::cancelled().message(), "cancelled");
  // Both figures are rounded down to whole MiB: 70 MiB + 5 bytes prints as 70, and one byte short
  // of 3 MiB prints as 2.
  EXPECT_EQ(rp::PackError::no_space((70 << 20) + 5, (3 << 20) - 1).message(),
            "not enough space: 70 MB needed, 2 MB free");
  auto io = rp::PackError::io(util::IoError::from_errno(EACCES));
  EXPECT_EQ(io.message(), "Permission denied (os error 13)");
  // Kept folders are appended to the message without changing the underlying error, so the user
  // still learns the cause first.
  io.add_kept("/r/Game.old");
  EXPECT_EQ(io.message(), "Permission denied (os error 13); the previous folder is kept at /r/Game.old");
  EXPECT_EQ(rp::PackError::from_zip(util::zip_reader::ZipError::format("bad")).message(), "cannot read that ZIP (bad)");
  // A read failure under the ZIP reader stays an Io error; only a fault in the format becomes
  // Unreadable.
  EXPECT_EQ(rp::PackError::from_zip(util::zip_reader::ZipError::io(util::IoError::from_errno(EIO))).kind(), Kind::Io);
  EXPECT_EQ(rp::debug_form({"/r/Game", std::nullopt}), "Installed { game: \"/r/Game\", hd: None }");
  EXPECT_EQ(rp::debug_form({"/r/G\"x", fs::path("/r/Mods/TILM HD")}),
            "Installed { game: \"/r/G\\\"x\", hd: Some(\"/r/Mods/TILM HD\") }");
}

TEST(ResourcePack, UnpackWritesOnlyThePlannedFolders) {
  TempDir dir;
  // Three full MiB and 17 bytes need four chunks, the last of them short. With one chunk for each
  // of the two small files that makes the six progress calls expected below; the empty folder and
  // the skipped entries add none.
  const std::string big((3 << 20) + 17, 'b');
  test_support::write_zip(
      dir / "p.zip",
      {ZipItem::file("Game/du2.mix", "m"), ZipItem::file("Game/du2md.mix", big, true), ZipItem::folder("Game/Empty/"),
       ZipItem::file("Game/.DS_Store", "l"), ZipItem::file("Other/x", "o"), ZipItem::file("TILM HD/a/b.mix", "hd")});
  auto archive = util::zip_reader::Archive::open(dir / "p.zip");
  ASSERT_TRUE(archive);
  auto planned = rp::plan(*archive);
  ASSERT_TRUE(planned) << planned.error().message();
  // Only du2.mix (1), du2md.mix and the HD file (2) count; the .DS_Store and the file under Other
  // are left out here just as they are when unpacking.
  EXPECT_EQ(planned->bytes, 1 + big.size() + 2);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  rp::CancelFlag cancel{false};
  const fs::path out = dir / "out";
  fs::create_directory(out);
  auto unpacked = rp::unpack(*archive, *planned, out, cancel,
                             [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
  ASSERT_TRUE(unpacked) << unpacked.error().message();
  EXPECT_EQ(read_file(out / "Game" / "du2.mix"), "m");
  EXPECT_EQ(read_file(out / "Game" / "du2md.mix"), big);
  EXPECT_EQ(read_file(out / "TILM HD" / "a" / "b.mix"), "hd");
  EXPECT_TRUE(fs::is_directory(out / "Game" / "Empty"));
  EXPECT_FALSE(fs::exists(out / "Game" / ".DS_Store"));
  EXPECT_FALSE(fs::exists(out / "Other"));
  // One call per chunk of at most 1 MiB, rising to the planned total.
  ASSERT_EQ(calls.size(), 1u + 4u + 1u);
  EXPECT_EQ(calls.back(), std::make_pair(planned->bytes, planned->bytes));
  // Strictly rising, so no chunk is reported twice and no call is made without progress.
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);

  // The flag is already set when the second run starts, so unpack has to look at it itself rather
  // than rely on its caller.
  cancel = true;
  auto cancelled = rp::unpack(*archive, *planned, out, cancel, no_progress);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind(), Kind::Cancelled);
}

TEST(ResourcePack, UnpackRefusesDamagedData) {
  TempDir dir;
  test_support::write_zip(dir / "p.zip",
                          {ZipItem::file("Game/du2.mix", "MAIN-ARCHIVE-BYTES"), ZipItem::file("Game/du2md.mix", "e")});
  auto bytes = test_support::read_bytes(dir / "p.zip");
  const std::string_view from = "ARCHIVE";
  // The search finds the text because this entry is stored uncompressed, and the entry names do
  // not contain it, so the hit is file data and not a header. Overwriting one byte leaves the
  // directory readable, which is why opening and planning still succeed and only unpacking
  // notices.
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(it, bytes.end());
  *it = 'X';
  auto archive = util::zip_reader::Archive::open_memory(bytes);
  ASSERT_TRUE(archive);
  auto planned = rp::plan(*archive);
  ASSERT_TRUE(planned);
  rp::CancelFlag cancel{false};
  auto unpacked = rp::unpack(*archive, *planned, dir.path(), cancel, no_progress);
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error().kind(), Kind::Unreadable);

  // A plan that claims less than the archive holds lets no more through.
  rp::Plan small = *planned;
  // The first file alone holds 18 bytes, so a limit of 4 is passed at once. The archive is
  // reopened from disk, where the data is intact because only the copy in memory was changed; the
  // size is then the one thing left to refuse.
  small.bytes = 4;
  auto archive2 = util::zip_reader::Archive::open(dir / "p.zip");
  ASSERT_TRUE(archive2);
  auto over = rp::unpack(*archive2, small, dir / "again", cancel, no_progress);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "cannot read that ZIP (more data than the 4 bytes planned)");
}

TEST(ResourcePack, Replace) {
  TempDir dir;
  write_file(dir / "new" / "f", "new");
  // With no destination yet there is nothing to set aside, so no backup appears.
  ASSERT_TRUE(rp::replace(dir / "new", dir / "dest", dir / "backup"));
  EXPECT_EQ(read_file(dir / "dest" / "f"), "new");
  EXPECT_FALSE(fs::exists(dir / "backup"));

  write_file(dir / "newer" / "f", "newer");
  // Now the existing folder moves to the backup path before the new one takes its place. On
  // success replace leaves the backup for the caller to deal with.
  ASSERT_TRUE(rp::replace(dir / "newer", dir / "dest", dir / "backup"));
  EXPECT_EQ(read_file(dir / "dest" / "f"), "newer");
  EXPECT_EQ(read_file(dir / "backup" / "f"), "new");

  // The second move fails: the backup goes back.
  fs::remove_all(dir / "backup");
  write_file(dir / "newest" / "f", "newest");
  // Matching on the source name lets the move into the backup and the move back succeed; only the
  // step between them fails.
  auto ops = failing_renames([](const fs::path& from, const fs::path&) { return from.filename() == "newest"; });
  auto failed = rp::replace(dir / "newest", dir / "dest", dir / "backup", ops);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), util::IoErrorKind::PermissionDenied);
  EXPECT_EQ(read_file(dir / "dest" / "f"), "newer");
  EXPECT_FALSE(fs::exists(dir / "backup"));

  // Without a backup there was no folder before the swap, so restoring means removing the one now
  // at the destination.
  rp::restore(dir / "dest", dir / "missing-backup");
  EXPECT_FALSE(fs::exists(dir / "dest"));
}

TEST(ResourcePack, PointConfigAt) {
  TempDir root;
  // A root without a configuration is a success that does nothing; the file is not created.
  ASSERT_TRUE(rp::point_config_at(root.path(), "/games/Game"));
  EXPECT_FALSE(fs::exists(root / "config.toml"));

  // The comment, the blank line and the neighbouring keys must survive byte for byte, since only
  // the du2_dir value may change in a file the user edits by hand.
  write_file(root / "config.toml", "# mine\n[paths]\ndu2_dir = \"/old\"\nmod = \"x\"\n\n[profile]\nname = \"Ann\"\n");
  ASSERT_TRUE(rp::point_config_at(root.path(), "/games/Game"));
  EXPECT_EQ(read_file(root / "config.toml"),
            "# mine\n[paths]\ndu2_dir = \"/games/Game\"\nmod = \"x\"\n\n[profile]\nname = \"Ann\"\n");
  EXPECT_FALSE(fs::exists(root / ".config.toml.tmp"));

  // The byte 0xFF can't occur in UTF-8. The call must refuse the file as invalid data and leave it
  // exactly as it was.
  write_file(root / "config.toml", "[paths]\nname = \"\xff\"\n");
  auto bad = rp::point_config_at(root.path(), "/games/Game");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), util::IoErrorKind::InvalidData);
  EXPECT_EQ(read_file(root / "config.toml"), "[paths]\nname = \"\xff\"\n");
}

TEST(ResourcePack, FreeSpace) {
  TempDir dir;
  auto free = rp::free_space(dir.path());
  ASSERT_TRUE(free) << free.error().message();
  EXPECT_GT(*free, 0u);
  // The explicit length of 6 keeps the embedded NUL in the path. Passed on as a C string it would
  // end at "/tmp" and report on a different folder, so it is rejected as invalid input.
  auto nul = rp::free_space(std::string("/tmp\0x", 6));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().kind(), util::IoErrorKind::InvalidInput);
  auto missing = rp::free_space(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), util::IoErrorKind::NotFound);
  EXPECT_TRUE(rp::is_storage_full(util::IoError::from_errno(ENOSPC)));
  EXPECT_FALSE(rp::is_storage_full(util::IoError::from_errno(EIO)));
}

TEST_F(InstallTest, InstallsReplacesAndPointsTheConfiguration) {
  old_install();
  write_file(root_.path() / "config.toml", "[paths]\ndu2_dir = \"/elsewhere\"\n");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  auto installed = rp::install(zip_, root_.path(), cancel_, fixed_free(kLots),
                               [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(*installed, (rp::Installed{root_.path() / "Game", root_.path() / "Mods" / "TILM HD"}));
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "new-main");
  EXPECT_EQ(read_file(root_.path() / "Game" / "DU2MD.MIX"), "new-expansion");
  // The old folder is swapped out whole, so a file missing from the new pack does not linger.
  EXPECT_FALSE(fs::exists(root_.path() / "Game" / "old-only.ini"));
  EXPECT_EQ(read_file(root_.path() / "Mods" / "TILM HD" / "art.mix"), "new-art");
  EXPECT_EQ(read_file(root_.path() / "config.toml"),
            "[paths]\ndu2_dir = \"" + (root_.path() / "Game").string() + "\"\n");
  // No staging folder and no backup remain after a successful install.
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game", "Mods", "config.toml"}));
  const std::uint64_t total = 8 + 13 + 7;
  ASSERT_FALSE(calls.empty());
  // Install reports 0 of 28 before the first chunk; unpack on its own starts with the first
  // chunk's bytes.
  EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, total));
  EXPECT_EQ(calls.back(), std::make_pair(total, total));
}

TEST_F(InstallTest, WithoutConfigurationNothingIsCreated) {
  test_support::write_zip(zip_, {ZipItem::file("Game/du2.mix", "a"), ZipItem::file("Game/du2md.mix", "b")});
  auto installed = install();
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(installed->hd, std::nullopt);
  // A pack without HD art leads to no Mods folder, and no config.toml is written for a root that
  // had none.
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game"}));
}

TEST_F(InstallTest, SpaceCheckHasA64MiBMargin) {
  // The pack's 28 bytes plus the margin. One byte less is refused and exactly this much is
  // accepted, which pins the boundary.
  const std::uint64_t needed = 8 + 13 + 7 + rp::kSpaceMargin;
  std::vector<fs::path> asked;
  auto probe = [&](std::uint64_t bytes) {
    return [&asked, bytes](const fs::path& path) -> std::expected<std::uint64_t, util::IoError> {
      asked.push_back(path);
      return bytes;
    };
  };
  auto short_by_one = install(rp::system_file_ops(), probe(needed - 1));
  ASSERT_FALSE(short_by_one);
  EXPECT_EQ(short_by_one.error(), rp::PackError::no_space(needed, needed - 1));
  // The probe is asked once, about the root itself, since that is the disk that must hold the
  // files.
  EXPECT_EQ(asked, std::vector<fs::path>{root_.path()});
  EXPECT_TRUE(fs::is_empty(root_.path()));

  EXPECT_TRUE(install(rp::system_file_ops(), probe(needed)));

  // When free space can't be read the install fails instead of carrying on without the check.
  auto failing = install(rp::system_file_ops(), [](const fs::path&) -> std::expected<std::uint64_t, util::IoError> {
    return std::unexpected(util::IoError::from_errno(EIO));
  });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().kind(), Kind::Io);
}

TEST_F(InstallTest, DiskFullWhileUnpackingReportsAFreshReading) {
  old_install();
  rp::FileOps ops = rp::system_file_ops();
  // Every write reports a full disk, although the first probe below promised plenty. This imitates
  // space running out after the check.
  ops.write = [](int, std::span<const std::uint8_t>) -> std::expected<void, util::IoError> {
    return std::unexpected(util::IoError::from_errno(ENOSPC));
  };
  int calls = 0;
  auto installed = install(ops, [&](const fs::path&) -> std::expected<std::uint64_t, util::IoError> {
    // The first answer passes the check. The second, 12345, must be the figure in the error, so
    // the installer has to ask again and not repeat the stale reading.
    return ++calls == 1 ? kLots : 12345;
  });
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), rp::PackError::no_space(8 + 13 + 7 + rp::kSpaceMargin, 12345));
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game", "Mods"}));
}

TEST_F(InstallTest, CancelStopsAndCleansUp) {
  old_install();
  auto installed = rp::install(zip_, root_.path(), cancel_, fixed_free(kLots), [&](std::uint64_t done, std::uint64_t) {
    // The initial report of 0 bytes is let through, so the cancellation arrives with unpacking
    // under way and a partly filled staging folder to remove.
    if (done > 0) cancel_ = true;
  });
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind(), Kind::Cancelled);
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game", "Mods"}));
}

TEST_F(InstallTest, SweepsLeftoversBeforeOpeningTheArchive) {
  // Four leftovers, two of which must go: the staging folder with a suffix and the one named by
  // the bare prefix. ".du2-pack" lacks the final hyphen and is not a staging folder. The one
  // holding .old-game stays, because that may be the only copy of the user's game.
  write_file(root_.path() / ".du2-pack-abc123" / "Game" / "du2.mix", "half");
  write_file(root_.path() / ".du2-pack-" / "x", "x");
  write_file(root_.path() / ".du2-pack" / "x", "too short a name");
  write_file(root_.path() / ".du2-pack-old111" / ".old-game" / "du2.mix", "only copy");
  // Opening the pack fails, yet the leftovers are gone afterwards, so the sweep must run before
  // it.
  zip_ = packs_ / "missing.zip";
  auto installed = install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind(), Kind::Io);
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{".du2-pack", ".du2-pack-old111"}));
}

TEST_F(InstallTest, FailedGameSwapPutsTheOldFoldersBack) {
  old_install();
  // HD art is swapped before the game, so when the new game fails to move in, the HD swap has
  // already succeeded and must be undone too. The old game can still be set aside and put back,
  // because its own path is not inside staging.
  auto ops = failing_renames(
      [](const fs::path& from, const fs::path&) { return from.filename() == "Game" && in_staging(from); });
  auto installed = install(ops);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind(), Kind::Io);
  EXPECT_EQ(installed.error().message(), "Permission denied (os error 13)");
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");
  EXPECT_EQ(read_file(root_.path() / "Mods" / "TILM HD" / "art.mix"), "old-art");
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game", "Mods"}));
}

TEST_F(InstallTest, FailedGameSwapWithoutOldHdRemovesTheNewOne) {
  write_file(root_.path() / "Game" / "du2.mix", "old-main");
  auto ops = failing_renames(
      [](const fs::path& from, const fs::path&) { return from.filename() == "Game" && in_staging(from); });
  ASSERT_FALSE(install(ops));
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");
  // There was no HD folder to restore, so undoing the swap deletes the new one. The Mods folder
  // made for it stays behind, empty.
  EXPECT_TRUE(fs::is_empty(root_.path() / "Mods"));
}

TEST_F(InstallTest, BackupThatCannotGoBackIsKeptBesideIt) {
  old_install();
  // Nothing may move into root/Game or root/Mods/TILM HD any more.
  auto ops = failing_renames([&](const fs::path&, const fs::path& to) {
    return to == root_.path() / "Game" || to == root_.path() / "Mods" / "TILM HD";
  });
  // Occupies the first backup name for the game, so the second install below has to pick another
  // one and must not touch this folder.
  write_file(root_.path() / "Game.old" / "someone-elses", "x");
  auto installed = install(ops);
  ASSERT_FALSE(installed);
  // The old HD folder has been moved out and can neither be replaced nor go back, so it is parked
  // next to its old place under ".old". The install stops there, before the game is touched.
  const fs::path kept = root_.path() / "Mods" / "TILM HD.old";
  EXPECT_EQ(installed.error().kept(), std::vector<fs::path>{kept});
  EXPECT_EQ(installed.error().message(),
            "Permission denied (os error 13); the previous folder is kept at " + kept.string());
  EXPECT_EQ(read_file(kept / "art.mix"), "old-art");
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");

  // A pack without HD art gets as far as the game swap, which fails the
  // same way.
  test_support::write_zip(zip_, {ZipItem::file("Game/du2.mix", "a"), ZipItem::file("Game/du2md.mix", "b")});
  auto again = install(ops);
  ASSERT_FALSE(again);
  // Game.old is taken, so the next free name is used.
  const fs::path kept_game = root_.path() / "Game.old-2";
  ASSERT_EQ(again.error().kept(), std::vector<fs::path>{kept_game});
  EXPECT_EQ(read_file(kept_game / "du2.mix"), "old-main");
  EXPECT_EQ(read_file(kept_game / "old-only.ini"), "x");
  EXPECT_EQ(read_file(root_.path() / "Game.old" / "someone-elses"), "x");
}

TEST_F(InstallTest, BackupThatCannotMoveAtAllKeepsTheStagingFolder) {
  write_file(root_.path() / "Game" / "du2.mix", "old-main");
  test_support::write_zip(zip_, {ZipItem::file("Game/du2.mix", "a"), ZipItem::file("Game/du2md.mix", "b")});
  auto ops = failing_renames([&](const fs::path& from, const fs::path& to) {
    // Blocks both ways out for the old game: back to its place and to a kept name beside it. It
    // then stays in the staging folder, which must not be deleted, and the error names that path.
    return from.filename() == ".old-game" || to == root_.path() / "Game";
  });
  auto installed = install(ops);
  ASSERT_FALSE(installed);
  ASSERT_EQ(installed.error().kept().size(), 1u);
  const fs::path kept = installed.error().kept()[0];
  EXPECT_EQ(kept.filename(), ".old-game");
  EXPECT_TRUE(in_staging(kept));
  EXPECT_EQ(read_file(kept / "du2.mix"), "old-main");

  // The next install's sweep leaves it alone.
  auto next = install();
  ASSERT_TRUE(next) << next.error().message();
  EXPECT_EQ(read_file(kept / "du2.mix"), "old-main");
}

TEST_F(InstallTest, FailedHdSwapLeavesTheGameAlone) {
  old_install();
  auto ops = failing_renames(
      [](const fs::path& from, const fs::path&) { return from.filename() == "TILM HD" && in_staging(from); });
  auto installed = install(ops);
  ASSERT_FALSE(installed);
  // The old HD folder went back where it was, so there is no kept folder to report.
  EXPECT_TRUE(installed.error().kept().empty());
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");
  EXPECT_EQ(read_file(root_.path() / "Mods" / "TILM HD" / "art.mix"), "old-art");
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game", "Mods"}));
}

TEST_F(InstallTest, DamagedPackChangesNothing) {
  old_install();
  auto bytes = test_support::read_bytes(zip_);
  const std::string_view from = "new-main";
  // As the contents are stored uncompressed, the text can be found in the raw ZIP. One changed
  // letter makes the data disagree with the archive's record of it, which comes out only while
  // unpacking into staging, before any swap.
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(it, bytes.end());
  *it = 'N';
  test_support::write_bytes(zip_, bytes);
  auto installed = install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind(), Kind::Unreadable);
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game", "Mods"}));
}

// An entry whose local header disagrees with the central directory (which
// names the file written) stops the install before anything is unpacked.
TEST_F(InstallTest, LocalHeadersMustAgreeWithTheCentralDirectory) {
  old_install();
  const zip_test::Entry main = {.name = "Game/du2.mix", .content = "new-main"};
  const zip_test::Entry expansion = {.name = "Game/du2md.mix", .content = "new-expansion", .deflate = true};
  // Each round pairs a correct first entry with one false local header field. The checks after the
  // loop cover the rounds together: a single one that unpacked or swapped anything would show
  // there.
  for (const auto& [field, lie] : zip_test::local_header_lies(expansion)) {
    write_file(zip_, zip_test::write({main, lie}));
    auto installed = install();
    ASSERT_FALSE(installed) << field;
    EXPECT_EQ(installed.error().message(), "cannot read that ZIP (Zip archive inconsistent)") << field;
  }
  EXPECT_EQ(read_file(root_.path() / "Game" / "du2.mix"), "old-main");
  EXPECT_EQ(root_names(root_.path()), (std::vector<std::string>{"Game", "Mods"}));
}

}  // namespace
