// A campaign mission's player house and scenario side, chosen by the map's
// [Basic] Player among the roster's houses.

#include "sim/session/campaign_houses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rules/ini_parser/file.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/intern/intern.h"
#include "sim/session/scenario_session.h"

namespace {

// Ids are only meaningful with the interner that made them, so the names and the houses using them
// are kept together.
struct Roster {
  sim::intern::StringInterner names;
  sim::house::Houses houses;

  // A house of that native scenario name, of the country when one is given.
  sim::intern::InternedId add(const std::string& name, std::optional<std::string> country = std::nullopt) {
    const auto id = names.intern(name);
    std::optional<sim::intern::InternedId> country_id;
    if (country) country_id = names.intern(*country);
    auto state = sim::house::HouseState::fresh(id, 0, country_id, false, 0, 10);
    // Kept beside the interned id because interning ignores letter case, while the choice of the
    // player's house must tell "Beta" from "beta".
    state.native_scenario_name = name;
    EXPECT_TRUE(houses.register_house(std::move(state)));
    return id;
  }
};

TEST(CampaignHousesTest, ThePlayerNameChoosesTheCurrentHouseElseTheFirst) {
  struct Case {
    const char* what;
    std::string ini;
    std::size_t chosen;
  };
  // Spaces around the name are trimmed. The long name is cut to its first 19 characters,
  // "Gamma_house_of_long", and so finds the third house. A name that matches nothing, or no name,
  // falls back to the first house.
  const Case cases[] = {
      {"named", "[Basic]\nPlayer=  Beta  \n", 1},
      {"letter case counts", "[Basic]\nPlayer=beta\n", 0},
      {"cut to the native buffer", "[Basic]\nPlayer=Gamma_house_of_long_name\n", 2},
      {"no section", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Roster roster;
    // List elements are evaluated left to right, so Alpha is registered first and is the fallback.
    const sim::intern::InternedId ids[] = {roster.add("Alpha"), roster.add("Beta"), roster.add("Gamma_house_of_long")};
    sim::scenario_session::ScenarioSession session;
    sim::session::initialize_campaign_current_house(session, roster.houses,
                                                    rules::ini_parser::IniFile::load_plain(c.ini));
    EXPECT_EQ(session.view.current_house, ids[c.chosen].value);
    const auto& state = roster.houses.at(ids[c.chosen]);
    EXPECT_TRUE(state.is_human);
    EXPECT_TRUE(state.player_control);
  }
  Roster empty;
  sim::scenario_session::ScenarioSession session;
  // Set to a stale value so that the check shows it being cleared when there is no house to
  // choose.
  session.view.current_house = 3;
  sim::session::initialize_campaign_current_house(session, empty.houses, rules::ini_parser::IniFile::load_plain(""));
  EXPECT_FALSE(session.view.current_house);
}

TEST(CampaignHousesTest, TheScenarioSideIsThePlayerHousesCountrySide) {
  rules::ruleset::RuleSet rules;
  // A name leads to a country index and the index to a side: Americans is 0 and has side 2,
  // Russians is 1 and has side 1. The map's keys are upper case.
  rules.registry.country_names = {"Americans", "Russians"};
  rules.registry.country_index_map.emplace("AMERICANS", rules::ruleset::CountryIdx{0});
  rules.registry.country_index_map.emplace("RUSSIANS", rules::ruleset::CountryIdx{1});
  rules.registry.country_sides = {rules::ruleset::SideIdx{2}, rules::ruleset::SideIdx{1}};
  struct Case {
    const char* what;
    std::string ini;
    std::int32_t side;
  };
  // Reds belongs to Russians, index 1, side 1. The house Russians has no country, so its own name
  // is looked up instead. An unmatched name gives side 0 and does not fall back to the first
  // house.
  const Case cases[] = {
      {"named house of a known country", "[Basic]\nPlayer=Reds\n", 1},
      {"no section: the house named Americans", "", 2},
      {"no house of that name", "[Basic]\nPlayer=Nobody\n", 0},
      {"a house whose own name the rules know", "[Basic]\nPlayer=Russians\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Roster roster;
    roster.add("Americans", "Americans");
    roster.add("Reds", "Russians");
    roster.add("Russians");
    sim::scenario_session::ScenarioSession session;
    // No row expects 7, so a side left unwritten fails, even in the row that expects 0.
    session.scenario_side = 7;
    sim::session::initialize_campaign_scenario_side(roster.names, session, roster.houses,
                                                    rules::ini_parser::IniFile::load_plain(c.ini), rules);
    EXPECT_EQ(session.scenario_side, c.side);
  }
}

TEST(CampaignHousesTest, AnAuthoredRosterSeatsTheLocalHouseAndAdmitsItsGrants) {
  Roster roster;
  const auto first = roster.add("Alpha");
  const auto second = roster.add("Beta");
  // Alpha is already human, yet the position passed below, 1, must seat Beta. The flag also
  // matters to the passive case further down, which refuses a human house.
  roster.houses.at_mut(first).is_human = true;
  sim::scenario_session::ScenarioSession session{.game_mode = sim::scenario_session::ScenarioGameMode::Lan};
  const auto finished = sim::session::finish_campaign_roster(roster.names, session, roster.houses, 1,
                                                             {{0, 1, sim::session::ControlGrantLevel::UnitsOnly}});
  ASSERT_TRUE(finished) << finished.error().message();
  EXPECT_EQ(session.view.current_house, second.value);
  ASSERT_TRUE(session.control_authority.delegated);

  struct Case {
    const char* what;
    std::uint8_t local;
    bool passive;
    std::string message;
  };
  // Two houses take positions 0 and 1, so 2 is the first with no house behind it.
  const Case cases[] = {
      {"no such house", 2, false, "campaign view House was not constructed"},
      {"a passive human house", 0, true, "campaign role binds passive House 'Alpha'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::scenario_session::ScenarioSession untouched{.game_mode = sim::scenario_session::ScenarioGameMode::Lan};
    // Set on each pass because the roster is shared between the rows: the first needs the flag
    // off, the second on.
    roster.houses.at_mut(first).multiplay_passive = c.passive;
    const auto refused = sim::session::finish_campaign_roster(roster.names, untouched, roster.houses, c.local, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), c.message);
    // A refusal must leave the session as it was, with no current house set.
    EXPECT_FALSE(untouched.view.current_house);
  }
}

}  // namespace
