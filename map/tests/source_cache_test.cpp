/*
 * Checks an on-disk cache whose files are named after the SHA-256 digest of their bytes plus an
 * extension for their kind. The tests cover how names and paths are checked, how bytes are read
 * and published, and how room is made under a byte quota and a file limit. An open Cache holds the
 * folder's lock until it is destroyed, which is why many tests open it inside a block of its own.
 * Leases pin entries against eviction by way of a separate pin file. Modification times are set by
 * hand so that the eviction order is fixed.
 */
#include "map/source/cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "map/source/cache_room_rules.h"
#include "scratch_folder.h"
#include "test_support/temp_dir.h"
#include "util/ascii.h"
#include "util/sha256.h"

namespace map::source::cache {
namespace {

namespace fs = std::filesystem;

// The result points into the caller's text and copies nothing, so the text must outlive it.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Eviction goes by modification time, so tests set it here and do not depend on how fast files are
// written. A failed assertion leaves only this helper, not the calling test.
void set_modified(const fs::path& path, std::time_t seconds, long nanoseconds = 0) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class CacheTest : public testing::Test {
 protected:
  // Writes a sound entry of the bytes, modified at `seconds`.
  fs::path add_entry(std::string_view bytes, std::time_t seconds, TransferResource kind = TransferResource::Map) {
    const fs::path path = folder_ / (util::sha256::sha256_hex(bytes) + "." + std::string(extension(kind)));
    test_support::write_file(path, bytes);
    set_modified(path, seconds);
    return path;
  }
  // Takes any name, so the name need not match the bytes. This is how the tests make files that
  // are not sound entries.
  fs::path add_file(std::string_view name, std::string_view bytes, std::time_t seconds) {
    const fs::path path = folder_ / name;
    test_support::write_file(path, bytes);
    set_modified(path, seconds);
    return path;
  }
  // Creates the folder if needed. The returned cache keeps the lock, so it must be gone before the
  // same test opens another.
  Cache open(std::uint64_t quota, std::uint64_t max_files) {
    auto cache = Cache::open(folder_, true, quota, max_files);
    EXPECT_TRUE(cache) << cache.error().message();
    return std::move(*cache);
  }

  map_test::ScratchFolder scratch_;
  fs::path folder_ = scratch_ / "cache";
};

TEST(CacheNames, EntryNames) {
  const std::string digest(64, 'a');
  struct Case {
    std::string name;
    bool entry;
  };
  // A name is an entry when it has exactly 64 lowercase hex digits and one of the four known
  // extensions, also in lowercase. Pin files and staging names must not pass.
  const Case cases[] = {
      {digest + ".map", true},
      {digest + ".sed", true},
      {digest + ".pcx", true},
      {digest + ".qri", true},
      {std::string(64, 'A') + ".map", false},
      {digest + ".MAP", false},
      {digest + ".mix", false},
      {digest + ".map.pin", false},
      {"." + digest + ".map.pin", false},
      {digest + ".map.tmp", false},
      {std::string(63, 'a') + ".map", false},
      {std::string(65, 'a') + ".map", false},
      {std::string(63, 'a') + "g.map", false},
      {digest + ".ma", false},
  };
  for (const Case& c : cases) {
    const auto parsed = entry_name(c.name);
    EXPECT_EQ(parsed.has_value(), c.entry) << c.name;
  }
  const auto parsed = entry_name(digest + ".pcx");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first, digest);
  EXPECT_EQ(parsed->second, TransferResource::Preview);
  EXPECT_EQ(limit(TransferResource::Preview), 524288u);
  EXPECT_EQ(limit(TransferResource::RoomRules), 8388608u);
  // The pin lies beside its entry, with a dot in front and .pin behind the full file name.
  EXPECT_EQ(pin_path("/c/" + digest + ".map"), fs::path("/c/." + digest + ".map.pin"));
}

TEST_F(CacheTest, HostileDigestsNeverNameAPath) {
  fs::create_directories(folder_);
  const std::string digest(64, '0');
  // Most of these are exactly 64 bytes long, so a length check would let them through. "../" with
  // 61 digits is one such case, and 62 digits with a two-byte letter is another.
  const std::string hostile[] = {
      "",
      "../" + digest.substr(3),
      "/etc/passwd",
      digest.substr(0, 60) + "/../",
      digest.substr(0, 63) + "\\",
      digest.substr(0, 63) + "A",
      digest + "0",
      digest.substr(0, 63) + std::string(1, '\0'),
      digest.substr(0, 62) + "\xC3\xA9",
  };
  for (const std::string& text : hostile) {
    const auto path = entry_path(folder_, text, TransferResource::Map);
    ASSERT_FALSE(path) << text;
    EXPECT_EQ(path.error().message(), "invalid cache object digest");
    // Reading and storing must refuse the digest themselves, not just the function that builds the
    // path.
    EXPECT_FALSE(read_bytes(folder_, text, 1, TransferResource::Map));
    const auto stored = store_verified_bytes(folder_, text, as_bytes("x"), TransferResource::Map);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().message(), "invalid cache object digest");
  }
}

