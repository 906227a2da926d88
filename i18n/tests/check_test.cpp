/*
 * Tests the checker that compares a language file with the built-in English catalog and reports
 * what is absent or wrong. Most tests derive a file from the English text with english_with, pass
 * it to check under a file name whose tag selects the plural rules, and compare fields of the
 * report or its printed text. The fixed totals follow the English catalog, so adding or removing
 * an English label means changing them here.
 */
#include "i18n/check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "i18n/catalog_file.h"
#include "i18n/english_catalog.h"

namespace {

// The built-in English catalog as a language file, with lines changed:
// each edit replaces the line starting with `label=` by `replacement` lines
// (none removes it); additions go at the end.
struct Edit {
  // Matched with exact case and without the equals sign. For a counted text it includes the form,
  // as in TILM:LobbySpectators[one].
  std::string label;
  std::vector<std::string> replacement;
};

// Edits are applied one after another to the text as changed so far. A label that is not found
// fails the test but does not stop it.
std::string english_with(const std::vector<Edit>& edits, const std::vector<std::string>& additions = {}) {
  std::string text(i18n::english_catalog_text());
  for (const Edit& edit : edits) {
    // The newline in front and the equals sign behind tie the match to a whole label, so
    // TILM:Download does not match inside TILM:DownloadMap[one].
    std::size_t at = text.find("\n" + edit.label + "=");
    EXPECT_NE(at, std::string::npos) << edit.label;
    // Replacing at npos would throw, so a failed edit is skipped once it has been reported.
    if (at == std::string::npos) continue;
    // The position found is the newline before the line, so the search for the line's end starts
    // one character later.
    std::size_t end = text.find('\n', at + 1);
    std::string lines;
    for (const std::string& line : edit.replacement) lines += "\n" + line;
    // The replaced range takes in the newline before the line but not the one after it. With no
    // replacement lines, the line therefore vanishes without leaving a blank one.
    text.replace(at, end - at, lines);
  }
  // Each addition brings its own closing newline and relies on the text already ending with one.
  for (const std::string& line : additions) text += line + "\n";
  return text;
}

// Gives the one-based number of the first line that starts with line_start, by counting newlines
// up to and including the one before it. In "a\nb", the line "b" has one newline before it, which
// gives 2. The line must exist and must not be the first, since the loop trusts the position
// found.
std::size_t line_of(const std::string& text, const std::string& line_start) {
  std::size_t at = text.find("\n" + line_start);
  std::size_t n = 1;
  for (std::size_t i = 0; i <= at; ++i) n += text[i] == '\n';
  return n;
}

TEST(LanguageCheck, TagFromFileName) {
  // The fixed parts of the file name match in any case, and the tag comes back as it was written.
  EXPECT_EQ(i18n::tag_from_file_name("tilmark.de.ini"), "de");
  EXPECT_EQ(i18n::tag_from_file_name("TILMARK.pt-BR.INI"), "pt-BR");
  EXPECT_EQ(i18n::tag_from_file_name("Tilmark.zh-cn.Ini"), "zh-cn");
  for (const char* name : {"tilmark..ini", "tilmark.de.txt", "tilmark.12345678.ini", "de.ini", "tilmark.ini", "",
                           "xtilmark.de.ini", "tilmark.de_DE.ini", "tilmark.de-u-co-phonebk.ini"}) {
    EXPECT_EQ(i18n::tag_from_file_name(name), std::nullopt) << name;
  }
}

TEST(LanguageCheck, NoTagGivesTheOneLineReport) {
  // The contents are a complete translation, so the file name alone makes this report incomplete.
  i18n::CheckReport report = i18n::check("de.ini", english_with({}));
  EXPECT_FALSE(report.complete());
  EXPECT_EQ(report.text(),
            "de.ini: name a language file tilmark.<tag>.ini, with a language tag such as de, pt-BR or zh-CN\n");
}

TEST(LanguageCheck, CopyOfEnglishIsComplete) {
  i18n::CheckReport report = i18n::check("tilmark.en.ini", english_with({}));
  EXPECT_TRUE(report.complete());
  // The two forms of a counted text count as one text: 1294 English entries, less one for each of
  // the 21 counted texts, give 1273.
  EXPECT_EQ(report.total, 1273u);
  EXPECT_EQ(report.text(),
            "tilmark.en.ini: English (en), plural forms one, other\n"
            "1273 of 1273 TILM texts translated\n"
            "\n"
            "Complete.\n");
  std::ostringstream out;
  out << report;
  EXPECT_EQ(out.str(), report.text());
}

TEST(LanguageCheck, UntranslatedTextsComeWithTheirEnglish) {
  std::string file = english_with({{"Name", {"Name=Deutsch"}},
                                   {"TILM:Download", {}},
                                   {"TILM:LobbySpectators[one]", {}},
                                   {"TILM:LobbySpectators[other]", {}},
                                   {"TILM:ModRestartOriginal", {}}});
  i18n::CheckReport report = i18n::check("tilmark.de.ini", file);
  EXPECT_FALSE(report.complete());
  EXPECT_EQ(report.text(),
            "tilmark.de.ini: Deutsch (de), plural forms one, other\n"
            "1270 of 1273 TILM texts translated\n"
            "\n"
            "Untranslated, with the English (3):\n"
            "  TILM:Download=Download\n"
            "  TILM:LobbySpectators={count} spectators\n"
            "  TILM:ModRestartOriginal=Play without a mod?\\n\\nThe game will restart with the original game.\n");
}

TEST(LanguageCheck, PluralFormsTheRulesNeed) {
  // Russian needs one, few, many and other.
  i18n::CheckReport russian = i18n::check("tilmark.ru.ini", english_with({}));
  EXPECT_EQ(russian.plural_forms, (std::vector<std::string>{"one", "few", "many", "other"}));
  // The copied English has one and other for its 21 counted texts, so each lacks few and many: 21
  // * 2 = 42.
  EXPECT_EQ(russian.plural_missing.size(), 42u);
  EXPECT_NE(std::find(russian.plural_missing.begin(), russian.plural_missing.end(), "TILM:LobbySpectators[few]"),
            russian.plural_missing.end());
  EXPECT_NE(std::find(russian.plural_missing.begin(), russian.plural_missing.end(), "TILM:LobbySpectators[many]"),
            russian.plural_missing.end());

  // Japanese uses other alone: a plain text satisfies it, a lone [one] does not.
  std::string japanese = english_with({{"TILM:LobbySpectators[one]", {}},
                                       {"TILM:LobbySpectators[other]", {"TILM:LobbySpectators={count} 人"}},
                                       {"TILM:LobbyWrongCode[other]", {}}});
  i18n::CheckReport report = i18n::check("tilmark.ja.ini", japanese);
  EXPECT_EQ(report.plural_forms, (std::vector<std::string>{"other"}));
  EXPECT_EQ(report.plural_missing, (std::vector<std::string>{"TILM:LobbyWrongCode[other]"}));
  EXPECT_TRUE(report.differing.empty());
}

TEST(LanguageCheck, PlaceholdersThatDiffer) {
  // The English of DownloadMap has {count}, {name} and {size}. This line drops both {count} and
  // {size}, but only {size} is reported, so a translation may leave out {count}.
  std::string file = english_with({{"TILM:DownloadMap[one]", {"tilm:downloadmap[One]=Karte {name} laden ({mb} MB)?"}},
                                   {"TILM:PageOf", {"TILM:PageOf=Seite {page} von {pages} {page}"}},
                                   {"TILM:UpdateFailed", {"TILM:UpdateFailed={reason} {zzz} {aaa}"}}});
  i18n::CheckReport report = i18n::check("tilmark.de.ini", file);
  std::size_t map_line = line_of(file, "tilm:downloadmap[One]");
  std::size_t update_line = line_of(file, "TILM:UpdateFailed");
  EXPECT_EQ(report.differing,
            (std::vector<std::string>{
                "line " + std::to_string(map_line) + ": TILM:DOWNLOADMAP[one], needs {size}, English has no {mb}",
                "line " + std::to_string(update_line) +
                    ": TILM:UPDATEFAILED, needs {version}, English has no {aaa}, English has no {zzz}"}));
}

TEST(LanguageCheck, UnknownAndGameLabels) {
  std::vector<std::string> additions;
  // Nine fillers and the misspelt label added below make the ten unknown labels.
  for (int i = 0; i < 9; ++i) additions.push_back("TILM:Filler" + std::to_string(i) + "=x");
  const std::string base = english_with({});
  // The English text ends with a newline, so its newline count plus one is the line number of the
  // first addition.
  const std::size_t first = static_cast<std::size_t>(std::count(base.begin(), base.end(), '\n')) + 1;
  // Put at the front so that the misspelt label falls on the line computed above.
  additions.insert(additions.begin(), "TILM:Misspelt=x");
  additions.push_back("GUI:Options=Optionen");
  additions.push_back("gui:options=Optionen!");
  additions.push_back("TXT_SOMETHING=Etwas");
  additions.push_back("GUI:Save=Speichern");
  i18n::CheckReport report = i18n::check("tilmark.de.ini", english_with({}, additions));

  ASSERT_EQ(report.unknown_labels.size(), 10u);
  EXPECT_TRUE(std::is_sorted(report.unknown_labels.begin(), report.unknown_labels.end()));
  EXPECT_EQ(report.unknown_labels.front(), "line " + std::to_string(first) + ": TILM:Misspelt");
  // GUI:Options appears twice in different case and counts once, and TXT_SOMETHING is the second.
  // GUI:Save is in the English catalog already, so it belongs to the 1273.
  EXPECT_EQ(report.game_texts, 2u);
  EXPECT_NE(report.text().find("1273 of 1273 TILM texts translated\n2 of the game's own texts translated\n"),
            std::string::npos);
  EXPECT_NE(report.text().find("\nTILM labels English does not have (misspelt, or no longer used) (10):\n"),
            std::string::npos);
  // Nothing is untranslated here; the unknown labels are enough to make the report incomplete.
  EXPECT_FALSE(report.complete());
}

TEST(LanguageCheck, UnknownLabelsSortAsText) {
  std::string file = "[Strings]\n";
  for (int i = 2; i <= 9; ++i) file += "\n";
  file += "TILM:Nine=x\nTILM:Ten=y\n";
  i18n::CheckReport report = i18n::check("tilmark.de.ini", file);
  EXPECT_EQ(report.unknown_labels, (std::vector<std::string>{"line 10: TILM:Nine", "line 11: TILM:Ten"}));
  file = "[Strings]\n\n\n\n\n\n\n\nTILM:Nine=x\nTILM:Ten=y\n";
  report = i18n::check("tilmark.de.ini", file);
  EXPECT_EQ(report.unknown_labels, (std::vector<std::string>{"line 10: TILM:Ten", "line 9: TILM:Nine"}));
}

TEST(LanguageCheck, WithoutLanguageNameStillComplete) {
  std::string text(i18n::english_catalog_text());
  // Takes out the whole [Language] section. The name is then reported as absent in the first line
  // of the report, but does not count against completeness.
  text.replace(text.find("[Language]\nName=English\n"), std::string("[Language]\nName=English\n").size(), "");
  i18n::CheckReport report = i18n::check("tilmark.en-GB.ini", text);
  EXPECT_TRUE(report.complete());
  EXPECT_EQ(report.text().substr(0, report.text().find('\n')),
            "tilmark.en-GB.ini: no [Language] Name= (en-GB), plural forms one, other");
}

TEST(LanguageCheck, ProblemsRightToLeftAndArabicForms) {
  std::string file =
      "[Language]\nName=العربية\nTag=ar\n[Strings]\nTILM:Download=تنزيل\nTILM:Cancel={x} إلغاء\nnot a line\n"
      "TILM:LobbySpectators[one]={count} مشاهد\n";
  i18n::CheckReport report = i18n::check("tilmark.ar.ini", file);
  std::string text = report.text();
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "tilmark.ar.ini: العربية (ar), plural forms zero, one, two, few, many, other, reads right to left");
  EXPECT_NE(text.find("\nLines not understood (2):\n  line 3: [Language] has only Name=, not Tag=\n"
                      "  line 7: not Label=Text: not a line\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n\nValues that differ from the English (1):\n  line 6: TILM:CANCEL, English has no {x}\n"),
            std::string::npos);
  // Arabic needs six forms and LobbySpectators has one, which leaves five. Counted texts with no
  // form at all are not listed here, as they count as untranslated.
  EXPECT_NE(text.find("\n\nPlural forms missing (5):\n  TILM:LobbySpectators[zero]\n  TILM:LobbySpectators[two]\n"),
            std::string::npos);
  // Lists in their order: untranslated, plural forms, differing, unknown, problems.
  EXPECT_LT(text.find("Untranslated"), text.find("Plural forms missing"));
  EXPECT_LT(text.find("Plural forms missing"), text.find("Values that differ"));
  EXPECT_LT(text.find("Values that differ"), text.find("Lines not understood"));
  EXPECT_EQ(text.find("Complete."), std::string::npos);
}

TEST(LanguageCheck, ProblemsPastTheCapAreCountedAtTheEndOfTheirList) {
  std::string file = "[Strings]\n";
  for (std::size_t i = 0; i < i18n::kMaxProblems + 3; ++i) file += "?\n";
  i18n::CheckReport report = i18n::check("tilmark.de.ini", file);
  EXPECT_EQ(report.problems.size(), i18n::kMaxProblems);
  EXPECT_EQ(report.more_problems, 3u);
  const std::string text = report.text();
  const std::string heading = "\nLines not understood (" + std::to_string(i18n::kMaxProblems + 3) + "):\n";
  EXPECT_NE(text.find(heading + "  line 2: not Label=Text: ?\n"), std::string::npos) << text;
  const std::string last = "line " + std::to_string(i18n::kMaxProblems + 1) + ": not Label=Text: ?";
  EXPECT_TRUE(text.ends_with("  " + last + "\n  and 3 more\n")) << text;
  EXPECT_FALSE(report.complete());
}

}  // namespace
