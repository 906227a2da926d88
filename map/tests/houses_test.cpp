/*
 * Checks how the houses of a map are read from its INI text, covering names, colours, base plans
 * and alliances, and how a roster is saved and loaded. Most tests pass a short text to roster_of,
 * which parses it against a fixed list of four colours and, where given, a FakeRules that answers
 * questions about countries and buildings. Tests that compare log output empty the shared capture
 * before parsing, or lines from earlier tests would be counted.
 */
#include "map/houses.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "test_support/capture_log.h"
#include "util/save_codec/save_codec.h"

namespace {

using map::houses::AllianceMap;
using map::houses::HouseDefinition;
using map::houses::HouseRoster;
using map::houses::ScenarioBasePlanNode;
using rules::color_scheme::ColorSchemeEntry;
using rules::ini_parser::IniFile;

// Countries with their colour codes and buildings with their indexes.
class FakeRules final : public map::houses::HouseRosterRules {
 public:
  // Order matters: the first entry is the answer when a house names no country.
  std::vector<std::pair<std::string, std::int32_t>> countries;
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, std::int32_t, std::less<>> buildings;

  // Matching ignores case but returns the spelling in the list, which country_color_scheme needs
  // because it compares exactly.
  std::optional<std::string> scenario_country_name(std::optional<std::string_view> country) const override {
    if (!country) return countries.empty() ? std::nullopt : std::optional(countries.front().first);
    for (const auto& [name, code] : countries) {
      if (util::ascii::equals_ignore_case(name, *country)) return name;
    }
    return std::nullopt;
  }
  std::int32_t country_color_scheme(std::string_view country) const override {
    for (const auto& [name, code] : countries) {
      if (name == country) return code;
    }
    return 0;
  }
  // An unknown building gives no index, and the parser then stores -1 as the node's type.
  std::optional<std::int32_t> building_type_index(std::string_view name) const override {
    const auto found = buildings.find(name);
    if (found == buildings.end()) return std::nullopt;
    return found->second;
  }
};

// A house's colour is a position in this list: Gold 0, Red 1, Blue 2, Green 3.
const std::vector<ColorSchemeEntry> kSchemes = {{"Gold", {}}, {"Red", {}}, {"Blue", {}}, {"Green", {}}};

HouseRoster roster_of(std::string_view text, const map::houses::HouseRosterRules* rules = nullptr) {
  return map::houses::parse_house_roster(IniFile::load_plain(text), kSchemes, rules);
}

// Taking the lines empties the capture, so this also discards lines of other levels, and a second
// call sees only what was logged since.
std::vector<std::string> warnings() {
  std::vector<std::string> out;
  for (test_log::Line& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Warn) out.push_back(std::move(line.message));
  }
  return out;
}

TEST(HouseRoster, MissingHousesSection) {
  test_log::capture().take();
  const HouseRoster roster = roster_of("[Basic]\nName=x\n");
  EXPECT_TRUE(roster.houses.empty());
  EXPECT_TRUE(roster.alliance_map().empty());
  EXPECT_TRUE(roster.color_map().empty());
  // The three escaped bytes are an em dash in UTF-8; the space after them ends the last hex
  // escape.
  EXPECT_EQ(test_log::capture().take_messages(),
            std::vector<std::string>{"No [Houses] section in map \xE2\x80\x94 all entities use default Gold color"});
  const AllianceMap none;
  // A house is its own ally even when the map has no entry for it, whatever the case of the name.
  EXPECT_TRUE(map::houses::is_allied_with(none, "ash", "ASH"));
  EXPECT_FALSE(map::houses::is_allied_with(none, "ash", "oak"));
}

TEST(HouseRoster, ReadsHousesAndSkipsRepeats) {
  test_log::capture().take();
  // Names are cut to 19 characters. The 25-character name is found under a section of 19, which is
  // why that section's IQ of 9 is read.
  const std::string long_name(25, 'H');
  const HouseRoster roster =
      roster_of("[Houses]\n0=Americans\n1=americans\n2=" + long_name + "\n[Americans]\nCountry=Americans\nSide=West\n" +
                "PlayerControl=yes\nIQ=3\nUIName=" + std::string(40, 'U') + "\n[" + std::string(19, 'H') + "]\nIQ=9\n");
  ASSERT_EQ(roster.houses.size(), 2u);
  const HouseDefinition& first = roster.houses[0];
  EXPECT_EQ(first.name, "Americans");
  EXPECT_EQ(first.country, "Americans");
  EXPECT_EQ(first.side, "West");
  EXPECT_EQ(first.player_control, true);
  EXPECT_EQ(first.iq, 3);
  // The 40 characters of the text are cut to 31.
  EXPECT_EQ(first.ui_name, std::string(31, 'U'));
  EXPECT_EQ(roster.houses[1].name, std::string(19, 'H'));
  EXPECT_EQ(roster.houses[1].iq, 9);
  EXPECT_FALSE(roster.houses[1].player_control);
  // The repeat is found regardless of case and is the only warning; cutting a long name or UIName
  // logs nothing.
  EXPECT_EQ(warnings(), std::vector<std::string>{"[Houses] 1=americans repeats an earlier House; skipped"});
  EXPECT_EQ(roster.color_map().at("Americans"), roster.houses[0].color);
}

