// Map object spawning at match start: the pass draws one constructor word
// and one native id per placed techno in map order, resolves owners, places
// every object as a map placement, scales map health, and validates a
// generated construction trace before it builds anything.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "clear_field_support.h"
#include "map/entities.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/world_roles.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/scenario_population.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/authored_health.h"
#include "sim/world/world_spawn/generated_init.h"
#include "sim/world/world_spawn/map_spawn.h"
#include "sim/world/world_spawn/reveal_constructed.h"
#include "sim/world/world_spawn/spawn_at_height.h"
#include "sim/world_movers/movement_wiring.h"
#include "wall_field_builders.h"

namespace {

using map::entities::EntityCategory;
using map::entities::MapEntity;
namespace generated_init = sim::world::world_spawn::generated_init;
namespace lifecycle = sim::world::lifecycle;

// Map health is a share of 256, so 128 of 256 at strength 300 gives 150.
TEST(AuthoredHealth, ScalesMapHealthToStrengthByCategory) {
  struct Case {
    EntityCategory category;
    std::int32_t map_health;
    std::int32_t expected;
  };
  // 200 * 300 / 256 = 234.4 is cut to 234. 255 gives 298, within 3 of the strength, and is raised
  // to 300. At zero health a unit or infantry keeps 1 point, while a structure keeps 0.
  const Case cases[] = {
      {EntityCategory::Unit, 128, 150},      {EntityCategory::Infantry, 128, 150},
      {EntityCategory::Structure, 128, 150}, {EntityCategory::Aircraft, 128, 150},
      {EntityCategory::Unit, 255, 300},      {EntityCategory::Structure, 255, 300},
      {EntityCategory::Unit, 0, 1},          {EntityCategory::Infantry, 0, 1},
      {EntityCategory::Structure, 0, 0},     {EntityCategory::Structure, 300, 300},
      {EntityCategory::Unit, 1, 1},          {EntityCategory::Infantry, 2, 2},
      {EntityCategory::Unit, 200, 234},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim::world::world_spawn::authored_health::scaled(c.category, c.map_health, 300), c.expected)
        << map::entities::category_name(c.category) << " " << c.map_health;
  }
  // A structure's health counts at most 256; a unit's does not, so 512 of
  // 300 is past strength − 3 and becomes the strength for both.
  EXPECT_EQ(sim::world::world_spawn::authored_health::scaled(EntityCategory::Structure, 512, 301), 301);
}

// Health 256 is full strength on the map's scale, so tests that use this helper don't depend on
// the scaling.
MapEntity entity(std::string type, std::uint16_t x, std::uint16_t y, EntityCategory category = EntityCategory::Unit) {
  MapEntity e;
  e.owner = "Azure";
  e.type_name = std::move(type);
  e.rx = x;
  e.ry = y;
  e.category = category;
  e.health = 256;
  return e;
}

// The id and the word both carry the index, so a binding that ends up in the wrong place can be
// recognized: index 1 has the word 0xA001.
generated_init::GeneratedTechnoInit init(std::string type, std::size_t index, std::uint16_t x, std::uint16_t y) {
  return {.techno_type = std::move(type),
          .entity_index = index,
          .cell = {x, y},
          .native_id = static_cast<std::uint32_t>(100 + index),
          .constructor_word = static_cast<std::uint16_t>(0xA000 + index)};
}

