/*
 * Checks which text a game string table answers with once a catalog has been applied to it. The
 * fixture keeps three languages, and its select() installs a new global catalog built from them; a
 * test then applies that to a small table and looks labels up. The catalog and the string-key view
 * are global state shared by the tests, so SetUp puts both into a known condition and TearDown
 * withdraws the view.
 */
#include "i18n/apply_catalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/csf_file.h"
#include "catalog_fixtures.h"
#include "i18n/catalog.h"
#include "i18n/pseudo.h"

namespace {

using catalog_test::language;
using catalog_test::string_table;
using i18n::Language;

// The labels are picked to fall to different sources: German translates only GUI:Save, English
// only GUI:Quit, and neither has GUI:Load or Name:Tank.
assets::csf_file::CsfFile game_table() {
  return string_table({{"GUI:Save", u"Save"}, {"GUI:Load", u"Load"}, {"GUI:Quit", u"Quit"}, {"Name:Tank", u"Tank"}});
}

// The text of GUI:Quit differs from the table's own "Quit", so a test can tell which of the two
// was used.
constexpr std::string_view kEnglish =
    "[Strings]\n"
    "TILM:Hello=Hello\n"
    "GUI:Quit=Quit the game\n"
    "TILM:Files[one]={count} file\n"
    "TILM:Files[other]={count} files\n";

constexpr std::string_view kGerman =
    "[Strings]\n"
    "GUI:Save=Speichern\n"
    "TILM:Files[one]={count} Datei\n";

// Keys go in as written, and of two equal keys the first stays. The language is filed as "DE"
// while the catalog's tag is "de", so the German expectations also need tags to match in either
// case.
i18n::ModStrings mod_strings(std::vector<std::pair<std::string, std::string>> common,
                             std::vector<std::pair<std::string, std::string>> german) {
  i18n::ModStrings strings;
  for (auto& [key, text] : common) strings.common.emplace(key, text);
  i18n::StringMap own;
  for (auto& [key, text] : german) own.emplace(key, text);
  strings.by_language.emplace_back("DE", std::move(own));
  return strings;
}

// English, German and the pseudo-language in the global catalog; the
// string-key view allowed and off.
class ApplyCatalogTest : public ::testing::Test {
 protected:
  // english_ has to exist before the pseudo-language is made from it. Allowing the view does not
  // turn it on: the first toggle in a test is expected to return true.
  void SetUp() override {
    english_ = language("en", kEnglish);
    german_ = language("de", kGerman);
    pseudo_ = std::make_shared<const Language>(i18n::pseudo_language(*english_));
    select(german_);
    i18n::set_show_string_keys(true);
  }
  void TearDown() override { i18n::set_show_string_keys(false); }

  // Each call starts from an empty set of mod strings, so those of an earlier call are gone unless
  // they are passed again.
  void select(std::shared_ptr<const Language> selected, i18n::ModStrings mods = {}) {
    i18n::Catalog catalog({english_, german_, pseudo_});
    catalog.selected = std::move(selected);
    catalog.mod_strings = std::move(mods);
    i18n::install_catalog(std::move(catalog));
  }

  // The labels take in translated, table-only, English-only, plural, mod-only and unknown ones,
  // and one in two spellings, so comparing two of these lists covers hits, fallbacks and misses
  // together.
  static std::vector<std::string> answers(const assets::csf_file::CsfFile& table) {
    std::vector<std::string> out;
    for (std::string_view label : {"GUI:Save", "GUI:Load", "GUI:Quit", "Name:Tank", "TILM:Hello", "tilm:hello",
                                   "TILM:Files[one]", "TILM:FILES[one]", "TILM:Files", "Mod:Only", "GUI:Nowhere"}) {
      out.push_back(table.text(label).into_string());
    }
    return out;
  }

