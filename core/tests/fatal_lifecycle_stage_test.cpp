/*
 * Drives apply_fatal_lifecycle_stage through damage, building death and removal, and checks which
 * host calls it makes and in what order. A fixture builds a small world and four invented types,
 * adds one entity and passes a stage number in; the fake host turns each callback into a line of
 * text. The tests compare the whole log, so an extra, missing or reordered call fails. The fake's
 * uninit really removes the entity from the store, so whatever is reported after it must not
 * depend on the entity still being there.
 */
#include "sim/lifecycle/fatal_lifecycle_stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::world::Simulation;
using namespace sim::world::fatal_lifecycle_stage;

using Log = std::vector<std::string>;

struct FakeStages : LifecycleStageHost {
  Log log;
  // The rubble walk's answers, in order; the walk ends after the last.
  std::vector<RubbleStep> rubble;
  // Position in the script above; it moves on by one for each scripted answer given.
  std::size_t next_rubble = 0;

  void maintain_damage_smoke_after_receive(Simulation&, std::uint64_t id, std::uint8_t stage) override {
    log.push_back(fmt::format("smoke {} {}", id, stage));
  }
  void sell_building_occupants(Simulation&, std::uint64_t id, bool flag) override {
    log.push_back(fmt::format("sell_occupants {} {}", id, flag));
  }
  void switch_off_light(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("light_off {}", id)); }
  void uninit_with_context(Simulation& world, std::uint64_t id, const RemovalContext& context,
                           sim::world::frame_effects::FrameEffects) override {
    // The context's data is logged to show that the caller's context arrives unchanged; the
    // fixture passes 5.
    log.push_back(fmt::format("uninit {} {}", id, context.data));
    // The removal is real, so rubble and crate calls that still name the building's type and cell
    // prove that these were taken before the uninit.
    world.substrate.store.remove(id);
  }
  void begin_rubble(Simulation&, const rules::rubble_catalogs::RubbleArt& art,
                    const rules::object_type::ObjectType& type, CellRef at) override {
    log.push_back(fmt::format("begin_rubble {} {} {} {}", art.admitted, type.id, at.x, at.y));
  }
  RubbleStep rubble_cell(Simulation&) override {
    log.push_back("rubble_cell");
    // Once the script is used up, a step of 0 is returned and the walk stops.
    return next_rubble < rubble.size() ? rubble[next_rubble++] : RubbleStep{0, {}};
  }
  void stop_all_targeting_cell(Simulation&, CellRef cell) override {
    log.push_back(fmt::format("stop_targeting {} {}", cell.x, cell.y));
  }
  void set_rubble_building_type(Simulation& world, sim::intern::InternedId type, CellRef at) override {
    log.push_back(fmt::format("rubble_type {} {} {}", world.interner.name(type), at.x, at.y));
  }
  void place_crate_beneath(Simulation&, CellRef at) override { log.push_back(fmt::format("crate {} {}", at.x, at.y)); }
};

// Invented types: a crashable tank, a boat that is not, a bunker that can
// be occupied and leaves rubble, and a hut that leaves none.
RuleSet rules_of_four() {
  RuleSet rules;
  const auto add = [&](ObjectCategory category, std::string name, auto&& set) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    set(type);
    // Taken before the push, so the handle points at the type being added.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    // Handles are filed under the uppercase name while the type keeps its mixed-case id. Entities
    // are interned as "Bunker", so finding their type depends on the lookup ignoring case.
    rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<TypeHandle>(index));
  };
  add(ObjectCategory::Vehicle, "Tank", [](auto& t) { t.movement.crashable = true; });
  add(ObjectCategory::Vehicle, "Boat", [](auto&) {});
  add(ObjectCategory::Building, "Bunker", [](auto& t) { t.building_services.can_be_occupied = true; });
  add(ObjectCategory::Building, "Hut", [](auto&) {});
  auto rubble = std::make_shared<rules::rubble_catalogs::RubbleAssetCatalog>();
  // Only the bunker gets an entry, which is what makes the hut a building without rubble.
  rubble->entries["BUNKER"].admitted = "bunkrubl";
  rules.rubble_assets = rubble;
  return rules;
}

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  RuleSet rules = rules_of_four();
  FakeStages host;

  // The type name is interned without asking the rules, so an entity can be given a type such as
  // "Unknown" that does not resolve. The cell is always (10, 20), the one seen in the rubble and
  // crate lines.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::string type) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.position.rx = 10;
    e.position.ry = 20;
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    return *world.substrate.store.get_mut(id);
  }
  // The category is handed over beside the id and not read from the entity, so a stage can also be
  // applied to an entity that has already gone.
  void stage(std::uint8_t stage, std::uint64_t id, EntityCategory category) {
    apply_fatal_lifecycle_stage(world, rules, stage, id, category, RemovalContext{5}, {}, host);
  }
};

