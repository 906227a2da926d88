/*
 * Checks the bits that objects leave in the raw cell records, and the damage a train deals to what
 * stands in its cell. A test puts entities into its own World, calls a mark function with the fake
 * services, then reads the ground and deck bytes back from the substrate or compares the damage
 * log. Emptied records must leave the grid, so several tests end by asking whether it is empty.
 * Coordinates are in leptons, 256 to a cell, so 384 is the middle of cell 1; a bridge deck lies
 * 416 above the ground.
 */
#include "sim/world_movers/track_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "map/bridge_facts.h"
#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/runtime_payload.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::HotRow;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
using sim::occupancy::kAircraftBit;
using sim::occupancy::kTrackBit;
using sim::occupancy::RawCellOccupation;
namespace tm = sim::world::track_marks;
namespace dt = sim::locomotion::drive_track;

constexpr std::uint64_t kUnit = 4;

// A 4 x 4 map of level 0; cell (1, 1) holds a structural bridge.
map::resolved_terrain::grid::ResolvedTerrainGrid bridge_map() {
  auto cells = path_grid_support::open_cells(4, 4);
  cells[1 * 4 + 1].bridge_facts.raw_flags |= map::bridge_facts::kStructuralBridgeFlag;
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 4, std::move(cells));
}

// An absent record reads as an empty one here; tests that must tell them apart ask cells() itself.
RawCellOccupation record_at(const Simulation& world, std::uint16_t x, std::uint16_t y) {
  const RawCellOccupation* r = world.substrate.raw_occupation.cells().get(x, y);
  return r == nullptr ? RawCellOccupation{} : *r;
}

// Table tests build one for each case, so marks from one row cannot reach the next.
struct World {
  Simulation world = Simulation::construct({.seed = 1});
  FakeMarkServices services;

  // The occupation flag goes into the hot row, not the entity; foot_mark_raw answers false for a
  // unit inserted without it.
  void insert(GameEntity e, bool occupation = true) {
    HotRow hot;
    hot.foot_occupation_enabled = occupation;
    world.substrate.store.insert_with_hot(std::move(e), hot);
  }
};

// The mark picks its layer by height and by whether the cell has a structural bridge, the plain
// clear by height alone. At (128, 128, 416) the mark therefore goes to the ground byte while the
// plain clear takes the deck byte, and the ground bit stays. The Onyx form remembers the layer it
// marked and clears that too, so both bytes end at 0.
TEST(TrackRawMark, LayerOfMarkAndClearWithAndWithoutTheOnyxMemory) {
  const auto map = bridge_map();
  struct Case {
    const char* name;
    DriveCoord at;
    bool onyx;
    // The bytes after the mark, then after the clear at the same place.
    std::uint8_t marked_ground, marked_deck, cleared_ground, cleared_deck;
  };
  // (0, 0) has no structural bridge: its deck height is the ground's + 416.
  const std::vector<Case> cases = {
      {"ground cell, below the deck", {128, 128, 0}, false, kTrackBit, 0, 0, 0},
      {"deckless cell at deck height, plain form", {128, 128, 416}, false, kTrackBit, 0, kTrackBit, 0},
      {"deckless cell at deck height, Onyx form", {128, 128, 416}, true, kTrackBit, 0, 0, 0},
      {"structural bridge, on the deck", {384, 384, 416}, false, 0, kTrackBit, 0, 0},
      {"structural bridge, on the deck, Onyx form", {384, 384, 416}, true, 0, kTrackBit, 0, 0},
  };
  for (const Case& c : cases) {
    World w;
    w.insert(object_at(kUnit, EntityCategory::Unit, c.at.x, c.at.y, c.at.z));
    const tm::MarkPlace place{.bridges = nullptr, .map = &map, .onyx_form = c.onyx};
    const auto record = tm::track_raw_mark_at(w.world, w.services, place, kUnit, c.at, true);
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(record->ground, c.marked_ground) << c.name;
    EXPECT_EQ(record->deck, c.marked_deck) << c.name;
    const auto cx = static_cast<std::uint16_t>(c.at.x / 256);
    const auto cy = static_cast<std::uint16_t>(c.at.y / 256);
    EXPECT_EQ(tm::track_raw_mark_at(w.world, w.services, place, kUnit, c.at, false), std::nullopt) << c.name;
    const RawCellOccupation after = record_at(w.world, cx, cy);
    EXPECT_EQ(after.ground, c.cleared_ground) << c.name;
    EXPECT_EQ(after.deck, c.cleared_deck) << c.name;
    // An emptied record is dropped.
    EXPECT_EQ(w.world.substrate.raw_occupation.cells().get(cx, cy) == nullptr, after.is_empty()) << c.name;
  }
}

