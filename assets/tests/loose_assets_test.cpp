/*
 * Checks LooseAsset, which reads a file from disk and keeps its bytes as a snapshot for later
 * calls. The tests tell a shared snapshot from a second read by comparing data pointers, or by
 * removing or adding the file between calls. read and bytes_bounded report an exceeded limit as an
 * error, while bytes gives an empty result for a file it cannot read. Log lines are checked as
 * well, since they show whether a failure was met again or remembered. The last tests cover the
 * helper functions for lookup keys, directory entries and limits.
 */
#include "assets/asset_manager/loose_assets.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

using assets::AssetError;
using assets::asset_manager::LooseAsset;
namespace fs = std::filesystem;

class LooseAssetTest : public ::testing::Test {
 protected:
  // The capture is shared by the whole process, so lines left by an earlier test are dropped
  // before this one counts its own.
  void SetUp() override { test_log::capture().take(); }

  fs::path write(const std::string& name, std::size_t size, char fill = 'x') {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path;
  }

  test_support::TempDir temp_;
  // Must stay declared after temp_, because members are initialized in declaration order and this
  // one reads the folder's path.
  fs::path dir_ = temp_.path();
};

// The ASSERT inside leaves only this helper, not the calling test; it is there to keep the lines
// after it from using a null pointer.
void expect_limit(const AssetError& error, std::uint64_t maximum, std::uint64_t actual) {
  const auto* e = error.get<AssetError::ReadLimitExceeded>();
  ASSERT_TRUE(e) << error.message();
  EXPECT_EQ(e->maximum, maximum);
  EXPECT_EQ(e->actual, actual);
}

TEST_F(LooseAssetTest, BoundedReadsAcceptTheLimitAndRefuseOneByteMore) {
  LooseAsset asset(write("rules.ini", 100));
  auto exact = asset.read(100);
  ASSERT_TRUE(exact);
  EXPECT_EQ((*exact)->size(), 100u);
  auto over = asset.read(99);
  ASSERT_FALSE(over);
  expect_limit(over.error(), 99, 100);
  EXPECT_EQ((*asset.read(std::nullopt))->size(), 100u);
  // The largest possible limit, where adding one would wrap to 0, must still read the whole file.
  EXPECT_EQ((*asset.read(SIZE_MAX))->size(), 100u);

  LooseAsset missing(dir_ / "none.ini");
  auto io = missing.read(10);
  ASSERT_FALSE(io);
  EXPECT_EQ(io.error().source()->kind(), util::IoErrorKind::NotFound);
  EXPECT_EQ(missing.source(), "loose:" + (dir_ / "none.ini").string());
}

TEST_F(LooseAssetTest, LimitErrorsNeverPoisonTheSnapshot) {
  LooseAsset asset(write("art.ini", 150));
  auto refused = asset.bytes_bounded(149);
  ASSERT_FALSE(refused);
  expect_limit(refused.error(), 149, 150);
  // Nothing was cached: a whole read reads and keeps the file.
  auto whole = asset.bytes();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 150u);
  // The cached 150 bytes are too long for 100, and stay cached.
  auto cached = asset.bytes_bounded(100);
  ASSERT_FALSE(cached);
  expect_limit(cached.error(), 100, 150);
  // The same address as before shows that the refused call neither dropped the snapshot nor read
  // the file again.
  EXPECT_EQ(asset.bytes()->data(), whole->data());
  auto fits = asset.bytes_bounded(150);
  // The result has two layers: the outer one fails when the limit is exceeded, and the inner one
  // is empty when the file could not be read.
  ASSERT_TRUE(fits && *fits);
  EXPECT_EQ((*fits)->data(), whole->data());
}

TEST_F(LooseAssetTest, BoundedReadFillsTheSnapshot) {
  const fs::path path = write("sound.ini", 10);
  LooseAsset asset(path);
  auto first = asset.bytes_bounded(10);
  ASSERT_TRUE(first && *first);
  // With the file gone, the bytes can come only from the snapshot that the bounded read stored.
  fs::remove(path);
  ASSERT_TRUE(asset.bytes());
  EXPECT_EQ(asset.bytes()->data(), (*first)->data());
}

TEST_F(LooseAssetTest, UnreadableFileIsRememberedAsAbsent) {
  const fs::path path = dir_ / "later.ini";
  LooseAsset asset(path);
  EXPECT_FALSE(asset.bytes());
  const auto lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, util::log::Level::Debug);
  EXPECT_EQ(lines[0].target, "tilmark_assets::assets::asset_manager");
  EXPECT_EQ(lines[0].message, "Skipping loose " + path.string() + ": No such file or directory (os error 2)");

  // The file exists now, but the earlier failure was stored as the answer. All three ways of
  // asking still report it absent, and no second log line appears.
  write("later.ini", 5);
  EXPECT_FALSE(asset.bytes());
  auto bounded = asset.bytes_bounded(10);
  ASSERT_TRUE(bounded);
  EXPECT_FALSE(*bounded);
  EXPECT_FALSE(asset.shared());
  EXPECT_TRUE(test_log::capture().take().empty());
}