TEST(FatalLifecycleStage, DamageStagesOnlyRefreshTheSmoke) {
  // Every stage below kBuildingDeath is tried, and the stage number has to reach the smoke call as
  // it is.
  for (std::uint8_t stage = 0; stage < kBuildingDeath; ++stage) {
    Fixture f;
    f.add(1, EntityCategory::Structure, "Bunker");
    f.stage(stage, 1, EntityCategory::Structure);
    EXPECT_EQ(f.host.log, (Log{fmt::format("smoke 1 {}", stage)}));
  }
}

TEST(FatalLifecycleStage, ABuildingsDeathEjectsOccupantsAndPutsItsLightOut) {
  struct Case {
    std::string type;
    EntityCategory category;
    Log log;
  };
  // Occupants leave before the light goes out, and only where the type can be occupied. A unit has
  // nothing to do at this stage.
  const std::vector<Case> cases = {
      {"Bunker", EntityCategory::Structure, {"sell_occupants 1 true", "light_off 1"}},
      {"Hut", EntityCategory::Structure, {"light_off 1"}},
      {"Tank", EntityCategory::Unit, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(1, c.category, c.type);
    f.stage(kBuildingDeath, 1, c.category);
    EXPECT_EQ(f.host.log, c.log) << c.type;
    // Death alone does not take the entity out of the store; that is left to the removal stage.
    EXPECT_TRUE(f.world.entities().contains(1));
  }
}

TEST(FatalLifecycleStage, FallingAndSinkingDeferTheRemovalOfUnitsAndStructuresOnly) {
  struct Case {
    std::string type;
    EntityCategory category;
    bool crashing;
    bool sinking;
    bool removed;
  };
  const std::vector<Case> cases = {
      // A crashable type waits for its crash only.
      {"Tank", EntityCategory::Unit, true, false, false},
      {"Tank", EntityCategory::Unit, false, true, true},
      // Any other type (or one that does not resolve) waits while sinking.
      {"Boat", EntityCategory::Unit, true, false, true},
      {"Boat", EntityCategory::Unit, false, true, false},
      {"Unknown", EntityCategory::Unit, false, true, false},
      {"Hut", EntityCategory::Structure, false, true, false},
      {"Boat", EntityCategory::Infantry, true, true, true},
      {"Boat", EntityCategory::Aircraft, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        fmt::format("{} {} crashing={} sinking={}", c.type, static_cast<int>(c.category), c.crashing, c.sinking));
    Fixture f;
    auto& e = f.add(1, c.category, c.type);
    e.crash.crashing = c.crashing;
    e.sinking.active = c.sinking;
    // Stages above kRemoval count as removal too, so the test uses one that is three higher.
    f.stage(kRemoval + 3, 1, c.category);
    // A deferred removal makes no host call at all, so the log stays empty.
    EXPECT_EQ(f.host.log, c.removed ? Log{"uninit 1 5"} : Log{});
  }
}

TEST(FatalLifecycleStage, ARemovedBuildingLeavesItsRubbleAndUncoversItsCrate) {
  Fixture f;
  f.add(1, EntityCategory::Structure, "Bunker");
  // Three scripted steps and the closing 0 make four rubble_cell calls. Only the second asks for
  // targeting to stop, so the log has a single stop_targeting, for its cell (11, 20).
  f.host.rubble = {{kRubbleContinue, {10, 20}}, {kRubbleStopTargetingCell, {11, 20}}, {kRubbleContinue, {10, 21}}};
  f.stage(kRemoval, 1, EntityCategory::Structure);
  EXPECT_EQ(f.host.log,
            (Log{"uninit 1 5", "begin_rubble bunkrubl Bunker 10 20", "rubble_cell", "rubble_cell",
                 "stop_targeting 11 20", "rubble_cell", "rubble_cell", "rubble_type Bunker 10 20", "crate 10 20"}));

  // No rubble art: no rubble, the crate still uncovered.
  Fixture g;
  g.add(1, EntityCategory::Structure, "Hut");
  g.stage(kRemoval, 1, EntityCategory::Structure);
  EXPECT_EQ(g.host.log, (Log{"uninit 1 5", "crate 10 20"}));

  // A type that does not resolve, and a building that is gone: only the
  // removal.
  Fixture h;
  h.add(1, EntityCategory::Structure, "Unknown");
  h.stage(kRemoval, 1, EntityCategory::Structure);
  // The first call removed the building, so this one finds none; the uninit is still requested,
  // and nothing follows it.
  h.stage(kRemoval, 1, EntityCategory::Structure);
  EXPECT_EQ(h.host.log, (Log{"uninit 1 5", "uninit 1 5"}));
}

}  // namespace
