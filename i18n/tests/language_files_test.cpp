/*
 * Exercises the file side of languages on real temporary folders: listing language files by name,
 * reading them under a size cap and a UTF-8 check, finding companion files, and locating the
 * installed folder. A failed read returns nothing and, except in the quiet reader, logs one
 * warning. The warnings helper empties the captured log as it reads, so a check sees what was
 * logged since the one before; tests that count messages empty the log first.
 */
#include "i18n/language_files.h"

#include <gtest/gtest.h>

#include <array>

#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

std::vector<std::string> warnings() {
  std::vector<std::string> out;
  for (const test_log::Line& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Warn && line.target == "tilmark_i18n::i18n") out.push_back(line.message);
  }
  return out;
}

// Needs a file system that tells upper from lower case, because the two German names must exist
// side by side.
TEST(LanguageFiles, ListingKeepsValidTagsSortedByteWise) {
  TempDir folder;
  for (const char* name : {"tilmark.de.ini", "TILMARK.DE.INI", "tilmark.pt-BR.ini", "tilmark.qps-ploc.ini",
                           "TILMARK.QPS-PLOC.ini", "tilmark.pt_BR.ini", "tilmark..ini", "tilmark.x.ini", "readme.txt",
                           "tilmark.de.ini.bak", "tilmark.de.cameos"}) {
    write_file(folder / name, "[Strings]\n");
  }
  fs::create_directory(folder / "tilmark.sv.ini");  // a folder is listed too; reading it fails
  // Tags keep the spelling of the file name, and byte order puts "DE" before "de" since D is 0x44
  // and d is 0x64. The pseudo-language's tag is refused in either case, as are "pt_BR", "x" and an
  // empty tag.
  const std::vector<i18n::LanguageFile> expected = {
      {"DE", folder / "TILMARK.DE.INI"},
      {"de", folder / "tilmark.de.ini"},
      {"pt-BR", folder / "tilmark.pt-BR.ini"},
      {"sv", folder / "tilmark.sv.ini"},
  };
  EXPECT_EQ(i18n::settings_files(folder.path()), expected);
  EXPECT_TRUE(i18n::settings_files(folder / "missing").empty());
}

TEST(LanguageFiles, ReadingWarnsAndSkips) {
  TempDir folder;
  test_log::capture().take();
  write_file(folder / "tilmark.de.ini", "\xEF\xBB\xBF[Strings]\nTILM:A=B\n");
  // In UTF-8 the byte E9 opens a sequence of three bytes, but a line end follows, so the text is
  // invalid.
  write_file(folder / "tilmark.fr.ini", "[Strings]\nTILM:A=caf\xE9\n");
  fs::create_directory(folder / "tilmark.sv.ini");

  // The byte order mark is part of the returned text; removing it is left to whoever parses the
  // text.
  EXPECT_EQ(i18n::read_language_file(folder / "tilmark.de.ini"), "\xEF\xBB\xBF[Strings]\nTILM:A=B\n");
  EXPECT_TRUE(warnings().empty());

  EXPECT_EQ(i18n::read_language_file(folder / "tilmark.fr.ini"), std::nullopt);
  EXPECT_EQ(warnings(), std::vector<std::string>{(folder / "tilmark.fr.ini").string() + " is not UTF-8 text; skipped"});

  EXPECT_EQ(i18n::read_language_file(folder / "tilmark.sv.ini"), std::nullopt);
  std::vector<std::string> lines = warnings();
  ASSERT_EQ(lines.size(), 1u);
  // Checks the start alone, because the rest of the message is the system's own wording for the
  // failure.
  EXPECT_TRUE(lines[0].starts_with("Could not read " + (folder / "tilmark.sv.ini").string() + ": ")) << lines[0];

  EXPECT_EQ(i18n::read_language_file(folder / "tilmark.xx.ini"), std::nullopt);
  lines = warnings();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos) << lines[0];

  // The quiet reader used by the watch says nothing.
  EXPECT_EQ(i18n::read_language_file_quietly(folder / "tilmark.fr.ini"), std::nullopt);
  EXPECT_EQ(i18n::read_language_file_quietly(folder / "tilmark.de.ini"), "\xEF\xBB\xBF[Strings]\nTILM:A=B\n");
  EXPECT_TRUE(warnings().empty());
}

