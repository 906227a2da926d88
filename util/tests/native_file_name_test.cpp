/*
 * Exercises file names held as raw bytes, and the read, write, probe and delete calls that take
 * such a name with a folder. A name ends at its first zero byte, and its decoded text is what
 * appears on disk. The file tests work in temporary folders and check both the error kind and what
 * is left on disk after a refusal.
 */
#include "util/native_file_name.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "test_support/temp_dir.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using util::native_file_name::NativeFileName;
namespace nfn = util::native_file_name;
using Bytes = std::vector<std::uint8_t>;

TEST(NativeFileName, NamesHoldCodePageBytesAndDisplayDecoded) {
  // The explicit length 5 gets the zero byte into the string; a plain literal would already end
  // there.
  EXPECT_EQ(NativeFileName::from(std::string("ab\0cd", 5)).bytes(), (Bytes{'a', 'b'}));
  const NativeFileName accented = NativeFileName::from("\u00E9");
  EXPECT_EQ(accented.bytes(), (Bytes{0xC3, 0xA9}));
  EXPECT_EQ(accented.display(), "\u00E9");
  // A lone 0xE9 is not valid UTF-8 and displays as Latin-1, so two names with different bytes can
  // show the same text.
  EXPECT_EQ(NativeFileName::from_bytes(Bytes{0xE9}).display(), "\u00E9");
  EXPECT_EQ(NativeFileName::from_bytes(Bytes{'x', 0, 'y'}).bytes(), Bytes{'x'});

  const NativeFileName forty = NativeFileName::from(std::string(40, 'n'));
  EXPECT_EQ(forty.truncated(32).bytes().size(), 32u);
  EXPECT_EQ(forty.truncated(50), forty);

  EXPECT_TRUE(NativeFileName::from("LastMap.SED").is_ascii_name("lastmap.sed"));
  EXPECT_FALSE(NativeFileName::from("LastMap.SED").is_ascii_name("lastmap.se"));
  EXPECT_FALSE(NativeFileName::from_bytes(Bytes{0xC3, 0x89}).is_ascii_name("\u00E9"));
  // These two characters differ only by 0x20, as letter cases do, so a fold that skips the letter
  // check would match them.
  EXPECT_FALSE(NativeFileName::from("[").is_ascii_name("{"));
}

TEST(NativeFileName, ReadsStopAtTheSizeLimit) {
  TempDir folder;
  const NativeFileName name = NativeFileName::from("seed.sed");
  ASSERT_TRUE(nfn::write(folder.path(), name, Bytes(100, 7), true));

  auto exact = nfn::read_limited(folder.path(), name, 100);
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, Bytes(100, 7));
  // One byte over the limit is an error, never a shortened result.
  auto over = nfn::read_limited(folder.path(), name, 99);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), util::IoErrorKind::InvalidData);
  EXPECT_EQ(over.error().message(), "file exceeds size limit");
  // The largest limit must work too: reading up to limit + 1 bytes to detect an excess would wrap
  // to 0 here.
  EXPECT_TRUE(nfn::read_limited(folder.path(), name, std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(nfn::read_limited(folder.path(), NativeFileName::from("absent"), 10).error().kind(),
            util::IoErrorKind::NotFound);
}

TEST(NativeFileName, WritesReplaceOnlyWhenAskedAndDeletesNeedTheFile) {
  TempDir folder;
  const NativeFileName name = NativeFileName::from_bytes(Bytes{'s', 0xE9, '.', 's', 'e', 'd'});  // Latin-1 byte
  ASSERT_TRUE(nfn::write(folder.path(), name, Bytes{'1'}, false));
  EXPECT_EQ(read_file(folder.path() / "s\u00E9.sed"), "1");
  EXPECT_TRUE(nfn::available(folder.path(), name));

  auto refused = nfn::write(folder.path(), name, Bytes{'2'}, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), util::IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(folder.path() / "s\u00E9.sed"), "1");
  ASSERT_TRUE(nfn::write(folder.path(), name, Bytes{'3'}, true));
  EXPECT_EQ(read_file(folder.path() / "s\u00E9.sed"), "3");

  ASSERT_TRUE(nfn::delete_file(folder.path(), name));
  EXPECT_FALSE(nfn::available(folder.path(), name));
  EXPECT_EQ(nfn::delete_file(folder.path(), name).error().kind(), util::IoErrorKind::NotFound);
  // The folder itself counts as available, although writes and deletes refuse this name.
  EXPECT_TRUE(nfn::available(folder.path(), NativeFileName::from(".")));
}

TEST(NativeFileName, WritesAndDeletesRefuseNamesThatLeaveTheFolder) {
  TempDir folder;
  std::filesystem::create_directory(folder.path() / "inner");
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read back.
  std::ofstream(folder.path() / "victim") << "keep";
  const std::filesystem::path inner = folder.path() / "inner";
  // The list covers empty and dot names, both separators, a drive prefix and control characters,
  // including U+0085, which takes two bytes in UTF-8.
  for (const char* bad :
       {"", ".", "..", "../victim", "a/b", "a\\b", "C:victim", "tab\there", "bell\x07", "\u0085next", "del\x7F"}) {
    const NativeFileName name = NativeFileName::from(bad);
    // Replacing is allowed here, so the refusal must come from the name and not from an existing
    // file.
    auto written = nfn::write(inner, name, Bytes{'x'}, true);
    ASSERT_FALSE(written) << bad;
    EXPECT_EQ(written.error().kind(), util::IoErrorKind::InvalidInput);
    EXPECT_FALSE(nfn::write(inner, name, Bytes{'x'}, false)) << bad;
    EXPECT_FALSE(nfn::delete_file(inner, name)) << bad;
  }
  EXPECT_EQ(read_file(folder.path() / "victim"), "keep");
  EXPECT_TRUE(std::filesystem::is_empty(inner));
  // Only the whole names "." and ".." are refused; leading dots and inner spaces are fine.
  ASSERT_TRUE(nfn::write(inner, NativeFileName::from("..hidden. name"), Bytes{'x'}, true));
}

}  // namespace
