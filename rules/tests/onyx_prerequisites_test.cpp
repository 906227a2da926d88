// The generic prerequisite catalog: declarations, members and alternates
// over passes, the lookup of group words, and its saved form.

#include "rules/onyx_prerequisites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::object_type::ObjectCategory;
using rules::onyx_prerequisites::builtin_generic_prerequisites;
using rules::onyx_prerequisites::GenericPrerequisites;
using rules::onyx_prerequisites::PrerequisiteAlternate;
using rules::prerequisite::kGenericPrerequisite;
using rules::prerequisite::Prerequisite;
using rules::prerequisite::PrerequisiteGroup;

// Buildings POWR and WEAP are types 0 and 1; the techno types are POWR,
// WEAP and the vehicle TANK.
std::vector<Prerequisite> parse(const std::vector<std::string_view>& names) {
  // Unknown names are dropped without an error, so a list holding only NOPE comes back empty. The
  // tests use this to tell an empty result from a blank value.
  std::vector<Prerequisite> parsed;
  for (std::string_view name : names) {
    if (name == "POWR") parsed.emplace_back(std::int32_t{0});
    if (name == "WEAP") parsed.emplace_back(std::int32_t{1});
  }
  return parsed;
}

// Returns nothing for a name that is no techno type, so the catalog has to skip it. WEAP is left
// out here and resolves only as a building in the parser above.
std::optional<PrerequisiteAlternate> alternate(std::string_view name) {
  if (name == "TANK") return PrerequisiteAlternate{ObjectCategory::Vehicle, "TANK"};
  if (name == "POWR") return PrerequisiteAlternate{ObjectCategory::Building, "POWR"};
  return std::nullopt;
}

// Runs the passes in order over one catalog that starts from the built-in groups, so later texts
// see what earlier ones left behind.
GenericPrerequisites apply(const std::vector<std::string>& passes) {
  GenericPrerequisites catalog = builtin_generic_prerequisites();
  for (const std::string& text : passes) catalog.apply_pass(IniFile::load_plain(text), parse, alternate);
  return catalog;
}

Prerequisite generic(std::uint32_t position) {
  // The alternative is chosen by its index, so the position cannot be taken for a building index,
  // which is also a plain integer.
  return Prerequisite(std::in_place_index<kGenericPrerequisite>, position);
}

TEST(GenericPrerequisites, RetailGroupsTakeTheGeneralKeys) {
  // No [GenericPrerequisites] section is present, so the six built-in groups get their members
  // from the [General] keys alone.
  const GenericPrerequisites catalog =
      apply({"[General]\nPrerequisitePower=POWR\nPrerequisiteFactory=WEAP,POWR\nPrerequisiteProcAlternate=TANK\n"});
  ASSERT_EQ(catalog.groups.size(), 6u);
  EXPECT_EQ(catalog.groups[0].members, std::vector<Prerequisite>{Prerequisite(std::int32_t{0})});
  // Members keep the order of the list: WEAP,POWR gives 1, then 0.
  EXPECT_EQ(catalog.groups[1].members, (std::vector<Prerequisite>{Prerequisite(1), Prerequisite(0)}));
  EXPECT_EQ(catalog.groups[5].alternates, (std::vector<PrerequisiteAlternate>{{ObjectCategory::Vehicle, "TANK"}}));
}

TEST(GenericPrerequisites, DeclaredGroupsAndTheirMembers) {
  const GenericPrerequisites catalog = apply({
      "[GenericPrerequisites]\npower=WEAP\nWeapons=WEAP\nmyGroup=POWR\nWEAPONS=POWR\n"
      "[General]\nPrerequisitePower=POWR\nPrerequisiteMygroupAlternate=NOPE,POWR\n",
      "[GenericPrerequisites]\n" + std::string(40, 'L') +
          "=POWR\n"
          "[General]\nPrerequisiteWeapons=POWR\nPrerequisiteMygroupAlternate=NOPE\nPrerequisiteWeaponsAlternate=\n",
  });
  // Six built-in groups plus Weapons, myGroup and the long name. "power" and "WEAPONS" match
  // existing groups without regard to case, so neither adds a second entry, and the first spelling
  // is the one kept.
  ASSERT_EQ(catalog.groups.size(), 9u);
  EXPECT_EQ(catalog.groups[0].name, "POWER");
  EXPECT_EQ(catalog.groups[0].members, std::vector<Prerequisite>{Prerequisite(1)});  // not PrerequisitePower
  EXPECT_EQ(catalog.groups[6].name, "Weapons");
  // In the second pass [GenericPrerequisites] no longer names Weapons.
  EXPECT_EQ(catalog.groups[6].members, std::vector<Prerequisite>{Prerequisite(0)});
  EXPECT_EQ(catalog.groups[7].name, "myGroup");
  // The last value given for these alternates holds only NOPE, which resolves to nothing, so the
  // POWR of the first pass does not remain.
  EXPECT_TRUE(catalog.groups[7].alternates.empty());
  EXPECT_EQ(catalog.groups[8].name, std::string(31, 'L'));

  EXPECT_EQ(catalog.group_entry("weapons"), generic(6));
  // A built-in group comes back as its enumerator, while an added group comes back as its position
  // in the catalog.
  EXPECT_EQ(catalog.group_entry("Barracks"), Prerequisite(PrerequisiteGroup::Barracks));
  EXPECT_EQ(catalog.group_entry(std::string(31, 'l')), generic(8));
  // Only stored names are cut to 31 characters, not the word being looked up: 31 letters find
  // group 8, but the 40 letters it was declared with do not.
  EXPECT_FALSE(catalog.group_entry(std::string(40, 'L')));
  EXPECT_FALSE(catalog.group_entry("NOTHING"));
}

