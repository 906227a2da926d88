/*
 * Checks the texts a mod brings along in strings.ini and in files for one language such as
 * strings.de.ini. A reader callback is asked for files by name, ModStrings::read parses what it
 * returns into a common set and sets by language, and a lookup tries the language's set before the
 * common one. FakeFiles stands in for the data in most tests. LoadModStringsTest follows the texts
 * through the global catalog to tr, and the last test reads them from a real asset store.
 */
#include "i18n/mod_strings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"
#include "i18n/catalog.h"
#include "i18n/catalog_file.h"
#include "i18n/pseudo.h"
#include "i18n/selection.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"
#include "util/du2_launch.h"

namespace {

using i18n::Language;
using i18n::ModStrings;
using Bytes = std::vector<std::uint8_t>;
using Files = std::map<std::string, std::string>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Files by exact name; records every name asked for.
class FakeFiles {
 public:
  // Copies the texts as raw bytes, so that tests can hand over data that is not valid UTF-8.
  explicit FakeFiles(const Files& files) {
    for (const auto& [name, text] : files) files_.emplace(name, bytes_of(text));
  }

  // The callback captures this object and returns spans into files_, so the FakeFiles must outlive
  // both. A name is recorded before it is looked up, which puts misses into asked() too, and the
  // lookup is case-sensitive, so a name asked in another spelling is not found.
  i18n::ModStringsReader reader() {
    return [this](std::string_view name) -> std::optional<std::span<const std::uint8_t>> {
      asked_.emplace_back(name);
      auto it = files_.find(std::string(name));
      if (it == files_.end()) return std::nullopt;
      return std::span<const std::uint8_t>(it->second);
    };
  }
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::map<std::string, Bytes> files_;
  std::vector<std::string> asked_;
};

struct Logged {
  std::vector<std::string> warnings;
  std::vector<std::string> infos;
};

// Collects both levels in one pass because taking empties the log. A test that needs warnings and
// infos has to keep the result instead of calling this twice.
Logged take_log() {
  Logged logged;
  for (const test_log::Line& line : test_log::capture().take()) {
    if (line.target != "tilmark_i18n::i18n") continue;
    if (line.level == util::log::Level::Warn) logged.warnings.push_back(line.message);
    if (line.level == util::log::Level::Info) logged.infos.push_back(line.message);
  }
  return logged;
}

// Copies the text found, so that cases can compare with nullopt and a label without a text stays
// distinct from one whose text is empty.
std::optional<std::string> text(const ModStrings& strings, std::string_view tag, std::string_view key) {
  const std::string* found = strings.text(tag, key);
  return found ? std::optional<std::string>(*found) : std::nullopt;
}

class ModStringsTest : public ::testing::Test {
 protected:
  void SetUp() override { test_log::capture().take(); }
};

TEST_F(ModStringsTest, DefaultAndPerLanguageSets) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> files;
    std::string tag;
    std::string key;
    std::optional<std::string> expected;
  };
  const std::map<std::string, std::string> common_only = {{"strings.ini", "[Strings]\nGUI:Save=Mod save\n"}};
  const std::map<std::string, std::string> both = {
      {"strings.ini", "[Strings]\nGUI:Save=Mod save\nGUI:Load=Mod load\n"},
      {"strings.de.ini", "[Strings]\ngui:save=Mod speichern\n"},
  };
  const Case cases[] = {
      {"common for en", common_only, "en", "GUI:SAVE", "Mod save"},
      {"common for de", common_only, "de", "GUI:SAVE", "Mod save"},
      {"common for a tag without a file", common_only, "fr", "GUI:SAVE", "Mod save"},
      {"own set wins under its tag", both, "de", "GUI:SAVE", "Mod speichern"},
      {"own set, tag case ignored", both, "DE", "GUI:SAVE", "Mod speichern"},
      {"common under another tag", both, "fr", "GUI:SAVE", "Mod save"},
      {"common under the tag with a set", both, "de", "GUI:LOAD", "Mod load"},
      {"keys are upper case", both, "de", "gui:save", std::nullopt},
      {"unknown label", both, "de", "GUI:QUIT", std::nullopt},
  };
  const std::vector<std::string> tags = {"en", "de", "fr"};
  for (const Case& c : cases) {
    FakeFiles files(c.files);
    ModStrings strings = ModStrings::read(tags, files.reader());
    EXPECT_EQ(text(strings, c.tag, c.key), c.expected) << c.name;
  }
}

TEST_F(ModStringsTest, AsksForEachTagAsTheListSpellsIt) {
  FakeFiles files(Files{{"strings.ini", "[Strings]\nA=a\nB=b\n"}, {"strings.pt-BR.ini", "[Strings]\nA=á\n"}});
  const std::vector<std::string> tags = {"en", "pt-BR", "zh-TW"};
  ModStrings strings = ModStrings::read(tags, files.reader());

  // strings.ini comes first, then one name for each tag in list order, with the tag spelled as in
  // the list.
  EXPECT_EQ(files.asked(),
            (std::vector<std::string>{"strings.ini", "strings.en.ini", "strings.pt-BR.ini", "strings.zh-TW.ini"}));
  // Tags without a file get no entry at all, not an empty one.
  ASSERT_EQ(strings.by_language.size(), 1u);
  EXPECT_EQ(strings.by_language[0].first, "pt-BR");
  EXPECT_EQ(strings.common.size(), 2u);

  // Missing files are silent; one info record per file found.
  Logged logged = take_log();
  EXPECT_TRUE(logged.warnings.empty());
  EXPECT_EQ(logged.infos, (std::vector<std::string>{"strings.ini: 2 labels", "strings.pt-BR.ini: 1 labels"}));
}

TEST_F(ModStringsTest, OnlyStringsIniLogsOnce) {
  FakeFiles files(Files{{"strings.ini", "[Strings]\nGUI:Save=Mod save\n"}});
  const std::vector<std::string> tags = {"en", "de", "ru"};
  ModStrings strings = ModStrings::read(tags, files.reader());
  EXPECT_TRUE(strings.by_language.empty());
  EXPECT_EQ(take_log().infos, std::vector<std::string>{"strings.ini: 1 labels"});
}

// Counting from 1, the lines are: 4 A, 5 the plural B, 6 the line without a label, 7 C, 8 A again
// and 9 the unknown form. A and C remain, which makes 2 labels.
TEST_F(ModStringsTest, DamagedLinesAndPluralEntriesAreSkipped) {
  FakeFiles files(
      Files{{"strings.de.ini",
             "[Language]\nName=Deutsch\n[Strings]\nA=eins\nB[one]={count} Ding\nnot a line\nC=drei\nA=wieder\n"
             "D[lots]=x\n"}});
  const std::vector<std::string> tags = {"de"};
  ModStrings strings = ModStrings::read(tags, files.reader());

  ASSERT_EQ(strings.by_language.size(), 1u);
  const i18n::StringMap& german = strings.by_language[0].second;
  EXPECT_EQ(german.size(), 2u);
  EXPECT_EQ(*i18n::find_text(german, "A"), "wieder");  // the later entry replaces
  EXPECT_EQ(*i18n::find_text(german, "C"), "drei");
  EXPECT_EQ(i18n::find_text(german, "B"), nullptr);
  EXPECT_EQ(i18n::find_text(german, "B[one]"), nullptr);

  Logged logged = take_log();
  EXPECT_EQ(logged.warnings, (std::vector<std::string>{
                                 "strings.de.ini: line 6: not Label=Text: not a line",
                                 "strings.de.ini: line 9: [lots] is not a plural form; use zero, one, two, few, "
                                 "many or other",
                                 "strings.de.ini: line 5: plural forms are not read here; give one text",
                             }));
  EXPECT_EQ(logged.infos, std::vector<std::string>{"strings.de.ini: 2 labels"});
}

TEST_F(ModStringsTest, ProblemsPastTheCapAreCountedInOneWarning) {
  std::string text = "[Strings]\n";
  // Each line is one problem. With kMaxProblems + 5 of them, the first kMaxProblems get a warning
  // of their own and the other 5 share one, hence kMaxProblems + 1 in all.
  for (std::size_t i = 0; i < i18n::kMaxProblems + 5; ++i) text += "-\n";
  FakeFiles files(Files{{"strings.ini", text}});
  (void)ModStrings::read({}, files.reader());
  Logged logged = take_log();
  ASSERT_EQ(logged.warnings.size(), i18n::kMaxProblems + 1);
  EXPECT_EQ(logged.warnings.back(), "strings.ini: and 5 more lines not understood");
}

TEST_F(ModStringsTest, NonUtf8BytesAreRepaired) {
  FakeFiles files(Files{{"strings.ini", "[Strings]\nGUI:Cafe=Caf\xE9!\n"}});
  ModStrings strings = ModStrings::read({}, files.reader());
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. A language file with such a
  // byte is skipped whole, but here the rest of the text is kept and a single warning covers the
  // file.
  EXPECT_EQ(text(strings, "en", "GUI:CAFE"), "Caf\xEF\xBF\xBD!");
  EXPECT_EQ(take_log().warnings,
            std::vector<std::string>{"strings.ini is not UTF-8 text; its other letters are replaced"});
}

// A file that exists but is empty counts as found: it gets an entry and an info record, unlike a
// file that is absent.
TEST_F(ModStringsTest, EmptyFileGivesAnEmptySet) {
  FakeFiles files(Files{{"strings.de.ini", ""}});
  const std::vector<std::string> tags = {"de"};
  ModStrings strings = ModStrings::read(tags, files.reader());
  ASSERT_EQ(strings.by_language.size(), 1u);
  EXPECT_TRUE(strings.by_language[0].second.empty());
  EXPECT_EQ(take_log().infos, std::vector<std::string>{"strings.de.ini: 0 labels"});
}

// The language part needs two or three letters, so "fil" passes while "d" and "deut" do not. Upper
// or lower case makes no difference. The pseudo-language is refused because load_mod_strings does
// not ask for a file of its own.
TEST(ModStringsFile, FollowsTheModPackageRule) {
  for (std::string_view yes : {"strings.ini", "STRINGS.INI", "strings.de.ini", "Strings.DE.ini", "strings.pt-BR.ini",
                               "strings.zh-Hant-TW.ini", "strings.fil.ini", "strings.sr-Latn-RS-1901.ini"}) {
    EXPECT_TRUE(i18n::is_mod_strings_file(yes)) << yes;
  }
  for (std::string_view no : {"strings.qps-ploc.ini", "strings.QPS-PLOC.ini", "strings..ini", "strings.d.ini",
                              "strings.deut.ini", "strings.de-x.ini", "strings.d1.ini", "strings.de.txt",
                              "mystrings.ini", "strings.a-bb-cc-dd-ee.ini", "strings.ini.bak", "strings"}) {
    EXPECT_FALSE(i18n::is_mod_strings_file(no)) << no;
  }
}

// The global catalog with English, German and the pseudo-language, German
// selected and no mod strings.
class LoadModStringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TILM:Back is given in English and not in German, so with German selected it shows the step
    // back to the English text.
    auto english =
        std::make_shared<const Language>(Language::from_file("en", "[Strings]\nTILM:Quit=Quit\nTILM:Back=Back\n"));
    auto german = std::make_shared<const Language>(Language::from_file("de", "[Strings]\nTILM:Quit=Beenden\n"));
    auto pseudo = std::make_shared<const Language>(i18n::pseudo_language(*english));
    i18n::Catalog catalog({english, german, pseudo});
    // Selects by sharing the pointer of the list entry, so the selected language and the listed
    // one are the same object.
    catalog.selected = german;
    i18n::install_catalog(std::move(catalog));
    // Another global switch that an earlier test may have left on; the checks below expect texts
    // from tr, not keys.
    i18n::set_show_string_keys(false);
    test_log::capture().take();
  }
};

