/*
 * Exercises the reference table that gathers named type references and then writes them into a
 * rule set. The read calls filter by key and collect into the pointers and lists maps; apply_to
 * later copies those maps into the rule set's type_references, its build_const and base_defenses
 * lists, and a flag on the objects themselves. An OnyxWay object held in scope changes both
 * halves, so the tests place it carefully: before it exists, LargeVisceroid is neither read nor
 * applied.
 */
#include "rules/rules_type_references.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/onyx_switch.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::onyx_switch::OnyxWay;
using rules::rules_type_references::PointerValue;
using rules::rules_type_references::RulesTypeReferences;
using rules::ruleset::RuleSet;

using Names = std::vector<std::string>;

// A rule set with a building, a vehicle and an aircraft in its category
// index.
RuleSet small_rules() {
  // Plant gets index 0, Yard 1 and Truck 2; the tests below index rules.objects by these
  // positions.
  RuleSet rules;
  struct Entry {
    std::string id;
    rules::object_type::ObjectCategory category;
  };
  for (const Entry& entry : {Entry{"Plant", rules::object_type::ObjectCategory::Building},
                             Entry{"Yard", rules::object_type::ObjectCategory::Building},
                             Entry{"Truck", rules::object_type::ObjectCategory::Vehicle}}) {
    rules::object_type::ObjectType type;
    type.id = entry.id;
    type.category = entry.category;
    rules.objects.push_back(type);
    // The handle is the index of the object just added, size minus one, so the push_back has to
    // come first.
    rules.category_index.insert(
        static_cast<std::uint32_t>(entry.category), entry.id,
        rules.issue<rules::ruleset::TypeHandle>(static_cast<std::uint32_t>(rules.objects.size() - 1)));
  }
  return rules;
}

TEST(RulesTypeReferences, ReadPointerKeepsOnlyKeptKeysAndClearsOnAClearedValue) {
  RulesTypeReferences refs;
  refs.read_pointer("FlameDamage", PointerValue{"Fire"});
  EXPECT_EQ(refs.pointer("FlameDamage"), "Fire");
  refs.read_pointer("FlameDamage", std::nullopt);
  EXPECT_EQ(refs.pointer("FlameDamage"), "Fire") << "no value changes nothing";
  // A value that is present but empty clears the key, unlike std::nullopt above, which stands for
  // no value at all.
  refs.read_pointer("FlameDamage", PointerValue{});
  EXPECT_EQ(refs.pointer("FlameDamage"), std::nullopt);
  // Keys match by exact case, so the lower-case spelling is dropped just like an unknown key.
  refs.read_pointer("flamedamage", PointerValue{"Fire"});
  refs.read_pointer("Unknown", PointerValue{"Fire"});
  refs.read_pointer("LargeVisceroid", PointerValue{"Blob"});
  // An empty map also shows that clearing FlameDamage erased its entry instead of storing a blank
  // one.
  EXPECT_TRUE(refs.pointers.empty());
  {
    // The inner block limits the switch to this one read; the same call just above, made without
    // it, stored nothing.
    const OnyxWay way(rules::onyx_switch::kOnyxWay);
    refs.read_pointer("LargeVisceroid", PointerValue{"Blob"});
  }
  EXPECT_EQ(refs.pointer("LargeVisceroid"), "Blob");

  refs.read_list("BuildConst", Names{"Yard"});
  refs.read_list("BuildConst", std::nullopt);
  refs.read_list("Unknown", Names{"Yard"});
  EXPECT_EQ(refs.lists, (std::map<std::string, Names>{{"BuildConst", {"Yard"}}}));
}

