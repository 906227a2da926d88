// The restore check of the indexes an entity keeps into its type's tables.

#include "sim/world/loaded_indexes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "wall_field_builders.h"

namespace {

using namespace store_test;
namespace loaded_indexes = sim::game_entity::loaded_indexes;
using rules::object_type::ObjectCategory;

// One known vehicle type with two counted turrets (indexes 0 and 1) and one extra turret tied to a
// weapon. STRANGER is interned but never added to the rules, which gives an entity a readable type
// name without a type.
struct Fixture {
  rules::ruleset::RuleSet rules;
  sim::intern::StringInterner interner;
  Fixture() {
    auto& type = wall_field::add_type(rules, ObjectCategory::Vehicle, "GUNNER", 300, 8);
    type.projected.turret_count = 2;
    // Weapon 3 fires from turret 5, beyond the counted turrets.
    type.projected.gunner_turrets.turrets[3] = 5;
    interner.intern("Owner");
    interner.intern("GUNNER");
    interner.intern("STRANGER");
  }
  GameEntity unit(std::string_view type) {
    GameEntity e = entity(4, 0);
    e.type_ref = interner.intern(type);
    return e;
  }
};

TEST(LoadedIndexes, TurretAndWaveSlotMustNameTheTypesEntries) {
  // An empty error means that the entity must pass. Turret -1 is accepted but -2 is not. Turret 5
  // passes only while weapon 3 is the current one, and wave slot 17 is the last of the 18.
  struct Case {
    const char* type;
    std::int32_t weapon;
    std::int32_t turret;
    std::uint8_t wave_slot;
    std::string error;
  };
  const std::vector<Case> cases{
      {"GUNNER", 0, -1, 0, ""},
      {"GUNNER", 0, 1, 17, ""},
      {"GUNNER", 3, 5, 0, ""},
      {"GUNNER", 0, 2, 0, "turret index 2 names no turret of type GUNNER (turret count 2)"},
      {"GUNNER", 2, 5, 0, "turret index 5 names no turret of type GUNNER (turret count 2)"},
      {"GUNNER", 0, -2, 0, "turret index -2 names no turret of type GUNNER (turret count 2)"},
      {"GUNNER", 0, 0, 18, "wave weapon slot 18 names no weapon of type GUNNER (18 weapons)"},
      // A type the rules lack is for the checks that refuse it.
      {"STRANGER", 0, 40, 200, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity e = f.unit(c.type);
    e.seldom->turret_selection.current_weapon_number = c.weapon;
    e.seldom->turret_selection.current_turret_index = c.turret;
    // Slot 0 is left unwritten, so those cases also cover an entity whose wave slot was never set.
    if (c.wave_slot != 0) e.seldom->onyx.write().onyx_wave_weapon_slot = c.wave_slot;
    const auto checked = loaded_indexes::check_entity(e, f.interner, f.rules);
    EXPECT_EQ(checked ? "" : checked.error().message(), c.error) << c.turret << " " << int{c.wave_slot};
  }
}

TEST(LoadedIndexes, TheStoreCheckNamesTheFirstFailingEntity) {
  Fixture f;
  EntityStore store;
  // Entities 7 and 9 both carry the bad turret index 8, while 2 keeps its default and passes. The
  // message must name 7, so the check stops at the first failure and does not report the last.
  for (std::uint64_t id : {2, 7, 9}) {
    GameEntity e = f.unit("GUNNER");
    e.stable_id = id;
    if (id != 2) e.seldom->turret_selection.current_turret_index = 8;
    store.insert_with_hot(std::move(e), HotRow{});
  }
  const auto checked = loaded_indexes::check_store(store, f.interner, f.rules);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(),
            "entity record 7: turret index 8 names no turret of type GUNNER (turret count 2)");
  // Both entities have to be repaired before the store passes, here with the two counted turrets 0
  // and 1.
  store.get_mut(7)->seldom->turret_selection.current_turret_index = 0;
  store.get_mut(9)->seldom->turret_selection.current_turret_index = 1;
  EXPECT_TRUE(loaded_indexes::check_store(store, f.interner, f.rules));
}

}  // namespace
