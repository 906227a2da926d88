/*
 * Drives building_now_dead_contacts with a recording host and checks what happens to the objects
 * in contact with a building that has just died. Each contact is either told by radio or destroyed
 * through damage, depending on its distance from the building's centre and on whether the building
 * is a helipad. Fixture supplies the world, the rules and the host. The host writes both kinds of
 * call into one log, so a test can check the choice, the arguments and the order together. The
 * returned death effects and the contact's pending entry are checked beside that log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/detach.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::combat::death_effects::DeathEffects;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::world::Simulation;
using namespace sim::world::lifecycle::detach;

using Log = std::vector<std::string>;

struct Contacts : DeadContactsHost {
  Log log;
  // Only logs the call, in the order contact, building, message, so "radio 2 from 1 23" is contact
  // 2 hearing message 23 from building 1.
  void receive_radio(Simulation&, std::uint64_t contact, std::uint64_t building, std::uint32_t message) override {
    log.push_back(fmt::format("radio {} from {} {}", contact, building, message));
  }
  // Nothing in the world is damaged: the contact is merely reported as killed. It goes into both
  // lists so that a test can see through either one whether the function under test hands back the
  // effects of each destroyed contact.
  DeathEffects commit_damage(Simulation& world, std::uint64_t contact, std::int32_t damage,
                             sim::intern::InternedId warhead) override {
    // The warhead is logged by its interned name, which comes back in upper case: the rules say
    // "Blast" and the log says "BLAST".
    log.push_back(fmt::format("damage {} {} {}", contact, damage, world.interner.name(warhead)));
    DeathEffects effects;
    effects.dead.push_back(contact);
    effects.uninit.push_back(contact);
    return effects;
  }
};

// A 2x2 depot, a 1x1 helipad, a tank of Strength 40 and a drone of
// Strength 0; the C4 warhead is "Blast".
RuleSet depot_rules() {
  RuleSet rules;
  // Registers one type the way the rules look it up: the object is appended to the list and a
  // handle to its index is filed under the upper-case name. The callback fills in whatever differs
  // between the types.
  const auto add = [&](ObjectCategory category, std::string name, auto&& set) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    set(type);
    // Taken before the push, while the size still equals the index the new type will get.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<TypeHandle>(index));
  };
  add(ObjectCategory::Building, "Depot", [](auto& t) { t.projected.foundation = std::uint8_t{3}; });
  add(ObjectCategory::Building, "Pad", [](auto& t) { t.behaviour.helipad = true; });
  add(ObjectCategory::Vehicle, "Tank", [](auto& t) { t.role.strength = 40; });
  add(ObjectCategory::Vehicle, "Drone", [](auto& t) { t.role.strength = 0; });
  const auto& rows = rules::rules_type_references::kPointers;
  // The pointer values are held in the same order as the kPointers rows, so the position of the
  // row found by key is also the slot to fill. The key has to be in the table for that index to be
  // valid.
  const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "C4Warhead"; });
  rules.type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = "Blast";
  return rules;
}

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  RuleSet rules = depot_rules();
  Contacts host;

  // Puts one entity into the store and returns the stored object, not the local one that was moved
  // from, so a test can go on setting fields on it.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::string type, std::int32_t x, std::int32_t y,
                  std::int32_t z) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.position.put_world_xy({x, y});
    // Height is set on its own because put_world_xy takes only x and y. The diagonal cases depend
    // on it.
    e.position.exact_z_leptons = z;
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    return *world.substrate.store.get_mut(id);
  }
};

// The depot stands at (2560, 2560): its centre is (2688, 2688).
TEST(BuildingNowDeadContacts, ACellFromTheCentreIsToldElseDestroyedAndAHelipadDestroysAll) {
  struct Case {
    std::string building;
    std::string contact;
    std::int32_t dx, dy, dz;
    Log log;
    bool destroyed;
  };
  // The limit is 256, measured in three dimensions. At (0, -182, 182) the distance is about 257.4
  // and the contact is told; at (0, 181, 181) it is about 255.97 and the contact is destroyed.
  // Damage is ten times the contact's strength, so 40 gives 400, and a strength of 0 still leads
  // to a damage call with 0. The helipad destroys a tank 4000 away.
  const std::vector<Case> cases = {
      {"Depot", "Tank", 256, 0, 0, {"radio 2 from 1 23"}, false},
      {"Depot", "Tank", 255, 0, 0, {"damage 2 400 BLAST"}, true},
      {"Depot", "Tank", 0, -182, 182, {"radio 2 from 1 23"}, false},
      {"Depot", "Tank", 0, 181, 181, {"damage 2 400 BLAST"}, true},
      {"Depot", "Drone", 0, 0, 0, {"damage 2 0 BLAST"}, true},
      {"Pad", "Tank", 4000, 0, 0, {"damage 2 400 BLAST"}, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(1, EntityCategory::Structure, c.building, 2560, 2560, 0);
    // The 2x2 depot's centre lies 128 beyond its position on both axes, while the 1x1 pad is
    // measured from its position itself.
    const std::int32_t centre = c.building == "Depot" ? 2688 : 2560;
    // The pending entry names the dying building, so the last check can tell whether it was
    // cleared.
    f.add(2, EntityCategory::Unit, c.contact, centre + c.dx, centre + c.dy, c.dz).pending_entry.id = 1;
    const std::vector<std::uint64_t> contacts{2};
    const DeathEffects effects = building_now_dead_contacts(f.world, 1, contacts, f.rules, f.host);
    const auto label = fmt::format("{} {} {} {} {}", c.building, c.contact, c.dx, c.dy, c.dz);
    EXPECT_EQ(f.host.log, c.log) << label;
    EXPECT_EQ(effects.dead, c.destroyed ? std::vector<std::uint64_t>{2} : std::vector<std::uint64_t>{}) << label;
    // A contact that is told loses its pending entry.
    EXPECT_EQ(f.world.substrate.store.get(2)->pending_entry.id.has_value(), c.destroyed) << label;
  }
}

TEST(BuildingNowDeadContacts, ContactsGoInOrderSkippingTheGoneAndAnUnknownBuildingTouchesNone) {
  Fixture f;
  f.add(1, EntityCategory::Structure, "Depot", 2560, 2560, 0);
  f.add(2, EntityCategory::Unit, "Tank", 2688, 2688, 0);
  f.add(3, EntityCategory::Unit, "Drone", 9000, 2688, 0);
  f.add(4, EntityCategory::Unit, "Tank", 2700, 2700, 0);
  // Neither sorted nor complete: id 9 is not in the store and is passed over, and the log must
  // follow this list rather than the ids. Contact 3 is 6312 from the centre and is told; 4 and 2
  // are within a cell and are destroyed.
  const std::vector<std::uint64_t> contacts{4, 9, 3, 2};
  const DeathEffects effects = building_now_dead_contacts(f.world, 1, contacts, f.rules, f.host);
  EXPECT_EQ(f.host.log, (Log{"damage 4 400 BLAST", "radio 3 from 1 23", "damage 2 400 BLAST"}));
  EXPECT_EQ(effects.uninit, (std::vector<std::uint64_t>{4, 2}));

  Fixture unknown;
  // "Shed" has no type in the rules. Contact 2 does exist here and stands on the building's own
  // position, so the empty log comes from the unknown building and not from a lack of contacts.
  unknown.add(1, EntityCategory::Structure, "Shed", 2560, 2560, 0);
  unknown.add(2, EntityCategory::Unit, "Tank", 2560, 2560, 0);
  EXPECT_TRUE(building_now_dead_contacts(unknown.world, 1, contacts, unknown.rules, unknown.host).empty());
  EXPECT_TRUE(unknown.host.log.empty());
}

}  // namespace
