/*
 * Tests a byte view that shares its storage, either an owned vector or a mapped file. The tests
 * cover slices that outlive the view they came from, the results of mapping unusual paths, and
 * read-ahead whose work goes on after the caller's views are gone.
 */
#include "assets/shared_bytes.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

using assets::shared_bytes::SharedBytes;

// A file in the temporary directory that lasts as long as the object. The process id and a counter
// keep names apart between parallel runs and within one run.
class TempFile {
 public:
  explicit TempFile(const std::string& contents) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tilmark_shared_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // The unnamed stream closes at the end of this statement, so the contents are on file before a
    // test maps it.
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(SharedBytes, SlicesShareTheBackingAndKeepItAlive) {
  SharedBytes slice;
  {
    auto whole = SharedBytes::from_vector({'a', 'b', 'c', 'd', 'e'});
    // The arguments are a start and a length, relative to the view being sliced: "bcd", then "cd",
    // which starts at 2 in the whole.
    slice = whole.slice(1, 3).slice(1, 2);
    EXPECT_EQ(slice.data(), whole.data() + 2);
    EXPECT_EQ(slice.start(), 2u);
    EXPECT_FALSE(slice.is_mapped());
  }
  // The first view is gone here, so only the slice keeps the bytes alive.
  EXPECT_EQ(std::string(slice.deref().begin(), slice.deref().end()), "cd");
  EXPECT_TRUE(SharedBytes().empty());
}

TEST(SharedBytes, MapFileShowsTheWholeFile) {
  TempFile file("mapped contents");
  auto mapped = SharedBytes::map_file(file.path());
  ASSERT_TRUE(mapped);
  EXPECT_TRUE(mapped->is_mapped());
  EXPECT_EQ(std::string(mapped->deref().begin(), mapped->deref().end()), "mapped contents");

  TempFile empty("");
  // An empty file is a valid empty view, not an error, although POSIX mmap refuses a length of
  // zero.
  auto nothing = SharedBytes::map_file(empty.path());
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());

  auto missing = SharedBytes::map_file("/nonexistent/tilmark");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), util::IoErrorKind::NotFound);
  EXPECT_FALSE(SharedBytes::map_file(std::filesystem::temp_directory_path()));
}

TEST(SharedBytes, ReadAheadTouchesEveryPageAndOutlivesTheCaller) {
  std::vector<std::uint8_t> bytes(3 * 4096 + 10, 0);
  bytes[0] = 1;
  bytes[4096] = 2;
  bytes[8192] = 4;
  bytes[12288] = 8;
  bytes[12289] = 16;  // not on a page start
  // The result is the XOR of the first byte of each page, here 15. Reading offset 12289 as well
  // would give 31.
  EXPECT_EQ(SharedBytes::touch_pages(bytes), 1 ^ 2 ^ 4 ^ 8);
  EXPECT_EQ(SharedBytes::touch_pages({}), 0);

  TempFile file(std::string(5 * 4096, 'x'));
  {
    auto mapped = SharedBytes::map_file(file.path());
    ASSERT_TRUE(mapped);
    mapped->read_ahead();
    mapped->slice(4096, 4096).read_ahead(0, 100);
  }                                                  // the caller's views go at once; the workers hold their own
  SharedBytes::from_vector({1, 2, 3}).read_ahead();  // owned: nothing happens
  // Gives the workers time to run on their own views before the file is removed at the end of the
  // test.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace
