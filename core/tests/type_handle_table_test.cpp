/*
 * Checks that lookups by interned id give the same answers whether a bound table or a search by
 * name serves them, and that a changed serial rebuilds just the part it belongs to. FakeRules
 * plays the rule set and counts its searches in by_name, so a test zeroes the counter, looks
 * something up and reads from the count which path answered. An interner is filled with names
 * first, then bound with bind_types; names interned later wait for cover_types. The last tests
 * look warheads up in a real RuleSet and turn the three fixed warhead names into ids.
 */
#include "sim/intern/type_handle_table.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/intern/intern.h"
#include "sim/intern/rule_handles.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::intern::InternedId;
using sim::intern::InternKey;
using sim::intern::StringInterner;
using Handle = std::optional<std::uint32_t>;

struct FakeObject {
  std::string name;
  ObjectCategory category;
};
struct FakeWarhead {
  std::string name;
};
struct FakeAnim {
  std::string name;
};

// Rules of a few types that count every lookup by name.
struct FakeRules {
  // Identifies the rule set a table was built from. Raising it plays the part of loading another
  // rule set, while the object list itself can stay as it is.
  std::uint64_t serial_value = 11;
  // A position in the list is the handle: GUARD is 0, TANK 1 and DEPOT 2. Expected values in the
  // tests rely on this order.
  std::vector<FakeObject> object_list{
      {"GUARD", ObjectCategory::Infantry}, {"TANK", ObjectCategory::Vehicle}, {"DEPOT", ObjectCategory::Building}};
  std::vector<FakeWarhead> warhead_list{{"BLAST"}, {"SPARK"}};
  std::optional<std::string> drop_zone{"FLARE"};
  // One name is in capitals, one in mixed case and one empty, so resolving them covers case
  // folding and the empty name.
  std::array<std::string, 3> fixed_warheads{"BLAST", "Crush", ""};
  // Mutable because the lookups are const. A test must zero it right before the lookups it wants
  // to measure.
  mutable int by_name = 0;

  struct Configs {
    std::vector<FakeAnim> list{{"FLARE"}, {"SMOKE"}};
    const FakeAnim* by_handle(std::uint32_t h) const { return &list.at(h); }
  };
  struct Art {
    // Points back to the owner so that animation searches add to the same counter. A FakeRules
    // therefore has to stay where it was built: the art of a copy would go on counting in the
    // source object.
    const FakeRules* rules;
    std::uint64_t serial = 5;
    Configs configs;
    Handle anim_config_handle(std::string_view name) const {
      // Counted before the search, so a name that is not found counts as well.
      ++rules->by_name;
      for (std::uint32_t i = 0; i < configs.list.size(); ++i) {
        if (configs.list[i].name == name) return i;
      }
      return std::nullopt;
    }
    std::uint64_t anim_configs_serial() const { return serial; }
    const Configs& anim_configs() const { return configs; }
  };
  Art art_value{this, 5, Configs{}};

  std::uint64_t serial() const { return serial_value; }
  const Art& art() const { return art_value; }
  const std::vector<FakeObject>& objects() const { return object_list; }
  std::optional<std::string_view> drop_zone_anim() const {
    return drop_zone ? std::optional<std::string_view>(*drop_zone) : std::nullopt;
  }
  std::array<std::string_view, 3> fixed_warhead_names() const {
    return {fixed_warheads[0], fixed_warheads[1], fixed_warheads[2]};
  }
  Handle type_handle(std::string_view name) const {
    ++by_name;
    for (std::uint32_t i = 0; i < object_list.size(); ++i) {
      if (object_list[i].name == name) return i;
    }
    return std::nullopt;
  }
  // Searches by name alone and then compares the category, so GUARD asked for as a vehicle gives
  // nothing although handle 0 exists.
  Handle type_handle_in_category(ObjectCategory category, std::string_view name) const {
    const Handle h = type_handle(name);
    return h && object_list[*h].category == category ? h : std::nullopt;
  }
  Handle type_array_index(ObjectCategory category, std::string_view name) const {
    const Handle h = type_handle_in_category(category, name);
    // The offset keeps array indices apart from handles: GUARD has handle 0 but index 100, so a
    // lookup that returned the handle by mistake would fail the test.
    return h ? Handle(*h + 100) : std::nullopt;
  }
  Handle projectile_handle(std::string_view) const { return std::nullopt; }
  // Does not touch by_name, so weapons are checked through the compared answers and not through
  // the counter.
  Handle weapon_handle(std::string_view name) const { return name == "TANK" ? Handle(3) : std::nullopt; }
  Handle warhead_handle(std::string_view name) const {
    ++by_name;
    for (std::uint32_t i = 0; i < warhead_list.size(); ++i) {
      if (warhead_list[i].name == name) return i;
    }
    return std::nullopt;
  }
  const FakeWarhead* warhead(std::string_view name) const {
    const Handle h = warhead_handle(name);
    // The pointer goes into warhead_list and holds as long as that list is not resized or
    // replaced.
    return h ? &warhead_list[*h] : nullptr;
  }
  // Handles in the rule set's form: issued for a list position, a record
  // by reference.
  template <class H>
  H issue(std::uint32_t index) const {
    return H{index};
  }
  const FakeWarhead& warhead_by_handle(std::uint32_t h) const { return warhead_list.at(h); }
  const FakeObject* object(std::string_view name) const {
    const Handle h = type_handle(name);
    return h ? &object_list[*h] : nullptr;
  }
  std::optional<int> animation_sequence_by_handle(std::uint32_t h) const {
    // Handle 1 is TANK, the one object with a sequence; the others show how a missing sequence is
    // answered.
    return h == 1 ? std::optional<int>(7) : std::nullopt;
  }
};

