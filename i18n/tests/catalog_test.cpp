/*
 * Tests how the installed string catalog answers lookups. The fixture installs a new catalog
 * before each of its tests, and a test may then replace it or change it through write access. A
 * lookup tries the mod strings for the selected language, the common mod strings, the selected
 * language and then English, and tr turns a miss into a MISSING text. The installed catalog, the
 * string-key view and the revision are global state, so a test must not depend on what another one
 * left there.
 */
#include "i18n/catalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/csf_file.h"
#include "catalog_fixtures.h"
#include "i18n/english_catalog.h"
#include "i18n/pseudo.h"

namespace {

using catalog_test::language;
using catalog_test::string_table;
using i18n::Language;

// Installs English (a small catalog, or the built-in one) and German, with
// German selected, and the string-key view off.
class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The English table holds each label these tests translate, while German holds Back alone, so
    // Download shows the fallback to English. The two German Back entries differ in case and share
    // one key, where the later one wins.
    english_ = language("en",
                        "[Language]\nName=English\n[Strings]\n"
                        "TILM:Download=Download\nTILM:Back=Back\nTILM:Hello=Hello, {name}!\n"
                        "TILM:Files[one]={count} file\nTILM:Files[other]={count} files\n");
    german_ = language("de", "[Language]\nName=Deutsch\n[Strings]\nTILM:Back=Zurück\ntilm:back=Zurück!\n");
    install({english_, german_}, german_);
    i18n::set_show_string_keys(false);
  }
  // The view outlives the fixture object. Left on, it would make later lookups return labels
  // instead of texts.
  void TearDown() override { i18n::set_show_string_keys(false); }

  // Builds a new catalog on each call, so leaving out mods also drops those of an earlier install.
  // The selected language is passed apart from the list, and English goes first in it.
  void install(std::vector<std::shared_ptr<const Language>> list, std::shared_ptr<const Language> selected,
               i18n::ModStrings mods = {}) {
    i18n::Catalog catalog(std::move(list));
    catalog.selected = std::move(selected);
    catalog.mod_strings = std::move(mods);
    i18n::install_catalog(std::move(catalog));
  }

  // Kept as members so that a test can install the same two languages again with other mods or
  // another selection.
  std::shared_ptr<const Language> english_;
  std::shared_ptr<const Language> german_;
};

TEST_F(CatalogTest, SelectedThenEnglishThenNothing) {
  EXPECT_EQ(i18n::lookup_text("TILM:Back"), "Zurück!");  // the later of two entries
  // Case does not matter in a label: this reaches the same entry as TILM:Back.
  EXPECT_EQ(i18n::lookup_text("tilm:BACK"), "Zurück!");
  EXPECT_EQ(i18n::lookup_text("TILM:Download"), "Download");
  EXPECT_EQ(i18n::find("TILM:Nowhere"), std::nullopt);
  // Counted entries are not found by their plain label.
  EXPECT_EQ(i18n::find("TILM:Files"), std::nullopt);
}

TEST_F(CatalogTest, ModStringsComeFirst) {
  i18n::ModStrings mods;
  // The keys are stored in upper case, and the lookup of TILM:Back below still finds this one.
  mods.common.emplace("TILM:BACK", "Mod back");
  mods.common.emplace("TILM:DOWNLOAD", "Mod download");
  i18n::StringMap for_german;
  for_german.emplace("TILM:DOWNLOAD", "Mod-Download");
  // The tag is written DE here but the language is de, so this also shows that tags match without
  // regard to case.
  mods.by_language.emplace_back("DE", std::move(for_german));
  install({english_, german_}, german_, std::move(mods));

  // Back exists only in the common set, which still beats the German file. Download is in both mod
  // sets, and the one for the language wins.
  EXPECT_EQ(i18n::tr("TILM:Back"), "Mod back");
  EXPECT_EQ(i18n::tr("TILM:Download"), "Mod-Download");
}

