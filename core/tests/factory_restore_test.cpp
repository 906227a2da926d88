// A read production registry checked against the objects and rules it
// names before the world runs.

#include "sim/production/factory_restore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/production/factory.h"

namespace {

namespace factory = sim::production::factory;
namespace factory_restore = sim::production::factory_restore;
using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;
using sim::production::production_category::ProductionCategory;

// Plain numbers serve as object ids here. They only have to differ from each other and from 99,
// which a case below uses as an id the store does not hold.
constexpr std::uint64_t kTankObject = 50;
constexpr std::uint64_t kOtherObject = 60;
// A building line is keyed by this building's id, and it passes only while the building is in the
// store under the line's own house.
constexpr std::uint64_t kFactoryBuilding = 70;

// RED builds a tank (object 50 in limbo) with a tank queued behind it and
// queues a gun tower on its Defense line; object 60 is a second tank in
// limbo that no line holds.
struct Restore {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world = sim::world::Simulation::construct({});
  // The names are interned through world, so world has to be declared above them: members are
  // initialised in declaration order.
  sim::intern::InternedId red = world.interner.intern("RED");
  sim::intern::InternedId tank = world.interner.intern("TANK");
  sim::intern::InternedId tower = world.interner.intern("TOWER");
  sim::intern::InternedId wall = world.interner.intern("WALL");
  factory::FactoryRegistry registry;

