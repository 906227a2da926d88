/*
 * Checks how the language list is put together: the built-in languages, then files from the
 * installed folder, then files from the settings folder, and last a pseudo-language made from the
 * English entry. A file whose tag is already listed takes over that position and any other is
 * appended, so the tests can find languages by index. Cameos and subtitles are looked up beside
 * the files, with the settings folder first.
 */
#include "i18n/languages.h"

#include <gtest/gtest.h>

#include "i18n/english_catalog.h"
#include "i18n/pseudo.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

// The order matters, because the tests below use fixed positions: German 2, Korean 4, Russian 6,
// Swedish 7 and Vietnamese 10. Appended languages start at 13.
const std::vector<std::string> kBuiltinTags = {"en", "ar", "de", "es", "ko",    "pt-BR", "ru",
                                               "sv", "th", "tr", "vi", "zh-CN", "zh-TW"};

std::vector<std::string> tags(const i18n::LanguageList& list) {
  std::vector<std::string> out;
  for (const auto& language : list) out.push_back(language->tag);
  return out;
}

// Empties the whole log, not just the level asked for. Asking for Info and then for Warn would
// find no warnings, so call it once for each stretch of work.
std::vector<std::string> messages(util::log::Level level) {
  std::vector<std::string> out;
  for (const test_log::Line& line : test_log::capture().take()) {
    if (line.level == level && line.target == "tilmark_i18n::i18n") out.push_back(line.message);
  }
  return out;
}

std::vector<std::string> with(std::vector<std::string> list, std::initializer_list<std::string> more) {
  list.insert(list.end(), more);
  return list;
}

TEST(Languages, BuiltInListThenThePseudoLanguage) {
  const i18n::LanguageList list = i18n::languages(std::nullopt, std::nullopt);
  EXPECT_EQ(tags(list), with(kBuiltinTags, {"qps-ploc"}));
  const std::vector<std::string> names = {
      "English", "العربية", "Deutsch",    "Español",  "한국어",  "Português (Brasil)", "Русский", "Svenska",
      "ไทย",     "Türkçe",  "Tiếng Việt", "简体中文", "繁體中文"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(list[i]->name, names[i]);
    EXPECT_EQ(list[i]->right_to_left, list[i]->tag == "ar") << list[i]->tag;
    EXPECT_TRUE(list[i]->cameos.empty());
  }
  // The exact number of English labels; adding or removing a label in the built-in catalog means
  // changing it here.
  EXPECT_EQ(list[0]->strings.size(), 1294u);

  const i18n::Language& pseudo = *list.back();
  EXPECT_TRUE(pseudo.is_pseudo());
  EXPECT_EQ(pseudo.name, i18n::pseudo("Pseudo"));
  EXPECT_EQ(pseudo.strings.size(), list[0]->strings.size());
  // The pseudo text wraps the English one in brackets, puts marks on its letters and pads it, so
  // "OK" stays readable but is clearly not the plain text.
  EXPECT_EQ(pseudo.strings.at("TXT_OK"), "[ÖĶ ~]");
  EXPECT_FALSE(pseudo.right_to_left);
  EXPECT_EQ(pseudo.subtitles, nullptr);
}

TEST(Languages, SettingsFilesReplaceInPlaceOrAppend) {
  TempDir settings;
  write_file(settings / "tilmark.DE.ini", "[Language]\nName=Deutsch (Spieler)\n[Strings]\nTILM:Quit=Ende\n");
  write_file(settings / "tilmark.fr.ini", "[Language]\nName=Français\n[Strings]\nTILM:Quit=Quitter\n");
  write_file(settings / "tilmark.nl.ini", "[Strings]\nTILM:Quit={name} Afsluiten\nTILM:Language={x} Taal\n");
  test_log::capture().take();

  const i18n::LanguageList list = i18n::languages(settings.path(), std::nullopt);
  std::vector<std::string> expected = with(kBuiltinTags, {"fr", "nl", "qps-ploc"});
  // The replaced entry keeps its place but takes the tag as the file name spells it.
  expected[2] = "DE";
  EXPECT_EQ(tags(list), expected);
  EXPECT_EQ(list[2]->name, "Deutsch (Spieler)");
  EXPECT_EQ(list[2]->strings.at("TILM:QUIT"), "Ende");
  EXPECT_EQ(list[14]->name, "nl");  // no Name=: the tag
  EXPECT_FALSE(list[14]->right_to_left);

  std::vector<std::string> infos = messages(util::log::Level::Info);
  // The six records are a check report and a one-line note for each of the three files. The
  // reports contain line ends, so filtering on them leaves the notes.
  std::vector<std::string> plain;
  for (const std::string& line : infos) {
    if (line.find('\n') == std::string::npos) plain.push_back(line);
  }
  EXPECT_EQ(plain, (std::vector<std::string>{"tilmark.DE.ini in the settings folder replaces the shipped one",
                                             "Language fr (Français) from the settings folder",
                                             "Language nl (nl) from the settings folder"}));
  // Each incomplete file's check report, without a final line end.
  ASSERT_EQ(infos.size(), 6u);
  EXPECT_TRUE(infos[0].starts_with("tilmark.DE.ini: Deutsch (Spieler) (DE), plural forms one, other\n")) << infos[0];
  EXPECT_FALSE(infos[0].ends_with("\n"));
}

