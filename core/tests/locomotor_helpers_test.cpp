/*
 * Checks three helpers that read one object out of an entity store by id: whether it is frozen for
 * movement, what processing a rocket locomotor reports, and how a ground locomotor samples the
 * slope under it. The first two are judged by their return value, the third by the runtime payload
 * left in the stored locomotor. The frozen check also needs a rule set and a string interner,
 * which must agree on the type's name.
 */
#include "sim/world_movers/locomotor_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/locomotion/slope_transition.h"
#include "sim/world_movers/active_locomotor.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::LocomotorKind;
using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::entity_store::EntityCategory;
using sim::entity_store::EntityStore;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::StringInterner;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::slope_transition::SlopeTransitionState;
using Outcome = sim::world::active_locomotor::ActiveLocomotorOutcome;
using namespace sim::world::locomotor_helpers;

void add_type(RuleSet& rules, ObjectCategory category, const std::string& name, bool frozen) {
  rules::object_type::ObjectType type;
  type.category = category;
  type.id = name;
  type.name = name;
  type.transport.freeze.frozen = frozen;
  // The size is read before the push, so the handle points at the entry about to be appended: the
  // first type gets index 0, the second 1. The lookup key is category plus name, so the same name
  // under another category is not found.
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules.objects.push_back(std::move(type));
  rules.category_index.insert(static_cast<std::uint32_t>(category), name, rules.issue<TypeHandle>(index));
}

GameEntity entity(std::uint64_t id, EntityCategory category, sim::intern::InternedId type) {
  GameEntity e;
  e.stable_id = id;
  e.category = category;
  e.type_ref = type;
  e.lifecycle.object_alive = true;
  return e;
}

TEST(FrozenForMovement, OnlyAFrozenTypeOfTheObjectsCategoryUnderZavido) {
  RuleSet rules;
  add_type(rules, ObjectCategory::Vehicle, "Crawler", true);
  add_type(rules, ObjectCategory::Infantry, "Stroller", false);
  StringInterner interner;
  const auto crawler = interner.intern("Crawler");
  const auto stroller = interner.intern("Stroller");
  EntityStore store;
  store.insert_with_hot(entity(1, EntityCategory::Unit, crawler), HotRow{});
  store.insert_with_hot(entity(2, EntityCategory::Infantry, stroller), HotRow{});
  // A Crawler filed as infantry finds no type.
  store.insert_with_hot(entity(3, EntityCategory::Infantry, crawler), HotRow{});
  // Object 1 has a frozen type, yet the answer stays false until zavido_plays is set.
  EXPECT_FALSE(frozen_for_movement(store, interner, 1, rules));
  rules.zavido_plays = true;
  struct Case {
    std::uint64_t id;
    bool frozen;
  };
  // Id 2 fails on its type's flag, id 3 on the category lookup, and id 9 has no entity at all,
  // which answers false.
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{9, false}}) {
    EXPECT_EQ(frozen_for_movement(store, interner, c.id, rules), c.frozen) << c.id;
  }
}

TEST(RocketOutcome, ProcessedWithTheHostsByteAndGoneForAMissingOrDeadObject) {
  EntityStore store;
  store.insert_with_hot(entity(1, EntityCategory::Aircraft, {}), HotRow{});
  auto dead = entity(2, EntityCategory::Aircraft, {});
  dead.lifecycle.object_alive = false;
  store.insert_with_hot(dead, HotRow{});
  // The fourth value repeats the byte passed in, 1 here and 0 below. The last value is 1 when the
  // object is dead (id 2) or absent (id 3), and those two cases give the same outcome.
  EXPECT_EQ(process_rocket_locomotor(store, 1, 1), (Outcome{0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(process_rocket_locomotor(store, 2, 0), (Outcome{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(process_rocket_locomotor(store, 3, 0), (Outcome{0, 0, 1, 0, 0, 1}));
}

TEST(GroundSlope, ADriveUnitTakesTheCellsSlopeAndABridgeSettlesOnZero) {
  auto cells = path_grid_support::open_cells(2, 1);
  cells[1].slope_type = 3;
  const auto terrain = ResolvedTerrainGrid::from_cells(2, 1, std::move(cells));
  const auto mover = [](std::uint64_t id, EntityCategory category, LocomotorKind kind, bool bridge) {
    // With rx = 1 the object stands on the cell whose slope is 3; the other cell keeps its
    // default.
    GameEntity e = entity(id, category, {});
    e.position.rx = 1;
    e.on_bridge.value = bridge;
    e.locomotor = sim::movement::locomotor::LocomotorState{
        .kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
    return e;
  };
  struct Case {
    EntityCategory category;
    LocomotorKind kind;
    bool bridge;
    std::optional<SlopeTransitionState> expected;
  };
  const SlopeTransitionState settled{.previous_slope = 0, .current_slope = 0, .start_frame = 0, .transition_total = 0};
  // Off the bridge, a sample at frame 40 gives previous 0, current 3, start 40 and total 3. On the
  // bridge the cell's slope is ignored, but the start frame still becomes 40. The structure is not
  // sampled, so even its start frame stays 0.
  for (const Case& c : {
           Case{EntityCategory::Unit, LocomotorKind::Drive, false, SlopeTransitionState{0, 3, 40, 3}},
           Case{EntityCategory::Unit, LocomotorKind::Ship, false, SlopeTransitionState{0, 3, 40, 3}},
           Case{EntityCategory::Unit, LocomotorKind::Drive, true, SlopeTransitionState{0, 0, 40, 0}},
           Case{EntityCategory::Structure, LocomotorKind::Drive, false, settled},
       }) {
    EntityStore store;
    store.insert_with_hot(mover(1, c.category, c.kind, c.bridge), HotRow{});
    sample_ground_locomotor_slope(store, &terrain, 40, 1);
    // Without terrain the call must leave the state alone: the start frame is still expected to be
    // 40, not 50.
    sample_ground_locomotor_slope(store, nullptr, 50, 1);
    const auto& payload = store.get(1)->locomotor->runtime_payload;
    const auto* drive = payload.get_if<sim::locomotion::drive_locomotion::DriveRuntime>();
    const auto* ship = payload.get_if<sim::locomotion::drive_locomotion::ShipRuntime>();
    ASSERT_TRUE(drive || ship);
    EXPECT_EQ(drive ? drive->slope : ship->slope, c.expected) << static_cast<int>(c.kind) << c.bridge;
  }
}

}  // namespace
