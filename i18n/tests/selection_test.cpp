/*
 * Follows the choice of interface language from init and select to the texts, menu and subtitle
 * file read afterwards. The catalog, its revision and the captured log outlive a single test, so
 * each test calls init itself, and those that check log lines empty the capture beforehand. The
 * helpers reduce log lines and menu entries to plain lists that can be compared whole.
 */
#include "i18n/selection.h"

#include <gtest/gtest.h>

#include "i18n/catalog.h"
#include "i18n/pseudo.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

using test_support::TempDir;
using test_support::write_file;

// Taking the lines empties the capture, so lines of other levels are dropped too: a test that
// wants two levels from one action cannot call this twice.
std::vector<std::string> messages(util::log::Level level) {
  std::vector<std::string> out;
  for (const test_log::Line& line : test_log::capture().take()) {
    if (line.level == level && line.target == "tilmark_i18n::i18n") out.push_back(line.message);
  }
  return out;
}

std::vector<std::string> choice_tags() {
  std::vector<std::string> out;
  for (const i18n::LanguageChoice& choice : i18n::choices()) out.push_back(choice.tag);
  return out;
}

std::string init(std::optional<std::string> preferred, std::vector<std::string> system = {},
                 const std::optional<std::filesystem::path>& settings = std::nullopt) {
  return i18n::init(settings, preferred, system);
}

TEST(Selection, PreferredTagThenTheSystemThenEnglish) {
  struct Case {
    std::optional<std::string> preferred;
    std::vector<std::string> system;
    std::string chosen;
  };
  // A preferred tag is trimmed, matched without regard to case, and wins over the system list.
  // System tags are tried in order, each also by its base language: fr-FR finds nothing, then
  // pt-PT settles for pt-BR. In the same way zh-HK reaches zh-TW before de is tried.
  const Case cases[] = {
      {" de\t", {"ru"}, "de"},
      {"ZH-tw", {}, "zh-TW"},
      {"qps-ploc", {}, "qps-ploc"},  // the whole list is searched for a preferred tag
      {std::nullopt, {"fr-FR", "pt-PT"}, "pt-BR"},
      {std::nullopt, {"fr-FR"}, "en"},
      {std::nullopt, {"qps-ploc"}, "en"},  // the system never chooses the pseudo-language
      {std::nullopt, {"zh-HK", "de"}, "zh-TW"},
      {std::nullopt, {"sv_SE.UTF-8"}, "sv"},
      {std::nullopt, {}, "en"},
  };
  for (const Case& c : cases) {
    // Drops what earlier cases logged, so that the last Info line below comes from this init.
    test_log::capture().take();
    EXPECT_EQ(init(c.preferred, c.system), c.chosen) << c.chosen;
    EXPECT_EQ(i18n::selected_language(), c.chosen);
    std::vector<std::string> infos = messages(util::log::Level::Info);
    ASSERT_FALSE(infos.empty());
    EXPECT_TRUE(infos.back().starts_with("Interface language: " + c.chosen + " (")) << infos.back();
  }
}

TEST(Selection, UnknownPreferredTagWarnsAndFollowsTheSystem) {
  test_log::capture().take();
  EXPECT_EQ(init(" xx ", {"de-AT"}), "de");
  // The warning quotes the setting untrimmed, hence the double space before "has".
  EXPECT_EQ(messages(util::log::Level::Warn),
            std::vector<std::string>{"[TILM] Language= xx  has no language file; following the system"});
}

TEST(Selection, InitReplacesTheWholeCatalogAndAdvancesTheRevision) {
  init("en");
  // A mod string wins over the language's own text, and its upper-case key is found from the
  // mixed-case TILM:Quit. Once init has run again the German text shows, which proves that the mod
  // strings went with the old catalog.
  i18n::write_catalog()->mod_strings.common.emplace("TILM:QUIT", "Mod quit");
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Mod quit");
  const std::uint64_t before = i18n::catalog_revision();
  init("de");
  EXPECT_EQ(i18n::catalog_revision(), before + 1);
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Beenden");
  // Thirteen languages are offered without a settings folder, and qps-ploc makes 14 although the
  // menu hides it.
  EXPECT_EQ(i18n::catalog()->languages.size(), 14u);
}

