/*
 * Feeds small catalog texts to the parser and checks the entries, the language name and the
 * problems it reports. A bad line costs only itself: it is noted with its number, counted from 1,
 * and parsing goes on. Problems are compared as whole strings, so a new wording in the parser has
 * to be repeated here.
 */
#include "i18n/catalog_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using i18n::Entry;
using i18n::FileContents;
using i18n::PluralForm;

TEST(CatalogFile, ByteOrderMarkAndCrLfParseLikePlainText) {
  std::string plain = "; comment\n[Language]\nName=Deutsch\n\n[Strings]\nTILM:A=Eins\nbroken\n";
  std::string marked =
      "\xEF\xBB\xBF; comment\r\n[Language]\r\nName=Deutsch\r\n\r\n[Strings]\r\nTILM:A=Eins\r\nbroken\r\n";
  FileContents a = i18n::parse(plain);
  FileContents b = i18n::parse(marked);
  ASSERT_EQ(a.entries.size(), 1u);
  ASSERT_EQ(b.entries.size(), 1u);
  EXPECT_EQ(a.entries[0].line, 6u);
  EXPECT_EQ(b.entries[0].line, 6u);
  EXPECT_EQ(b.entries[0].text, "Eins");
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.problems, b.problems);
  EXPECT_EQ(b.problems, (std::vector<std::string>{"line 7: not Label=Text: broken"}));
}

TEST(CatalogFile, ProblemsPastTheCapAreOnlyCounted) {
  std::string text = "[Strings]\n";
  for (int i = 0; i < 100000; ++i) text += "x\n";
  text += "TILM:A=B\n";
  FileContents c = i18n::parse(text);
  ASSERT_EQ(c.problems.size(), i18n::kMaxProblems);
  EXPECT_EQ(c.problems.front(), "line 2: not Label=Text: x");
  EXPECT_EQ(c.problems.back(), "line " + std::to_string(i18n::kMaxProblems + 1) + ": not Label=Text: x");
  EXPECT_EQ(c.more_problems, 100000 - i18n::kMaxProblems);
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.entries[0].line, 100002u);
}

TEST(CatalogFile, LabelAndTextAreTrimmedAndSplitAtTheFirstEquals) {
  // The second text ends in two backslashes and an n. The first backslash has no n after it and
  // stays; the second forms the line break, so there is no way to escape a backslash.
  FileContents c = i18n::parse("[Strings]\n  TILM:Speed = 90 = fast \t\nTILM:Two=a\\nb\\tc\\\\n\n");
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[0].label, "TILM:Speed");
  EXPECT_EQ(c.entries[0].text, "90 = fast");
  // Only backslash-n is an escape; the pair is taken left to right.
  EXPECT_EQ(c.entries[1].text, "a\nb\\tc\\\n");
  EXPECT_TRUE(c.problems.empty());
}

TEST(CatalogFile, UnicodeWhiteSpaceIsTrimmed) {
  // The bytes are an ideographic space, a no-break space and an em space, placed around both label
  // and text.
  FileContents c = i18n::parse("[Strings]\n\xE3\x80\x80TILM:A\xC2\xA0=\xE2\x80\x83x\xE3\x80\x80\n");
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.entries[0].label, "TILM:A");
  EXPECT_EQ(c.entries[0].text, "x");
}

TEST(CatalogFile, SectionHeaders) {
  // Section names match in either case and with spaces inside the brackets. Without its closing
  // bracket a header is read as an ordinary line.
  FileContents c = i18n::parse("[strings]\nTILM:A=1\n[ Strings ]\nTILM:B=2\n[Strings\n");
  EXPECT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.problems, (std::vector<std::string>{"line 5: not Label=Text: [Strings"}));
}