// The search stops at the first set whose tag matches. TILM:B is in the second de set, yet the
// answer comes from the common strings, and a label in neither place gives a null pointer.
TEST_F(CatalogTest, ModStringsConsultOnlyTheFirstSetOfATag) {
  i18n::ModStrings mods;
  i18n::StringMap first;
  first.emplace("TILM:A", "first");
  i18n::StringMap second;
  second.emplace("TILM:B", "second");
  mods.by_language.emplace_back("de", std::move(first));
  mods.by_language.emplace_back("de", std::move(second));
  mods.common.emplace("TILM:B", "common");
  EXPECT_EQ(*mods.text("De", "TILM:A"), "first");
  EXPECT_EQ(*mods.text("de", "TILM:B"), "common");
  EXPECT_EQ(mods.text("de", "TILM:C"), nullptr);
}

TEST_F(CatalogTest, PseudoLanguagePseudoLocalisesModStrings) {
  auto pseudo = std::make_shared<const Language>(i18n::pseudo_language(*english_));
  i18n::ModStrings mods;
  mods.common.emplace("TILM:BACK", "Mod");
  install({english_, pseudo}, pseudo, std::move(mods));
  // The mod supplies plain "Mod", which is accented and padded at lookup because the selected
  // language is the pseudo one. Download has no mod string and comes from the pseudo language's
  // own table.
  EXPECT_EQ(i18n::tr("TILM:Back"), "[Ṁöð ~~]");
  EXPECT_EQ(i18n::tr("TILM:Download"), i18n::pseudo("Download"));
}

TEST_F(CatalogTest, TrGivesMissingWithTheLabelAsWritten) {
  EXPECT_EQ(i18n::tr("TILM:nowhere"), "MISSING:'TILM:nowhere'");
  EXPECT_EQ(i18n::missing("x y"), "MISSING:'x y'");
  EXPECT_EQ(i18n::tr_fill("TILM:Hello", {{"name", "Marta"}}), "Hello, Marta!");
  // Filling also runs over the MISSING text, so {x} inside the unknown label becomes 1.
  EXPECT_EQ(i18n::tr_fill("TILM:Gone {x}", {{"x", 1}}), "MISSING:'TILM:Gone 1'");
}

// The prefix must be TILM: in capitals with its colon. "TILM" is too short and gives the fallback,
// while "TILM:" alone qualifies, is looked up and is reported missing. Other labels give the
// fallback here because no string table is passed.
TEST_F(CatalogTest, LabelAsksTheCatalogOnlyForExactTilmPrefix) {
  EXPECT_EQ(i18n::label("TILM:Back", "fallback"), "Zurück!");
  EXPECT_EQ(i18n::label("TILM:Unknown", "fallback"), "MISSING:'TILM:Unknown'");
  EXPECT_EQ(i18n::label("GUI:Ok", "OK"), "OK");
  EXPECT_EQ(i18n::label("tilm:Back", "fallback"), "fallback");
  EXPECT_EQ(i18n::label("Tilm:Back", "fallback"), "fallback");
  EXPECT_EQ(i18n::label("TILM", "short"), "short");
  EXPECT_EQ(i18n::label("TILM:", "empty"), "MISSING:'TILM:'");
}

TEST_F(CatalogTest, LabelAsksTheStringTableForGameLabels) {
  // The table has its own TILM:Back to show who answers: the exact prefix goes to the catalog, but
  // tilm:Back goes to the table, which ignores case.
  assets::csf_file::CsfFile table = string_table({{"GUI:Ok", u"Okay"}, {"TILM:Back", u"from the table"}});
  table.set_override("GUI:Cancel", "Abbrechen");
  EXPECT_EQ(i18n::label(&table, "gui:ok", "fallback"), "Okay");
  EXPECT_EQ(i18n::label(&table, "GUI:Cancel", "fallback"), "Abbrechen");
  // With a table present, an unknown label is reported as missing. The fallback is used only when
  // the table pointer is null.
  EXPECT_EQ(i18n::label(&table, "GUI:Nowhere", "fallback"), "MISSING:'GUI:Nowhere'");
  EXPECT_EQ(i18n::label(&table, "TILM:Back", "fallback"), "Zurück!");
  EXPECT_EQ(i18n::label(&table, "tilm:Back", "fallback"), "from the table");
  EXPECT_EQ(i18n::label(nullptr, "GUI:Ok", "fallback"), "fallback");

  i18n::set_show_string_keys(true);
  ASSERT_TRUE(i18n::toggle_string_keys());
  EXPECT_EQ(i18n::label(&table, "gui:ok", "fallback"), "GUI:OK");
}