// Ids follow the order of the arguments from 0, as long as no name repeats, so tests can write
// InternedId{1} for the second name.
StringInterner interner_of(std::initializer_list<const char*> names) {
  StringInterner interner;
  for (const char* name : names) interner.intern(name);
  return interner;
}

// Every lookup of every id, as one comparable record.
struct Answers {
  // Records are compared by address, so equal answers mean the very same record and not one with
  // equal contents. Both sides must be gathered from one FakeRules.
  std::vector<const FakeObject*> objects;
  std::vector<const FakeObject*> vehicles;
  std::vector<Handle> array_indices;
  std::vector<const FakeWarhead*> warheads;
  std::vector<const FakeAnim*> anims;
  std::vector<std::optional<int>> sequences;
  std::vector<Handle> weapons;
  friend bool operator==(const Answers&, const Answers&) = default;
};

// Walks the ids from 0 up to the interner's size, so position i in each list belongs to id i. Two
// results can be compared when both interners issued the same ids.
Answers answers(const StringInterner& interner, const FakeRules& rules) {
  Answers a;
  for (std::uint32_t i = 0; i < interner.size(); ++i) {
    const InternedId id{i};
    a.objects.push_back(interner.object_type(id, rules));
    a.vehicles.push_back(interner.object_type_in_category(id, ObjectCategory::Vehicle, rules));
    a.array_indices.push_back(interner.type_array_index(id, rules));
    a.warheads.push_back(interner.warhead_type(id, rules));
    a.anims.push_back(interner.anim_type_config(id, rules));
    a.sequences.push_back(interner.animation_sequence(id, rules));
    a.weapons.push_back(interner.weapon_handle(id, rules));
  }
  return a;
}

TEST(TypeHandleTable, BoundAndUnboundTablesAnswerAlikeAndTheBoundOneAsksNothing) {
  FakeRules rules;
  StringInterner unbound = interner_of({"GUARD", "TANK", "BLAST", "SMOKE", "nothing"});
  // Cloned before binding: both interners hold the same five ids, and the binding affects just the
  // clone.
  StringInterner bound = unbound.clone();
  bound.bind_types(rules);
  const Answers by_name = answers(unbound, rules);
  // The unbound pass has just raised the counter. From here on it measures the bound pass alone.
  rules.by_name = 0;
  EXPECT_EQ(answers(bound, rules), by_name);
  EXPECT_EQ(rules.by_name, 0);

  EXPECT_EQ(by_name.objects[0]->name, "GUARD");
  EXPECT_EQ(by_name.vehicles[0], nullptr);  // exists only as infantry
  EXPECT_EQ(by_name.vehicles[1]->name, "TANK");
  EXPECT_EQ(by_name.array_indices[0], 100u);
  EXPECT_EQ(by_name.warheads[2]->name, "BLAST");
  EXPECT_EQ(by_name.anims[3]->name, "SMOKE");
  // Id 1 is TANK, whose handle is also 1, the handle that has sequence 7.
  EXPECT_EQ(by_name.sequences[1], 7);
  EXPECT_EQ(by_name.objects[4], nullptr);
  // DEPOT was never interned, so it has no row in the table; a lookup by key must still find it
  // through the rules.
  EXPECT_EQ(bound.key_object_type(InternKey("DEPOT"), rules)->name, "DEPOT");
  // An id that was never issued gives null here, where warhead_type would stop the program.
  EXPECT_EQ(bound.object_type(InternedId{99}, rules), nullptr);
}

TEST(TypeHandleTable, LateNamesGoByNameUntilTheNextCover) {
  FakeRules rules;
  StringInterner interner = interner_of({"GUARD"});
  interner.bind_types(rules);
  // Interned after the binding, so the table has no row for this id yet.
  const InternedId late = interner.intern("DEPOT");
  rules.by_name = 0;
  EXPECT_EQ(interner.object_type(late, rules)->name, "DEPOT");
  // The right answer alone would not show which path was taken; the raised counter shows that the
  // names were asked.
  EXPECT_GT(rules.by_name, 0);

  const std::uint64_t version = interner.types_part().version();
  interner.cover_types(rules);
  // Adding rows must move the version, since that is how a change of the table can be noticed from
  // outside.
  EXPECT_NE(interner.types_part().version(), version);
  rules.by_name = 0;
  EXPECT_EQ(interner.object_type(late, rules)->name, "DEPOT");
  EXPECT_EQ(rules.by_name, 0);

  // Nothing new: nothing changes.
  const std::uint64_t covered = interner.types_part().version();
  interner.cover_types(rules);
  EXPECT_EQ(interner.types_part().version(), covered);
}

