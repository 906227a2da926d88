#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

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
  std::deque<IniSection> bodies;
  CountryVeterancyState veterancy;
  std::vector<CountryRow> countries;
  std::vector<SideRow> sides;

  void country(std::string_view name, std::int32_t side, std::string_view display = {}, std::string_view parent = {}) {
    auto& body = bodies.emplace_back(name);
    if (!display.empty()) body.set("Name", display);
    countries.push_back({name, body, 0, side, parent, veterancy});
  }
};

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
  EXPECT_EQ(registry.side_index_map.at("WEST"), SideIdx{1});
}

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
  EXPECT_EQ(registry.country_sides[2], std::nullopt);
  // A `Name` value goes in before the country's own name.
  EXPECT_EQ(registry.house_name_map.at("NORTHLAND2"), CountryIdx{3});
  EXPECT_EQ(registry.house_name_map.at("SOUTHLAND"), CountryIdx{3});
  EXPECT_EQ(registry.house_name_map.at("ISLE"), CountryIdx{4});
  EXPECT_EQ(registry.country_house_names[4].parent, "Northland");
  EXPECT_EQ(registry.country_house_names[0].parent, std::nullopt);
}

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

TEST(CountrySideRegistryDeathTest, ASideThatDoesNotExistStops) {
  Rows rows;
  rows.country("Northland", 2);
  EXPECT_DEATH((void)project_country_side_registry(rows.countries, plain_sides(2)), "retained Country Side exists");
}

}  // namespace