TEST(Languages, InstalledFilesComeBetweenBuiltInAndSettings) {
  TempDir settings;
  TempDir installed;
  write_file(installed / "tilmark.de.ini", "[Language]\nName=Installiert\n[Strings]\n");
  write_file(installed / "tilmark.sv.ini", "[Language]\nName=Installerad\n[Strings]\n");
  write_file(installed / "tilmark.fi.ini", "[Language]\nName=Suomi\n[Strings]\n");
  write_file(settings / "tilmark.sv.ini", "[Language]\nName=Min svenska\n[Strings]\n");
  // A file that cannot be read replaces nothing, so index 6 is still the built-in Russian.
  write_file(settings / "tilmark.ru.ini", "[Strings]\nTILM:Quit=\xFF\n");  // not UTF-8: the built-in stays
  test_log::capture().take();

  const i18n::LanguageList list = i18n::languages(settings.path(), installed.path());
  EXPECT_EQ(tags(list), with(kBuiltinTags, {"fi", "qps-ploc"}));
  EXPECT_EQ(list[2]->name, "Installiert");
  EXPECT_EQ(list[6]->name, "Русский");
  // Swedish is replaced twice, first by the installed file and then by the settings file, and
  // stays at index 7 throughout. German has an installed file alone and shows that one.
  EXPECT_EQ(list[7]->name, "Min svenska");
  EXPECT_EQ(messages(util::log::Level::Warn),
            std::vector<std::string>{(settings / "tilmark.ru.ini").string() + " is not UTF-8 text; skipped"});
}

TEST(Languages, AnEnglishFileIsThePseudoLanguagesRoot) {
  TempDir settings;
  write_file(settings / "tilmark.en.ini", "[Language]\nName=Mine\n[Strings]\nTILM:Quit=Leave\n");
  const i18n::LanguageList list = i18n::languages(settings.path(), std::nullopt);
  EXPECT_EQ(list.front()->name, "Mine");
  // The file holds one text, and so does the pseudo-language. That shows two things: the
  // pseudo-language is made after the files are read, and a replacing file is not topped up with
  // the built-in texts.
  EXPECT_EQ(list.back()->strings.size(), 1u);
  EXPECT_EQ(list.back()->strings.at("TILM:QUIT"), i18n::pseudo("Leave"));
}

TEST(Languages, CompanionsFromTheSettingsThenTheInstalledFolder) {
  TempDir settings;
  TempDir installed;
  // Joined from std::string parts because the data ends in zero bytes; a single character literal
  // would be cut at the first of them.
  const std::string cameos = std::string("QCL1") + '\x0C' + "adogicon.shp" + '\x30' + std::string(4, '\0');
  write_file(settings / "tilmark.ko.cameos", cameos);
  // Must stay unused, since the settings folder has a cameo file for the same tag. The subtitles
  // still come from the installed folder, as each kind of companion is looked up separately.
  write_file(installed / "tilmark.ko.cameos", "QCL0");
  write_file(installed / "tilmark.ko.subtitles.txt", "\xFF\xFE");
  write_file(installed / "tilmark.vi.cameos", "QCL1\x01");  // damaged
  test_log::capture().take();

  const i18n::LanguageList list = i18n::languages(settings.path(), installed.path());
  const i18n::Language& korean = *list[4];
  EXPECT_EQ(korean.cameos.size(), 1u);
  EXPECT_TRUE(korean.cameos.contains("adogicon.shp"));
  ASSERT_NE(korean.subtitles, nullptr);
  // Subtitles are handed on as raw bytes: FF FE is not UTF-8, yet it arrives unchanged and without
  // a warning.
  EXPECT_EQ(*korean.subtitles, assets::shared_bytes::ByteBuffer({0xFF, 0xFE}));
  EXPECT_TRUE(list[10]->cameos.empty());
  EXPECT_EQ(list[10]->strings.at("TILM:QUIT"), "Thoát");  // its texts are unaffected
  EXPECT_EQ(messages(util::log::Level::Warn), std::vector<std::string>{"tilmark.vi.cameos is damaged; skipped"});
}

// The result says whether an entry was replaced. "PT-br" takes the place and the spelling of
// "pt-BR" and gives true; "pt" equals no whole tag, so it is appended and gives false.
TEST(Languages, PlaceLanguageMatchesTagsIgnoringAsciiCase) {
  auto make = [](std::string_view tag) {
    return std::make_shared<const i18n::Language>(i18n::Language::from_file(tag, "[Strings]\n"));
  };
  i18n::LanguageList list = {make("en"), make("pt-BR")};
  EXPECT_TRUE(i18n::place_language(list, make("PT-br")));
  EXPECT_FALSE(i18n::place_language(list, make("pt")));
  EXPECT_EQ(tags(list), (std::vector<std::string>{"en", "PT-br", "pt"}));
}

}  // namespace