TEST_F(LoadModStringsTest, InstallsTheStringsForTheLanguageList) {
  FakeFiles files(Files{{"strings.ini", "[Strings]\nTILM:Back=Mod back\nTILM:Quit=Mod quit\n"},
                        {"strings.de.ini", "[Strings]\nTILM:Quit=Mod beenden\n"},
                        {"strings.qps-ploc.ini", "[Strings]\nTILM:Quit=never read\n"}});
  const std::uint64_t revision = i18n::catalog_revision();
  i18n::load_mod_strings(files.reader());

  // The pseudo-language has no file of its own.
  EXPECT_EQ(files.asked(), (std::vector<std::string>{"strings.ini", "strings.en.ini", "strings.de.ini"}));
  // Loading mod strings leaves the revision alone, so code that watches the revision is not told
  // about them.
  EXPECT_EQ(i18n::catalog_revision(), revision);
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Mod beenden");
  // Common mod text comes before the English text that German would otherwise fall back to.
  EXPECT_EQ(i18n::tr("TILM:Back"), "Mod back");
  ASSERT_TRUE(i18n::select("en"));
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Mod quit");
  ASSERT_TRUE(i18n::select("qps-ploc"));
  // Expects the common mod text in pseudo form. The mod text is plain, so the change has to be
  // applied on the way out, and the strings.qps-ploc.ini offered above has no effect.
  EXPECT_EQ(i18n::tr("TILM:Quit"), i18n::pseudo("Mod quit"));

  // Data without string files leaves no mod strings: the catalog shows again.
  FakeFiles none(Files{});
  // A load replaces the whole earlier set. If it merged instead, the texts of the previous data
  // would still show.
  i18n::load_mod_strings(none.reader());
  ASSERT_TRUE(i18n::select("de"));
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Beenden");
  EXPECT_EQ(i18n::tr("TILM:Back"), "Back");
  EXPECT_TRUE(i18n::catalog()->mod_strings.common.empty());
}

// A MIX archive with a plain newer header: the files back to back.
Bytes mix(const std::vector<std::pair<std::string, std::string>>& files) {
  Bytes out;
  // Both helpers write the low byte first by shifting, so the result does not depend on the byte
  // order of the machine.
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::string body;
  for (const auto& [name, content] : files) body += content;
  u16(0);
  u16(0);
  u16(static_cast<std::uint16_t>(files.size()));
  u32(static_cast<std::uint32_t>(body.size()));
  std::uint32_t offset = 0;
  for (const auto& [name, content] : files) {
    u32(static_cast<std::uint32_t>(assets::mix_hash::mix_id(name)));
    u32(offset);
    u32(static_cast<std::uint32_t>(content.size()));
    offset += static_cast<std::uint32_t>(content.size());
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST_F(ModStringsTest, ReadsThroughTheAssetStore) {
  test_support::TempDir folder;
  const std::filesystem::path game = folder / "game";
  const std::filesystem::path mod = folder / "mod";
  test_support::write_file(game / "du2md.mix",
                           mix({{"strings.ini", "[Strings]\nGUI:Save=Archive save\nGUI:Load=Archive load\n"},
                                {"strings.en.ini", "[Strings]\nGUI:Quit=Archive quit\n"}}));
  test_support::write_file(mod / "strings.DE.ini", "[Strings]\nGUI:Save=Mod speichern\n");
  test_support::write_file(mod / "strings.ini", "[Strings]\nGUI:Load=Mod load\n");

  util::du2_launch::configure({});
  assets::asset_manager::AssetStore::Issues issues;  // the other retail archives are missing
  auto store = assets::asset_manager::AssetStore::open_startup_archives(
      game, mod, assets::asset_manager::MediaArchiveMode::numbered(2), util::onyx_launch::OnyxSetting::Auto, {},
      &issues);
  ASSERT_TRUE(store) << store.error().message();
  // Confirms that the store finds the file before the strings are read. Without this, a store that
  // failed to open the archive would look like a mistake in ModStrings.
  ASSERT_TRUE(store->get_ref("strings.ini").has_value());

  const std::vector<std::string> tags = {"en", "de"};
  // The callback hands out what the store returns, so the store must stay open while read runs.
  ModStrings strings = ModStrings::read(tags, [&](std::string_view name) { return store->get_ref(name); });
  // The mod's loose strings.ini shadows the archive's; strings.DE.ini answers
  // for strings.de.ini; strings.en.ini comes from the archive.
  EXPECT_EQ(text(strings, "de", "GUI:SAVE"), "Mod speichern");
  // Shadowing works on whole files: the mod's strings.ini has no GUI:SAVE, and the "Archive save"
  // of the hidden file is not merged in.
  EXPECT_EQ(text(strings, "en", "GUI:SAVE"), std::nullopt);
  EXPECT_EQ(text(strings, "en", "GUI:LOAD"), "Mod load");
  EXPECT_EQ(text(strings, "en", "GUI:QUIT"), "Archive quit");
  ASSERT_EQ(strings.by_language.size(), 2u);
  EXPECT_EQ(strings.by_language[0].first, "en");
  EXPECT_EQ(strings.by_language[1].first, "de");
}

}  // namespace
