/*
 * Checks how rows of countries and sides become the registry a rule set looks names up in, and
 * what the rule set then answers about a country or side. A test fills a Rows, hands its countries
 * and a list of sides to project_country_side_registry or to refresh_country_side_projection, and
 * reads the maps, records or lookups. The Rows has to stay alive until the projection has run. Two
 * switches matter: the OnyxWay in scope while projecting decides what the records hold, and
 * onyx_plays decides afterwards what the lookups give.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "rules/onyx_switch.h"
#include "rules/ruleset/loading.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::ini_parser::IniSection;
using rules::native_processing::onyx_house_state::CountryVeterancyState;
using rules::native_processing::type_projections::CountryRow;
using rules::native_processing::type_projections::SideRow;
using rules::onyx_side_extension::OnyxSideExtension;
using rules::ruleset::CountryIdx;
using rules::ruleset::project_country_side_registry;
using rules::ruleset::SideIdx;

// Owns the sections and states the rows borrow.
struct Rows {
  // A deque leaves earlier elements in place when another is appended. In a vector the next
  // emplace_back could move the sections and leave the rows already made with dangling references.
  // own_veterancy is a deque for the same reason.
  std::deque<IniSection> bodies;
  // Shared by the rows that country() makes and left at its defaults.
  CountryVeterancyState veterancy;
  std::deque<CountryVeterancyState> own_veterancy;
  std::vector<CountryRow> countries;
  std::vector<SideRow> sides;

  // Adds a row with colour scheme 0 and the shared veterancy. A side of -1 stands for no side, and
  // an empty display leaves the Name key out of the section.
  void country(std::string_view name, std::int32_t side, std::string_view display = {}, std::string_view parent = {}) {
    auto& body = bodies.emplace_back(name);
    if (!display.empty()) body.set("Name", display);
    countries.push_back({name, body, 0, side, parent, veterancy});
  }
  // A country with its own section keys, colour scheme and veterancy state.
  IniSection& country_with(std::string_view name, std::int32_t scheme, std::string_view parent,
                           CountryVeterancyState state) {
    auto& body = bodies.emplace_back(name);
    const auto& held = own_veterancy.emplace_back(std::move(state));
    // Side 0 is fixed here, so a test that uses these rows has to pass at least one side; a
    // country whose side is missing stops the process, as the death test at the end shows.
    countries.push_back({name, body, scheme, 0, parent, held});
    // The row made above refers to this same section, so keys a test sets on it later still reach
    // the projection.
    return body;
  }
};

// The names come from a table of three, so count may be 0 to 3; more would index past its end. The
// table is static so that names a row refers to outlive the call. The null pointer means a side
// without an extension.
std::vector<SideRow> plain_sides(std::size_t count) {
  static const std::vector<std::string> names = {"East", "West", "Third"};
  std::vector<SideRow> sides;
  for (std::size_t i = 0; i < count; ++i) sides.push_back({names[i], nullptr});
  return sides;
}

TEST(CountrySideRegistry, NothingGivesAnEmptyRegistry) {
  const auto registry = project_country_side_registry({}, {});
  EXPECT_TRUE(registry.country_names.empty());
  EXPECT_TRUE(registry.country_index_map.empty());
  EXPECT_TRUE(registry.house_name_map.empty());
  EXPECT_TRUE(registry.side_names.empty());
  EXPECT_TRUE(registry.side_extensions.empty());
}

// One extension is enough to make the list as long as the sides, so that it can be indexed by
// side: West holds 5 at index 1, while East, which has none, gets a default record at index 0.
TEST(CountrySideRegistry, SideExtensionsOnlyWithAnExtension) {
  EXPECT_TRUE(project_country_side_registry({}, plain_sides(3)).side_extensions.empty());

  OnyxSideExtension own;
  own.eva_voice_index = 5;
  auto sides = plain_sides(2);
  sides[1].extension = &own;
  const auto registry = project_country_side_registry({}, sides);
  ASSERT_EQ(registry.side_extensions.size(), 2u);
  EXPECT_EQ(registry.side_extensions[0], OnyxSideExtension{});
  EXPECT_EQ(registry.side_extensions[1].eva_voice_index, 5);
  // The map is keyed by the upper-cased name, so West is found as WEST.
  EXPECT_EQ(registry.side_index_map.at("WEST"), SideIdx{1});
}

// The five rows get the indices 0 to 4 in the order added. Three of them spell one name, so the
// index map has three keys, NORTHLAND, SOUTHLAND and ISLE, while the per-country lists keep all
// five places.
TEST(CountrySideRegistry, FirstOfANameKeepsItInEveryMap) {
  Rows rows;
  rows.country("Northland", 0);
  rows.country("NORTHLAND", 1);
  rows.country("Northland", -1);
  rows.country("Southland", 1, "northland2");
  rows.country("Isle", -1, "Southland", "Northland");
  const auto registry = project_country_side_registry(rows.countries, plain_sides(2));

  EXPECT_EQ(registry.country_names,
            (std::vector<std::string>{"Northland", "NORTHLAND", "Northland", "Southland", "Isle"}));
  EXPECT_EQ(registry.country_index_map.size(), 3u);
  EXPECT_EQ(registry.country_index_map.at("NORTHLAND"), CountryIdx{0});
  ASSERT_EQ(registry.country_sides.size(), 5u);
  EXPECT_EQ(registry.country_sides[1], SideIdx{1});
  // A side of -1 projects to an empty optional.
  EXPECT_EQ(registry.country_sides[2], std::nullopt);
  // A `Name` value goes in before the country's own name.
  EXPECT_EQ(registry.house_name_map.at("NORTHLAND2"), CountryIdx{3});
  // Southland enters its own name at index 3 before Isle, at index 4, offers Southland as its
  // Name; the first entry holds.
  EXPECT_EQ(registry.house_name_map.at("SOUTHLAND"), CountryIdx{3});
  EXPECT_EQ(registry.house_name_map.at("ISLE"), CountryIdx{4});
  EXPECT_EQ(registry.country_house_names[4].parent, "Northland");
  EXPECT_EQ(registry.country_house_names[0].parent, std::nullopt);
}

// A Name value is cut to 48 characters and trimmed of blanks before it becomes a key: the
// 52-character name is found under its 48 As, and the padded one under HARBOUR.
TEST(CountrySideRegistry, HouseNamesComeFromTheCountryRecord) {
  const std::string long_name = std::string(48, 'A') + "TAIL";
  Rows rows;
  rows.country("Long", -1, long_name);
  rows.country("Padded", -1, "  Harbour  ");
  rows.country("Blank", -1, "   ");
  rows.country("Long", -1, "Other");  // the record of the first "Long" holds
  // Passing no sides works because these rows all have side -1.
  const auto registry = project_country_side_registry(rows.countries, {});

  EXPECT_EQ(registry.house_name_map.at(std::string(48, 'A')), CountryIdx{0});
  EXPECT_FALSE(registry.house_name_map.contains(long_name));
  EXPECT_EQ(registry.house_name_map.at("HARBOUR"), CountryIdx{1});
  EXPECT_FALSE(registry.house_name_map.contains("  HARBOUR  "));
  // A blank name names no house; the country's own name still does.
  EXPECT_FALSE(registry.house_name_map.contains("   "));
  EXPECT_FALSE(registry.house_name_map.contains(""));
  EXPECT_EQ(registry.house_name_map.at("BLANK"), CountryIdx{2});
  EXPECT_FALSE(registry.house_name_map.contains("OTHER"));
  // The five keys are the 48 As, LONG, HARBOUR, PADDED and BLANK; the second Long row adds none.
  EXPECT_EQ(registry.house_name_map.size(), 5u);

  // The house search reads the same names.
  rules::ruleset::RuleSet rules;
  rules.refresh_country_side_projection(rows.countries, {});
  // The wanted name is matched without regard to case but is neither cut nor trimmed itself. The
  // 48 lower-case letters find country 0, while the full 52-character name and the padded Harbour
  // find nothing, which reads as -1.
  const struct {
    std::string wanted;
    std::int32_t index;
  } cases[] = {
      {std::string(48, 'a'), 0},
      {long_name, -1},
      {"harbour", 1},
      {"  Harbour  ", -1},
      {"   ", -1},
      {"", -1},
      {"blank", 2},
      {"Other", -1},
      {"long", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rules.house_type_index_of_name(c.wanted), c.index) << '"' << c.wanted << '"';
  // The mask has the bit at the country's index set: Padded is country 1, so the mask is 2.
  EXPECT_EQ(rules.country_owner_mask("Padded"), 1u << 1);
}

// The second refresh must leave nothing of the first behind: Dominion no longer resolves, and
// Southland, now the first country, moves from bit 1 to bit 0.
TEST(CountrySideRegistry, RefreshReplacesTheRuleSetsRegistry) {
  Rows rows;
  rows.country("Northland", 0);
  rows.country("Southland", 1, "Dominion");
  rules::ruleset::RuleSet rules;
  rules.refresh_country_side_projection(rows.countries, plain_sides(2));
  EXPECT_EQ(rules.country_index_of_name("dominion"), CountryIdx{1});
  EXPECT_EQ(rules.country_owner_mask("dominion"), 1u << 1);

  Rows fewer;
  fewer.country("Southland", 0);
  rules.refresh_country_side_projection(fewer.countries, plain_sides(1));
  EXPECT_EQ(rules.country_index_of_name("dominion"), std::nullopt);
  EXPECT_EQ(rules.country_owner_mask("southland"), 1u << 0);
  EXPECT_EQ(rules.allocated_sides(), std::vector<std::string>{"East"});
}

// The section supplies the income multiplier and the wall flag, the state the veterancy lists. The
// two later rows have the colour schemes 9 and 2, so the scheme in a record tells which row it was
// built from.
TEST(CountrySideRegistry, RecordsTakeTheSectionThenTheProcessedValues) {
  CountryVeterancyState state;
  state.infantry = {"Cadet"};
  state.onyx.buildings = {"Bunker"};
  state.onyx.power_plants = {"Mill"};
  state.onyx.presentation.list_index = 7;
  state.onyx.paradrop.types = {"Cadet"};
  Rows rows;
  IniSection& body = rows.country_with("Northland", 4, "Elder", state);
  body.set("IncomeMult", "1.5");
  body.set("WallOwner", "no");
  rows.country_with("Northland", 9, "", {});
  rows.country_with("NORTHLAND", 2, "", {});

  for (const bool onyx : {false, true}) {
    // The projection follows the way in force when it runs, so this object has to be made first
    // and live through the call.
    const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(onyx));
    const auto registry = project_country_side_registry(rows.countries, plain_sides(1));
    // Keyed as written: the exact repeat makes no record, the other
    // spelling makes its own.
    ASSERT_EQ(registry.country_records.size(), 2u);
    EXPECT_EQ(registry.country_records.at("NORTHLAND").color_scheme, 2);
    const auto& record = registry.country_records.at("Northland");
    EXPECT_EQ(record.identifier, "Northland");
    EXPECT_EQ(record.color_scheme, 4);
    EXPECT_EQ(record.parent, "Elder");
    // 0x3FC00000 is 1.5 as a 32-bit float.
    EXPECT_EQ(record.income_mult.bits(), 0x3FC00000u);
    EXPECT_FALSE(record.wall_owner);
    EXPECT_EQ(record.veterancy.infantry, std::vector<std::string>{"Cadet"});
    // This list is carried over in both passes, unlike the three values checked next.
    EXPECT_EQ(record.veterancy.onyx.power_plants, std::vector<std::string>{"Mill"});
    // The building veterans, presentation and paradrop only the Onyx way.
    EXPECT_EQ(record.veterancy.onyx.buildings.empty(), !onyx);
    EXPECT_EQ(record.presentation.list_index, onyx ? 7 : 100);
    EXPECT_EQ(record.paradrop.types.empty(), !onyx);
  }
}

// Northland leaves several Onyx values unset so that the fallbacks answer, Southland sets its own,
// and "nowhere" matches no country and so gets the defaults.
TEST(RuleSetCountryValues, RecordsAndTheirDefaults) {
  CountryVeterancyState state;
  state.units = {"tank"};
  state.onyx.can_be_driven = std::nullopt;
  state.onyx.presentation.flag = std::nullopt;
  state.onyx.presentation.random_weight = 3;
  state.onyx.presentation.ai_random_weight = std::nullopt;
  state.onyx.presentation.taunt = "tau%d";
  Rows rows;
  IniSection& body = rows.country_with("Northland", 1, "", state);
  body.set("MultiplayPassive", "yes");
  body.set("CostDefensesMult", "2");
  CountryVeterancyState driven;
  driven.onyx.can_be_driven = false;
  driven.onyx.degrades = true;
  driven.onyx.presentation.flag = "north.pcx";
  rows.country_with("Southland", 0, "Northland", driven).set("MultiplayPassive", "yes");

  rules::ruleset::RuleSet rules;
  {
    // The switch covers just the projection, so that the records take in the presentation values.
    // The lookups further down run after it has ended and go by onyx_plays.
    const rules::onyx_switch::OnyxWay way(rules::onyx_switch::kOnyxWay);
    rules.refresh_country_side_projection(rows.countries, plain_sides(1));
  }
  rules::object_type::ObjectType tower;
  tower.id = "Tower";
  tower.category = rules::object_type::ObjectCategory::Building;
  tower.ownership.build_cat = rules::object_type::BuildCategory::Combat;
  rules::object_type::ObjectType tank;
  tank.id = "TANK";
  tank.category = rules::object_type::ObjectCategory::Vehicle;

  // A lower-case name finds the record kept under the ID as written.
  ASSERT_NE(rules.country_rules("northland"), nullptr);
  EXPECT_TRUE(rules.country_can_be_driven("northland"));  // MultiplayPassive stands in
  // Southland's explicit false wins over the MultiplayPassive=yes in its section.
  EXPECT_FALSE(rules.country_can_be_driven("southland"));
  // The answer is a number and not a flag: 1 where degrades is true, 2 where the state leaves it
  // alone or the country is unknown.
  EXPECT_EQ(rules.country_degrades("northland"), 2);
  EXPECT_EQ(rules.country_degrades("southland"), 1);
  EXPECT_EQ(rules.country_degrades("nowhere"), 2);
  EXPECT_TRUE(rules.country_wall_owner("nowhere"));
  // No armour key is set, so the multiplier is 1.0, which is 0x3F800000 as a 32-bit float.
  EXPECT_EQ(rules.country_armor_mult_for_type("northland", tower).bits(), 0x3F800000u);
  // CostDefensesMult lands in slot 4; 0x40000000 is 2.0 as a 32-bit float.
  EXPECT_EQ(rules.country_cost_mults("northland")[4].bits(), 0x40000000u);
  // The state lists "tank" and the type is called "TANK": the match ignores case.
  EXPECT_TRUE(rules.country_starts_veteran("northland", tank));
  EXPECT_FALSE(rules.country_starts_veteran("southland", tank));
  EXPECT_EQ(rules.country_color_scheme("northland"), 1);
  EXPECT_EQ(rules.country_color_scheme("nowhere"), std::nullopt);
  EXPECT_EQ(rules.country_parent_name("southland"), "Northland");
  EXPECT_EQ(rules.country_difficulty_biases("nowhere")[0].bits(), 0x3FF0000000000000ull);

  // The Onyx values answer only while Onyx plays.
  EXPECT_EQ(rules.country_list_index("northland"), 100);
  EXPECT_EQ(rules.country_random_weight("northland"), 1);
  EXPECT_EQ(rules.country_flag_surface("northland"), std::nullopt);
  EXPECT_EQ(rules.country_taunt_pattern_by_index(0), std::nullopt);
  rules.onyx_plays = true;
  EXPECT_EQ(rules.country_random_weight("northland"), 3);
  // The AI weight is unset, so the ordinary weight of 3 stands in for it.
  EXPECT_EQ(rules.country_ai_random_weight("northland"), 3);
  EXPECT_EQ(rules.country_flag_surface("northland"), "rani.pcx");
  EXPECT_EQ(rules.country_insignia_pcx(1), "north.pcx");
  // The two countries have the indices 0 and 1, so 2 is past the end.
  EXPECT_EQ(rules.country_insignia_pcx(2), std::nullopt);
  EXPECT_EQ(rules.country_flag_surface("nowhere"), std::nullopt);
  EXPECT_EQ(rules.country_taunt_pattern_by_index(0), "tau%d");
}

// The array positions are Plant 0, Mill 1, Reactor 2 and Dynamo 3. Northland lists Mill, Nothing
// and Plant and gets {1, 0}: its own order is kept and the name without a position is dropped.
// Southland has no list, so side 1 supplies the regular plant and then the advanced one, {3, 2}.
TEST(RuleSetCountryValues, PowerPlantsByCountryThenSide) {
  CountryVeterancyState own;
  own.onyx.power_plants = {"Mill", "Nothing", "Plant"};
  Rows rows;
  rows.country_with("Northland", 0, "", own);
  rows.country_with("Southland", 0, "", {});
  rules::ruleset::RuleSet rules;
  rules.refresh_country_side_projection(rows.countries, plain_sides(1));
  for (const char* name : {"Plant", "Mill", "Reactor", "Dynamo"}) {
    // The position is the array's size before the name is appended, so the insert has to come
    // before the push_back; the other way round the positions would start at 1.
    rules.array_positions.insert(3, name, static_cast<std::int32_t>(rules.type_arrays[3].size()));
    rules.type_arrays[3].push_back(name);
  }
  rules.building_types.elm_regular_power = "Dynamo";
  rules.building_types.elm_advanced_power = "Reactor";
  EXPECT_EQ(rules.onyx_power_plants("northland", 1), (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(rules.onyx_power_plants("southland", 1), (std::vector<std::int32_t>{3, 2}));
  EXPECT_TRUE(rules.onyx_power_plants("southland", 3).empty());
}

// The cast is needed because pointer() hands out a pointer to const. The result is dereferenced
// unchecked, so key must be one the table knows.
void set_pointer(rules::ruleset::RuleSet& rules, std::string_view key, std::string value) {
  *const_cast<std::optional<std::string>*>(rules.type_references.pointer(key)) = std::move(value);
}

// The outer optional is filled and the inner one empty: there is an answer, and it is "no name". A
// plain std::nullopt means there is no answer at all.
const std::optional<std::optional<std::string_view>> kPresentNoName{std::in_place};

TEST(RuleSetSideValues, RetailValuesWhereTheExtensionInherits) {
  OnyxSideExtension inherits;
  OnyxSideExtension own;
  // Assigning an empty optional string fills the outer optional, so the side states that it has no
  // crew. Assigning std::nullopt would clear the outer one, which means inherit.
  own.crew = std::optional<std::string>();
  own.survivor_divisor = 7;
  auto sides = plain_sides(3);
  std::vector<SideRow> five = {sides[0], sides[1], {"Third", &own}, {"Fourth", &inherits}, {"Fifth", nullptr}};
  rules::ruleset::RuleSet rules;
  rules.refresh_country_side_projection({}, five);
  set_pointer(rules, "SovietCrew", "SovietPilot");
  set_pointer(rules, "AlliedCrew", "Pilot");
  rules.general.survivor_divisors = {200, 100, 300};

  EXPECT_EQ(rules.side_crew(1), std::nullopt);  // the caller applies the retail rule
  EXPECT_EQ(rules.side_engineer(1), kPresentNoName);
  rules.onyx_plays = true;
  // Side 1 falls back to SovietCrew, and side 3, whose extension sets nothing, to AlliedCrew.
  EXPECT_EQ(rules.side_crew(1), std::optional<std::string_view>("SovietPilot"));
  EXPECT_EQ(rules.side_crew(3), std::optional<std::string_view>("Pilot"));
  EXPECT_EQ(rules.side_crew(2), kPresentNoName);
  EXPECT_EQ(rules.side_survivor_divisor(2), 7);
  EXPECT_EQ(rules.side_survivor_divisor(1), 100);
  // The five sides are 0 to 4; an index below or above that range gives no value.
  EXPECT_EQ(rules.side_survivor_divisor(-1), std::nullopt);
  EXPECT_EQ(rules.side_survivor_divisor(5), std::nullopt);
}

// Two sides have the indices 0 and 1, so side 2 is one past the last. EXPECT_DEATH runs the call
// in a child process and matches the message on its standard error; the DeathTest suffix makes
// GoogleTest run this suite before the others.
TEST(CountrySideRegistryDeathTest, ASideThatDoesNotExistStops) {
  Rows rows;
  rows.country("Northland", 2);
  EXPECT_DEATH((void)project_country_side_registry(rows.countries, plain_sides(2)), "retained Country Side exists");
}

}  // namespace
