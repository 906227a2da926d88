/*
 * Exercises the height, flight-state and speed queries for flying entities against one small
 * terrain grid that holds a single bridge cell. A test builds an entity with flyer, passes it with
 * a cell query and, where needed, a rule set and an interner, and compares the answer with one
 * worked out from the terrain levels. The same height feeds the low/high split, the memo and the
 * speed facts, so a change in how it is measured shows up in several tests. Rocket aircraft take
 * their answer from the mission state instead. The last tests cover the step that writes a new
 * height back to the entity, and the stops it makes when the entity has no matching locomotor.
 */
#include "sim/locomotion/air_movement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/intern/intern.h"

namespace {

namespace air = sim::locomotion::air_movement;
using map::entities::EntityCategory;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;
using sim::game_entity::GameEntity;
using sim::locomotion::fly_height::FlyRuntime;
using sim::locomotion::rocket_movement::RocketRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;

// A 4 x 2 grid of level 1 (104 leptons); cell (1, 1) carries a high bridge
// deck of level 6 (624 leptons).
ResolvedTerrainGrid grid_with_deck() {
  auto cells = path_grid_support::open_cells(4, 2);
  for (auto& cell : cells) cell.level = 1;
  // Cells are stored row by row, so index 5 in a grid 4 wide is x 1, y 1 (1 * 4 + 1). With 256
  // leptons to a cell, that is the cell which the tests reach with the coordinate 384, 384.
  cells[5].bridge_facts.raw_flags = 0x180;
  cells[5].bridge_facts.fixed_deck_level = 6;
  return ResolvedTerrainGrid::from_cells(4, 2, std::move(cells));
}

// The entity starts marked in the cells because the height tests for low and high answer false to
// both without that mark. A z of nullopt leaves the entity without an exact height, which the
// queries treat as a height of 0.
GameEntity flyer(std::int32_t x, std::int32_t y, std::optional<std::int32_t> z, EntityCategory category) {
  GameEntity e =
      GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {}, category, 0, 5, false, 0, 0);
  e.position.put_world_xy({x, y});
  e.position.exact_z_leptons = z;
  e.lifecycle.cell_marked = true;
  return e;
}

// The surface is subtracted from the exact Z: 400 - 104 = 296 over ground and 700 - 624 = 76 on
// the deck. An entity on a bridge whose cell has no deck gets the ground plus a fixed rise of 416,
// so 700 - 520 = 180. With no query the ground counts as 0, and only the rise remains to subtract:
// 700 - 416 = 284.
TEST(AirMovement, HeightIsMeasuredFromTheSurfaceOrTheBridgeRise) {
  const ResolvedTerrainGrid grid = grid_with_deck();
  const auto query = NativeCellQuery::canonical(grid);
  struct Case {
    const char* name;
    std::int32_t x, y;
    std::optional<std::int32_t> z;
    bool on_bridge, with_query;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"over ground", 128, 128, 400, false, true, 296},
      {"on the deck", 384, 384, 700, true, true, 76},
      {"on a bridge off the deck cells", 128, 128, 700, true, true, 180},  // ground + 416
      {"without a query", 128, 128, 400, false, false, 400},
      {"on a bridge without a query", 128, 128, 700, true, false, 284},
      {"off the map takes the dummy's level", 5000, 5000, 400, false, true, 400},
      {"without an exact Z", 128, 128, std::nullopt, false, true, 0},
  };
  for (const Case& c : cases) {
    GameEntity e = flyer(c.x, c.y, c.z, EntityCategory::Aircraft);
    e.on_bridge.value = c.on_bridge;
    // Passing null is a supported input, not an error: the height is then measured from 0 instead
    // of from the cell's level.
    const NativeCellQuery* q = c.with_query ? &query : nullptr;
    EXPECT_EQ(air::current_fly_height(e, q), c.expected) << c.name;
    EXPECT_EQ(air::queried_flight_height(e, q), c.expected) << c.name;
  }
  // The same rule applied to a bare coordinate, with the bridge state passed as a flag since there
  // is no entity to read it from. With neither flag nor query nothing is subtracted and 700 comes
  // back.
  EXPECT_EQ(air::object_height_in_query({384, 384, 700}, true, &query), 76);
  EXPECT_EQ(air::object_height_in_query({384, 384, 700}, false, nullptr), 700);
}