TEST(HouseRoster, Colors) {
  FakeRules rules;
  rules.countries = {{"Americans", 7}, {"Soviets", 2}};
  struct Case {
    std::string section;
    bool with_rules;
    map::houses::HouseColorIndex color;
  };
  // A known Color wins over the country, and an unknown one falls back to the country's code,
  // where 7 leads to position 3. Without rules the fallback is position 2, so the blue row alone
  // would prove nothing and the green row shows that case is ignored. A country the rules don't
  // know gives position 0.
  const Case cases[] = {
      {"Color=Purple\n", false, 2},
      {"Color=blue\n", false, 2},
      {"Color=green\n", false, 3},
      {"", false, 2},  // code 5 defaults to position 2
      {"Country=Nowhere\nColor=Purple\n", true, 0},
      {"Country=Americans\n", true, 3},
      {"Country=Americans\nColor=Red\n", true, 1},
      {"Color=Purple\n", true, 3},  // the first country
      {"Country=<random>\n", true, 0},
  };
  for (const Case& c : cases) {
    const HouseRoster roster = roster_of("[Houses]\n0=Ash\n[Ash]\n" + c.section, c.with_rules ? &rules : nullptr);
    EXPECT_EQ(roster.houses.at(0).color, c.color) << c.section << c.with_rules;
  }
  // Code 40 leads outside the four colours, and the result is position 2, the same as without
  // rules.
  FakeRules far;
  far.countries = {{"Far", 40}};  // past the end of the list
  EXPECT_EQ(roster_of("[Houses]\n0=Ash\n", &far).houses.at(0).color, 2);
}

TEST(HouseRoster, BasePlans) {
  FakeRules rules;
  rules.buildings = {{"GAPOWR", 12}};
  const HouseRoster roster = roster_of(
      "[Houses]\n0=Ash\n1=Oak\n[Ash]\nPercentBuilt=40\nNodeCount=6\n000=GAPOWR,3,4\n001=UNKNOWN,1,1\n"
      "003=-5,10,20\n004=GAPOWR,70000,1\n005=GAPOWR\n",
      &rules);
  const map::houses::ScenarioBasePlanDefinition& plan = roster.houses.at(0).base_plan;
  EXPECT_EQ(plan.percent_built, 40);
  // The cell is packed as y in the high 16 bits and x in the low 16, so 3,4 becomes 4 * 65536 + 3
  // = 262147. Key 002 is absent and leaves an empty node in its place, keeping later nodes at
  // their own numbers. An x of 70000 keeps its low 16 bits, 70000 - 65536 = 4464. A numeric type
  // such as -5 is stored as it is, and a line without coordinates gets cell 0.
  const std::vector<ScenarioBasePlanNode> expected = {
      {12, 4u << 16 | 3, false, 0},     {-1, 1u << 16 | 1, false, 0},    {-1, 0, false, 0},
      {-5, 20u * 65536 + 10, false, 0}, {12, 1u << 16 | 4464, false, 0}, {12, 0, false, 0},
  };
  EXPECT_EQ(plan.nodes, expected);
  EXPECT_TRUE(roster.houses.at(1).base_plan.nodes.empty());
  // Without rules a named building is -1.
  EXPECT_EQ(
      roster_of("[Houses]\n0=Ash\n[Ash]\nNodeCount=1\n000=GAPOWR,3,4\n").houses[0].base_plan.nodes[0].type_or_control,
      -1);
  EXPECT_TRUE(roster_of("[Houses]\n0=Ash\n[Ash]\nNodeCount=-3\n000=GAPOWR,3,4\n").houses[0].base_plan.nodes.empty());
}

// There are 1100 node lines, more than 1024, so it is the fixed limit that stops the reading here.
// In the last check the section has two lines, NodeCount itself being one of them, so two nodes
// result.
TEST(HouseRoster, NodeCountIsBounded) {
  test_log::capture().take();
  std::string text = "[Houses]\n0=Ash\n[Ash]\nNodeCount=2000\n";
  // With y at 0 the packed cell equals k, so a node's value shows which line it came from. Keys
  // from 1000 on simply grow to four digits.
  for (int k = 0; k < 1100; ++k) text += fmt::format("{:03}=-1,{},0\n", k, k);
  const HouseRoster roster = roster_of(text);
  const auto& nodes = roster.houses.at(0).base_plan.nodes;
  ASSERT_EQ(nodes.size(), 1024u);
  EXPECT_EQ(nodes[1000].packed_cell, 1000u);
  EXPECT_EQ(nodes[1023].packed_cell, 1023u);
  EXPECT_EQ(warnings(), std::vector<std::string>{"[Ash] NodeCount=2000 asks for more base nodes than the 1024 read"});

  // A count far above the section's own lines reads no more nodes than it has lines.
  EXPECT_EQ(roster_of("[Houses]\n0=Ash\n[Ash]\nNodeCount=1000\n000=-1,1,1\n").houses[0].base_plan.nodes.size(), 2u);
}

