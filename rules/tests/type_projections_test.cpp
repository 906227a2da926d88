/*
 * Tests the lookups that turn a type name into an index or a key, and the projections that list
 * the rows of a rules registry. The name tests pass plain vectors, and the position in the vector
 * is the index that comes back. The registry test constructs rows through find_or_construct_type,
 * changes fields on the stored rows and reads them back through the projections. It holds the Onyx
 * way from before the registry is built until its end.
 */
#include "rules/native_processing/type_projections.h"

#include <gtest/gtest.h>

#include "rules/onyx_switch.h"

namespace {

using namespace rules::native_processing::type_projections;
using rules::native_processing::processed_type::RulesTypeFamily;

using Members = std::vector<std::pair<std::string_view, std::optional<std::string_view>>>;

TEST(HouseTypeIndex, RandomDisplayAndIdentifierMatches) {
  const Members none;
  // -1 stands for a name not found and -2 for the random entry, which is recognised in any case
  // and needs no member.
  EXPECT_EQ(house_type_index_of_name("Americans", none), -1);
  EXPECT_EQ(house_type_index_of_name("<RANDOM>", none), -2);
  // Each pair is an identifier and an optional display name. Member 2's display name repeats
  // member 1's identifier on purpose, to test which one wins.
  const Members members = {{"<random>", std::nullopt},
                           {"Americans", std::optional<std::string_view>("USA")},
                           {"Soviet", std::optional<std::string_view>("americans")}};
  // The random name is settled before the members are searched: member 0 has the same identifier,
  // yet the answer is -2 and not 0.
  EXPECT_EQ(house_type_index_of_name("<Random>", members), -2);
  // Names are not trimmed, so the trailing space makes this neither the random name nor a member.
  EXPECT_EQ(house_type_index_of_name("<random> ", members), -1);
  EXPECT_EQ(house_type_index_of_name("usa", members), 1);
  // The earlier identifier beats the later display name.
  EXPECT_EQ(house_type_index_of_name("AMERICANS", members), 1);
  EXPECT_EQ(house_type_index_of_name("soviet", members), 2);
}

TEST(OnyxCountryIndex, NoneAndNames) {
  const std::vector<std::string_view> names = {"Americans", "Russians"};
  for (std::string_view none : {"none", "NONE", "<None>", "<nOnE>"})
    EXPECT_FALSE(onyx_country_index_of_name(none, names));
  EXPECT_EQ(onyx_country_index_of_name("russians", names), 1);
  // The word counts as none only as a whole, so a name that merely begins with it is looked up
  // like others.
  const std::vector<std::string_view> with_none_prefix = {"nonesuch"};
  EXPECT_EQ(onyx_country_index_of_name("NoneSuch", with_none_prefix), 0);
  EXPECT_FALSE(onyx_country_index_of_name("British", names));
}

TEST(AnimRuntimeKeys, RepeatedNamesGetComposedKeys) {
  const std::vector<std::string_view> names = {"A", "B", "a"};
  // The leading NUL is built separately, because a literal starting with it would end there when
  // converted to a string. The rest is the row's index and its own spelling; "a" at index 2 needs
  // such a key because it repeats "A" apart from case.
  const std::string composed = std::string(1, '\0') + "ANIM:2:a";
  EXPECT_EQ(key_text(*anim_type_runtime_key(names, 0)), "A");
  EXPECT_EQ(key_text(*anim_type_runtime_key(names, 2)), composed);
  EXPECT_FALSE(anim_type_runtime_key(names, 3));
  const auto keys = anim_type_runtime_keys(names);
  ASSERT_EQ(keys.size(), 3u);
  // The bulk form must give the same key for each row as the single lookup.
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(key_text(keys[i]), key_text(*anim_type_runtime_key(names, i)));
  EXPECT_EQ(composed_anim_key(7, "X"), std::string(1, '\0') + "ANIM:7:X");
}

TEST(RegistryProjections, RowsInConstructionOrder) {
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  NativeRulesRegistryState r(true);
  EXPECT_TRUE(country_projection(r).empty() && side_projection(r).empty() && anim_type_art_read_states(r).empty());
  rules::native_processing::processed_type::ConstructionEvents events;
  auto add = [&](RulesTypeFamily family, std::string_view name) {
    return rules::native_processing::processed_type::find_or_construct_type(r.families, r.techno_type_order, events,
                                                                            family, name);
  };
  add(RulesTypeFamily::Country, "Americans");
  add(RulesTypeFamily::Country, "Russians");
  add(RulesTypeFamily::Side, "Ash");
  // Added straight to the family, not through find_or_construct_type, so the row has a name but no
  // extension. The projection must still list it, with a null pointer.
  r.families[RulesTypeFamily::Side].emplace_back("Elm");  // no extension state
  add(RulesTypeFamily::Animation, "FIRE");
  r.families[RulesTypeFamily::Country][1].country_side_index = 1;
  r.families[RulesTypeFamily::Animation][0].anim_art_read = true;
  const auto countries = country_projection(r);
  ASSERT_EQ(countries.size(), 2u);
  EXPECT_EQ(countries[1].name, "Russians");
  EXPECT_EQ(countries[1].country_side_index, 1);
  // Row 0 was not changed after construction, so this is the weight a new country starts with.
  EXPECT_EQ(countries[0].country_veterancy.onyx.presentation.random_weight, 1);
  const auto sides = side_projection(r);
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_NE(sides[0].extension, nullptr);
  EXPECT_EQ(sides[1].extension, nullptr);
  EXPECT_EQ(sides[0].extension->eva_voice_index, -1);
  const auto anims = anim_type_art_read_states(r);
  ASSERT_EQ(anims.size(), 1u);
  EXPECT_TRUE(anims[0].anim_art_read);
}

}  // namespace
