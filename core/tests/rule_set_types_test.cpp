#include "sim/intern/rule_set_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/match/match.h"
#include "sim/world/simulation.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::intern::InternedId;
using sim::intern::rule_set_types::object_named;
using sim::intern::rule_set_types::object_named_in_category;
using sim::intern::rule_set_types::RuleSetTypes;

// Stores a type under its name in its category; `listed` puts it in its
// category's type list, which a match interns when it is assembled.
void add_type(rules::ruleset::RuleSet& rules, ObjectCategory category, std::string_view name, bool listed) {
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules::object_type::ObjectType type;
  type.category = category;
  type.id = std::string(name);
  type.name = std::string(name);
  rules.objects.push_back(std::move(type));
  const auto row = static_cast<std::uint32_t>(category);
  rules.category_index.insert(row, std::string(name), rules.issue<rules::ruleset::TypeHandle>(index));
  rules.type_handles.insert_or_assign(std::string(name), rules.issue<rules::ruleset::TypeHandle>(index));
  if (listed) rules.type_arrays[row].emplace_back(name);
}

// Every lookup by interned id answers what the rule set answers for the
// id's name: from the table bound at assembly for the names interned by
// then, by name for the names interned after.
TEST(RuleSetTypesTest, BoundLookupsAnswerAsTheNameLookups) {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  add_type(*rules, ObjectCategory::Vehicle, "TANK", true);
  add_type(*rules, ObjectCategory::Infantry, "GUARD", true);
  add_type(*rules, ObjectCategory::Building, "DEPOT", true);
  // One name in two categories: the name alone finds the later one.
  add_type(*rules, ObjectCategory::Vehicle, "TWIN", true);
  add_type(*rules, ObjectCategory::Building, "TWIN", true);
  add_type(*rules, ObjectCategory::Aircraft, "LATE", false);
  auto match = sim::match::build_match_on_terrain(rules, path_grid_support::grid_from_rows({"....", "...."}),
                                                  {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  auto& interner = world.interner;
  const RuleSetTypes types(*rules);

  const auto tank = interner.get("TANK");
  ASSERT_TRUE(tank);
  EXPECT_TRUE(interner.types_part()->types_usable(tank->value, types));
  EXPECT_FALSE(interner.get("LATE"));

  const InternedId late = interner.intern("late");
  const InternedId unknown = interner.intern("Nowhere");
  const InternedId folded = interner.intern("twin");
  EXPECT_FALSE(interner.types_part()->types_usable(late.value, types));
  ASSERT_EQ(folded, *interner.get("TWIN"));

  for (std::uint32_t id = 0; id < interner.size(); ++id) {
    const std::string_view name = interner.name(InternedId{id});
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(object_named(interner, *rules, InternedId{id}), rules->object(name));
    const auto handle = rules->type_handle(name);
    EXPECT_EQ(interner.type_handle(InternedId{id}, types), handle ? std::optional(handle->index) : std::nullopt);
    for (const auto category : sim::intern::type_handle_table::kCategories) {
      EXPECT_EQ(object_named_in_category(interner, *rules, InternedId{id}, category),
                rules->object_in_category(static_cast<std::uint32_t>(category), name));
    }
  }
  EXPECT_EQ(object_named(interner, *rules, late), &rules->objects.back());
  EXPECT_EQ(object_named(interner, *rules, unknown), nullptr);
  EXPECT_EQ(object_named_in_category(interner, *rules, folded, ObjectCategory::Vehicle)->category,
            ObjectCategory::Vehicle);
  EXPECT_EQ(object_named(interner, *rules, InternedId{static_cast<std::uint32_t>(interner.size())}), nullptr);
}

}  // namespace
