/*
 * Tests the appending sink for digest lines against a real file system. Each test works in a
 * ScratchFolder of its own, opens sinks with create or from_env and looks at the files separately
 * from the sink. Together they fix what a sink must do: put whole lines in the file at once, add
 * to an existing file, and refuse targets that are not regular files without touching what a link
 * points to.
 */
#include "app/parity_digest_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using app::parity_digest_file::ParityDigestFile;

// A folder of its own under the system's temporary folder, removed after.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilmark_parity_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ParityDigestFile, WritesWholeLinesAndCreatesTheParentFolder) {
  const ScratchFolder scratch;
  const auto path = scratch.path() / "runs" / "one" / "digest.jsonl";
  auto sink = ParityDigestFile::create(path);
  ASSERT_TRUE(sink.has_value()) << sink.error().message();
  const std::string first = R"({"tick":1})";
  const std::string second = R"({"tick":2})";
  ASSERT_TRUE(sink->write_line(first).has_value());
  // The sink is still open here, so the line must have reached the file by the time write_line
  // returns.
  EXPECT_EQ(contents(path), first + "\n");
  ASSERT_TRUE(sink->write_line(second).has_value());
  EXPECT_EQ(contents(path), first + "\n" + second + "\n");
  EXPECT_EQ(sink->records_written(), 2u);
  EXPECT_EQ(sink->path(), path);
  // A new sink on the same path keeps the file and writes after it.
  const std::string before = contents(path);
  auto again = ParityDigestFile::create(path);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(contents(path), before);
  ASSERT_TRUE(again->write_line(first).has_value());
  EXPECT_EQ(contents(path), before + first + "\n");
  // The count is for this sink alone: the file now has three lines, of which it wrote one.
  EXPECT_EQ(again->records_written(), 1u);
  // A parent that is a file cannot be made.
  EXPECT_FALSE(ParityDigestFile::create(path / "below").has_value());
}

TEST(ParityDigestFile, RefusesLinksAndFilesThatAreNotRegular) {
  const ScratchFolder scratch;
  const auto target = scratch.path() / "target.txt";
  {
    std::ofstream out(target, std::ios::binary);
    out << "kept";
  }
  const auto link = scratch.path() / "link.jsonl";
  std::filesystem::create_symlink(target, link);
  auto linked = ParityDigestFile::create(link);
  ASSERT_FALSE(linked.has_value());
  EXPECT_NE(linked.error().message().find("symbolic link"), std::string::npos) << linked.error().message();
  EXPECT_EQ(contents(target), "kept");
  // A link to nowhere is refused too, and makes no file where it points.
  const auto dangling = scratch.path() / "dangling.jsonl";
  std::filesystem::create_symlink(scratch.path() / "nowhere.jsonl", dangling);
  EXPECT_FALSE(ParityDigestFile::create(dangling).has_value());
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "nowhere.jsonl"));
  // A pipe with no reader and a folder are not files to append to.
  const auto pipe = scratch.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // With no reader, an open for writing that waits would hang the test; create has to fail at
  // once.
  EXPECT_FALSE(ParityDigestFile::create(pipe).has_value());
  // With a reader present, an open for writing can succeed, so the refusal must come from a check
  // of the file type. O_NONBLOCK lets this open return without a writer.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto piped = ParityDigestFile::create(pipe);
  ::close(reader);
  ASSERT_FALSE(piped.has_value());
  EXPECT_NE(piped.error().message().find("not a regular file"), std::string::npos) << piped.error().message();
  EXPECT_FALSE(ParityDigestFile::create(scratch.path()).has_value());
}

TEST(ParityDigestFile, FromEnvTrimsAndIgnoresBlankValues) {
  const ScratchFolder scratch;
  const auto before = std::filesystem::current_path();
  // The value used below is a relative path, so the working directory decides where
  // out/digest.jsonl is made.
  std::filesystem::current_path(scratch.path());
  ::unsetenv("TILMARK_PARITY_DIGEST");
  EXPECT_FALSE(ParityDigestFile::from_env().has_value());
  ::setenv("TILMARK_PARITY_DIGEST", " \t ", 1);
  EXPECT_FALSE(ParityDigestFile::from_env().has_value());
  ::setenv("TILMARK_PARITY_DIGEST", "\xFF", 1);
  // The byte 0xFF never occurs in UTF-8; a value made of it gives no sink, just like a blank one.
  EXPECT_FALSE(ParityDigestFile::from_env().has_value());
  ::setenv("TILMARK_PARITY_DIGEST", "  out/digest.jsonl  ", 1);
  auto sink = ParityDigestFile::from_env();
  ::unsetenv("TILMARK_PARITY_DIGEST");
  // Restored before the ASSERT lines, which would leave the function on failure with the directory
  // still changed.
  std::filesystem::current_path(before);
  ASSERT_TRUE(sink.has_value());
  // The outer value says that the variable named a file, the inner one that it could be opened.
  ASSERT_TRUE(sink->has_value());
  EXPECT_EQ((*sink)->path(), "out/digest.jsonl");
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch.path() / "out" / "digest.jsonl"));
}

}  // namespace