// A binding must name the type and the cell of the map object at its index. Duplicate indices are
// caught when the table is made, the other faults when it is compared with the map.
TEST(GeneratedTechnoInitTable, ValidatesAgainstTheMapObjects) {
  const std::vector<MapEntity> map = {entity("ROVER", 3, 4), entity("TROOPER", 5, 6, EntityCategory::Infantry)};
  struct Case {
    std::string name;
    std::vector<generated_init::GeneratedTechnoInit> inits;
    std::optional<std::string> error;
  };
  // With two map objects the valid indices are 0 and 1. The last case swaps x and y, so a
  // comparison that ignored their order would let it through.
  const std::vector<Case> cases = {
      {"letter case aside", {init("rover", 0, 3, 4), init("Trooper", 1, 5, 6)}, std::nullopt},
      {"index at the count",
       {init("ROVER", 0, 3, 4), init("TROOPER", 1, 5, 6), init("ROVER", 2, 1, 1)},
       "unexpected generated Techno binding for entity index 2"},
      {"index 0 missing", {init("TROOPER", 1, 5, 6)}, "missing generated Techno binding for entity index 0"},
      {"other cell",
       {init("ROVER", 0, 3, 4), init("TROOPER", 1, 6, 5)},
       "generated Techno binding 1 expected TROOPER at (6, 5), found TROOPER at (5, 6)"},
  };
  for (const Case& c : cases) {
    // Making the table succeeds even for the faulty cases, because it doesn't see the map yet.
    auto table = generated_init::GeneratedTechnoInitTable::try_new(c.inits);
    ASSERT_TRUE(table) << c.name;
    auto ordered = table->validate(map, map.size());
    if (!c.error) {
      ASSERT_TRUE(ordered) << c.name << ": " << ordered.error().message();
      ASSERT_EQ(ordered->size(), 2u);
      // The result is ordered by entity index, so slot 1 must hold the trooper's binding.
      EXPECT_EQ((*ordered)[1]->constructor_word, 0xA001);
    } else {
      ASSERT_FALSE(ordered) << c.name;
      EXPECT_EQ(ordered.error().message(), *c.error) << c.name;
    }
  }
  // The two entries are identical, and the repeat is still an error.
  auto duplicate = generated_init::GeneratedTechnoInitTable::try_new({init("ROVER", 0, 3, 4), init("ROVER", 0, 3, 4)});
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().message(), "duplicate generated Techno binding for entity index 0");
}

// The twin starts from the same seed and is drawn from by hand, which makes it the measure of how
// many draws the function takes.
TEST(GeneratedTechnoInitTable, ARecordedWordDrawsNothingAndAFreshWordDrawsOnce) {
  sim::rng::SimRng rng(1234);
  sim::rng::SimRng twin(1234);
  const MapEntity rover = entity("ROVER", 3, 4);
  const auto recorded = init("ROVER", 0, 3, 4);
  // A recorded binding supplies its own word. Drawing here as well would put the generator out of
  // step with the twin.
  auto word = generated_init::resolve_techno_constructor_word(rng, &recorded, generated_init::identity_of(rover, 0));
  ASSERT_TRUE(word);
  EXPECT_EQ(*word, 0xA000);
  auto fresh = generated_init::resolve_techno_constructor_word(rng, nullptr, generated_init::identity_of(rover, 0));
  ASSERT_TRUE(fresh);
  // A fresh word is the low 16 bits of one 32-bit draw.
  EXPECT_EQ(*fresh, static_cast<std::uint16_t>(twin.next_u32() & 0xFFFF));
  // Equal next values prove that both calls together took exactly one draw.
  EXPECT_EQ(rng.next_u32(), twin.next_u32());
  // The binding was recorded for index 0 but the identity says index 1, so the word must not be
  // used for this object.
  auto moved = generated_init::resolve_techno_constructor_word(rng, &recorded, generated_init::identity_of(rover, 1));
  ASSERT_FALSE(moved);
  EXPECT_TRUE(std::holds_alternative<generated_init::IdentityMismatch>(moved.error().kind()));
}