TEST_F(CacheTest, OnlyRegularFilesAreOpened) {
  fs::create_directories(folder_);
  const fs::path target = folder_ / "target";
  test_support::write_file(target, "x");
  fs::create_symlink(target, folder_ / "link");
  fs::create_directory(folder_ / "folder");
  // Opening a pipe normally waits for its other end, so the test would hang here if the open call
  // waited.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  for (const char* name : {"link", "folder", "pipe"}) {
    for (const bool create : {false, true}) {
      const auto file = open_regular(folder_ / name, create, create);
      ASSERT_FALSE(file) << name;
      EXPECT_EQ(file.error().message(), "map storage entry is not a regular file") << name;
    }
    // A link, folder or pipe is reported as an empty result, not as the error that open_regular
    // gives.
    const auto read = read_bounded_entry(folder_ / name, 10);
    ASSERT_TRUE(read) << name;
    EXPECT_FALSE(*read) << name;
  }
  EXPECT_FALSE(open_regular(folder_ / "missing", false, false));
  EXPECT_TRUE(open_regular(folder_ / "made", true, true));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "made"));

  const std::string digest(64, 'b');
  fs::create_symlink(target, folder_ / (digest + ".map"));
  fs::create_directory(folder_ / (digest + ".sed"));
  // A link or folder already sitting at the destination makes the path unusable, even with a valid
  // digest.
  for (const TransferResource kind : {TransferResource::Map, TransferResource::Seed}) {
    const auto path = entry_path(folder_, digest, kind);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message(), "network cache destination is not a regular file");
  }
  // The same digest is fine for a kind whose place is still free. The file does not have to exist
  // yet.
  EXPECT_EQ(entry_path(folder_, digest, TransferResource::Preview).value(), folder_ / (digest + ".pcx"));
}

TEST_F(CacheTest, ReadBytesWantsTheExactLength) {
  const fs::path path = add_entry("twelve bytes", 1);
  const std::string digest = path.stem().string();
  EXPECT_EQ(read_bytes(folder_, digest, 12, TransferResource::Map).value().size(), 12u);
  // The stored length is 12, so one less and one more are both refused. The expected size is not
  // merely an upper bound.
  EXPECT_FALSE(read_bytes(folder_, digest, 11, TransferResource::Map));
  EXPECT_FALSE(read_bytes(folder_, digest, 13, TransferResource::Map));
  // The kind is part of the file name, so a map is not found when a seed with the same digest is
  // asked for.
  EXPECT_FALSE(read_bytes(folder_, digest, 12, TransferResource::Seed));
  EXPECT_FALSE(read_bytes(scratch_ / "no such folder", digest, 0, TransferResource::Map));
  EXPECT_FALSE(read_bytes(folder_, digest, limit(TransferResource::Map) + 1, TransferResource::Map));
}

TEST_F(CacheTest, EvictsOldestFirstAndEqualTimesByPath) {
  const fs::path a = add_entry("a", 100);
  const fs::path b = add_entry("b", 50);
  const fs::path c = add_entry("c", 50);
  const fs::path d = add_entry("d", 200);
  // The entries b and c share a time, and their names are digests, so the test has to work out
  // which path sorts first.
  const fs::path first = std::min(b, c);
  const fs::path second = std::max(b, c);
  {
    const Cache cache = open(1000, 4);
    // Four entries plus the incoming one make five against a limit of four, so exactly one has to
    // go, together with any pin file of its own.
    ASSERT_TRUE(cache.make_room({}, 1));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(pin_path(first)));
    EXPECT_TRUE(fs::exists(second));
  }
  {
    const Cache cache = open(1000, 3);
    ASSERT_TRUE(cache.make_room({}, 1));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(a));
  }
  // Incoming zero bytes bring no file: two entries fit two files.
  const Cache cache = open(1000, 2);
  ASSERT_TRUE(cache.make_room({}, 0));
  EXPECT_TRUE(fs::exists(a));
  // A single incoming byte counts as one more file. Two entries and one newcomer exceed the limit
  // of two, so the entry from time 100 goes before the one from 200.
  ASSERT_TRUE(cache.make_room({}, 1));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(d));
}