TEST(HouseRoster, AlliesAndTheAllianceMap) {
  const HouseRoster roster =
      roster_of("[Houses]\n0=Ash\n1=Oak\n2=Elm\n[Ash]\nAllies=Oak,Ash\n[Oak]\nAllies=Nowhere\n[Elm]\nAllies=ash\n");
  // Each bit stands for a house by its position: Ash is bit 0 and Oak bit 1. A name that matches
  // no house sets bit 31 instead.
  EXPECT_EQ(roster.houses[0].allies, 0b011u);
  EXPECT_EQ(roster.houses[1].allies, 1u << 31);
  EXPECT_EQ(roster.houses[2].allies, 1u << 31);  // names compare by bytes
  const AllianceMap alliances = roster.alliance_map();
  // Names are stored in upper case and a house is left out of its own set. With three houses bit
  // 31 points at nobody, so ELM and OAK end up with no allies.
  const AllianceMap expected = {{"ASH", {"OAK"}}, {"ELM", {}}, {"OAK", {}}};
  EXPECT_EQ(alliances, expected);
  EXPECT_TRUE(map::houses::is_allied_with(alliances, "Ash", "Oak"));
  EXPECT_TRUE(map::houses::is_allied_with(alliances, " ash ", "oak\t"));
  // Alliances run one way: Ash lists Oak, but Oak does not list Ash.
  EXPECT_FALSE(map::houses::is_allied_with(alliances, "Oak", "Ash"));
  // Spaces are trimmed for the lookup in the map but not for the comparison of a house with
  // itself, so " ash" and "Ash" differ there, and Ash's set does not hold Ash.
  EXPECT_FALSE(map::houses::is_allied_with(alliances, " ash", "Ash"));
  EXPECT_TRUE(map::houses::is_allied_with(alliances, "ash", "Ash"));
  EXPECT_FALSE(map::houses::is_allied_with(alliances, "Pine", "Oak"));
  const auto test = map::houses::ally_test(alliances, "Ash");
  EXPECT_TRUE(test("OAK"));
  EXPECT_FALSE(test("Elm"));
  EXPECT_TRUE(test("aSH"));
}

TEST(HouseRoster, AllyBitsRepeatEveryThirtyTwoHouses) {
  std::string text = "[Houses]\n";
  for (int i = 0; i < 40; ++i) text += fmt::format("{}=H{}\n", i, i);
  text += "[H0]\nAllies=H1\n[H2]\nAllies=Nowhere\n";
  const AllianceMap alliances = roster_of(text).alliance_map();
  // Bit 1 stands for house 1 and also for house 33, as 33 - 32 = 1. With 40 houses, the bit 31 set
  // by an unknown name now means a real house, H31; the next one, 63, is past the end.
  EXPECT_EQ(alliances.at("H0"), (map::houses::AllySet{"H1", "H33"}));
  EXPECT_EQ(alliances.at("H2"), (map::houses::AllySet{"H31"}));
}

TEST(HouseDefinition, ScenarioValues) {
  HouseDefinition house;
  house.name = "Ash";
  house.iq = 7;
  // An IQ above the given limit drops to 1 and is not capped at the limit; one equal to it is
  // kept.
  EXPECT_EQ(house.scenario_current_iq(5), 1);
  house.iq = 5;
  EXPECT_EQ(house.scenario_current_iq(5), 5);

  const IniFile ini = IniFile::load_plain("[Ash]\nCredits=5000\nEdge=South\nRatioTeamUnits=20\n");
  // The first value is the argument passed through. South becomes 2, and the two ratios missing
  // from the section are 75.
  EXPECT_EQ(house.read_scenario_parameters(ini, 10), (map::houses::HouseScenarioValues{10, 5000, 2, 75, 75, 20}));
  // The section is looked up by the house's name, so renaming the house is enough to get the
  // defaults: no credits, edge -1 and every ratio 75.
  house.name = "Missing";
  EXPECT_EQ(house.read_scenario_parameters(ini, 3), (map::houses::HouseScenarioValues{3, 0, -1, 75, 75, 75}));
}

TEST(HouseRoster, SavedFormRoundTripsAndRefusesBadInput) {
  // The text fills in a country, allies, a base node and an IQ, so the comparison after loading
  // reaches nested data as well.
  const HouseRoster roster =
      roster_of("[Houses]\n0=Ash\n1=Oak\n[Ash]\nCountry=X\nAllies=Oak\nNodeCount=1\n000=-2,5,6\n[Oak]\nIQ=4\n");
  const auto written = util::save_codec::serialize(roster);
  ASSERT_TRUE(written);
  auto read = util::save_codec::deserialize<HouseRoster>(*written);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, roster);
  // Losing just the last byte must make loading fail, not yield a partial roster.
  EXPECT_FALSE(
      util::save_codec::deserialize<HouseRoster>(std::vector<std::uint8_t>(written->begin(), written->end() - 1)));
  // A house count far beyond the bytes is refused without reserving it.
  std::vector<std::uint8_t> huge = *written;
  huge[4] = 0xFF;
  EXPECT_FALSE(util::save_codec::deserialize<HouseRoster>(huge));
}

}  // namespace