// The limit is two levels of 104, so 208 above the surface is the first high value and 207 the
// last low one. It applies to the measured height, not to the Z: an exact Z of 207 over level 1 is
// only 103 up.
TEST(AirMovement, LowAndHighSplitAtTwoLevelsAboveTheSurface) {
  const ResolvedTerrainGrid grid = grid_with_deck();
  const auto query = NativeCellQuery::canonical(grid);
  const rules::ruleset::RuleSet rules;
  const sim::intern::StringInterner interner;
  struct Case {
    const char* name;
    std::int32_t x;
    std::optional<std::int32_t> z;
    bool marked;
    bool low, high;
  };
  // The x of 5000 is column 19, outside the 4 columns, where the surface counts as 0 and a Z of
  // 150 is a height of 150. The unmarked entity is neither low nor high, so low must not be
  // computed as the negation of high.
  const Case cases[] = {
      {"207 above the surface", 128, 104 + 207, true, true, false},
      {"208 above the surface", 128, 104 + 208, true, false, true},
      {"a low exact Z in the world", 128, 207, true, true, false},
      {"not marked in the cells", 128, 2000, false, false, false},
      {"no exact Z", 128, std::nullopt, true, true, false},
      {"a low exact Z off the map, measured", 5000, 150, true, true, false},
  };
  for (const Case& c : cases) {
    GameEntity e = flyer(c.x, 128, c.z, EntityCategory::Aircraft);
    e.lifecycle.cell_marked = c.marked;
    EXPECT_EQ(air::is_low_flying(e, &query, &rules, interner), c.low) << c.name;
    EXPECT_EQ(air::is_high_flying(e, &query, &rules, interner), c.high) << c.name;
    EXPECT_EQ(air::is_high_flying_in_query(e, &query, &rules, interner), c.high) << c.name;
  }
}

// The three missile slots of the rules differ: state 3 is high for the v3 type and state 5 for the
// dmisl type, while states 2 and 6 are low. The cmisl type gets no override even in state 4, and
// neither does a unit that carries a missile's type name.
TEST(AirMovement, ARocketAircraftIsHighOnlyInItsFlightStates) {
  const ResolvedTerrainGrid grid = grid_with_deck();
  const auto query = NativeCellQuery::canonical(grid);
  rules::ruleset::RuleSet rules;
  rules.missile_spawn.v3.type_name = "Lance";
  rules.missile_spawn.dmisl.type_name = "Dart";
  rules.missile_spawn.cmisl.type_name = "Glider";
  sim::intern::StringInterner interner;

  // A state of nullopt builds the aircraft without any locomotor. That case still yields Low for a
  // dmisl type, so the lookup must cope with an absent locomotor and not only with an absent
  // rocket state.
  auto rocket = [&](std::string_view name, std::optional<std::int32_t> state, EntityCategory category) {
    GameEntity e = flyer(128, 128, 2000, category);
    e.type_ref = interner.intern(name);
    if (state) {
      sim::movement::locomotor::LocomotorState loco;
      loco.kind = LocomotorKind::Rocket;
      loco.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Rocket, 0);
      // The payload has to be created for the Rocket kind first; get_if yields a pointer to the
      // runtime only when the payload holds that type, and the result is dereferenced here without
      // a check.
      loco.runtime_payload.get_if<RocketRuntime>()->mission_state = *state;
      e.locomotor = std::move(loco);
    }
    return e;
  };
  struct Case {
    std::string_view name;
    std::optional<std::int32_t> state;
    EntityCategory category;
    air::MissileOverride expected;
  };
  // The name is matched without regard to letter case: "lance" and "LANCE" both find the type
  // stored as "Lance".
  const Case cases[] = {
      {"lance", 2, EntityCategory::Aircraft, air::MissileOverride::Low},
      {"LANCE", 3, EntityCategory::Aircraft, air::MissileOverride::High},
      {"Dart", 5, EntityCategory::Aircraft, air::MissileOverride::High},
      {"Dart", 6, EntityCategory::Aircraft, air::MissileOverride::Low},
      {"Dart", std::nullopt, EntityCategory::Aircraft, air::MissileOverride::Low},
      {"Glider", 4, EntityCategory::Aircraft, air::MissileOverride::None},
      {"Lance", 4, EntityCategory::Unit, air::MissileOverride::None},
  };
  for (const Case& c : cases) {
    GameEntity e = rocket(c.name, c.state, c.category);
    EXPECT_EQ(air::missile_flight_override(e, &rules, interner), c.expected) << c.name;
    // Without rules there are no missile names to compare with, so every one of these entities
    // loses its override.
    EXPECT_EQ(air::missile_flight_override(e, nullptr, interner), air::MissileOverride::None);
    if (c.expected == air::MissileOverride::None) continue;
    // The override wins over the height (2000) and over the cell mark.
    e.lifecycle.cell_marked = false;
    const bool high = c.expected == air::MissileOverride::High;
    EXPECT_EQ(air::is_high_flying(e, &query, &rules, interner), high) << c.name;
    EXPECT_EQ(air::is_low_flying(e, &query, &rules, interner), !high) << c.name;
  }
}