TEST_F(CacheTest, QuotaAndIncomingBytes) {
  add_entry("0123456789", 1);
  const Cache cache = open(20, 100);
  // More than the whole quota can never fit, so this fails before any eviction: the entry is still
  // there for the next step.
  const auto too_big = cache.make_room({}, 21);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().message(), "network map exceeds cache quota");
  // The 10 bytes stored and the 10 coming in reach the quota of 20 exactly, which is allowed. With
  // 11 the sum is 21 and the entry goes.
  ASSERT_TRUE(cache.make_room({}, 10));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 2);  // the entry and the lock file
  ASSERT_TRUE(cache.make_room({}, 11));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1);
}

TEST_F(CacheTest, KeepPathIsNeverEvicted) {
  const fs::path oldest = add_entry("oldest", 1);
  const fs::path newer = add_entry("newer", 2);
  const Cache cache = open(1000, 1);
  // Two files stand against a limit of one. The oldest would normally go first, but it is the path
  // to keep, so the newer one goes.
  ASSERT_TRUE(cache.make_room(oldest, 0));
  EXPECT_TRUE(fs::exists(oldest));
  EXPECT_FALSE(fs::exists(newer));
  // Now the kept file is the only one left, and the incoming file has no place. The call must fail
  // and not give up the kept path.
  const auto full = cache.make_room(oldest, 1);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message(), "network map cache is full; active or unrecognized files are retained");
  EXPECT_TRUE(fs::exists(oldest));
}

TEST_F(CacheTest, TwoLeaseHoldersKeepAnEntryUntilBothGo) {
  const fs::path entry = add_entry("leased", 1);
  auto first = Cache::pin(entry);
  auto second = Cache::pin(entry);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->pinned());
  EXPECT_EQ(first->debug_text(), "CacheLease { pinned: true }");
  EXPECT_EQ(CacheLease().debug_text(), "CacheLease { pinned: false }");
  // Leases compare equal whether or not they hold a pin, so equality says nothing about being
  // pinned.
  EXPECT_EQ(*first, CacheLease());
  {
    const Cache cache = open(1000, 1);
    EXPECT_FALSE(cache.make_room({}, 1));
    EXPECT_TRUE(fs::exists(entry));
  }
  // A copy shares its original's pin.
  CacheLease copy = *first;
  // Dropping the original leaves the pin in force, because the copy still holds it. The entry
  // becomes free only after the second lease and the copy are gone too.
  first = CacheLease();
  {
    const Cache cache = open(1000, 1);
    EXPECT_FALSE(cache.make_room({}, 1));
  }
  second = CacheLease();
  {
    const Cache cache = open(1000, 1);
    EXPECT_FALSE(cache.make_room({}, 1));
    EXPECT_TRUE(fs::exists(entry));
  }
  copy = CacheLease();
  const Cache cache = open(1000, 1);
  ASSERT_TRUE(cache.make_room({}, 1));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(pin_path(entry)));
}

TEST_F(CacheTest, OrphanedPinsGoUnlessHeld) {
  const fs::path held = add_entry("held", 1);
  const fs::path loose = add_entry("loose", 1);
  auto lease = Cache::pin(held);
  ASSERT_TRUE(lease);
  // This lease is dropped at the end of the statement, which leaves a pin file that nobody holds.
  ASSERT_TRUE(Cache::pin(loose));
  fs::remove(held);
  fs::remove(loose);
  const Cache cache = open(1000, 10);
  // Nothing is coming in and everything fits, yet the sweep still removes the pin without an entry
  // or holder. The held pin stays although its entry is gone.
  ASSERT_TRUE(cache.make_room({}, 0));
  EXPECT_TRUE(fs::exists(pin_path(held)));
  EXPECT_FALSE(fs::exists(pin_path(loose)));
}