TEST(LanguageFiles, FilesPastTheSizeCapAreRefused) {
  TempDir folder;
  test_log::capture().take();
  const fs::path path = folder / "tilmark.de.ini";
  // The cap is inclusive: 4194305 bytes are refused, and after resize_file cuts one byte the
  // remaining 4194304 are read in full. The number is also written out in the expected message, so
  // a change of the constant has to be made there too.
  write_file(path, std::string(i18n::kMaxLanguageFileSize + 1, ';'));
  EXPECT_EQ(i18n::read_language_file(path), std::nullopt);
  EXPECT_EQ(warnings(), std::vector<std::string>{"Could not read " + path.string() +
                                                 ": larger than the 4194304 bytes (4 MiB) a language file may have"});
  EXPECT_EQ(i18n::read_language_file_quietly(path), std::nullopt);
  EXPECT_TRUE(warnings().empty());
  fs::resize_file(path, i18n::kMaxLanguageFileSize);
  EXPECT_EQ(i18n::read_language_file(path), std::string(i18n::kMaxLanguageFileSize, ';'));
}

TEST(LanguageFiles, CompanionsFromFoldersThenTheTable) {
  TempDir settings;
  TempDir installed;
  static constexpr std::array<std::uint8_t, 2> kKorean = {0xFF, 0xFE};
  static constexpr std::array<std::uint8_t, 3> kVietnamese = {1, 2, 3};
  // The second "vi" row shows that the first match wins: the lookups below give 1, 2, 3 and not FF
  // FE. Tags in the table match in any ASCII case.
  const std::array<i18n::CompanionRow, 3> table = {{{"ko", kKorean}, {"vi", kVietnamese}, {"vi", kKorean}}};
  const std::array<fs::path, 2> folders = {settings.path(), installed.path()};
  // Turns a null buffer into nullopt and copies any other, so that "not found" and "found but
  // empty" stay different in the comparisons.
  auto bytes = [](const assets::shared_bytes::SharedBuffer& buffer) {
    return buffer ? std::optional(*buffer) : std::nullopt;
  };

  EXPECT_EQ(bytes(i18n::companion("vi", "cameos", folders, table)), assets::shared_bytes::ByteBuffer({1, 2, 3}));
  EXPECT_EQ(bytes(i18n::companion("VI", "cameos", folders, table)), assets::shared_bytes::ByteBuffer({1, 2, 3}));
  EXPECT_EQ(i18n::companion("pt-BR", "cameos", folders, table), nullptr);

  // An installed file beats the table, a settings file beats both, even empty.
  write_file(installed / "tilmark.ko.subtitles.txt", "installed");
  EXPECT_EQ(bytes(i18n::companion("ko", "subtitles.txt", folders, table)),
            assets::shared_bytes::ByteBuffer({'i', 'n', 's', 't', 'a', 'l', 'l', 'e', 'd'}));
  write_file(settings / "tilmark.ko.subtitles.txt", "");
  // An empty settings file is a result, not a miss. If the lookup treated it as absent, the
  // installed text would come back.
  EXPECT_EQ(bytes(i18n::companion("ko", "subtitles.txt", folders, table)), assets::shared_bytes::ByteBuffer());

  // The name is built from the tag as spelled; an unreadable entry moves on.
  fs::create_directory(settings / "tilmark.vi.cameos");
  write_file(installed / "tilmark.vi.cameos", "x");
  EXPECT_EQ(bytes(i18n::companion("vi", "cameos", folders, table)), assets::shared_bytes::ByteBuffer({'x'}));

  // A tag that would leave the folder is only looked up in the table.
  write_file(settings / "tilmark.a" / "b.cameos", "escaped");
  EXPECT_EQ(i18n::companion("a/b", "cameos", folders, table), nullptr);
}

// The folders are created in reverse order of preference, so each new one changes the answer:
// first the Resources folder next to bin, then the languages folder beside the program. The
// program file itself is not created; its path alone is used.
TEST(LanguageFiles, InstalledFolderAmongPackagedResources) {
  TempDir root;
  fs::create_directories(root / "bin");
  EXPECT_EQ(i18n::installed_language_dir_for(root / "bin" / "tilmark"), std::nullopt);
  fs::create_directories(root / "Resources" / "languages");
  EXPECT_EQ(i18n::installed_language_dir_for(root / "bin" / "tilmark"),
            root / "bin" / ".." / "Resources" / "languages");
  fs::create_directories(root / "bin" / "languages");
  EXPECT_EQ(i18n::installed_language_dir_for(root / "bin" / "tilmark"), root / "bin" / "languages");
  // A bare program name has no folder to start from.
  EXPECT_EQ(i18n::installed_language_dir_for("tilmark"), std::nullopt);
}

}  // namespace
