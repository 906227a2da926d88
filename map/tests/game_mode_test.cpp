/*
 * Parses small lists of skirmish modes and checks which rows become modes, how they are ordered
 * and what their override files change. Override files come from an in-memory map through a loader
 * callback, so no archive is needed. Parsing sorts the modes by id, and both the lookup by id and
 * the choice of a default mode work on that sorted list. The expected log lines show which
 * override was loaded for which row.
 */
#include "skirmish_modes/game_mode.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packed_test_writer.h"
#include "test_support/capture_log.h"

namespace {

using skirmish_modes::game_mode::MpModeClass;
using skirmish_modes::game_mode::OverrideFile;
using skirmish_modes::game_mode::OverrideLoader;
using skirmish_modes::game_mode::SkirmishGameMode;

// Override files by name, all from one source.
struct Overrides {
  std::map<std::string, std::string, std::less<>> files;
  // The callback keeps a pointer to this object and hands out views into its strings, so the
  // object must outlive the callback and its results, and the map must not change meanwhile.
  OverrideLoader loader() const {
    return [this](std::string_view name) -> std::optional<OverrideFile> {
      const auto found = files.find(name);
      if (found == files.end()) return std::nullopt;
      return OverrideFile{std::span(reinterpret_cast<const std::uint8_t*>(found->second.data()), found->second.size()),
                          "test.mix"};
    };
  }
};

// The default argument lives until the call has returned, long enough for the loader that points
// into it.
std::vector<SkirmishGameMode> parse(std::string_view ini, const Overrides& overrides = {}) {
  return skirmish_modes::game_mode::parse_mpmodes_ini_with_overrides(packed_test::ini(ini), overrides.loader());
}

TEST(GameMode, RowsOfTheModesIni) {
  struct Case {
    const char* value;
    std::optional<bool> random_maps;  // none: no mode
  };
  // A row needs a fifth field to count at all. Just the word false, in any letter case and with
  // blanks around it, turns random maps off; no, 0 and false1 leave them on.
  const std::vector<Case> cases = {
      {"A,B,o.ini,std", std::nullopt}, {"", std::nullopt},
      {"A,B,o.ini,std,yes", true},     {"A,B,o.ini,std,yes,extra", true},
      {"A,B,o.ini,std,FALSE", false},  {"A,B,o.ini,std,  false ", false},
      {"A,B,o.ini,std,no", true},      {"A,B,o.ini,std,0", true},
      {"A,B,o.ini,std,false1", true},
  };
  test_log::capture().take();
  for (const Case& c : cases) {
    const auto modes = parse(std::string("[Battle]\n1=") + c.value + "\n");
    ASSERT_EQ(modes.size(), c.random_maps ? 1u : 0u) << c.value;
    if (c.random_maps) {
      EXPECT_EQ(modes[0].random_maps_allowed, *c.random_maps) << c.value;
      EXPECT_EQ(modes[0].ui_name_key, "A");
      EXPECT_EQ(modes[0].tooltip_key, "B");
      EXPECT_EQ(modes[0].override_file, "o.ini");
      EXPECT_EQ(modes[0].map_filter, "std");
    }
  }
}

TEST(GameMode, IdsOrderAndLookups) {
  const auto modes = parse(
      "[FreeForAll]\n07=F,T,o.ini,ffa,true\n"
      "[Battle]\n07=B,T,o.ini,std,true\nx3=X,T,o.ini,std,true\n2=C,T,o.ini,std,true\n"
      "[Siege]\n1=S,T,o.ini,siege,true\n");
  std::vector<std::pair<MpModeClass, std::int32_t>> order;
  for (const auto& mode : modes) order.emplace_back(mode.mode_class, mode.id);
  // Key 07 reads as 7 and x3 as 0. Equal ids are ordered by class, not by place in the text:
  // Battle precedes FreeForAll although the FreeForAll section is written first.
  EXPECT_EQ(order, (std::vector<std::pair<MpModeClass, std::int32_t>>{{MpModeClass::Battle, 0},
                                                                      {MpModeClass::Siege, 1},
                                                                      {MpModeClass::Battle, 2},
                                                                      {MpModeClass::Battle, 7},
                                                                      {MpModeClass::FreeForAll, 7}}));
  // Two modes have id 7; the lookup returns the first in sorted order.
  EXPECT_EQ(skirmish_modes::game_mode::mode_by_id(modes, 7)->ui_name_key, "B");
  EXPECT_EQ(skirmish_modes::game_mode::mode_by_id(modes, 9), nullptr);
}

TEST(GameMode, OverridesSetTheDialogSettings) {
  Overrides overrides;
  overrides.files["noallies.ini"] = "[MultiplayerDialogSettings]\nMustAlly=yes\nAlliesAllowed=no\n";
  overrides.files["mustally.ini"] = "[MultiplayerDialogSettings]\nMustAlly=yes\nQonlineTournamentAllowed=no\n";
  overrides.files["other.ini"] = "[Basic]\nMustAlly=yes\n";
  test_log::capture().take();
  const auto modes = parse(
      "[Battle]\n1=A,B,noallies.ini,std,1\n2=A,B,mustally.ini,std,1\n3=A,B,other.ini,std,1\n4=A,B,gone.ini,std,1\n"
      "5=A,B,mustally.ini,std,1\n",
      overrides);
  ASSERT_EQ(modes.size(), 5u);
  EXPECT_FALSE(modes[0].allies_allowed);
  // The file asks for both, but a mode that forbids allies does not keep the demand to ally.
  EXPECT_FALSE(modes[0].must_ally);
  EXPECT_TRUE(modes[1].allies_allowed);
  EXPECT_TRUE(modes[1].must_ally);
  EXPECT_FALSE(modes[1].wonline_tournament_allowed);
  EXPECT_TRUE(modes[1].wonline_clan_tournament_allowed);
  // Rows 2 and 5 differ only in their id, so changing it on a copy lets one comparison cover the
  // remaining fields.
  SkirmishGameMode same_file = modes[1];
  same_file.id = 5;
  EXPECT_EQ(modes[4], same_file);
  // An override without the dialog section and an override that does not exist both leave the
  // defaults.
  for (const std::size_t i : {2u, 3u}) {
    EXPECT_TRUE(modes[i].allies_allowed && modes[i].wonline_tournament_allowed &&
                modes[i].wonline_clan_tournament_allowed && !modes[i].must_ally);
  }
  // Use it only with names present in the map, as the index operator would add an empty entry for
  // an unknown one.
  const auto loading = [&](const std::string& name) {
    return "Loading Skirmish MPMode override " + name + " (" + std::to_string(overrides.files[name].size()) +
           " bytes) from test.mix";
  };
  // One line for each row in id order; the file used by rows 2 and 5 is loaded twice.
  EXPECT_EQ(test_log::capture().take_messages(),
            (std::vector<std::string>{
                loading("noallies.ini"),
                loading("mustally.ini"),
                loading("other.ini"),
                "Skirmish MPMode override gone.ini is missing; using native constructor defaults",
                loading("mustally.ini"),
            }));
}

TEST(GameMode, DefaultMode) {
  const auto ids = [](std::string_view ini) {
    const auto modes = parse(ini);
    const auto* mode = skirmish_modes::game_mode::default_skirmish_mode(modes);
    // -1 marks that no mode qualified; the ids in these cases are all positive.
    return mode == nullptr ? -1 : mode->id;
  };
  EXPECT_EQ(ids("[ManBattle]\n1=A,B,o,f,1\n[Battle]\n2=A,B,o,f,1\n"), 2);
  EXPECT_EQ(ids("[Battle]\n1=A,B,o,f,1\n[FreeForAll]\n3=A,B,o,f,1\n"), 1);
  // The lower id wins between Battle and FreeForAll, so 3 is chosen over 4. The other classes
  // tried here are passed over even when their id is lower or nothing else is listed.
  EXPECT_EQ(ids("[Battle]\n4=A,B,o,f,1\n[FreeForAll]\n3=A,B,o,f,1\n"), 3);
  EXPECT_EQ(ids("[Siege]\n1=A,B,o,f,1\n[Cooperative]\n2=A,B,o,f,1\n"), -1);
  EXPECT_EQ(ids(""), -1);
}

}  // namespace
