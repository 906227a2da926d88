// The ends of dying bodies in a match, killed through the weapons role's
// area damage: a crewed vehicle leaves its crew, a ship on water stays as a
// sinking hulk, a Crashable vehicle in the air crashes, and every other
// body is removed.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "path_grid_support.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/uninit.h"
#include "sim/match/match.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/simulation.h"
#include "util/native_x87.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using rules::object_type::ObjectCategory;

// Each field holds one victim under this id, so the tests can look it up again after the kill.
constexpr std::uint64_t kVictim = 3;
constexpr Cell kLand{3, 3};
constexpr Cell kWater{8, 8};

util::native_x87::NativeF64Bits real(double v) {
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v));
}

// A 12 x 12 field of clear land with one water cell, the house Alpha
// (side 0, a computer's) and a warhead that hits at full strength.
struct Field {
  // Open to changes between construction and build(), which is where the tests adjust types and
  // general rules.
  std::shared_ptr<rules::ruleset::RuleSet> rules = std::make_shared<rules::ruleset::RuleSet>();
  // Null until build() has run, so world(), add() and kill() must come after it.
  std::unique_ptr<sim::match::Match> match;

  // The order of the types matters, as the tests reach them by index: 0 is ROVER and 2 is BARGE.
  Field() {
    auto& rover = wall_field::add_type(*rules, ObjectCategory::Vehicle, "ROVER", 300, 8);
    rover.ownership.crewed = true;
    wall_field::add_type(*rules, ObjectCategory::Infantry, "PILOT", 100, 4);
    auto& ship = wall_field::add_type(*rules, ObjectCategory::Vehicle, "BARGE", 300, 4);
    ship.behaviour.naval = true;
    // Exactly the threshold, which still sinks; the lighter ship in the sinking test is one below
    // it.
    ship.movement.weight = rules->general.ship_sinking_weight;
    rules->type_references.pointers[pointer_row("AlliedCrew")] = "PILOT";
    // A certain escape takes chance out of the crew tests.
    rules->general.crew_escape = real(1.0);
    rules::warhead_type::WarheadType ap;
    ap.name = "AP";
    // The handle's index must match the warhead's place in the list, which the push below fills
    // from 0.
    rules->warhead_names.insert_or_assign(ap.name, rules->issue<rules::ruleset::WarheadHandle>(0));
    rules->warheads.push_back(ap);
  }

  // Finds the row by key, so the tests don't depend on the table's order. An unknown key marks the
  // test as failed but does not stop it, and row 0 is returned.
  static std::size_t pointer_row(std::string_view key) {
    const auto& rows = rules::rules_type_references::kPointers;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].key == key) return row;
    }
    ADD_FAILURE() << key;
    return 0;
  }

  sim::world::Simulation& world() { return match->world(); }

  void build() {
    auto grid = path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"));
    // Cells lie row by row, 12 to a row, so the water cell (8, 8) is index 8 * 12 + 8 = 104. It
    // must be set before the grid is moved into the match.
    grid.cells.at_mut(static_cast<std::size_t>(kWater.second * 12 + kWater.first)).land_type = 2;
    match = sim::match::build_match_on_terrain(rules, std::move(grid), frame_match::kFieldBounds, {.seed = 5});
    auto& w = world();
    // A failed ASSERT leaves build() but not the test that called it.
    ASSERT_TRUE(sim::house::add_house(
        w, sim::house::HouseState::fresh(w.interner.intern("Alpha"), 0, std::nullopt, false, 0, 10)));
  }

  // Places the victim at 300 health, gives it to Alpha and joins it to the logic list. The owner
  // is an interned name, so interning "Alpha" again gives a value to compare with.
  void add(std::string_view type, Cell at) {
    sim::world::frame_inputs::FrameInputs inputs{*rules, {}, 0, {}};
    auto& e = wall_field::add_vehicle(world(), inputs, match->movement(), kVictim, at, type, 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world().interner.intern("Alpha");
    world().logic.join(kVictim);
  }

  // Strikes the centre of the cell with 1000 damage, well above the victim's 300 health. The
  // height must match the victim's when it is in the air.
  void kill(Cell at, std::int32_t z = 0) {
    sim::world::frame_inputs::FrameInputs inputs{*rules, {}, 0, {}};
    // A cell is 256 leptons wide: cell 3 has its centre at 3 * 256 + 128 = 896.
    const sim::roles::Coord point{at.first * 256 + 128, at.second * 256 + 128, z};
    match->frame_roles().weapons->apply_area_damage(world(), inputs, point, 1000, world().interner.intern("AP"),
                                                    std::nullopt);
  }

  // The infantry in the store other than the victim.
  std::vector<const sim::entity_store::GameEntity*> infantry() {
    std::vector<const sim::entity_store::GameEntity*> out;
    // Sorted ids give the same order on each run. The pointers returned belong to the store.
    for (const std::uint64_t id : world().substrate.store.keys_sorted()) {
      const auto* e = world().substrate.store.get(id);
      if (e->category == sim::entity_store::EntityCategory::Infantry) out.push_back(e);
    }
    return out;
  }
};

