/*
 * Checks how building names, footprints, trees and town families are read from the survey, the art
 * file and the rules, and how they become catalogs. survey_buildings filters and groups the rule
 * set's buildings, draw_town_structures takes whole families from a pool, and resolve_tilm_urban
 * joins such results with named lists, civilians and vehicles. resolve_onyx_urban instead takes
 * its names from the settings and marks which ones are registered. The last test runs
 * catalogs::prepare, which decides between these catalogs, and compares its results with direct
 * calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "map/rmg/catalogs.h"
#include "map/rmg/rng.h"
#include "map/rmg/settings.h"
#include "map/rmg/spawn_lists.h"
#include "map/rmg/tech_catalog.h"
#include "rules/ini_parser/file.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"

namespace {

using map::rmg::tech_catalog::Cell;
using map::rmg::tech_catalog::Family;
using map::rmg::tech_catalog::UrbanStructure;
using rules::ini_parser::IniFile;
using Names = std::vector<std::string>;

namespace tc = map::rmg::tech_catalog;

TEST(RmgTechCatalog, SurveySectionsAndLookups) {
  struct Row {
    std::string_view key;
    std::size_t count;
    std::string_view first;
    std::string_view last;
  };
  // Besides the count, the first and last names pin the order of a section. A key is a theater
  // name, alone or followed by .PROPS or .EXCLUDE.
  const Row rows[] = {
      {"TEMPERATE", 153, "CAARMY01", "CAWSH12"},      {"SNOW", 108, "CAARMY01", "CAWASH17"},
      {"URBAN", 144, "CAARMY01", "CAWSH12"},          {"DESERT", 97, "CAARMY01", "CAWASH13"},
      {"TEMPERATE.PROPS", 47, "CABHUT", "CAWT01"},    {"SNOW.PROPS", 23, "CABHUT", "CAWT01"},
      {"URBAN.PROPS", 47, "CABHUT", "CAWT01"},        {"DESERT.PROPS", 25, "CABHUT", "CAWT01"},
      {"TEMPERATE.EXCLUDE", 1, "CANWY05", "CANWY05"}, {"URBAN.EXCLUDE", 2, "CALA01", "CANWY05"},
  };
  for (const auto& row : rows) {
    const auto names = tc::surveyed_urban_names(row.key);
    ASSERT_TRUE(names.has_value()) << row.key;
    EXPECT_EQ(names->size(), row.count) << row.key;
    EXPECT_EQ(names->front(), row.first) << row.key;
    EXPECT_EQ(names->back(), row.last) << row.key;
  }
  // The key is upper-cased; a theater outside the survey has no section.
  EXPECT_EQ(tc::surveyed_urban_names("snow"), tc::surveyed_urban_names("SNOW"));
  EXPECT_FALSE(tc::surveyed_urban_names("LUNAR").has_value());
  EXPECT_FALSE(tc::surveyed_urban_names("TEMPERATE.PROP").has_value());
  EXPECT_EQ(tc::excluded_urban_names("URBAN"), (Names{"CALA01", "CANWY05"}));
  // These lookups return a plain list, so a theater without names, even the unknown LUNAR, gives
  // an empty list and not an empty optional.
  EXPECT_TRUE(tc::excluded_urban_names("SNOW").empty());
  EXPECT_TRUE(tc::surveyed_prop_names("LUNAR").empty());
  EXPECT_EQ(tc::surveyed_prop_names("DESERT").size(), 25u);
}

TEST(RmgTechCatalog, FootprintsAndStreetTrees) {
  const IniFile art =
      IniFile::from_str("[WIDE]\nFoundation=2x3\n[NONE]\nFoundation=0x0\n[ODD]\nFoundation=9x9\n").value();
  // A type without an art section is taken to cover one cell, whereas an explicit 0x0 gives no
  // cells at all. 9x9 also falls back to one cell rather than 81.
  EXPECT_EQ(tc::footprint_for(art, "MISSING"), (std::vector<Cell>{{0, 0}}));
  // Width comes first: 2x3 is two cells across and three down, listed row by row.
  EXPECT_EQ(tc::footprint_for(art, "WIDE"), (std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
  EXPECT_TRUE(tc::footprint_for(art, "NONE").empty());
  EXPECT_EQ(tc::footprint_for(art, "ODD"), (std::vector<Cell>{{0, 0}}));
  const Names techs{"WIDE", "MISSING"};
  const auto types = tc::resolve(techs, art);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].name, "WIDE");
  EXPECT_EQ(types[0].foot.size(), 6u);
  EXPECT_EQ(types[1].foot, (std::vector<Cell>{{0, 0}}));

  EXPECT_EQ(tc::street_trees("SNOW"),
            (Names{"TREE20", "TREE21", "TREE22", "TREE23", "TREE24", "TREE25", "TREE26", "TREE27", "TREE28"}));
  EXPECT_EQ(tc::street_trees("DESERT"), (Names{"TREE31", "TREE32", "TREE33", "TREE34", "TREE35", "TREE36"}));
  // The other theaters tried here share one list of twelve, unknown names included.
  for (std::string_view theater : {"TEMPERATE", "URBAN", "LUNAR", "NOWHERE"}) {
    const auto trees = tc::street_trees(theater);
    ASSERT_EQ(trees.size(), 12u) << theater;
    EXPECT_EQ(trees.front(), "TREE01");
    EXPECT_EQ(trees.back(), "TREE12");
  }
}

// Builds a pool without footprints: {"B", 3} becomes family B with B1, B2 and B3. The key prefix
// lets the tests tell from a name which family it was drawn from.
std::vector<Family> families(std::initializer_list<std::pair<std::string_view, int>> sizes) {
  std::vector<Family> out;
  for (const auto& [key, n] : sizes) {
    Family f{std::string(key), {}};
    for (int i = 0; i < n; ++i) f.structures.push_back({std::string(key) + std::to_string(i + 1), {}});
    out.push_back(f);
  }
  return out;
}

Names names_of(const std::vector<UrbanStructure>& s) {
  Names out;
  for (const auto& x : s) out.push_back(x.name);
  return out;
}

TEST(RmgTechCatalog, TownFamiliesAreDrawnWhole) {
  // Pairs only: the first draw (three members at least) finds none, then
  // pairs are drawn until twelve structures are held.
  for (std::uint16_t seed : {0, 1, 77, 65535}) {
    // Seven pairs hold 14 structures. Six draws reach twelve, so one family stays in the pool,
    // which the draw shrinks in place.
    auto pool = families({{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2}, {"E", 2}, {"F", 2}, {"G", 2}});
    const auto town = tc::draw_town_structures(pool, seed);
    EXPECT_EQ(town.size(), 12u) << seed;
    EXPECT_EQ(pool.size(), 1u) << seed;
    // Members of a family come out next to each other, so positions i and i + 1 must share their
    // letter.
    for (std::size_t i = 0; i < town.size(); i += 2)
      EXPECT_EQ(town[i].name.substr(0, 1), town[i + 1].name.substr(0, 1)) << seed;
    auto again = families({{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2}, {"E", 2}, {"F", 2}, {"G", 2}});
    EXPECT_EQ(tc::draw_town_structures(again, seed), town) << seed;
  }
  // The family of three is the only one of the first draw; the second draw
  // picks by member count among the rest with the seed's own generator.
  for (std::uint16_t seed : {3, 4, 5, 600}) {
    auto pool = families({{"A", 1}, {"B", 3}, {"C", 2}});
    const auto town = tc::draw_town_structures(pool, seed);
    // Replays the draw on a second generator with the same seed mix. The first uniform(0, 2)
    // stands for the draw that finds B, and its value is thrown away. A and C then hold 1 + 2 = 3
    // members: 0 falls on A, 1 and 2 on C. The total of six stays under twelve, so drawing goes on
    // until the pool is empty.
    auto rng = map::rmg::rng::RmgRng::seeded(seed ^ 0x5EEDu);
    rng.uniform(0, 2);
    const bool a_first = rng.uniform(0, 2) < 1;
    const Names expected =
        a_first ? Names{"B1", "B2", "B3", "A1", "C1", "C2"} : Names{"B1", "B2", "B3", "C1", "C2", "A1"};
    EXPECT_EQ(names_of(town), expected) << seed;
    EXPECT_TRUE(pool.empty());
  }
  std::vector<Family> none;
  EXPECT_TRUE(tc::draw_town_structures(none, 9).empty());
}

rules::ruleset::RuleSet read_rules(std::string_view text) {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  layers.ini_ = IniFile::from_str(text).value();
  return rules::ruleset::RuleSet::from_projected_ini(layers, {});
}

// The entries set up cases for the survey: a family out of numeric order (CANEWY14 before
// CANEWY01), a lamp in the display name, a capturable hut, a lettered name and a name with another
// prefix (GAPOWR). Civilians and vehicles are listed in an order other than the one the catalog
// returns.
constexpr std::string_view kRules = R"([InfantryTypes]
0=DOG
1=CIVB
2=CIV2
[DOG]
Name=Animal dog
[CIVB]
Name=Walker
[CIV2]
Name=Walker
[VehicleTypes]
0=AMBU
1=COP
2=CAR9
[AMBU]
Name=Van
[COP]
Name=Car
[CAR9]
Name=Car
[BuildingTypes]
0=CANEWY14
1=CAEUR1
2=CANEWY01
3=CAEUR2
4=CALAB
5=CAMISC01
6=CAPARK01
7=CANWY05
8=CASTL05A
9=CAHSE01
10=CAHSE02
11=CAHSE03
12=CAHSE04
13=CAOTHER1
14=GAPOWR
15=CAARMY01
[CANEWY14]
Name=Office
[CAEUR1]
Name=House
[CANEWY01]
Name=Tower
[CAEUR2]
Name=House
[CALAB]
Name=Lab
[CAMISC01]
Name=Barrels
[CAPARK01]
Name=Park
[CANWY05]
Name=Block
[CASTL05A]
Name=Mall
[CAHSE01]
Name=Street LAMP
[CAHSE02]
Name=Hut
Capturable=yes
[CAHSE03]
Name=Hut
[CAHSE04]
Name=Hut
[CAOTHER1]
Name=Shed
[GAPOWR]
Name=Plant
[CAARMY01]
Name=Depot
)";

// CAMISC01 has no section and so counts as one cell; CALAB is the one-row case.
constexpr std::string_view kArt = R"([CANEWY14]
Foundation=2x2
[CAEUR1]
Foundation=3x3
[CANEWY01]
Foundation=2x3
[CAEUR2]
Foundation=2x2
[CALAB]
Foundation=2x1
[CAPARK01]
Foundation=2x2
[CANWY05]
Foundation=2x2
[CASTL05A]
Foundation=2x2
[CAHSE01]
Foundation=2x2
[CAHSE02]
Foundation=2x2
[CAHSE03]
Foundation=2x2
[CAHSE04]
Foundation=2x2
[CAOTHER1]
Foundation=2x2
[GAPOWR]
Foundation=2x2
[CAARMY01]
Foundation=2x2
)";

TEST(RmgTechCatalog, SurveyedBuildingsFormFamilies) {
  const auto rules = read_rules(kRules);
  const IniFile art = IniFile::from_str(kArt).value();
  // The lower-case name still has to rule out CAHSE03.
  const std::vector<map::rmg::tech_catalog::TechType> techs{{"cahse03", {}}};
  // CAHSE04 has no body art; everything else has.
  const tc::ArtExists art_exists = [](std::string_view name) { return name != "CAHSE04"; };
  const auto temperate = tc::survey_buildings(rules, art, techs, "TEMPERATE", art_exists);
  // A one-cell prop is surveyed; a 2x2 prop outside the town survey is not a
  // building either. CANWY05 is excluded, CASTL05A is a lettered variant, the
  // lamp's name, the capturable hut, the tech type, the missing art, the
  // one-row lab and the unsurveyed names are left out.
  EXPECT_EQ(names_of(temperate.surveyed), Names{"CAMISC01"});
  ASSERT_EQ(temperate.families.size(), 3u);
  // A family key is the name without its trailing digits. Families appear in the order of their
  // first accepted member in the rules, and members keep the rules' order, so CANEWY14 comes
  // before CANEWY01.
  EXPECT_EQ(temperate.families[0].key, "CANEWY");
  EXPECT_EQ(names_of(temperate.families[0].structures), (Names{"CANEWY14", "CANEWY01"}));
  EXPECT_EQ(temperate.families[1].key, "CAEUR");
  EXPECT_EQ(names_of(temperate.families[1].structures), (Names{"CAEUR1", "CAEUR2"}));
  EXPECT_EQ(temperate.families[1].structures[0].foot->size(), 9u);
  EXPECT_EQ(temperate.families[2].key, "CAARMY");
  // Outside the survey no name list applies, but the prefix still does.
  const auto lunar = tc::survey_buildings(rules, art, techs, "LUNAR", art_exists);
  EXPECT_TRUE(lunar.surveyed.empty());
  Names keys;
  for (const auto& f : lunar.families) keys.push_back(f.key);
  // CAPARK, CANWY and CAOTHER join because no prop, exclusion or town list applies to LUNAR. The
  // rules on lamps, lettered names, capturable and tech types, art and size still hold.
  EXPECT_EQ(keys, (Names{"CANEWY", "CAEUR", "CAPARK", "CANWY", "CAOTHER", "CAARMY"}));

  // Named lists skip only the exclusions, unknown names and missing art, and
  // keep the rule set's spelling.
  const Names landmarks{"cahse01", "CANWY05", "NOSUCH", "CAHSE04", "camisc01"};
  // cahse01 is kept here although the survey drops it for its lamp name, and CAMISC01 although it
  // covers one cell.
  EXPECT_EQ(names_of(tc::resolve_named_buildings(rules, art, landmarks, "TEMPERATE", art_exists)),
            (Names{"CAHSE01", "CAMISC01"}));
  // CANWY05 returns because nothing is excluded for SNOW.
  EXPECT_EQ(names_of(tc::resolve_named_buildings(rules, art, landmarks, "SNOW", art_exists)),
            (Names{"CAHSE01", "CANWY05", "CAMISC01"}));

  // The own catalog: whole families drawn by the seed, the same each time;
  // an empty extras derelict list takes the rules' list.
  map::rmg::extras::ExtrasSettings extras;
  extras.farms = {"CAEUR2"};
  extras.landmarks = {"cahse01"};
  const Names rules_derelicts{"CALAB"};
  const auto catalog = tc::resolve_tilm_urban(rules, art, techs, extras, rules_derelicts, "TEMPERATE", 42, art_exists);
  EXPECT_EQ(catalog, tc::resolve_tilm_urban(rules, art, techs, extras, rules_derelicts, "TEMPERATE", 42, art_exists));
  // Two CANEWY, two CAEUR and one CAARMY make five, under the town's twelve, so the whole pool is
  // drawn. CAEUR2 is among them despite being named as a farm.
  EXPECT_EQ(catalog.structures.size(), 5u);
  EXPECT_EQ(names_of(catalog.surveyed), Names{"CAMISC01"});
  EXPECT_EQ(catalog.street_trees.size(), 12u);
  EXPECT_EQ(names_of(catalog.farms), Names{"CAEUR2"});
  EXPECT_EQ(names_of(catalog.landmarks), Names{"CAHSE01"});
  // The one-row CALAB, which the survey rejects, is accepted from a named list.
  EXPECT_EQ(names_of(catalog.derelicts), Names{"CALAB"});
  // The town's civilians and vehicles in the fixed order, those the rules define.
  using Foot = map::rmg::urban_catalog::UrbanFoot;
  EXPECT_EQ(catalog.infantry, (std::vector<Foot>{{"CIV2", true}, {"CIVB", true}}));
  // CAR9 is defined by the rules but has no place in the fixed order, so it is left out.
  EXPECT_EQ(catalog.vehicles, (std::vector<Foot>{{"COP", true}, {"AMBU", true}}));
  EXPECT_EQ(catalog.civilians, map::rmg::spawn_lists::spawn_civilians(rules));
  EXPECT_EQ(catalog.animals.infantry_land, Names{"DOG"});
  EXPECT_EQ(catalog.animals, map::rmg::spawn_lists::spawn_animals(rules));
  EXPECT_EQ(catalog.wild, map::rmg::spawn_lists::spawn_wild(rules));
}

TEST(RmgTechCatalog, ClassicCatalogMarksRegisteredTypes) {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  using rules::native_processing::processed_type::RulesTypeFamily;
  for (const auto& [family, name] :
       {std::pair{RulesTypeFamily::Building, "CAEUR1"}, std::pair{RulesTypeFamily::Infantry, "CIV1"}}) {
    rules::native_processing::processed_type::ConstructionEvents events;
    auto& r = layers.registry();
    rules::native_processing::processed_type::construct_type(r.families, r.techno_type_order, events, family, name);
  }
  const IniFile art = IniFile::from_str("[CAEUR1]\nFoundation=2x2\n").value();
  map::rmg::settings::RmgSettings settings;
  // Unregistered names keep their place in this catalog, with an empty footprint or known set to
  // false, instead of being dropped.
  settings.urban_structures = {"CAEUR1", "NOSUCH"};
  settings.urban_infantry = {"CIV1", "CIV9"};
  // CIV1 is registered as infantry, so a vehicle of that name is unknown: the lookup goes by
  // family.
  settings.urban_vehicles = {"CIV1"};
  const auto catalog = tc::resolve_onyx_urban(settings, layers, art);
  ASSERT_EQ(catalog.structures.size(), 2u);
  EXPECT_EQ(catalog.structures[0].foot->size(), 4u);
  EXPECT_FALSE(catalog.structures[1].foot.has_value());
  ASSERT_EQ(catalog.infantry.size(), 2u);
  EXPECT_TRUE(catalog.infantry[0].known);
  EXPECT_FALSE(catalog.infantry[1].known);
  ASSERT_EQ(catalog.vehicles.size(), 1u);
  EXPECT_FALSE(catalog.vehicles[0].known);
  EXPECT_TRUE(catalog.farms.empty());
}

TEST(RmgTechCatalog, TheApplicationResolvesTechClassicAndOwnCatalogsInItsOrder) {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  layers.registry().rules_type_references.lists["NeutralTechBuildings"] = {"CAOILD"};
  const auto rules = read_rules(kRules);
  // kArt ends with a line break, so the added section header starts on its own line.
  const IniFile art = IniFile::from_str(std::string(kArt) + "[CAOILD]\nFoundation=2x2\n").value();
  struct Case {
    const char* what;
    bool onyx;
    bool civilians;
    bool with_rules;
    bool own;  // the settings receive the own catalog
  };
  const Case cases[] = {
      {"own rules, no town options", false, false, true, false},
      {"Onyx rules hand the classic catalog beside the settings", true, false, true, false},
      {"civilians want the own catalog", false, true, true, true},
      {"both catalogs", true, true, true, true},
      {"no rule set: the own catalog stays empty", false, true, false, false},
  };
  for (const Case& c : cases) {
    map::rmg::settings::RmgSettings settings;
    map::rmg::options::RmgOptions options;
    options.seed = 42;
    options.civilians = c.civilians ? 5 : 0;
    const map::rmg::catalogs::CatalogInputs inputs{
        layers, art, c.onyx, c.with_rules ? &rules : nullptr, {}, "TEMPERATE", [](std::string_view) { return true; }};
    // prepare writes the own catalog into settings and returns the classic one in out, which is
    // why both are inspected afterwards.
    const auto out = map::rmg::catalogs::prepare(settings, options, inputs);
    ASSERT_EQ(out.tech.size(), 1u) << c.what;
    EXPECT_EQ(out.tech[0].foot.size(), 4u) << c.what;
    EXPECT_EQ(out.classic.has_value(), c.onyx) << c.what;
    EXPECT_EQ(out.urban_enabled, c.onyx) << c.what;
    EXPECT_EQ(out.objects().urban != nullptr, c.onyx) << c.what;
    EXPECT_EQ(!settings.urban.structures.empty(), c.own) << c.what;
    // The digest equals that of the settings as they stand after the call, so it has to cover the
    // own catalog once that is filled in.
    EXPECT_EQ(out.digest, settings.multiplayer_digest(c.onyx)) << c.what;
    if (c.own) {
      // Seed 42 and the tech types just resolved repeat what prepare was given; another seed could
      // order the town differently.
      const auto own = tc::resolve_tilm_urban(rules, art, out.tech, settings.extras, {}, "TEMPERATE", 42,
                                              [](std::string_view) { return true; });
      EXPECT_EQ(settings.urban, own) << c.what;
      EXPECT_NE(out.digest, map::rmg::settings::RmgSettings{}.multiplayer_digest(c.onyx)) << c.what;
    }
  }
}

}  // namespace