  Restore() {
    add_type(ObjectCategory::Vehicle, "TANK");
    // TOWER and WALL are both buildings and differ only in build_cat. Combat lets TOWER stand on
    // the Defense line; WALL, with Tech, is there to be refused on it.
    add_type(ObjectCategory::Building, "TOWER").ownership.build_cat = rules::object_type::BuildCategory::Combat;
    add_type(ObjectCategory::Building, "WALL").ownership.build_cat = rules::object_type::BuildCategory::Tech;
    // Both tanks start in limbo, because a product that is already in the world is refused. Object
    // 60 stays unclaimed so that a case can hand it to a second line.
    for (const auto id : {kTankObject, kOtherObject}) {
      live_object::add(world, id, EntityCategory::Unit, red, true).type_ref = tank;
    }
    live_object::add(world, kFactoryBuilding, EntityCategory::Structure, red).type_ref = tower;
    auto line = factory::Factory::fresh(0, red, ProductionCategory::Vehicle, tank, 500);
    // The line reaches its product through this id alone; the check looks the object up and
    // compares its type, category and limbo state with the line.
    line.object->entity_id = kTankObject;
    line.queue.push_back({1, tank});
    registry.insert(vehicles(), std::move(line));
    auto defense = factory::Factory::fresh(1, red, ProductionCategory::Defense, tower, 500);
    // With no product, the only type this line names is the queued tower, so it exercises the
    // queue rule by itself.
    defense.object.reset();
    defense.queue.push_back({2, tower});
    registry.insert(factory::house_holder(red, ProductionCategory::Defense), std::move(defense));
  }
  // Callers change the returned type in the same statement, so nothing depends on the reference
  // outliving a later push_back.
  rules::object_type::ObjectType& add_type(ObjectCategory category, const char* name) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    // The index is read before the push, so it is the slot the new type lands in. Both lookup
    // tables get a handle to that slot and lead to the same type.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    rules.type_handles.insert_or_assign(name, rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }
  factory::FactoryHolder vehicles() const { return factory::house_holder(red, ProductionCategory::Vehicle); }
  // A line must already be registered under the holder, since the result is dereferenced without a
  // test.
  factory::Factory& line(const factory::FactoryHolder& holder) { return *registry.get_mut(holder); }
  sim::entity_store::GameEntity& object(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
  // Agreement gives an empty string and a refusal gives its full description, so one string
  // comparison covers both the verdict and the reason.
  std::string check() const {
    auto checked =
        factory_restore::validate_restored_factory_state(world.substrate.store, world.interner, registry, rules);
    return checked ? "" : factory_restore::describe(checked.error(), world.interner);
  }
};

TEST(FactoryRestore, AgreeingLinesPassAndEachDisagreementNamesItsReason) {
  EXPECT_EQ(Restore{}.check(), "");
  Restore empty;
  // With no lines there is nothing to contradict, although the objects are still in the store.
  empty.registry = {};
  EXPECT_EQ(empty.check(), "");
  // A complete tank waiting in limbo with its completion announced passes.
  Restore waiting;
  // Full progress is what permits the announcement on the next line; the same flag at step 53 is
  // refused in the table below.
  waiting.line(waiting.vehicles()).progress = factory::kSteps;
  waiting.line(waiting.vehicles()).object->completion_announced = true;
  EXPECT_EQ(waiting.check(), "");

  struct Case {
    const char* name;
    // Changes a valid fixture just enough to break the rule under test.
    std::function<void(Restore&)> spoil;
    const char* reason;
  };
  // The whole message is compared, so the table also fixes which reason is reported when a change
  // breaks several rules. Setting the category to Infantry leaves a vehicle type on an infantry
  // line, yet the key mismatch is the one named.
  const Case cases[] = {
      {"two house lines name one object",
       [](Restore& r) {
         // The Ship line has its own key, so it does not replace the Vehicle line, and both now
         // claim object 50.
         auto other = factory::Factory::fresh(2, r.red, ProductionCategory::Ship, r.tank, 500);
         other.object->entity_id = kTankObject;
         r.registry.insert(factory::house_holder(r.red, ProductionCategory::Ship), std::move(other));
       },
       "constructed identity belongs to multiple factories"},
      {"a non-combat building on the Defense line",
       [](Restore& r) {
         // The rules know WALL and it is a building, so the refusal rests on its build_cat alone.
         r.line(factory::house_holder(r.red, ProductionCategory::Defense)).queue.front().type_ident = r.wall;
       },
       "queued type disagrees with factory category"},
      {"a queued name the rules do not know", [](Restore& r) { r.line(r.vehicles()).queue.front().type_ident = r.red; },
       "queued type is absent from bound rules"},
      {"a key for another category", [](Restore& r) { r.line(r.vehicles()).category = ProductionCategory::Infantry; },
       "registry key disagrees with factory identity"},
      {"an object never constructed", [](Restore& r) { r.line(r.vehicles()).object->entity_id.reset(); },
       "active object has no constructed identity"},
      {"an object gone from the store", [](Restore& r) { r.line(r.vehicles()).object->entity_id = 99; },
       "constructed identity is absent from the entity store"},
      {"an object of another type", [](Restore& r) { r.object(kTankObject).type_ref = r.tower; },
       "constructed identity disagrees with factory type"},
      {"an object of another kind", [](Restore& r) { r.object(kTankObject).category = EntityCategory::Infantry; },
       "constructed identity has the wrong concrete category"},
      {"an object that is a slave", [](Restore& r) { r.object(kTankObject).seldom->slave.write(); },
       "factory root is itself a manager child"},
      {"an object already placed", [](Restore& r) { r.object(kTankObject).lifecycle.in_limbo = false; },
       "factory object is already admitted to the world"},
      {"a completion announced at step 53",
       [](Restore& r) {
         // One step short of the 54 that make a line complete.
         r.line(r.vehicles()).progress = 53;
         r.line(r.vehicles()).object->completion_announced = true;
       },
       "completion accounting precedes completed progress"},
      {"a building line with a queue",
       [](Restore& r) {
         // Its holder is the building, so this line stands beside the house's own Vehicle line.
         // One queued entry is enough to have it refused.
         auto own = factory::Factory::fresh(2, r.red, ProductionCategory::Vehicle, r.tank, 500);
         own.object.reset();
         own.queue.push_back({3, r.tank});
         r.registry.insert(factory::building_holder(kFactoryBuilding), std::move(own));
       },
       "building factory has a queued tail"},
      {"a building line on another house's building",
       [](Restore& r) {
         // Any id but RED's will do as the other owner. The line itself still belongs to RED,
         // which is why the message names RED.
         r.object(kFactoryBuilding).owner = r.tank;
         auto own = factory::Factory::fresh(2, r.red, ProductionCategory::Vehicle, r.tank, 500);
         own.object.reset();
         r.registry.insert(factory::building_holder(kFactoryBuilding), std::move(own));
       },
       "factory's building is absent or another house's"},
      {"an object held as another line object's slave",
       [](Restore& r) {
         // Object 50 now holds object 60 as a slave, while the building's line below claims 60 as
         // its own product: one object reached in two ways.
         sim::slave_manager::SlaveManager slaves;
         slaves.nodes.emplace_back().slave = kOtherObject;
         r.object(kTankObject).slave_manager = sim::game_entity::Boxed<sim::slave_manager::SlaveManager>(slaves);
         auto other = factory::Factory::fresh(2, r.red, ProductionCategory::Vehicle, r.tank, 500);
         other.object->entity_id = kOtherObject;
         r.registry.insert(factory::building_holder(kFactoryBuilding), std::move(other));
       },
       "factory root aliases a held constructor child"},
  };
  for (const auto& c : cases) {
    // Each case gets a new fixture, so one change cannot carry over into the next.
    Restore r;
    c.spoil(r);
    EXPECT_EQ(r.check(), std::string("factory state for owner RED: ") + c.reason) << c.name;
  }
}

}  // namespace
