/*
 * Pins down the contents of the built-in English catalog: that it parses without problems, how
 * many entries and counted texts it has, which placeholders the counted texts carry, and the exact
 * wording of some texts. The tests only read the parsed catalog, so they can run in any order.
 * Changing an English text or adding a label can require new numbers or strings here.
 */
#include "i18n/english_catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "i18n/fill.h"

namespace {

TEST(EnglishCatalog, ParsesCompleteAndWithoutProblems) {
  const i18n::FileContents& english = i18n::english_catalog();
  EXPECT_TRUE(english.problems.empty());
  EXPECT_EQ(english.name, "English");
  // Stops the test on a wrong count, since the totals below depend on it.
  ASSERT_EQ(english.entries.size(), 1294u);

  std::set<std::string> keys;
  std::size_t tilm = 0;
  std::map<std::string, std::set<std::string>> counted;
  for (const i18n::Entry& entry : english.entries) {
    keys.insert(entry.key());
    if (entry.label.starts_with("TILM:")) ++tilm;
    if (entry.form) counted[entry.label].insert(std::string(i18n::plural_form_name(*entry.form)));
  }
  // As many distinct keys as entries means that no key is used twice; a duplicate would make the
  // set smaller.
  EXPECT_EQ(keys.size(), 1294u);
  // The remaining 1294 - 1279 = 15 entries are the game's own labels, listed in the next test.
  EXPECT_EQ(tilm, 1279u);
  EXPECT_EQ(counted.size(), 21u);
  // English distinguishes just these two forms, so each counted text must have both and no other.
  for (const auto& [label, forms] : counted) EXPECT_EQ(forms, (std::set<std::string>{"one", "other"})) << label;
}

TEST(EnglishCatalog, GameStringTableTextsInOrder) {
  const std::pair<const char*, const char*> expected[] = {
      {"GUI:Save", "Save"},
      {"GUI:Back", "Back"},
      {"GUI:SaveMission", "Save Mission"},
      {"TXT_EMPTY_SLOT", "[EMPTY SLOT]"},
      {"TXT_CONFIRM_SAVE", "Overwrite the existing saved game?"},
      {"TXT_YES", "Yes"},
      {"TXT_NO", "No"},
      {"TXT_OK", "OK"},
      {"TXT_MUSTENTER_DESCRIPTION", "Enter a description for the saved game."},
      {"GUI:Load", "Load"},
      {"GUI:LoadMissionMenu", "Load Mission"},
      {"GUI:SelectMission", "Select a mission"},
      {"STT:LoadList", "List of games available to load."},
      {"STT:LoadButtonLoad", "Load the selected saved game."},
      {"STT:LoadButtonBack", "Return to the previous menu."},
  };
  std::vector<std::pair<std::string, std::string>> game;
  for (const i18n::Entry& entry : i18n::english_catalog().entries) {
    // Labels without the TILM: prefix are collected in catalog order, so moving one of them fails
    // the test just as changing its text does.
    if (!entry.label.starts_with("TILM:")) game.emplace_back(entry.label, entry.text);
  }
  // Must stop here on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(game.size(), std::size(expected));
  for (std::size_t i = 0; i < game.size(); ++i) {
    EXPECT_EQ(game[i].first, expected[i].first);
    EXPECT_EQ(game[i].second, expected[i].second);
  }
}

TEST(EnglishCatalog, CountedTextsCarryTheirPlaceholders) {
  // Besides {count}: the placeholders each counted text fills.
  const std::map<std::string, std::set<std::string_view>> expected = {
      {"TILM:LobbyPlayersOnline", {"count", "places"}},
      {"TILM:LobbyAbandonedBy", {"count", "name"}},
      {"TILM:LobbyAbandonedByMany", {"count", "names"}},
      {"TILM:LobbyChangeFiles", {"files"}},
      {"TILM:LobbyStartNotConnected", {"names"}},
      {"TILM:DownloadMap", {"count", "name", "size"}},
      {"TILM:LobbyTeamSeats", {"count", "team"}},
      {"TILM:MissingMapOffer", {"count", "map", "size"}},
      {"TILM:MissingMapOfferKept", {"count", "map", "size"}},
      {"TILM:LobbySpectators", {"count"}},
      {"TILM:LobbyWrongCode", {"count"}},
  };
  for (const i18n::Entry& entry : i18n::english_catalog().entries) {
    auto it = expected.find(entry.label);
    // Counted texts that are not in the table are passed over, so a new one is checked only after
    // it is added above.
    if (it == expected.end()) continue;
    std::vector<std::string_view> names = i18n::placeholders(entry.text);
    // Each form is compared on its own, so [one] and [other] must both carry the full set. Order
    // and repeats do not matter in a set.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()), it->second) << entry.key();
  }
}

TEST(EnglishCatalog, QuotedTexts) {
  std::map<std::string, std::string> texts;
  // Keys have the label in upper case and the form in lower case, as in TILM:LOBBYWRONGCODE[one].
  // Looking up an absent key yields an empty string, so a removed text shows up as a failed
  // comparison.
  for (const i18n::Entry& entry : i18n::english_catalog().entries) texts[entry.key()] = entry.text;
  EXPECT_EQ(texts["TILM:LOBBYWRONGCODE[one]"], "Wrong code. {count} try left.");
  EXPECT_EQ(texts["TILM:LOBBYWRONGCODE[other]"], "Wrong code. {count} tries left.");
  EXPECT_EQ(texts["TILM:MODULESTOPPED"], "{reason}. The match continues without it.");
  EXPECT_EQ(texts["TILM:PAGEOF"], "Page {page}/{pages}");
  // The language file writes line breaks as escapes, and the parsed text holds real newlines.
  EXPECT_EQ(texts["TILM:CRASHTEXT"], "The game ran into an internal error and has to close.\n\n{panic}\n\n{log}");
  // The string-key option's help tells translators that edits show at once.
  EXPECT_TRUE(texts["TILM:SHOWSTRINGKEYSHELP"].ends_with("Language files reload as soon as edited."));
}

}  // namespace
