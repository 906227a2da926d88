/*
 * Feeds INI text and files to ClientIni and checks its lookup rules and its size limits. Section
 * and key lookups ignore case, and repeated sections merge into one. Limits are tested on both
 * sides of the boundary, with the file name expected in the error. Reading from disk adds a cap on
 * file size and the repair of invalid UTF-8.
 */
#include "assets/client_install/client_ini.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/temp_dir.h"

namespace {

using assets::client_install::client_ini::ClientIni;

// Records a failure on a parse error but carries on with an empty ClientIni, so the caller's own
// checks still run.
ClientIni parsed(std::string_view text) {
  auto ini = ClientIni::parse(text, "test.ini");
  EXPECT_TRUE(ini.has_value()) << ini.error().message();
  return ini.value_or(ClientIni{});
}

TEST(ClientIni, SectionsKeysAndComments) {
  // Both byte order marks are skipped, and Tag lands in the unnamed section. A line splits at its
  // first equals sign, so Key holds "a = b" once the note is cut off. "plain text" and "[Broken"
  // are dropped, but "[Broken=x" has an equals sign and becomes an entry.
  const ClientIni ini = parsed(
      "\xEF\xBB\xBF\xEF\xBB\xBFTag=1\r\n"
      "[ Maps ]\n"
      "Key = a = b ; note\n"
      "Name=One\n"
      "plain text\n"
      "[Broken\n"
      "[Broken=x\n"
      "[maps]\n"
      "name=Two\n"
      "[Empty]\n"
      "[Flags]\n"
      "a=\nb=NO\nc=False\nd=off\ne=2\nf=0");
  EXPECT_EQ(ini.value("", "tag"), "1");
  EXPECT_EQ(ini.value("MAPS", "key"), "a = b");
  ASSERT_EQ(ini.entries("maps").size(), 3u);
  // The second [maps] replaces the value in place: the entry keeps its position and the first
  // spelling, Name.
  EXPECT_EQ(ini.entries("maps")[1], (std::pair<std::string, std::string>{"Name", "Two"}));
  EXPECT_EQ(ini.entries("maps")[2], (std::pair<std::string, std::string>{"[Broken", "x"}));
  EXPECT_NE(ini.section("empty"), nullptr);
  EXPECT_TRUE(ini.entries("empty").empty());
  EXPECT_EQ(ini.section("missing"), nullptr);
  EXPECT_FALSE(ini.value("maps", "missing"));

  // An empty value, no, false and 0 switch a flag off in any case, as does a missing key; "off" is
  // not among these words and counts as on.
  for (std::string_view off : {"a", "b", "c", "f", "missing"}) EXPECT_FALSE(ini.enabled("flags", off)) << off;
  for (std::string_view on : {"d", "e"}) EXPECT_TRUE(ini.enabled("flags", on)) << on;
}

TEST(ClientIni, LimitsAreExactAndNameTheFile) {
  const std::string line(4096, 'x');
  EXPECT_TRUE(ClientIni::parse(line + "\n", "a.ini").has_value());
  EXPECT_EQ(ClientIni::parse(";" + line + "\n", "a.ini").error().message(),
            "Client catalog line exceeds 4096 bytes: a.ini");

  std::string sections;
  for (int i = 0; i < 65536; ++i) sections += "[s" + std::to_string(i) + "]\n";
  // Reopening s0 adds no section, so it passes at the full count of 65536.
  EXPECT_TRUE(ClientIni::parse(sections + "[s0]\n", "a.ini").has_value());
  EXPECT_EQ(ClientIni::parse(sections + "[new]\n", "a.ini").error().message(),
            "Client catalog has too many sections: a.ini");

  std::string entries;
  // Entries are counted per line read, even though all of these share one key.
  for (int i = 0; i < 65536; ++i) entries += "k=v\n";
  EXPECT_TRUE(ClientIni::parse(entries, "a.ini").has_value());
  EXPECT_EQ(ClientIni::parse(entries + "k=v\n", "a.ini").error().message(),
            "Client catalog has too many entries: a.ini");
}

TEST(ClientIni, ReadsFilesUpTo4MiB) {
  test_support::TempDir dir;
  // Newlines keep every line short, so the file size is the one limit this body can reach.
  std::string body(4 * 1024 * 1024, '\n');
  body.replace(0, 4, "a=b\n");
  test_support::write_file(dir / "exact.ini", body);
  test_support::write_file(dir / "over.ini", body + "\n");
  test_support::write_file(dir / "bad.ini", std::string_view("k=\xFFv"));

  auto exact = ClientIni::read(dir / "exact.ini");
  ASSERT_TRUE(exact.has_value()) << exact.error().message();
  EXPECT_EQ(exact->value("", "a"), "b");
  EXPECT_EQ(ClientIni::read(dir / "over.ini").error().message(),
            "Client catalog exceeds 4 MiB: " + (dir / "over.ini").string());
  // The invalid byte FF becomes the replacement character U+FFFD instead of failing the read.
  EXPECT_EQ(ClientIni::read(dir / "bad.ini")->value("", "k"), "\xEF\xBF\xBDv");
  EXPECT_TRUE(ClientIni::read(dir / "none.ini")
                  .error()
                  .message()
                  .starts_with("Cannot read " + (dir / "none.ini").string() + ": "));
}

}  // namespace