TEST(CatalogFile, PluralSuffixes) {
  // An unknown or empty form drops the entry, while a closing bracket with no opening one is
  // simply part of the label. That leaves four entries from six lines.
  FileContents c = i18n::parse(
      "[Strings]\n"
      "TILM:Files[ONE]=x\n"
      "TILM:Files[single]=x\n"
      "TILM:Odd]=x\n"
      "TILM:Spaced [ few ] = y\n"
      "TILM:Empty[]=z\n"
      "]=w\n");
  ASSERT_EQ(c.entries.size(), 4u);
  EXPECT_EQ(c.entries[0].label, "TILM:Files");
  EXPECT_EQ(c.entries[0].form, PluralForm::One);
  EXPECT_EQ(c.entries[0].key(), "TILM:FILES[one]");
  EXPECT_EQ(c.entries[1].label, "TILM:Odd]");
  EXPECT_FALSE(c.entries[1].form.has_value());
  EXPECT_EQ(c.entries[2].label, "TILM:Spaced");
  EXPECT_EQ(c.entries[2].form, PluralForm::Few);
  EXPECT_EQ(c.entries[3].label, "]");
  EXPECT_EQ(c.problems,
            (std::vector<std::string>{"line 3: [single] is not a plural form; use zero, one, two, few, many or other",
                                      "line 6: [] is not a plural form; use zero, one, two, few, many or other"}));
}

// Only the label is upper-cased; the form stays in lower case behind it. Full Unicode mapping
// would turn "ß" into "SS" and so give a different key.
TEST(CatalogFile, KeysUpperCaseOnlyAsciiLetters) {
  Entry a{"tilm:downloadmap", "", 1, PluralForm::One};
  Entry b{"TILM:DownloadMap", "", 1, PluralForm::One};
  EXPECT_EQ(a.key(), "TILM:DOWNLOADMAP[one]");
  EXPECT_EQ(a.key(), b.key());
  EXPECT_EQ((Entry{"tilm:straße", "", 1, std::nullopt}).key(), "TILM:STRAßE");
}

TEST(CatalogFile, ProblemsOfEveryKind) {
  struct Case {
    const char* text;
    std::vector<std::string> problems;
    std::size_t entries;
  };
  // An unknown section is reported once, at its header, and its lines are skipped in silence, even
  // the one without an equals sign. Name= is special only under [Language]; under [Strings] it is
  // an entry like others.
  const Case cases[] = {
      {"[Strings]\n=x\n", {"line 2: a text without a label"}, 0},
      {"[Strings]\n  [one]=x\n", {"line 2: a text without a label"}, 0},
      {"Name=Deutsch\n", {"line 1: a text before [Strings]"}, 0},
      {"[Strings]\nName=Deutsch\n", {}, 1},
      {"[Language]\nTag=de\n", {"line 2: [Language] has only Name=, not Tag="}, 0},
      {"[Other]\nA=1\nno equals here\n[Strings]\nB=2\n", {"line 1: unknown section [Other]"}, 1},
      {"[]\n", {"line 1: unknown section []"}, 0},
      {"[Strings]\n; TILM:A=commented\n", {}, 0},
  };
  for (const Case& c : cases) {
    FileContents contents = i18n::parse(c.text);
    EXPECT_EQ(contents.problems, c.problems) << c.text;
    EXPECT_EQ(contents.entries.size(), c.entries) << c.text;
  }
}

TEST(CatalogFile, LanguageNameTakesTheLastAndAnyCase) {
  FileContents c = i18n::parse("[LANGUAGE]\nname=Deutsch\nNAME = Deutsch (Schweiz)\n");
  EXPECT_EQ(c.name, "Deutsch (Schweiz)");
  EXPECT_TRUE(c.problems.empty());
}

TEST(CatalogFile, IllFormedBytesNeverStopTheParse) {
  // Ill-formed labels and texts still count as entries, hence three. The last line has no line
  // break and must be read all the same.
  std::string text = "[Strings]\n\xFF\xFE=\xC3\nTILM:A=\xE2\x82\nTILM:B=ok";
  FileContents c = i18n::parse(text);
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[2].text, "ok");
}

}  // namespace