TEST(Unlimbo, InfantrySubCellNumberOfTheInCellPoint) {
  struct Case {
    std::int32_t x, y;
    std::uint8_t expected;
  };
  // (128, 200) gives 3 like (60, 200), so x = 128 still belongs to the low half. The point (140,
  // 140) near the middle gives 0, and so does (100, 20) in the corner of low x and low y.
  for (const Case& c : {Case{200, 60, 2}, Case{140, 140, 0}, Case{100, 20, 0}, Case{200, 200, 4}, Case{60, 200, 3},
                        Case{128, 200, 3}}) {
    EXPECT_EQ(lifecycle::infantry_sub_cell_number(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST(RevealConstructed, PositionOfALeptonCoordinate) {
  struct Case {
    sim::movement::ground_pose::WorldCoord coord;
    std::uint16_t rx;
    std::int32_t sub_x;
    std::uint8_t z;
  };
  // 300 is cell 1 with 300 - 256 = 44 left over. A negative x stays in cell 0 and keeps its offset
  // of -10. Height 208 is level 2, 103 is still level 0, and a negative height is level 0 too,
  // while the exact height is kept in each case.
  for (const Case& c : {Case{{-10, 5, -50}, 0, -10, 0}, Case{{300, 5, 208}, 1, 44, 2}, Case{{256, 5, 103}, 1, 0, 0}}) {
    const auto position = sim::world::world_spawn::reveal_constructed::position_from_coord(c.coord);
    EXPECT_EQ(position.rx, c.rx) << c.coord.x;
    EXPECT_EQ(position.sub_x.whole(), c.sub_x) << c.coord.x;
    EXPECT_EQ(position.z, c.z) << c.coord.z;
    EXPECT_EQ(position.exact_z_leptons, std::optional<std::int32_t>(c.coord.z));
  }
}

// A clear 16 × 16 field whose map holds the given object lines.
class MapSpawnTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    // The strengths 300 and 125 decide the scaled health that the placement test expects.
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 125, 4);
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Building, "DEPOT", 800, 0);
    rules_ = rules;
  }

  // The objects text follows the [Map] keys, so it must consist of whole sections with headers.
  // The fixed seed lets two matches be compared word for word. A failed build records the failure
  // and returns null.
  std::unique_ptr<sim::match::Match> build(const std::string& objects, const std::string& name) {
    loose(name, "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + objects +
                    clear_cells(16));
    auto store = open();
    auto built = sim::match::build_match(rules_, store, name, {.seed = 7});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    return built ? std::move(*built) : nullptr;
  }

  // Const once set up, and shared by all the matches a test builds.
  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

// Builds two matches whose maps differ in one line with an unknown type, and requires the same
// objects, words, ids and state hash from both.
TEST_F(MapSpawnTest, TheMatchPlacesTheMapObjectsAndASkippedLineConsumesNothing) {
  const std::string units =
      "[Units]\n"
      "0=Azure,ROVER,128,4,4,64,Guard,None,0,-1,0,1,0,1\n"
      "1=Azure,ROVER,256,4,4,64,Guard,None,0,-1,0,0,0,1\n"
      "2=Crimson,ROVER,256,9,9,192,Guard,None,0,-1,0,-1,0,1\n\n"
      "[Infantry]\n"
      "0=Crimson,TROOPER,64,7,7,3,Guard,0,None,0,-1,0,0,1\n\n";
  // The unknown type stands before the trooper on purpose: a word or an id spent on it would shift
  // those of the trooper after it.
  const std::string with_unknown =
      "[Units]\n"
      "0=Azure,ROVER,128,4,4,64,Guard,None,0,-1,0,1,0,1\n"
      "1=Azure,ROVER,256,4,4,64,Guard,None,0,-1,0,0,0,1\n"
      "2=Crimson,ROVER,256,9,9,192,Guard,None,0,-1,0,-1,0,1\n\n"
      "[Infantry]\n"
      "0=Crimson,GHOSTLY,256,8,8,0,Guard,0,None,0,-1,0,0,1\n"
      "1=Crimson,TROOPER,64,7,7,3,Guard,0,None,0,-1,0,0,1\n\n";
  // Both maps use the same file name and seed, so only the extra line can make the two worlds
  // differ.
  auto plain = build(units, "field.map");
  auto skipping = build(with_unknown, "field.map");
  ASSERT_TRUE(plain && skipping);
  const auto& world = plain->world();
  // Three units, then one infantry. Ids follow that order, so the trooper is object 4.
  ASSERT_EQ(world.substrate.store.len(), 4u);
  for (std::uint64_t id = 1; id <= 4; ++id) {
    const auto* a = world.substrate.store.get(id);
    const auto* b = skipping->world().substrate.store.get(id);
    ASSERT_TRUE(a && b) << id;
    EXPECT_FALSE(a->in_limbo()) << id;
    // Leaving limbo isn't enough; a placed object must also be a member of the logic list.
    EXPECT_TRUE(world.logic.membership(id).has_value()) << id;
    EXPECT_EQ(a->seldom->techno_ctor_random_word, b->seldom->techno_ctor_random_word) << id;
    EXPECT_EQ(a->seldom->native_unique_id, b->seldom->native_unique_id) << id;
    // In this world the native ids also run from 1 without a gap, so they equal the store ids.
    EXPECT_EQ(a->seldom->native_unique_id, static_cast<std::int32_t>(id)) << id;
  }
  EXPECT_EQ(world.state_hash(), skipping->world().state_hash());
  const auto* first = world.substrate.store.get(1);
  const auto* second = world.substrate.store.get(2);
  // A map placement stands on a cell another unit holds.
  EXPECT_EQ(second->position.rx, 4);
  EXPECT_EQ(second->position.ry, 4);
  EXPECT_EQ(first->health.current, 150);
  // 64 * 125 / 256 = 31.25, cut to 31.
  EXPECT_EQ(world.substrate.store.get(4)->health.current, 31);
  EXPECT_EQ(world.interner.name(world.substrate.store.get(3)->owner), "Crimson");
  // Units queue their map mission; infantry commence it.
  EXPECT_EQ(first->mission.queued, static_cast<std::int32_t>(rules::mission_data::MissionType::Guard));
  EXPECT_EQ(world.substrate.store.get(4)->mission.current,
            static_cast<std::int32_t>(rules::mission_data::MissionType::Guard));
  // The first follows the second, and unit 3 (follows -1) follows nobody.
  EXPECT_EQ(first->seldom->unit_follower, std::optional<std::uint64_t>(2));
  EXPECT_TRUE(second->seldom->is_unit_follower);
  // The map line names its leader by position in [Units], counted from 0, so 0 becomes object 1.
  // The two rovers follow each other.
  EXPECT_EQ(second->seldom->unit_follower, std::optional<std::uint64_t>(1));
  EXPECT_FALSE(world.substrate.store.get(3)->seldom->unit_follower.has_value());
  // The infantry holds the sub-cell it stands on.
  const auto* trooper = world.substrate.store.get(4);
  EXPECT_TRUE(trooper->seldom->sub_cell.held);
  // The depth counter must be back at 0 after the build, because above 0 a placement skips its
  // entry check.
  EXPECT_EQ(world.scenario_init_depth, 0u);
}

// A map object without a mission enters idle mode as it is revealed, before
// the first frame: its idle mission has started. A map mission still
// replaces it.
TEST_F(MapSpawnTest, AMapObjectWithoutAMissionStartsItsIdleMission) {
  constexpr std::int32_t kGuard = 5;
  constexpr std::int32_t kHunt = 15;
  auto match = build(
      "[Units]\n"
      "0=Azure,ROVER,256,4,4,64,None,None,0,-1,0,-1,0,1\n\n"
      "[Infantry]\n"
      "0=Crimson,TROOPER,256,7,7,3,None,0,None,0,-1,0,0,1\n"
      "1=Crimson,TROOPER,256,9,9,3,Hunt,0,None,0,-1,0,0,1\n\n",
      "idle.map");
  ASSERT_TRUE(match);
  const auto& store = match->world().substrate.store;
  ASSERT_EQ(store.len(), 3u);
  // No frame has run, so the missions below were set while the map was being built.
  EXPECT_EQ(match->world().session.binary_frame, 0u);
  for (const std::uint64_t id : {1, 2}) {
    EXPECT_EQ(store.get(id)->mission.current, kGuard) << id;
    // -1 means that nothing waits in the queue: the idle mission has really begun, unlike a unit's
    // map mission, which stays queued.
    EXPECT_EQ(store.get(id)->mission.queued, -1) << id;
  }
  // The map's mission wins over the idle one.
  EXPECT_EQ(store.get(3)->mission.current, kHunt);
}

// Calls the map pass directly on a match built without objects, so an object found in the store
// afterwards must come from the refused call.
TEST_F(MapSpawnTest, OwnerErrorsComeBackBeforeAnythingIsBuilt) {
  auto match = build("", "empty.map");
  ASSERT_TRUE(match);
  auto& world = match->world();
  // The first object is valid and only the second has an unknown owner, so the checks of an empty
  // store show that owners are resolved before the first object is built.
  const std::vector<MapEntity> objects = {entity("ROVER", 3, 3), [] {
                                            MapEntity e = entity("ROVER", 5, 5);
                                            e.owner = "Nobody";
                                            return e;
                                          }()};
  const auto azure = world.interner.intern("AZURE");
  // This house gets no scenario name, which the second half of the test relies on. It also serves
  // the owner spelled Azure, since the traced call finds no fault with index 0.
  auto added = sim::house::add_house(world, sim::house::HouseState::fresh(azure, 0, std::nullopt, false, 0, 1));
  ASSERT_TRUE(added) << added.error().message();

  // With a trace, an owner that names no house is an error for its index.
  auto table = generated_init::GeneratedTechnoInitTable::try_new({init("ROVER", 0, 3, 3), init("ROVER", 1, 5, 5)});
  ASSERT_TRUE(table);
  namespace population = sim::world::scenario_population;
  auto traced = population::project_map_entities(world, match->movement(), objects, match->rules(),
                                                 world.resolved_terrain_grid(), &*table);
  ASSERT_FALSE(traced);
  EXPECT_EQ(traced.error().message(), "generated Techno 1 cannot resolve type ROVER or owner Nobody");
  EXPECT_TRUE(world.substrate.store.empty());

  // Owners read by scenario names: a house without one is an error value,
  // not a stop.
  auto crimson = world.interner.intern("CRIMSON");
  auto named = sim::house::HouseState::fresh(crimson, 1, std::nullopt, false, 0, 1);
  // One house now has a scenario name and the other doesn't, the mix that the call below must
  // report.
  named.native_scenario_name = "Crimson";
  ASSERT_TRUE(sim::house::add_house(world, std::move(named)));
  // Passes no trace, so this call takes the other way of finding owners.
  auto unnamed = population::project_map_entities(world, match->movement(), objects, match->rules(),
                                                  world.resolved_terrain_grid());
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().message(),
            "house AZURE has no scenario name while map objects are read by scenario house names");
  EXPECT_TRUE(world.substrate.store.empty());
  // An early return must undo the depth count too, or later run-time placements would be treated
  // as map construction.
  EXPECT_EQ(world.scenario_init_depth, 0u);
}