  std::shared_ptr<const Language> english_, german_, pseudo_;
};

TEST_F(ApplyCatalogTest, SelectedLanguageThenOwnTextThenEnglish) {
  assets::csf_file::CsfFile table = game_table();
  i18n::apply(table);
  EXPECT_EQ(table.text("GUI:Save"), "Speichern");
  EXPECT_EQ(table.text("gui:save"), "Speichern");
  EXPECT_EQ(table.text("GUI:Load"), "Load");     // German lacks it: the table's own
  EXPECT_EQ(table.text("GUI:Quit"), "Quit");     // English only falls back
  EXPECT_EQ(table.text("TILM:Hello"), "Hello");  // neither table nor German: English
  EXPECT_EQ(table.text("GUI:Nowhere"), "MISSING:'GUI:Nowhere'");

  // With English selected its texts override the table's own.
  select(english_);
  // The table still carries the German application. English has no GUI:Save, so the "Save" below
  // shows that "Speichern" was dropped and the table's own text came back.
  i18n::apply(table);
  EXPECT_EQ(table.text("GUI:Quit"), "Quit the game");
  EXPECT_EQ(table.text("GUI:Save"), "Save");
}

// Run under each language because they hold different forms: English and the pseudo-language have
// [one] and [other], German only [one].
TEST_F(ApplyCatalogTest, PluralEntriesNeverReachTheTable) {
  for (const auto& selected : {english_, german_, pseudo_}) {
    select(selected);
    assets::csf_file::CsfFile table = game_table();
    i18n::apply(table);
    EXPECT_EQ(table.text("TILM:Files[one]"), "MISSING:'TILM:Files[one]'") << selected->tag;
    EXPECT_EQ(table.text("TILM:Files[other]"), "MISSING:'TILM:Files[other]'") << selected->tag;
    EXPECT_EQ(table.text("TILM:Files"), "MISSING:'TILM:Files'") << selected->tag;
  }
  // Nor in the string-key view.
  ASSERT_TRUE(i18n::toggle_string_keys());
  // The pseudo-language, last in the loop, is still the selected one here.
  assets::csf_file::CsfFile table = game_table();
  i18n::apply(table);
  EXPECT_EQ(table.text("TILM:Files[one]"), "MISSING:'TILM:Files[one]'");
}

TEST_F(ApplyCatalogTest, ApplyingAgainStartsAfresh) {
  select(german_, mod_strings({{"MOD:ONLY", "from the mod"}}, {}));
  // once is the yardstick: a second application to twice must not change a single answer.
  assets::csf_file::CsfFile once = game_table();
  i18n::apply(once);
  assets::csf_file::CsfFile twice = game_table();
  i18n::apply(twice);
  i18n::apply(twice);
  EXPECT_EQ(answers(twice), answers(once));
  EXPECT_EQ(twice.text("Mod:Only"), "from the mod");

  // Layers of an earlier application do not survive the next one.
  select(english_);
  // Installed without mod strings, so Mod:Only has no source left and must be reported missing.
  i18n::apply(twice);
  EXPECT_EQ(twice.text("GUI:Save"), "Save");
  EXPECT_EQ(twice.text("Mod:Only"), "MISSING:'Mod:Only'");
}

TEST_F(ApplyCatalogTest, StringKeyViewShowsUpperCaseLabels) {
  select(german_, mod_strings({{"MOD:ONLY", "from the mod"}}, {{"MOD:GERMAN", "Deutsch"}}));
  assets::csf_file::CsfFile table = game_table();
  // Taken before the view is switched on and compared again after it is switched off, to show that
  // the round trip leaves no label behind as a text.
  const std::vector<std::string> texts = [&] {
    i18n::apply(table);
    return answers(table);
  }();

  ASSERT_TRUE(i18n::toggle_string_keys());
  i18n::apply(table);
  EXPECT_EQ(table.text("GUI:Save"), "GUI:SAVE");
  EXPECT_EQ(table.text("gui:load"), "GUI:LOAD");  // the table's own, not in any catalog
  EXPECT_EQ(table.text("Name:Tank"), "NAME:TANK");
  EXPECT_EQ(table.text("TILM:Hello"), "TILM:HELLO");  // English only
  EXPECT_EQ(table.text("Mod:Only"), "MOD:ONLY");
  EXPECT_EQ(table.text("mod:german"), "MOD:GERMAN");
  // Only labels that have a text somewhere are shown as keys; an unknown one is still reported
  // missing.
  EXPECT_EQ(table.text("GUI:Nowhere"), "MISSING:'GUI:Nowhere'");

  ASSERT_FALSE(i18n::toggle_string_keys());
  i18n::apply(table);
  EXPECT_EQ(answers(table), texts);
}

// The expected texts come from pseudo() itself, so what is tested is which source text was used
// and that it was converted exactly once. Table and mod texts are converted during the
// application, while the pseudo-language's own were converted when it was made.
TEST_F(ApplyCatalogTest, PseudoLanguage) {
  select(pseudo_, mod_strings({{"MOD:ONLY", "Mod text"}}, {}));
  assets::csf_file::CsfFile table = game_table();
  i18n::apply(table);
  EXPECT_EQ(table.text("Name:Tank"), i18n::pseudo("Tank"));  // only the table has it
  EXPECT_EQ(table.text("GUI:Load"), i18n::pseudo("Load"));
  EXPECT_EQ(table.text("GUI:Quit"), i18n::pseudo("Quit the game"));  // the pseudo-language's own
  EXPECT_EQ(table.text("TILM:Hello"), i18n::pseudo("Hello"));
  EXPECT_EQ(table.text("Mod:Only"), i18n::pseudo("Mod text"));
}

TEST_F(ApplyCatalogTest, ModStringsPrecedence) {
  struct Case {
    std::string label;
    std::string expected;
  };
  // GUI:SAVE has a text in both mod sets, in the German catalog and in the table, so its answer
  // shows the whole order. "ODD]" ends like a plural label.
  select(german_, mod_strings({{"GUI:SAVE", "mod default save"},
                               {"GUI:LOAD", "mod default load"},
                               {"NAME:TANK", "mod default tank"},
                               {"ODD]", "kept"}},
                              {{"GUI:SAVE", "mod German save"}, {"GUI:QUIT", "mod German quit"}}));
  const Case cases[] = {
      {"GUI:Save", "mod German save"},  // beats the mod default and the German catalog
      {"GUI:Load", "mod default load"},
      {"GUI:Quit", "mod German quit"},
      {"Name:Tank", "mod default tank"},
      {"TILM:Hello", "Hello"},
      {"odd]", "kept"},  // mod keys are not filtered
  };
  assets::csf_file::CsfFile table = game_table();
  i18n::apply(table);
  for (const Case& c : cases) EXPECT_EQ(table.text(c.label), c.expected) << c.label;

  // The German set counts only under German.
  select(english_, mod_strings({{"GUI:SAVE", "mod default save"}}, {{"GUI:SAVE", "mod German save"}}));
  i18n::apply(table);
  EXPECT_EQ(table.text("GUI:Save"), "mod default save");
}

TEST_F(ApplyCatalogTest, ApplyCatalogTakesTheCatalogGiven) {
  // held is never installed. The global view is off, so the upper-case label below can only come
  // from the arguments.
  i18n::Catalog held({english_, german_});
  held.selected = german_;
  assets::csf_file::CsfFile table = game_table();
  i18n::apply_catalog(held, true, table);
  EXPECT_EQ(table.text("GUI:Save"), "GUI:SAVE");
  // The same table again: the labels written by the call before must give way to texts.
  i18n::apply_catalog(held, false, table);
  EXPECT_EQ(table.text("GUI:Save"), "Speichern");
}

}  // namespace