TEST(GenericPrerequisites, EmptyValuesLeaveMembersAndAlternates) {
  const GenericPrerequisites catalog = apply({
      "[General]\nPrerequisiteRadar=POWR\nPrerequisiteRadarAlternate=POWR\n",
      "[General]\nPrerequisiteRadar=\nPrerequisiteTech=NOPE\n",
  });
  // A blank value counts as not given and keeps the earlier members. A non-blank value with only
  // unknown names, as for Tech, gives an empty list.
  EXPECT_EQ(catalog.groups[3].members, std::vector<Prerequisite>{Prerequisite(0)});
  EXPECT_EQ(catalog.groups[3].alternates, (std::vector<PrerequisiteAlternate>{{ObjectCategory::Building, "POWR"}}));
  EXPECT_TRUE(catalog.groups[4].members.empty());
}

TEST(GenericPrerequisites, HashFoldsEachGroupField) {
  using util::state_hasher::StateHasher;
  // The 0xFF byte cannot occur in valid UTF-8, so it marks where the text ends and keeps
  // neighbouring fields from running together.
  auto text = [](StateHasher& h, std::string_view s) {
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    h.write_u8(0xFF);
  };
  const std::vector<rules::onyx_prerequisites::GenericPrerequisite> groups = {
      {"POWER",
       {Prerequisite(PrerequisiteGroup::Radar), Prerequisite(std::int32_t{-1}), generic(7)},
       {{ObjectCategory::Vehicle, "TANK"}}}};
  // Spells out the fold by hand, and the order and width of each write matter. After the name
  // comes the member count 3, then for each member the index of its alternative and its value: 0
  // and 3 for the Radar group, 1 and -1 for a building, 2 and 7 for a generic position. The
  // alternates follow with their count 1, the category as 1 and the name.
  StateHasher expected;
  text(expected, "POWER");
  expected.write_u64(3);
  expected.write_i64(0);
  expected.write_i64(3);
  expected.write_i64(1);
  expected.write_i32(-1);
  expected.write_i64(2);
  expected.write_u32(7);
  expected.write_u64(1);
  expected.write_i64(1);
  text(expected, "TANK");
  StateHasher folded;
  rules::onyx_prerequisites::hash_groups(folded, groups);
  EXPECT_EQ(folded.finish(), expected.finish());

  // A building index and a group of the same number fold apart.
  StateHasher group;
  StateHasher building;
  // The index of the alternative goes in ahead of the value, 0 for a group and 1 for a building,
  // so equal numbers still hash differently.
  rules::onyx_prerequisites::hash_groups(group, {{"X", {Prerequisite(PrerequisiteGroup::Power)}, {}}});
  rules::onyx_prerequisites::hash_groups(building, {{"X", {Prerequisite(std::int32_t{0})}, {}}});
  EXPECT_NE(group.finish(), building.finish());
}

TEST(GenericPrerequisites, LookupWorksOnARestoredCatalog) {
  GenericPrerequisites catalog = apply({"[GenericPrerequisites]\nExtra=POWR\n"});
  const auto bytes = saved_test::bytes_of(catalog);
  const auto read = sc::deserialize<GenericPrerequisites>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, catalog);
  // Extra is the seventh group, hence position 6, and it is found in another case after restoring.
  EXPECT_EQ(read->value.group_entry("EXTRA"), generic(6));
  // Dropping the last byte must make the whole read fail rather than give a partial catalog; so
  // must JSON whose name is a number.
  EXPECT_FALSE(sc::deserialize<GenericPrerequisites>(std::span(bytes).first(bytes.size() - 1)));
  EXPECT_FALSE(sc::from_json_text<GenericPrerequisites>(R"({"groups":[{"name":1}]})"));
}

}  // namespace