// Refuses every run-time entry, and counts the questions.
class RefusingEntry final : public lifecycle::UnlimboEntryChecks {
 public:
  std::uint8_t aircraft_can_enter_cell(const sim::world::Simulation&, std::uint64_t, std::uint16_t,
                                       std::uint16_t) const override {
    ++asked;
    return 7;
  }
  util::Result<std::uint8_t> foot_can_enter(const sim::world::Simulation&, std::uint64_t, std::uint16_t,
                                            std::uint16_t) const override {
    ++asked;
    return std::uint8_t{4};
  }
  // Mutable because the entry checks are const and still have to count their calls.
  mutable int asked = 0;
};

class CountingOpenings final : public sim::match::open_questions::OpenProduction {
 public:
  // Notes the building and opens nothing, so a test can see which objects asked for a grand
  // opening.
  void grand_opening(sim::world::Simulation&, std::uint64_t id) override { opened.push_back(id); }
  std::vector<std::uint64_t> opened;
};

// Makes the same placement twice with a check that refuses: first at run time, then as if during
// map construction.
TEST_F(MapSpawnTest, ARunTimeSpawnAsksTheEntryCheckAndIsDiscardedWhenRefused) {
  auto match = build("", "empty.map");
  ASSERT_TRUE(match);
  auto& world = match->world();
  const auto* rover = match->rules().object("ROVER");
  ASSERT_NE(rover, nullptr);
  // Declared before the services and the context, which keep using it. The context holds a pointer
  // into the services, so this order keeps each one alive long enough.
  sim::world::frame_inputs::FrameInputs inputs{match->rules(), {}, 0, {}};
  sim::world::movement_wiring::WorldModuleServices services(world, inputs, match->movement());
  lifecycle::UninitContext context{.rules = &match->rules(), .marks = &services.foot_mark_host()};
  RefusingEntry refusing;
  CountingOpenings openings;
  namespace at_height = sim::world::world_spawn::spawn_at_height;
  const at_height::SpawnAt at{.cell_x = 6, .cell_y = 6, .level = 0, .facing = 0x40};
  const auto owner = world.interner.intern("Azure");
  const auto type = world.interner.intern("ROVER");
  // The depth counter is 0 here, so this counts as a run-time placement and the check is asked.
  const auto refused = at_height::spawn_resolved_object_at_height(world, *rover, type, owner, at, context,
                                                                  {.crush = nullptr, .entry = &refusing}, openings);
  EXPECT_FALSE(refused.spawned);
  EXPECT_EQ(refusing.asked, 1);
  // The refused object is removed from the store and not merely left in limbo.
  EXPECT_TRUE(world.substrate.store.empty());
  // Without entry answers a run-time placement is refused too; during map
  // construction none is asked and the object is placed.
  world.scenario_init_depth = 1;
  const auto placed = at_height::spawn_resolved_object_at_height(world, *rover, type, owner, at, context,
                                                                 {.crush = nullptr, .entry = &refusing}, openings);
  // Put back at once, so nothing after this line runs as map construction.
  world.scenario_init_depth = 0;
  ASSERT_TRUE(placed.spawned);
  // Still 1 from the first call: the second placement asked no question.
  EXPECT_EQ(refusing.asked, 1);
  const auto* object = world.substrate.store.get(*placed.id);
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->in_limbo());
  EXPECT_EQ(object->position.rx, 6);
  // A cell is 256 leptons wide, so 128 is its middle.
  EXPECT_EQ(object->position.sub_x.whole(), 128);
  EXPECT_TRUE(openings.opened.empty());
}