TEST(TrackRawMark, OnyxClearTakesTheRememberedLayerOnceThenTheHeight) {
  const auto map = bridge_map();
  World w;
  // Marked on the ground at the foot of the bridge cell, then raised to the
  // deck: the memory clears both bytes.
  w.insert(object_at(kUnit, EntityCategory::Unit, 384, 384, 0));
  const tm::MarkPlace onyx{.bridges = nullptr, .map = &map, .onyx_form = true};
  tm::track_raw_mark(w.world, w.services, onyx, kUnit, true);
  EXPECT_EQ(w.world.substrate.store.get(kUnit)->onyx_alt_occupation(), std::optional<bool>(false));
  // The deck bit is put in by hand, so the clear below must remove one bit by height and the other
  // by memory.
  w.world.substrate.raw_occupation.cells().get_or_insert_with(1, 1, [] { return RawCellOccupation{}; }).deck |=
      kTrackBit;
  tm::track_raw_mark_at(w.world, w.services, onyx, kUnit, {384, 384, 416}, false);
  EXPECT_EQ(record_at(w.world, 1, 1), RawCellOccupation{});
  // The clear has used the memory up, which is why the second clear below gives another result
  // from the same height.
  EXPECT_EQ(w.world.substrate.store.get(kUnit)->onyx_alt_occupation(), std::nullopt);

  // A second clear finds no memory: above the deck it clears the deck only.
  auto& record = w.world.substrate.raw_occupation.cells().get_or_insert_with(1, 1, [] { return RawCellOccupation{}; });
  record.ground = kTrackBit;
  record.deck = kTrackBit;
  tm::track_raw_mark_at(w.world, w.services, onyx, kUnit, {384, 384, 416}, false);
  EXPECT_EQ(record_at(w.world, 1, 1).ground, kTrackBit);
  EXPECT_EQ(record_at(w.world, 1, 1).deck, 0);
}

TEST(TrackRawMark, EveryWriteCountsAndAnAbsentObjectHasNoOwnCoordinate) {
  World w;
  const tm::MarkPlace place{};
  const std::uint64_t before = w.world.substrate.raw_occupation.revision();
  // The coordinate form marks without the object; the own-coordinate form
  // does nothing.
  EXPECT_TRUE(tm::track_raw_mark_at(w.world, w.services, place, 99, {600, 10, 0}, true));
  tm::track_raw_mark_at(w.world, w.services, place, 99, {600, 10, 0}, false);
  tm::track_raw_mark(w.world, w.services, place, 99, true);
  // One for the mark and one for the clear; the own-coordinate call for the absent object 99
  // writes nothing and adds nothing.
  EXPECT_EQ(w.world.substrate.raw_occupation.revision(), before + 2);
  EXPECT_TRUE(w.world.substrate.raw_occupation.cells().empty());
}

// The first drive row whose track is the raw track.
std::uint32_t row_of_track(std::uint8_t track) {
  for (std::uint32_t i = 0; i < dt::kFromToRows; ++i) {
    if (dt::kTrackControl[i].track == track) return i;
  }
  // This failure does not end the test, so a row is still returned for the caller to go on with.
  ADD_FAILURE() << "no row drives raw track " << int{track};
  return 0;
}