// Out of descriptors is transient: the failure is logged as a warning and the
// next use reads the file.
TEST_F(LooseAssetTest, TransientFailureIsRetriedLater) {
  LooseAsset asset(write("rulesmd.ini", 7));
  // A first line through the logger while descriptors are free: the
  // sanitizers' type check of the call needs one the first time.
  util::log::warn("test", "warm up");
  test_log::capture().take();
  // open returns the lowest free descriptor number. Once it is closed again, using that number as
  // the soft limit leaves no descriptor to hand out, since the limit is one more than the highest
  // number allowed.
  const int lowest_free = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Results are only stored here and checked after the limit is restored. A failing ASSERT in
  // between would return with the process still out of descriptors.
  const auto during = asset.bytes();
  const auto bounded = asset.bytes_bounded(100);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_FALSE(during);
  ASSERT_TRUE(bounded);
  EXPECT_FALSE(*bounded);
  const auto lines = test_log::capture().take();
  // One warning per call shows that the first failure was not remembered. Error 24 is EMFILE, too
  // many open files.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, util::log::Level::Warn);
  EXPECT_NE(lines[0].message.find("(os error 24)"), std::string::npos) << lines[0].message;

  auto after = asset.bytes();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->size(), 7u);
}

// The cases sit on both sides of two thresholds: pictures named .png or .webp, in either case, are
// mapped from 16384 bytes, and the .bik files from 1048576. The 20000-byte .shp is mapped by
// neither rule.
TEST_F(LooseAssetTest, SharedMapsLargeFilesAndLargePictures) {
  struct Case {
    std::string name;
    std::size_t size;
    bool mapped;
  };
  const Case cases[] = {
      {"cameo.png", 20000, true},  {"cameo.WEBP", 16384, true},  {"cameo.shp", 20000, false},
      {"small.png", 16383, false}, {"movie.bik", 1048576, true}, {"almost.bik", 1048575, false},
  };
  for (const Case& c : cases) {
    LooseAsset asset(write(c.name, c.size));
    auto shared = asset.shared();
    ASSERT_TRUE(shared) << c.name;
    EXPECT_EQ(shared->size(), c.size) << c.name;
    EXPECT_EQ(shared->is_mapped(), c.mapped) << c.name;
    if (!c.mapped) {
      // The cached buffer is shared, not copied.
      EXPECT_EQ(shared->data(), asset.bytes()->data()) << c.name;
    }
  }
  // A set snapshot is shared even for a large picture.
  LooseAsset cached(write("big.png", 20000));
  // Reading first sets the snapshot; a 20000-byte PNG would otherwise be mapped, as the first case
  // shows.
  ASSERT_TRUE(cached.bytes());
  EXPECT_FALSE(cached.shared()->is_mapped());
}

// Even threads use bytes and odd ones bytes_bounded with a limit above the 4096-byte size, so both
// paths race to make the first snapshot. Each thread writes only its own element of seen, and the
// elements are compared after the joins.
TEST_F(LooseAssetTest, ConcurrentFirstReadsShareOneSnapshot) {
  LooseAsset asset(write("eva.ini", 4096));
  std::vector<const std::uint8_t*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      if (i % 2 == 0) {
        seen[i] = asset.bytes()->data();
      } else {
        seen[i] = (*asset.bytes_bounded(8192))->data();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(LooseLookupKey, OnlyBareUtf8NamesHaveKeys) {
  using assets::asset_manager::loose_lookup_key;
  EXPECT_EQ(loose_lookup_key("RULESMD.INI"), "rulesmd.ini");
  EXPECT_EQ(loose_lookup_key("Caf\xC3\x89.Ini"), "caf\xC3\x89.ini");  // only ASCII letters fold
  // Refused are names with a slash anywhere, the empty name, the two dot entries and a byte that
  // is not valid UTF-8.
  for (std::string_view name : {"ini/rulesmd.ini", "/rulesmd.ini", "a/", "", ".", "..", "bad\xFF.ini"}) {
    EXPECT_FALSE(loose_lookup_key(name)) << name;
  }
}

TEST_F(LooseAssetTest, RetailEnumeratedFileFollowsLinksToRegularFiles) {
  using assets::asset_manager::retail_enumerated_file;
  const fs::path file = write("a.mix", 1);
  fs::create_symlink(file, dir_ / "link.mix");
  fs::create_directory(dir_ / "folder.mix");
  // The target is never created, so following the link finds no file. The link itself exists, and
  // a check that did not follow it would see an entry.
  fs::create_symlink(dir_ / "gone", dir_ / "dangling.mix");
  EXPECT_TRUE(retail_enumerated_file(file));
  EXPECT_TRUE(retail_enumerated_file(dir_ / "link.mix"));
  EXPECT_FALSE(retail_enumerated_file(dir_ / "folder.mix"));
  EXPECT_FALSE(retail_enumerated_file(dir_ / "dangling.mix"));
  EXPECT_FALSE(retail_enumerated_file(dir_ / "none.mix"));
}

// The limit is inclusive: 64 bytes pass a limit of 64, and 65 do not.
TEST(CheckAssetReadLimit, EqualIsAllowed) {
  using assets::asset_manager::check_asset_read_limit;
  EXPECT_TRUE(check_asset_read_limit(64, 64));
  auto over = check_asset_read_limit(65, 64);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "Asset exceeds 64-byte read limit (observed 65 bytes)");
}

}  // namespace