// The memo lets several predicates about one entity share a single measurement. The first call
// stores 404 - 104 = 300; after that the memo and not the entity decides, so one memo must not be
// kept across a change of position.
TEST(AirMovement, TheMemoStoresTheFirstHeightOnly) {
  const ResolvedTerrainGrid grid = grid_with_deck();
  const auto query = NativeCellQuery::canonical(grid);
  const rules::ruleset::RuleSet rules;
  const sim::intern::StringInterner interner;
  GameEntity e = flyer(128, 128, 104 + 300, EntityCategory::Aircraft);

  air::FlightMemo memo;
  EXPECT_TRUE(air::flight_predicate_with(e, &query, &rules, interner, true, memo));
  EXPECT_EQ(memo, (air::FlightMemo{1, true, 300}));
  // This puts the entity on the ground, where a new measurement would give 0 and a false answer.
  e.position.exact_z_leptons = 104;
  EXPECT_TRUE(air::flight_predicate_with(e, &query, &rules, interner, true, memo));  // the stored 300

  // This memo arrives with a height already in it. The call returns false and leaves the three
  // fields as they were, although the entity's own height is now 0, so nothing is measured over a
  // height that is present.
  air::FlightMemo fresh{0, false, 300};
  EXPECT_TRUE(air::flight_predicate_with(e, &query, &rules, interner, true, fresh) == false);
  EXPECT_EQ(fresh, (air::FlightMemo{0, false, 300}));

  // Column 19 is off the grid. The predicate still answers true from a height of 900, and in_world
  // records separately that the cell was not on the map.
  GameEntity outside = flyer(5000, 128, 900, EntityCategory::Aircraft);
  air::FlightMemo off_map;
  EXPECT_TRUE(air::flight_predicate_with(outside, &query, &rules, interner, true, off_map));
  EXPECT_FALSE(off_map.in_world);
}

// Without rules the flight level falls back to 500. With rules, an entity whose type is not found
// takes the general level, here 640.
TEST(AirMovement, FlightLevelAndSpeed) {
  const sim::intern::StringInterner interner;
  rules::ruleset::RuleSet rules;
  rules.general.flight_level = 640;
  const GameEntity e = flyer(128, 128, 0, EntityCategory::Aircraft);
  EXPECT_EQ(air::type_flight_level(e, nullptr, interner), 500);
  EXPECT_EQ(air::type_flight_level(e, &rules, interner), 640);

  struct Case {
    std::int32_t speed;
    std::uint64_t fraction;
    std::int32_t expected;
  };
  // The bit patterns are the doubles 0.5 and 0.1. The product loses its fraction: 41 * 0.5 = 20.5
  // gives 20. The double nearest to 0.1 lies slightly above it, so -30 times it is just past -3,
  // and cutting toward zero gives -3 where rounding down could give -4.
  for (const Case c : {Case{40, 0x3FE0000000000000ull, 20},
                       {41, 0x3FE0000000000000ull, 20},
                       {30, 0x3FB999999999999Aull, 3},
                       {-30, 0x3FB999999999999Aull, -3}}) {
    EXPECT_EQ(air::current_fly_speed(c.speed, util::native_x87::NativeF64Bits::from_bits(c.fraction)), c.expected)
        << c.speed;
  }
}

TEST(AirMovement, UpdateFlyHeightWritesTheEntity) {
  const ResolvedTerrainGrid grid = grid_with_deck();
  const auto query = NativeCellQuery::canonical(grid);
  const sim::intern::StringInterner interner;
  GameEntity e = flyer(384, 384, 104 + 300, EntityCategory::Aircraft);
  sim::movement::locomotor::LocomotorState loco;
  loco.kind = LocomotorKind::Fly;
  loco.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Fly, 0);
  // A target of 0 makes both updates below descend. The first one takes 20 leptons off the height,
  // from 404 to 384, which is 280 above the ground of 104.
  loco.runtime_payload.get_if<FlyRuntime>()->target_height = 0;
  e.locomotor = std::move(loco);

  // Over the deck of 624: 404 is below it, so the descent measures from the
  // ground and stays off the deck.
  const auto step = air::update_fly_height(e, query, nullptr, interner);
  EXPECT_EQ(step, (sim::locomotion::fly_height::FlyHeightStep{384, 280, false, true}));
  EXPECT_EQ(e.position.exact_z_leptons, 384);

  // From above the deck it boards it.
  e.position.exact_z_leptons = 640;
  const auto boarding = air::update_fly_height(e, query, nullptr, interner);
  EXPECT_EQ(boarding, (sim::locomotion::fly_height::FlyHeightStep{624, 0, true, true}));
  EXPECT_TRUE(e.on_bridge.value);
}