TEST(TypeHandleTable, SerialChangesRebuildOnlyTheirPart) {
  FakeRules rules;
  StringInterner interner = interner_of({"GUARD", "FLARE"});
  interner.bind_types(rules);
  // The argument is a position in the animation list, not an interned id: FLARE has id 1 here but
  // stands at position 0.
  EXPECT_TRUE(interner.is_drop_zone_anim(0, rules));
  EXPECT_FALSE(interner.is_drop_zone_anim(1, rules));

  // Another art table: the animation part is rebuilt from id 0.
  rules.art_value.serial = 6;
  // FLARE moves from position 0 to 1 and GUARD still has no animation, so rows kept from the old
  // list would give wrong positions.
  rules.art_value.configs.list = {{"SMOKE"}, {"FLARE"}};
  interner.cover_types(rules);
  const auto& table = interner.types_part().get();
  EXPECT_EQ(table.anim_configs_serial, 6u);
  // Rows are ordered by interned id: GUARD, id 0, has none, and FLARE, id 1, is now at position 1.
  EXPECT_EQ(table.anim_configs, (std::vector<Handle>{std::nullopt, 1}));
  EXPECT_EQ(table.drop_zone_anim, 1u);
  EXPECT_EQ(table.handles.size(), 2u);

  // Another rule set: the type part stays and every type lookup asks by
  // name, with the same answers.
  rules.serial_value = 12;
  interner.intern("TANK");
  interner.cover_types(rules);
  // Three names are interned by now, yet the type part keeps its two rows: covering does not
  // extend a part built for serial 11 with handles from serial 12.
  EXPECT_EQ(interner.types_part()->handles.size(), 2u);
  rules.by_name = 0;
  EXPECT_EQ(interner.object_type(InternedId{0}, rules)->name, "GUARD");
  EXPECT_GT(rules.by_name, 0);
  interner.bind_types(rules);
  // Binding again is what rebuilds the type part for the new serial, this time with TANK included.
  EXPECT_EQ(interner.types_part()->handles.size(), 3u);
  EXPECT_TRUE(interner.types_part().changed());

  rules.drop_zone.reset();
  rules.serial_value = 13;
  // Handle 2 lies one past the two animations, so the loop also asks about a position that does
  // not exist.
  for (std::uint32_t h = 0; h < 3; ++h) EXPECT_FALSE(interner.is_drop_zone_anim(h, rules));
}

// The suffix DeathTest makes GoogleTest run this suite before the others. The statement runs in a
// child process, and the text is matched against what that process writes to its error stream.
TEST(TypeHandleTableDeathTest, UnissuedIdsStopTheCheckedLookups) {
  FakeRules rules;
  const StringInterner interner = interner_of({"GUARD"});
  EXPECT_DEATH((void)interner.warhead_type(InternedId{5}, rules), "index out of range");
  EXPECT_EQ(interner.type_handle(InternedId{5}, rules), std::nullopt);
}

TEST(TypeHandleTable, WarheadLookupWorksWithTheRuleSet) {
  rules::ruleset::RuleSet rules;
  for (const char* name : {"Blast", "Spark"}) {
    rules::warhead_type::WarheadType warhead;
    warhead.name = name;
    // The handle takes the list size before the push, which is the position the record is about to
    // get: Blast 0, Spark 1. Pushing first would shift each handle by one.
    rules.warhead_names.insert_or_assign(
        name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size())));
    rules.warheads.push_back(std::move(warhead));
  }
  const StringInterner interner = interner_of({"SPARK", "none"});
  // The interned SPARK must find the record stored as Spark, so this also checks that case is
  // ignored.
  const auto* spark = interner.warhead_type(InternedId{0}, rules);
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->name, "Spark");
  EXPECT_EQ(interner.warhead_type(InternedId{1}, rules), nullptr);
  // A table row's index reaches the record through the rule set's handle.
  EXPECT_EQ(sim::intern::type_lookups_detail::warhead_at(rules, 1), &rules.warheads[1]);
}

// The interner already holds crush as id 0. Resolving BLAST gives it the next id, 1; Crush folds
// to the existing 0; the empty name gets 2.
TEST(ResolvedRuleHandles, InternsTheThreeNamesInOrderEmptyIncluded) {
  FakeRules rules;
  StringInterner interner = interner_of({"crush"});
  const auto resolved = sim::type_handle_table::ResolvedRuleHandles::resolve(rules, interner);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->area_damage_warhead, InternedId{1});
  EXPECT_EQ(resolved->destroy_warhead, InternedId{0});
  EXPECT_EQ(resolved->kept_warhead, InternedId{2});
  EXPECT_EQ(interner.name(InternedId{2}), "");
}

}  // namespace