TEST(DeathEnds, ACrewedVehicleLeavesOneCrewmanOfItsSidesCrew) {
  Field field;
  field.build();
  field.add("ROVER", kLand);
  field.kill(kLand);

  const auto crew = field.infantry();
  ASSERT_EQ(crew.size(), 1u);
  const auto& man = *crew.front();
  EXPECT_EQ(field.world().interner.name(man.type_ref), "PILOT");
  EXPECT_EQ(man.owner, field.world().interner.intern("Alpha"));
  EXPECT_EQ((Cell{man.position.rx, man.position.ry}), kLand);
  EXPECT_FALSE(man.in_limbo());
  // Health from 5 to a quarter of the crew type's strength. Revealed, it
  // entered idle mode and started Guard on the spot; a computer's crew hunts
  // next.
  EXPECT_GE(man.health.current, 5);
  EXPECT_LE(man.health.current, 25);
  EXPECT_EQ(man.mission.current, 5);
  EXPECT_EQ(man.mission.queued, 15);
  // The vehicle itself is removed.
  EXPECT_TRUE(field.world().substrate.store.get(kVictim)->death.dying);
}

// Each case takes away one condition for a crew and leaves the others as the field sets them, so a
// crewman here would point to that condition.
TEST(DeathEnds, NoCrewLeavesAVehicleThatIsNotCrewedCarriesPassengersOrWithoutTheEscapeChance) {
  struct Case {
    std::string what;
    void (*change)(rules::ruleset::RuleSet&);
  };
  const std::vector<Case> cases = {
      {"not crewed", [](rules::ruleset::RuleSet& r) { r.objects[0].ownership.crewed = false; }},
      {"a transport", [](rules::ruleset::RuleSet& r) { r.objects[0].transport.passengers = 2; }},
      {"no escape chance", [](rules::ruleset::RuleSet& r) { r.general.crew_escape = real(0.0); }},
      {"no crew type",
       [](rules::ruleset::RuleSet& r) { r.type_references.pointers[Field::pointer_row("AlliedCrew")].reset(); }},
  };
  for (const Case& c : cases) {
    Field field;
    // Must run before build(), so that the match is built on the changed rules.
    c.change(*field.rules);
    field.build();
    field.add("ROVER", kLand);
    field.kill(kLand);
    EXPECT_TRUE(field.infantry().empty()) << c.what;
    // Shows that the vehicle did die, so that the missing crew is not down to a victim that
    // survived.
    EXPECT_TRUE(field.world().substrate.store.get(kVictim)->death.dying) << c.what;
  }
}

TEST(DeathEnds, AShipOnWaterStaysAsASinkingHulkAndOnLandIsRemoved) {
  Field field;
  field.build();
  field.add("BARGE", kWater);
  field.kill(kWater);
  const auto* hulk = field.world().substrate.store.get(kVictim);
  ASSERT_NE(hulk, nullptr);
  EXPECT_TRUE(hulk->sinking.active);
  // The killing blow leaves the hulk 1 health and it is neither dying nor waiting for deletion, so
  // it stays in the store while it sinks.
  EXPECT_EQ(hulk->health.current, 1);
  EXPECT_FALSE(hulk->death.dying);
  EXPECT_FALSE(sim::world::lifecycle::object_is_pending_delete(field.world(), kVictim));

  // Lighter than the sinking weight, or on land, it is removed.
  Field light;
  light.rules->objects[2].movement.weight = light.rules->general.ship_sinking_weight - 1;
  light.build();
  light.add("BARGE", kWater);
  light.kill(kWater);
  EXPECT_FALSE(light.world().substrate.store.get(kVictim)->sinking.active);
  EXPECT_TRUE(light.world().substrate.store.get(kVictim)->death.dying);

  Field ashore;
  // The weight is left at the threshold, so the land cell alone keeps this ship from sinking.
  ashore.build();
  ashore.add("BARGE", kLand);
  ashore.kill(kLand);
  EXPECT_FALSE(ashore.world().substrate.store.get(kVictim)->sinking.active);
  EXPECT_TRUE(ashore.world().substrate.store.get(kVictim)->death.dying);
}

TEST(DeathEnds, ACrashableVehicleInTheAirCrashesAndOnTheGroundIsRemoved) {
  // The same vehicle is killed 600 leptons up and on the ground, so height alone decides between
  // crash and removal.
  for (const std::int32_t z : {600, 0}) {
    Field field;
    field.rules->objects[0].movement.crashable = true;
    // Keeps a leaving crew out of this test.
    field.rules->objects[0].ownership.crewed = false;
    field.build();
    field.add("ROVER", kLand);
    // add() takes no height, so it is set here, and the blast below goes off at the same height.
    field.world().substrate.store.get_mut(kVictim)->position.exact_z_leptons = z;
    field.kill(kLand, z);
    const auto* body = field.world().substrate.store.get(kVictim);
    ASSERT_NE(body, nullptr) << z;
    // The two ends exclude each other: a crashing body is not yet dying or waiting for deletion,
    // and one killed on the ground is both at once.
    EXPECT_EQ(body->crash.crashing, z > 0) << z;
    EXPECT_EQ(body->death.dying, z == 0) << z;
    EXPECT_EQ(sim::world::lifecycle::object_is_pending_delete(field.world(), kVictim), z == 0) << z;
  }
}

}  // namespace