TEST_F(MapSpawnTest, ASpawnedBuildingOfAHumanHouseHoldsItsGrandOpening) {
  auto match = build("", "empty.map");
  ASSERT_TRUE(match);
  auto& world = match->world();
  const auto human = world.interner.intern("AZURE");
  const auto computer = world.interner.intern("CRIMSON");
  // The two houses differ in whether a human plays them: true here and false for the next one.
  ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(human, 0, std::nullopt, true, 0, 1)));
  ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(computer, 1, std::nullopt, false, 0, 1)));
  sim::world::frame_inputs::FrameInputs inputs{match->rules(), {}, 0, {}};
  sim::world::movement_wiring::WorldModuleServices services(world, inputs, match->movement());
  lifecycle::UninitContext context{.rules = &match->rules(), .marks = &services.foot_mark_host()};
  CountingOpenings openings;
  namespace at_height = sim::world::world_spawn::spawn_at_height;
  const auto type = world.interner.intern("DEPOT");
  const auto* depot = match->rules().object("DEPOT");
  ASSERT_NE(depot, nullptr);
  // The checks are left empty and the depth is 0, yet the depot is placed, so a building doesn't
  // depend on the entry answers that a rover needs. The two depots stand well apart.
  const auto ours = at_height::spawn_resolved_object_at_height(world, *depot, type, human, {.cell_x = 3, .cell_y = 3},
                                                               context, {}, openings);
  const auto theirs = at_height::spawn_resolved_object_at_height(world, *depot, type, computer,
                                                                 {.cell_x = 9, .cell_y = 9}, context, {}, openings);
  ASSERT_TRUE(ours.spawned && theirs.spawned);
  // Only the human house's depot is reported; the computer's depot must not be.
  EXPECT_EQ(openings.opened, std::vector<std::uint64_t>{*ours.id});
  for (const auto id : {*ours.id, *theirs.id}) {
    const auto* building = world.substrate.store.get(id);
    ASSERT_NE(building, nullptr);
    EXPECT_FALSE(building->in_limbo());
    // get_if gives null when the object carries another kind of mission leaf, so the assertion
    // below guards the read.
    const auto* leaf = std::get_if<sim::mission::leaf::BuildingMissionLeaf>(&building->mission_leaf);
    ASSERT_NE(leaf, nullptr);
    // The latch is set for both houses, so it doesn't depend on who plays them.
    EXPECT_EQ(leaf->ready_latch, 1);
  }
}

}  // namespace