TEST(Selection, SettingsFolderLanguagesAreOffered) {
  TempDir settings;
  write_file(settings / "tilmark.fr.ini", "[Language]\nName=Français\n[Strings]\nTILM:Quit=Quitter\n");
  // French comes only from the file written above; fr-CA falls back to it by its base language.
  EXPECT_EQ(init(std::nullopt, {"fr-CA"}, settings.path()), "fr");
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Quitter");
}

TEST(Selection, SelectSwitchesByTag) {
  init(std::nullopt);
  std::uint64_t revision = i18n::catalog_revision();
  test_log::capture().take();

  // A failed select must change nothing: neither the revision, nor the language, nor the log.
  EXPECT_FALSE(i18n::select("xx"));
  EXPECT_EQ(i18n::catalog_revision(), revision);
  EXPECT_EQ(i18n::selected_language(), "en");
  EXPECT_TRUE(messages(util::log::Level::Info).empty());

  EXPECT_TRUE(i18n::select(" Ar "));
  EXPECT_EQ(i18n::catalog_revision(), revision + 1);
  EXPECT_EQ(messages(util::log::Level::Info), std::vector<std::string>{"Interface language: ar (العربية)"});
  const i18n::InterfaceLanguage arabic = i18n::interface_language();
  EXPECT_EQ(arabic.tag, "ar");
  EXPECT_TRUE(arabic.right_to_left);
  EXPECT_EQ(arabic.revision, revision + 1);

  EXPECT_TRUE(i18n::select("qps-ploc"));
  EXPECT_EQ(i18n::tr("TXT_OK"), "[ÖĶ ~]");
  EXPECT_FALSE(i18n::interface_language().right_to_left);
}

TEST(Selection, MenuPutsEnglishFirstAndShowsThePseudoLanguageOnlyWhenCurrent) {
  TempDir settings;
  write_file(settings / "tilmark.af.ini", "[Language]\nName=Afrikaans\n[Strings]\n");
  init(std::nullopt, {}, settings.path());
  // After English the order is by tag, not by name. Afrikaans comes from the settings folder and
  // takes its sorted place among the others.
  const std::vector<std::string> builtin = {"en", "af", "ar", "de", "es", "ko",    "pt-BR",
                                            "ru", "sv", "th", "tr", "vi", "zh-CN", "zh-TW"};
  EXPECT_EQ(choice_tags(), builtin);
  EXPECT_EQ(i18n::choices()[1], (i18n::LanguageChoice{"af", "Afrikaans"}));

  ASSERT_TRUE(i18n::select("qps-ploc"));
  std::vector<std::string> with_pseudo = builtin;
  with_pseudo.insert(with_pseudo.begin() + 7, "qps-ploc");  // between pt-BR and ru
  EXPECT_EQ(choice_tags(), with_pseudo);
  EXPECT_EQ(i18n::choices()[7].name, i18n::pseudo("Pseudo"));
}

TEST(Selection, SubtitleFileIsShared) {
  TempDir settings;
  // These two bytes are not valid UTF-8, so the test also shows that the file is handed out as raw
  // bytes.
  write_file(settings / "tilmark.th.subtitles.txt", "\xFF\xFE");
  init("th", {}, settings.path());
  assets::shared_bytes::SharedBuffer first = i18n::subtitle_file();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, assets::shared_bytes::ByteBuffer({0xFF, 0xFE}));
  EXPECT_EQ(i18n::subtitle_file(), first);
  ASSERT_TRUE(i18n::select("de"));
  EXPECT_EQ(i18n::subtitle_file(), nullptr);
  EXPECT_EQ(*first, assets::shared_bytes::ByteBuffer({0xFF, 0xFE}));  // still held by its reader
}

}  // namespace