TEST_F(CacheTest, UnsoundFilesGoOnlyWhenEntriesAreNotEnough) {
  const std::string upper = util::ascii::uppercase(util::sha256::sha256_hex(std::string_view("u")));
  // Three ways to be unsound: a digest in capitals, an extension in capitals, and a proper name
  // over bytes that do not match it.
  const fs::path unrecognised = add_file(upper + ".map", "u", 1);
  const fs::path upper_ext = add_file(util::sha256::sha256_hex(std::string_view("v")) + ".MAP", "v", 1);
  const fs::path mismatched = add_file(util::sha256::sha256_hex(std::string_view("w")) + ".map", "not w", 1);
  const fs::path sound = add_entry("sound", 5);
  {
    const Cache cache = open(1000, 4);
    // One file must go: the sound entry, though it is the newest.
    ASSERT_TRUE(cache.make_room({}, 1));
    EXPECT_FALSE(fs::exists(sound));
    EXPECT_TRUE(fs::exists(unrecognised));
    EXPECT_TRUE(fs::exists(upper_ext));
    EXPECT_TRUE(fs::exists(mismatched));
  }
  // With no sound entry left, the oldest unsound file goes, by path at equal times.
  const Cache cache = open(1000, 3);
  ASSERT_TRUE(cache.make_room({}, 1));
  // The three files share one modification time, so the smallest path decides which of them goes.
  // The limit of three requires just one removal.
  const fs::path oldest = std::min({unrecognised, upper_ext, mismatched});
  for (const fs::path& path : {unrecognised, upper_ext, mismatched}) EXPECT_EQ(fs::exists(path), path != oldest);
}

TEST_F(CacheTest, APinnedMismatchedEntryFillsTheCache) {
  const fs::path mismatched = add_file(util::sha256::sha256_hex(std::string_view("w")) + ".map", "not w", 1);
  // The pin is honoured without regard to the content: a file whose bytes do not match its name is
  // still kept while the lease lives.
  auto lease = Cache::pin(mismatched);
  ASSERT_TRUE(lease);
  const Cache cache = open(1000, 1);
  const auto full = cache.make_room({}, 1);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message(), "network map cache is full; active or unrecognized files are retained");
  EXPECT_TRUE(fs::exists(mismatched));
  // Once the lease is released the same call succeeds. The cache object stays open throughout, so
  // it must look at the pins anew each time.
  lease = CacheLease();
  ASSERT_TRUE(cache.make_room({}, 1));
  EXPECT_FALSE(fs::exists(mismatched));
}

TEST_F(CacheTest, OneStrayFileCannotFillTheCacheForGood) {
  const fs::path stray = add_file("stray.bin", std::string(600000, 's'), 1);
  const fs::path oversized =
      add_file(std::string(64, 'c') + ".pcx", std::string(limit(TransferResource::Preview) + 1, 'p'), 1);
  const fs::path pin_like = add_file("." + std::string(64, 'd') + ".map.pin", std::string(100, 'q'), 1);
  const fs::path kept = add_entry("kept", 9);
  {
    const Cache cache = open(2000000, 10);
    ASSERT_TRUE(cache.make_room({}, 100));
    EXPECT_TRUE(fs::exists(stray));  // everything fits
  }
  // The lock file grew too: it is emptied, never removed.
  test_support::write_file(folder_ / kLockFileName, std::string(100, 'l'));
  const Cache cache = open(700000, 10);
  // With 699901 bytes coming in, 99 of the 700000 remain. The lock file's 100 bytes alone would
  // exceed that, so it has to be emptied. The 4-byte sound entry could have fitted in the end, but
  // sound entries are given up first.
  ASSERT_TRUE(cache.make_room({}, 699901));
  for (const fs::path& path : {stray, oversized, pin_like, kept}) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_EQ(fs::file_size(folder_ / kLockFileName), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1);
}