// Two states are involved: whether the view is allowed, and whether it is on. Toggling returns the
// new on state, and stays false while the view is not allowed.
TEST_F(CatalogTest, StringKeyView) {
  // Not allowed: toggling changes nothing.
  EXPECT_FALSE(i18n::toggle_string_keys());
  EXPECT_FALSE(i18n::show_string_keys());

  i18n::set_show_string_keys(true);
  EXPECT_TRUE(i18n::string_keys_enabled());
  EXPECT_FALSE(i18n::show_string_keys());
  EXPECT_TRUE(i18n::toggle_string_keys());
  EXPECT_TRUE(i18n::show_string_keys());
  EXPECT_EQ(i18n::tr("tilm:back"), "TILM:BACK");
  // The label comes back in upper case and the values are not filled in.
  EXPECT_EQ(i18n::tr_fill("tilm:hello", {{"name", "x"}}), "TILM:HELLO");
  EXPECT_EQ(i18n::label("gui:ok", "OK"), "GUI:OK");
  EXPECT_FALSE(i18n::toggle_string_keys());
  EXPECT_FALSE(i18n::show_string_keys());
  EXPECT_EQ(i18n::tr("tilm:back"), "Zurück!");

  // Setting it again shows texts until the next toggle.
  EXPECT_TRUE(i18n::toggle_string_keys());
  i18n::set_show_string_keys(true);
  EXPECT_FALSE(i18n::show_string_keys());
}

TEST_F(CatalogTest, RevisionOnlyGrows) {
  // The counter is shared by the whole process, so the test compares with a value read beforehand
  // and not with a fixed number.
  std::uint64_t before = i18n::catalog_revision();
  i18n::advance_catalog_revision();
  EXPECT_EQ(i18n::catalog_revision(), before + 1);
}

TEST_F(CatalogTest, WriteAccessChangesTheSelection) {
  {
    i18n::CatalogWriteAccess access = i18n::write_catalog();
    access->selected = access->languages.front();
  }
  EXPECT_EQ(i18n::tr("TILM:Back"), "Back");
}

TEST_F(CatalogTest, ReadersSeeOneCatalogOrTheOther) {
  // The writer swaps catalogs 200 times, selecting German for odd i and English for even i, while
  // this thread keeps reading. Each read must give one of the two whole texts. The flag is set
  // after the last install and ends the reading loop.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) install({english_, german_}, (i % 2) ? german_ : english_);
    stop = true;
  });
  while (!stop) {
    std::string text = i18n::tr("TILM:Back");
    ASSERT_TRUE(text == "Back" || text == "Zurück!") << text;
  }
  writer.join();
}

TEST(CatalogDeath, EmptyLanguageListIsAProgrammingError) {
  // The constructor must end the process, so gtest runs it in a child process and matches the
  // message it prints.
  EXPECT_DEATH(i18n::Catalog(std::vector<std::shared_ptr<const Language>>{}), "at least the English language");
}

TEST(LanguageFromFile, NameDefaultsToTheTag) {
  Language plain = Language::from_file("pt-BR", "[Strings]\nTILM:A=a\n");
  EXPECT_EQ(plain.name, "pt-BR");
  EXPECT_FALSE(plain.is_pseudo());
  EXPECT_FALSE(plain.right_to_left);
  // The Latin letter inside {x} does not count towards the direction, so this text still reads
  // right to left.
  Language arabic = Language::from_file("ar", "[Language]\nName=العربية\n[Strings]\nTILM:A={x} مرحبا\n");
  EXPECT_EQ(arabic.name, "العربية");
  EXPECT_TRUE(arabic.right_to_left);
  EXPECT_TRUE(Language::from_file("qps-ploc", "").is_pseudo());
  // Unlike the tags of mod strings, the pseudo tag is compared with its exact case.
  EXPECT_FALSE(Language::from_file("QPS-PLOC", "").is_pseudo());
}

}  // namespace