// A Drive unit part way along a track. It stands at 1280, the corner of cell (5, 5), away from the
// heads used here, so a mark at a head cannot be mistaken for one at the unit.
GameEntity track_unit(std::uint32_t row, std::uint32_t cursor, bool reversed, std::int32_t height) {
  GameEntity e = object_at(kUnit, EntityCategory::Unit, 1280, 1280, height);
  e.locomotor = LocomotorState{.kind = LocomotorKind::Drive,
                               .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
  e.locomotor->ensure_installed_track_state();
  e.locomotor->store_track_progress(false, TrackProgress{.turn_index = row, .cursor = cursor, .reversed = reversed});
  return e;
}

// A unit on this curve holds the head cell and, until its cursor reaches the jump point, the cell
// of that point as well. The point is index 19: cursor 18 still holds it, cursor 19 has let it go,
// and a reversed unit at cursor 0 does not hold it at all.
TEST(TrackOccupation, JumpCellHeldUntilTheJumpPointOfACurveDrivenForward) {
  const std::uint32_t row = row_of_track(4);
  const DriveCoord head{2176, 2176, 0};
  const dt::TrackPoint& jump = dt::raw_track_points(4)[19];
  const dt::TrackPoint moved = dt::transform_track_point(jump.x, jump.y, jump.facing, dt::kTrackControl[row].flags);
  // The height 52 is the unit's own, not the head's 0.
  const DriveCoord jump_at{head.x + moved.x, head.y + moved.y, 52};
  struct Case {
    std::uint32_t cursor;
    bool reversed;
    bool jump;
  };
  for (const Case c : {Case{18, false, true}, Case{19, false, false}, Case{0, true, false}}) {
    World w;
    w.insert(track_unit(row, c.cursor, c.reversed, 52));
    const auto coords = tm::track_occupation_coords(w.world, kUnit, false, head);
    EXPECT_EQ(coords.head, std::optional(head)) << c.cursor;
    EXPECT_EQ(coords.jump, c.jump ? std::optional(jump_at) : std::nullopt) << c.cursor;

    tm::track_apply_occupation_at(w.world, w.services, {}, kUnit, false, head, true);
    // If the jump point falls in the head's cell, the two marks share one record, so the expected
    // count depends on the track data.
    const bool apart = jump_at.x / 256 != head.x / 256 || jump_at.y / 256 != head.y / 256;
    const std::size_t cells = c.jump && apart ? 2u : 1u;
    EXPECT_EQ(w.world.substrate.raw_occupation.cells().size(), cells) << c.cursor;
    EXPECT_EQ(record_at(w.world, 8, 8).ground, kTrackBit) << c.cursor;
    tm::track_apply_occupation_at(w.world, w.services, {}, kUnit, false, head, false);
    EXPECT_TRUE(w.world.substrate.raw_occupation.cells().empty()) << c.cursor;
  }
}

TEST(TrackOccupation, NothingWithoutATrackStateOrAHead) {
  World w;
  w.insert(object_at(kUnit, EntityCategory::Unit, 1280, 1280, 0));
  // The entity has no locomotor, so neither coordinate comes back, even though a head is passed
  // in.
  EXPECT_EQ(tm::track_occupation_coords(w.world, kUnit, false, {2176, 2176, 0}), tm::OccupationCoords{});
  World with_track;
  with_track.insert(track_unit(row_of_track(4), 0, false, 0));
  // The runtime has no head: the zero coordinate marks nothing.
  tm::track_apply_occupation(with_track.world, with_track.services, {}, kUnit, false, true);
  EXPECT_TRUE(with_track.world.substrate.raw_occupation.cells().empty());
  // This form reads the head from the locomotor; 640 / 256 gives cell 2.
  with_track.world.substrate.store.get_mut(kUnit)->locomotor->store_track_head(false, DriveCoord{640, 640, 0});
  tm::track_apply_occupation(with_track.world, with_track.services, {}, kUnit, false, true);
  EXPECT_EQ(record_at(with_track.world, 2, 2).ground, kTrackBit);
}

// A unit, an aircraft and infantry leave different bits, while a structure answers false and
// leaves none. The aircraft at height 500 reaches the deck byte over cell (1, 1) because that cell
// has a bridge, with its deck at 416.
TEST(ObjectRawReceiver, MarksByCategory) {
  const auto map = bridge_map();
  struct Case {
    EntityCategory category;
    DriveCoord at;
    bool answer;
    RawCellOccupation after;
  };
  const auto bytes = [](std::uint8_t ground, std::uint8_t deck) {
    RawCellOccupation r;
    r.ground = ground;
    r.deck = deck;
    return r;
  };
  RawCellOccupation spot = bytes(0x01, 0);
  // Infantry also record their owner; 1 is the default owner of object_at.
  spot.ground_infantry_owner = sim::intern::InternedId{1};
  const std::vector<Case> cases = {
      {EntityCategory::Unit, {128, 128, 0}, true, bytes(kTrackBit, 0)},
      {EntityCategory::Structure, {128, 128, 0}, false, bytes(0, 0)},
      {EntityCategory::Aircraft, {128, 128, 0}, true, bytes(kAircraftBit, 0)},
      {EntityCategory::Aircraft, {384, 384, 500}, true, bytes(0, kAircraftBit)},
      // No structural bridge: high above a plain cell is still the ground byte.
      {EntityCategory::Aircraft, {128, 128, 500}, true, bytes(kAircraftBit, 0)},
      {EntityCategory::Infantry, {128, 128, 0}, true, spot},
  };
  for (const Case& c : cases) {
    World w;
    w.insert(object_at(kUnit, c.category, c.at.x, c.at.y, c.at.z));
    const tm::MarkPlace place{.bridges = nullptr, .map = &map, .onyx_form = false};
    EXPECT_EQ(tm::object_raw_receiver_at(w.world, w.services, place, kUnit, c.at, true), c.answer);
    const auto cx = static_cast<std::uint16_t>(c.at.x / 256);
    const auto cy = static_cast<std::uint16_t>(c.at.y / 256);
    EXPECT_EQ(record_at(w.world, cx, cy), c.after) << static_cast<int>(c.category) << " " << c.at.z;
    tm::object_raw_receiver_at(w.world, w.services, place, kUnit, c.at, false);
    EXPECT_TRUE(w.world.substrate.raw_occupation.cells().empty()) << static_cast<int>(c.category);
  }
  World empty;
  EXPECT_FALSE(tm::object_raw_receiver_at(empty.world, empty.services, {}, 9, {0, 0, 0}, true));
}

// The answer and the mark must agree: false goes with an untouched grid. Infantry is refused even
// with its occupation flag on.
TEST(FootMarkRaw, OnlyForANonInfantryObjectWithTrackOccupation) {
  struct Case {
    EntityCategory category;
    bool occupation;
    bool answer;
  };
  for (const Case c : {Case{EntityCategory::Unit, true, true}, Case{EntityCategory::Unit, false, false},
                       Case{EntityCategory::Infantry, true, false}, Case{EntityCategory::Aircraft, true, true}}) {
    World w;
    w.insert(object_at(kUnit, c.category, 300, 300, 0), c.occupation);
    EXPECT_EQ(tm::foot_mark_raw(w.world, w.services, {}, kUnit, true), c.answer);
    EXPECT_EQ(w.world.substrate.raw_occupation.cells().empty(), !c.answer);
  }
}

TEST(MarkedByte, ReplacedAndHeightSetWithoutMarks) {
  World w;
  w.insert(object_at(kUnit, EntityCategory::Unit, 300, 300, 0));
  // The call returns the byte it replaces, so this 0 and the 1 below show that the first value was
  // kept.
  EXPECT_EQ(tm::replace_foot_marked_byte(w.world.substrate, kUnit, 1), 0);
  EXPECT_TRUE(w.world.substrate.store.get(kUnit)->lifecycle.cell_marked);
  EXPECT_EQ(tm::replace_foot_marked_byte(w.world.substrate, kUnit, 0), 1);
  EXPECT_FALSE(w.world.substrate.store.get(kUnit)->lifecycle.cell_marked);

  // 300 / 256 is 1, so the unit stands on the middle cell, at level 2.
  const auto map = path_grid_support::grid_from_rows({"...", ".2.", "..."});
  w.world.substrate.store.get_mut(kUnit)->on_bridge.value = true;
  tm::set_object_height_unmarked(w.world, &map, kUnit, 7);
  // Two levels of 104, the given height 7 and 416 for being on a bridge make 631.
  EXPECT_EQ(w.world.substrate.store.get(kUnit)->position.exact_z_leptons, std::optional(2 * 104 + 7 + 416));
  EXPECT_FALSE(w.world.substrate.store.get(kUnit)->lifecycle.cell_marked);
}

TEST(MarkedByteDeathTest, AbsentObjectStops) {
  World w;
  EXPECT_DEATH(tm::replace_foot_marked_byte(w.world.substrate, 9, 1), "marked Foot exists");
}

// A train of owner 1 at 640, in cell (2, 2), with tanks at 650 in the same cell. Loco is added
// first, so it is rules.objects[0], which later tests edit.
struct SmashWorld : World {
  RuleSet rules;
  static constexpr std::uint64_t kTrain = 10;

  SmashWorld() {
    add_type(rules, ObjectCategory::Vehicle, "Loco").movement.is_train = true;
    add_type(rules, ObjectCategory::Vehicle, "Tank");
    add_c4_warhead(rules, "Charge");
    GameEntity train = object_at(kTrain, EntityCategory::Unit, 640, 640, 0);
    train.type_ref = world.interner.intern("Loco");
    insert(std::move(train));
  }
  // Builds the tank but leaves inserting it to the caller. The type name goes through this world's
  // interner, since an interned id has no meaning outside it.
  GameEntity tank(std::uint64_t id, std::uint32_t owner, bool crushable) {
    GameEntity e = object_at(id, EntityCategory::Unit, 650, 650, 0, owner);
    e.type_ref = world.interner.intern("Tank");
    e.seldom->crushable_facts.crushable = crushable;
    return e;
  }
  void smash() { tm::track_train_smash(world, services, {}, kTrain, 2, 2, rules); }
};

// The object flagged true takes the area damage, the tanks a direct hit of 10000, and after each
// victim the train takes a hit of 20. The train itself and tank 22, which it can crush, are passed
// over, so three victims give six entries. Skipping 22 does not end the walk: 21 comes after it.
TEST(TrainSmash, VictimsInListOrderEachFollowedByTheTrainsShare) {
  SmashWorld w;
  w.insert(w.tank(20, 2, false));
  w.insert(w.tank(21, 2, false));
  w.insert(w.tank(22, 2, true));
  w.services.listed = {{30, true}, {20, false}, {SmashWorld::kTrain, false}, {22, false}, {21, false}};
  w.smash();
  const std::vector<std::string> expected = {"aoe 30 10000 at 2,2", "hit 10 20 10",    "hit 20 10000 11",
                                             "hit 10 20 10",        "hit 21 10000 11", "hit 10 20 10"};
  EXPECT_EQ(w.services.damage, expected);
}

// The fake removes the train at its first share. The walk still goes on to tank 21, but no share
// follows that hit.
TEST(TrainSmash, ATrainDestroyedOnTheWayTakesNoMoreShares) {
  SmashWorld w;
  w.insert(w.tank(20, 2, false));
  w.insert(w.tank(21, 2, false));
  w.services.listed = {{20, false}, {21, false}};
  w.services.dies = {SmashWorld::kTrain};
  w.smash();
  const std::vector<std::string> expected = {"hit 20 10000 11", "hit 10 20 10", "hit 21 10000 11"};
  EXPECT_EQ(w.services.damage, expected);
}

TEST(TrainSmash, NothingForAFollowerCarANonTrainOrAMissingWarhead) {
  // Sets up a cell that would yield damage, then lets prepare take away one condition, so an empty
  // log is down to that condition.
  const auto smash_nothing = [](auto&& prepare) {
    SmashWorld w;
    w.insert(w.tank(20, 2, false));
    w.services.listed = {{30, true}, {20, false}};
    prepare(w);
    w.smash();
    EXPECT_TRUE(w.services.damage.empty());
  };
  smash_nothing([](SmashWorld& w) { w.world.substrate.store.get_mut(SmashWorld::kTrain)->set_is_unit_follower(true); });
  smash_nothing([](SmashWorld& w) { w.rules.objects[0].movement.is_train = false; });
  // C4Warhead still names Charge, but the name no longer leads to a warhead.
  smash_nothing([](SmashWorld& w) { w.rules.warhead_names.clear(); });
  smash_nothing([](SmashWorld& w) { w.world.substrate.store.remove(SmashWorld::kTrain); });
}

// The train may crush a marked tank of another owner, not one of its own. The fake reports no
// allies, so tank 21 is refused for its owner alone. Id 99 is not in the store and is refused as
// well; omni_crusher then lets the train crush the unmarked tank 22.
TEST(ObjectCrushableByUnit, OwnersCrushMarksAndOmniCrushers) {
  SmashWorld w;
  w.insert(w.tank(20, 2, true));
  w.insert(w.tank(21, 1, true));
  w.insert(w.tank(22, 2, false));
  EXPECT_TRUE(tm::object_crushable_by_unit(w.world, w.services, SmashWorld::kTrain, 20, w.rules));
  EXPECT_FALSE(tm::object_crushable_by_unit(w.world, w.services, SmashWorld::kTrain, 21, w.rules)) << "same owner";
  EXPECT_FALSE(tm::object_crushable_by_unit(w.world, w.services, SmashWorld::kTrain, 22, w.rules));
  EXPECT_FALSE(tm::object_crushable_by_unit(w.world, w.services, SmashWorld::kTrain, 99, w.rules));
  w.rules.objects[0].movement.omni_crusher = true;
  EXPECT_TRUE(tm::object_crushable_by_unit(w.world, w.services, SmashWorld::kTrain, 22, w.rules));
}

}  // namespace
