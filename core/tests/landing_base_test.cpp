/*
 * Checks the height, 0 or 100, that an aircraft gets as its landing base from its type, category,
 * missions, radio contacts and cargo. Each table row builds a small store of three structures and
 * one aircraft, sets the aircraft's state, then compares the computed value with the row's.
 * Entities and their types are joined only by id, through the type_of callback.
 */
#include "sim/aircraft/landing_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/air_movement.h"

namespace {

using map::entities::EntityCategory;
using rules::mission_data::MissionType;
using rules::object_type::ObjectType;
using sim::game_entity::GameEntity;

constexpr std::uint64_t kAircraft = 1;
constexpr std::uint64_t kHelipad = 10;
constexpr std::uint64_t kRepairBay = 11;
constexpr std::uint64_t kPlainBuilding = 12;

TEST(LandingBase, OnlyACarryallRisesAndAPadBringsItDown) {
  ObjectType carryall;
  carryall.movement.carryall = true;
  ObjectType plain_aircraft;
  ObjectType helipad;
  helipad.behaviour.helipad = true;
  ObjectType repair_bay;
  repair_bay.behaviour.unit_repair = true;
  ObjectType building;

  struct Case {
    const char* name;
    bool carryall_type;
    EntityCategory category;
    // A mission of -1 means none. The queued mission counts when there is no current one: -1 with
    // Enter queued at a repair bay gives 0, while Move with Enter queued at a helipad gives 100.
    std::int32_t current;
    std::int32_t queued;
    // The pad must be in the first slot, but a filled later slot still counts as contact: entering
    // with {nullopt, kHelipad} gives 100, and with two empty slots gives 0.
    std::vector<std::optional<std::uint64_t>> contacts;
    // One passenger is enough to give 100 even while entering a helipad. The first two rows carry
    // one as well, so their 0 comes from the type or category alone.
    std::uint32_t passengers;
    std::int32_t expected;
  };
  const auto enter = static_cast<std::int32_t>(MissionType::Enter);
  const auto move = static_cast<std::int32_t>(MissionType::Move);
  const Case cases[] = {
      {"not a carryall, docked", false, EntityCategory::Aircraft, enter, -1, {kPlainBuilding}, 1, 0},
      {"a carryall type on a unit", true, EntityCategory::Unit, move, -1, {kPlainBuilding}, 1, 0},
      {"alone and empty", true, EntityCategory::Aircraft, move, -1, {}, 0, 0},
      {"a passenger aboard, entering a pad", true, EntityCategory::Aircraft, enter, -1, {kHelipad}, 1, 100},
      {"entering a helipad", true, EntityCategory::Aircraft, enter, -1, {kHelipad}, 0, 0},
      {"queued to enter a repair bay", true, EntityCategory::Aircraft, -1, enter, {kRepairBay}, 0, 0},
      {"moving while in contact with a pad", true, EntityCategory::Aircraft, move, enter, {kHelipad}, 0, 100},
      {"entering a plain building", true, EntityCategory::Aircraft, enter, -1, {kPlainBuilding}, 0, 100},
      {"only a later slot filled", true, EntityCategory::Aircraft, enter, -1, {std::nullopt, kHelipad}, 0, 100},
      {"all slots empty", true, EntityCategory::Aircraft, enter, -1, {std::nullopt, std::nullopt}, 0, 0},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    std::map<std::uint64_t, const ObjectType*> types{{kAircraft, c.carryall_type ? &carryall : &plain_aircraft},
                                                     {kHelipad, &helipad},
                                                     {kRepairBay, &repair_bay},
                                                     {kPlainBuilding, &building}};
    const auto add = [&](std::uint64_t id, EntityCategory category) -> GameEntity& {
      GameEntity e;
      e.stable_id = id;
      e.category = category;
      store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
      return *store.get_mut(id);
    };
    for (const std::uint64_t id : {kHelipad, kRepairBay, kPlainBuilding}) add(id, EntityCategory::Structure);
    // The aircraft goes in last, so no later insert happens while this reference is in use.
    GameEntity& aircraft = add(kAircraft, c.category);
    aircraft.mission.current = c.current;
    aircraft.mission.queued = c.queued;
    if (!c.contacts.empty()) aircraft.seldom->radio_contacts.write().slots = c.contacts;
    if (c.passengers != 0) {
      sim::passenger::Transport hold;
      // No entity has id 99, so the passenger count must matter without looking the passengers up.
      hold.cargo.passengers.assign(c.passengers, 99);
      aircraft.passenger_role.write().role = hold;
    }
    const sim::aircraft::landing_base::TypeOf type_of = [&](const GameEntity& e) -> const ObjectType* {
      const auto found = types.find(e.stable_id);
      return found == types.end() ? nullptr : found->second;
    };
    EXPECT_EQ(sim::locomotion::air_movement::aircraft_landing_base(store, type_of, kAircraft), c.expected) << c.name;
    // Id 2 is never inserted, so the lookup fails and the answer must be 0 in each row.
    EXPECT_EQ(sim::aircraft::landing_base::landing_base(store, type_of, 2), 0) << "missing aircraft";
  }
}

}  // namespace