TEST_F(CacheTest, PublishChecksTheBytesAgainstTheirName) {
  const Cache cache = open(kCacheQuota, kCacheMaxFiles);
  const std::string bytes = "[Basic]\nName=Arena\n";
  const std::string digest = util::sha256::sha256_hex(bytes);
  const fs::path path = entry_path(cache.folder(), digest, TransferResource::Map).value();
  // An entry edited on disk is written over whole.
  test_support::write_file(path, "edited");
  // The file already there has the right name but the wrong bytes. Publishing must replace it and
  // not take its presence as proof that the object is stored.
  ASSERT_TRUE(cache.publish(path, as_bytes(bytes)));
  EXPECT_EQ(test_support::read_file(path), bytes);

  struct Case {
    fs::path path;
    std::string bytes;
    std::string message;
  };
  // The digest is correct for these bytes, so the refusal in the case below can come only from the
  // size, one byte over the preview limit.
  const std::string preview_digest = util::sha256::sha256_hex(std::string(limit(TransferResource::Preview) + 1, 'p'));
  // Wrong bytes, no bytes and too many bytes are refused, and so is a path outside the folder, in
  // a subfolder or without a digest as its name.
  const Case cases[] = {
      {path, "other bytes", "cache object bytes differ from their digest"},
      {path, "", "invalid cache object size"},
      {cache.folder() / (preview_digest + ".pcx"), std::string(limit(TransferResource::Preview) + 1, 'p'),
       "invalid cache object size"},
      {scratch_ / (digest + ".map"), bytes, "invalid cache object path"},
      {cache.folder() / "sub" / (digest + ".map"), bytes, "invalid cache object path"},
      {cache.folder() / "Arena.map", bytes, "invalid cache object path"},
  };
  for (const Case& c : cases) {
    const auto published = cache.publish(c.path, as_bytes(c.bytes));
    ASSERT_FALSE(published) << c.path;
    EXPECT_EQ(published.error().message(), c.message) << c.path;
  }
  EXPECT_EQ(test_support::read_file(path), bytes);
  // No staging file was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache.folder()), {}), 2);
}

TEST_F(CacheTest, StoreVerifiedBytes) {
  const std::string bytes = "rules pack";
  const std::string digest = util::sha256::sha256_hex(bytes);
  ASSERT_TRUE(store_verified_bytes(folder_, digest, as_bytes(bytes), TransferResource::RoomRules));
  EXPECT_EQ(read_bytes(folder_, digest, bytes.size(), TransferResource::RoomRules).value().size(), bytes.size());

  const auto empty = store_verified_bytes(folder_, digest, {}, TransferResource::RoomRules);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "invalid cache object size");

  // A held cache lock makes it give up at once.
  const Cache held = open(kCacheQuota, kCacheMaxFiles);
  const auto busy = store_verified_bytes(folder_, digest, as_bytes(bytes), TransferResource::RoomRules);
  ASSERT_FALSE(busy);
  // The root cause must be the error of a lock attempt that does not wait, so a caller can tell a
  // busy cache from a broken one.
  EXPECT_EQ(busy.error().root(), util::IoError::from_errno(EWOULDBLOCK).message());
}

TEST_F(CacheTest, RoomRulesStoreUsesTheRoomRulesKind) {
  const RoomRulesCacheStore store;
  // Used through the interface of the rules code, so the test also covers the overrides that
  // callers there reach.
  const rules::room_inis::OfficialRulesetCacheStore& cache = store;
  const std::string body = "pack body";
  const std::string digest = util::sha256::sha256_hex(body);
  EXPECT_FALSE(cache.read_bytes(folder_, digest, body.size()));
  ASSERT_TRUE(cache.store_verified_bytes(folder_, digest, as_bytes(body)));
  // The .qri extension shows that the store picked the room rules kind itself, since the interface
  // has no parameter for it.
  EXPECT_TRUE(fs::is_regular_file(folder_ / (digest + ".qri")));
  EXPECT_EQ(cache.read_bytes(folder_, digest, body.size()).value().size(), body.size());
  EXPECT_FALSE(cache.read_bytes(folder_, digest, body.size() + 1));
}

TEST_F(CacheTest, OpenWithoutCreateNeedsTheFolder) {
  // Without the create flag a missing folder is an error, and the failed call must not leave a
  // folder behind.
  EXPECT_FALSE(Cache::open(folder_, false, kCacheQuota, kCacheMaxFiles));
  EXPECT_FALSE(fs::exists(folder_));
  fs::create_directories(folder_);
  // The link points to nothing. The lock file must not be opened or created through it, and the
  // error says that locking was the step that failed.
  fs::create_symlink(folder_ / "elsewhere", folder_ / kLockFileName);
  const auto linked = Cache::open(folder_, false, kCacheQuota, kCacheMaxFiles);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().message(), "lock network map cache: map storage entry is not a regular file");
}

}  // namespace
}  // namespace map::source::cache