// Answers the overfly flag it is given and strafes at the elite step only.
class FakeSpeedHost : public air::FlySpeedHost {
 public:
  bool overflying(const GameEntity&) const override { return overfly; }
  bool aircraft_strafes(const GameEntity&, std::int32_t step) const override {
    asked_step = step;
    return step == 200;
  }
  bool overfly = false;
  // Mutable because the query that records it is const. The value -1 is no real step and means
  // that the host was not asked about strafing.
  mutable std::int32_t asked_step = -1;
};

// Typed aircraft take the slowdown distance and fly_by from their type, and the ammunition from
// the entity. The untyped unit gets the defaults 500 and -1, and its overflying stays false
// although the host would answer true, so the host's answer counts for aircraft only.
TEST(AirMovement, SpeedFactsComeFromTheEntityAndItsType) {
  rules::ruleset::RuleSet rules;
  rules::object_type::ObjectType kestrel;
  kestrel.id = "Kestrel";
  kestrel.category = rules::object_type::ObjectCategory::Aircraft;
  kestrel.movement.slowdown_distance = 300;
  kestrel.movement.fly_by = true;
  kestrel.combat.ammo = 4;
  rules.objects.push_back(kestrel);
  // The handle table is keyed by the upper-case name while the entity's type_ref is interned as
  // "Kestrel"; the typed cases find the type all the same.
  rules.type_handles.insert_or_assign("KESTREL", rules.issue<rules::ruleset::TypeHandle>(0));
  sim::intern::StringInterner interner;

  // Every case sees a 296 height and no target.
  struct Case {
    const char* name;
    EntityCategory category;
    bool typed;
    std::uint32_t veterancy;
    bool overfly;
    std::int32_t slowdown_distance;
    std::int32_t ammo;
    bool is_aircraft;
    bool overflying;
    bool flyby;
    bool strafes;
    std::int32_t asked_step;
  };
  // The step passed to the host is the veterancy times 100: the two float patterns are 1.0 and
  // 2.0, giving 100 and 200. The fake strafes at 200 only, which is why just the elite aircraft
  // reports it.
  const Case cases[] = {
      {"typed aircraft, veteran", EntityCategory::Aircraft, true, 0x3F800000, true, 300, 3, true, true, true, false,
       100},
      {"typed aircraft, elite", EntityCategory::Aircraft, true, 0x40000000, false, 300, 3, true, false, true, true,
       200},
      {"untyped unit", EntityCategory::Unit, false, 0x40000000, true, 500, -1, false, false, false, false, -1},
  };
  const ResolvedTerrainGrid grid = grid_with_deck();
  const auto query = NativeCellQuery::canonical(grid);
  for (const Case& c : cases) {
    GameEntity e = flyer(128, 128, 400, c.category);
    e.type_ref = interner.intern(c.typed ? "Kestrel" : "Nobody");
    // The current count is 3 and the maximum 4. The facts must report 3, which tells the entity's
    // remaining rounds from the type's ammo of 4.
    e.seldom->ammo = sim::ammo::TechnoAmmo{3, 4, false, std::nullopt};
    e.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(c.veterancy);
    FakeSpeedHost host;
    host.overfly = c.overfly;
    const auto facts = air::fly_speed_facts(e, 900, &query, &rules, interner, host);
    EXPECT_EQ(facts.slowdown_distance, c.slowdown_distance) << c.name;
    EXPECT_EQ(facts.height, 296) << c.name;
    EXPECT_EQ(facts.ammo, c.ammo) << c.name;
    EXPECT_EQ(facts.is_aircraft, c.is_aircraft) << c.name;
    EXPECT_EQ(facts.overflying, c.overflying) << c.name;
    EXPECT_EQ(facts.flyby, c.flyby) << c.name;
    EXPECT_EQ(facts.strafes, c.strafes) << c.name;
    EXPECT_FALSE(facts.has_target) << c.name;
    EXPECT_EQ(host.asked_step, c.asked_step) << c.name;
  }
}

// Two separate checks are covered: an entity with no locomotor, and one whose locomotor holds a
// runtime of another kind. EXPECT_DEATH runs its statement in a child process, so the entity can
// still be cloned after the first stop.
TEST(AirMovementDeathTest, UpdateFlyHeightNeedsAFlyRuntime) {
  const ResolvedTerrainGrid grid = grid_with_deck();
  const auto query = NativeCellQuery::canonical(grid);
  const sim::intern::StringInterner interner;
  GameEntity bare = flyer(128, 128, 300, EntityCategory::Aircraft);
  EXPECT_DEATH(air::update_fly_height(bare, query, nullptr, interner), "Fly process owns a locomotor");
  GameEntity other = bare.clone();
  sim::movement::locomotor::LocomotorState loco;
  loco.kind = LocomotorKind::Jumpjet;
  loco.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0);
  other.locomotor = std::move(loco);
  EXPECT_DEATH(air::update_fly_height(other, query, nullptr, interner), "Fly process owns Fly state");
}

}  // namespace