TEST(RulesTypeReferences, ApplyWritesEachRowInItsStorageForm) {
  RulesTypeReferences refs;
  refs.pointers = {{"FlameDamage", "Fire"},
                   {"Parachute", "chute"},
                   {"VehicleParachute", "vchute"},
                   {"LargeVisceroid", "Blob"},
                   {"DefaultSparkSystem", "Sparks"}};
  refs.lists = {{"BuildPower", {"plant", "Ghost", "Truck"}},
                {"BuildConst", {"yard"}},
                {"BaseUnit", {"mcv"}},
                {"OnFire", {"Small", "small"}},
                {"AlliedBaseDefenses", {"Plant"}},
                {"NeutralTechBuildings", {"Plant"}}};
  RuleSet rules = small_rules();
  // Seeds the slot that LargeVisceroid reads, so the first apply can be seen to leave it alone
  // rather than reset it.
  rules.type_references.onyx_pointers[0] = "Earlier";
  refs.apply_to(rules);
  const auto& fields = rules.type_references;

  struct PointerCase {
    std::string_view key;
    std::optional<std::string> expected;
  };
  // A missing reference shows up in two ways: C4Warhead becomes an empty string, while
  // FlameDamage2 and Engineer become std::nullopt. The parachute names are stored in upper case,
  // the others as written.
  for (const PointerCase& c : std::vector<PointerCase>{
           {"FlameDamage", "Fire"},
           {"FlameDamage2", std::nullopt},
           {"C4Warhead", ""},
           {"Parachute", "CHUTE"},
           {"VehicleParachute", "VCHUTE"},
           {"DefaultSparkSystem", "Sparks"},
           {"Engineer", std::nullopt},
           {"LargeVisceroid", "Earlier"},  // not applied the stock way
       }) {
    ASSERT_NE(fields.pointer(c.key), nullptr) << c.key;
    EXPECT_EQ(*fields.pointer(c.key), c.expected) << c.key;
  }
  EXPECT_EQ(fields.pointer("Unknown"), nullptr);

  // Only names of known buildings survive: Ghost matches no object and Truck is a vehicle. The
  // match ignores case, yet the spelling from the list is kept.
  EXPECT_EQ(*fields.list("BuildPower"), (Names{"plant"}));
  // No object is called mcv, so this list is upper-cased without being checked against the rule
  // set.
  EXPECT_EQ(*fields.list("BaseUnit"), (Names{"MCV"}));
  EXPECT_EQ(*fields.list("OnFire"), (Names{"Small", "small"}));
  EXPECT_TRUE(fields.list("NeutralTechBuildings")->empty());
  EXPECT_TRUE(fields.list("Shipyard")->empty());
  EXPECT_EQ(rules.base_defenses[0], (Names{"Plant"}));
  EXPECT_EQ(rules.build_const, (Names{"yard"}));
  // BuildConst also marks the objects it names: "yard" finds Yard at index 1, and Plant at index 0
  // stays unmarked.
  EXPECT_TRUE(rules.objects[1].building_services.construction_yard);
  EXPECT_FALSE(rules.objects[0].building_services.construction_yard);

  const OnyxWay way(rules::onyx_switch::kOnyxWay);
  // Applying again to the same rule set replaces the seeded "Earlier", and SmallVisceroid, which
  // was never read, comes out as std::nullopt.
  refs.apply_to(rules);
  EXPECT_EQ(*rules.type_references.pointer("LargeVisceroid"), "Blob");
  EXPECT_EQ(*rules.type_references.pointer("SmallVisceroid"), std::nullopt);
}

TEST(RulesTypeReferences, NoReferencesLeaveEveryFieldEmpty) {
  RuleSet rules = small_rules();
  // Starts with the flag set so that the test proves an empty apply actively clears it.
  rules.objects[1].building_services.construction_yard = true;
  RulesTypeReferences().apply_to(rules);
  // Walks the table itself, so a newly added row is covered too; its key must resolve through
  // pointer(), since the result is dereferenced unchecked.
  for (const auto& row : rules::rules_type_references::kPointers) {
    const auto& field = *rules.type_references.pointer(row.key);
    if (row.form == rules::rules_type_references::PointerForm::PlainName) {
      EXPECT_EQ(field, "") << row.key;
    } else {
      EXPECT_EQ(field, std::nullopt) << row.key;
    }
  }
  for (const auto& list : rules.type_references.lists) EXPECT_TRUE(list.empty());
  EXPECT_TRUE(rules.build_const.empty());
  EXPECT_FALSE(rules.objects[1].building_services.construction_yard);
}

}  // namespace
