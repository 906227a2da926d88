/*
 * Drops an object onto a cell, sinks it or kills its cargo, and compares the calls this makes with
 * an expected list. The fake services write each call as a line of text into one log shared with
 * the lift fake, so most tests check the order of the effects and not just their presence. A test
 * places the dropped object, may credit the lifter, sets what the cell holds and then runs the
 * step. The cargo tests link carriers and passengers first, because the kill walks those links.
 */
#include "sim/world_movers/dropped_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "lift_world_support.h"
#include "rules/rules_type_references.h"
#include "sim/subsystem_records/passenger.h"

namespace {

using lift_world::EntityCategory;
using lift_world::EntityKiller;
using lift_world::GameEntity;
using lift_world::HouseKiller;
using lift_world::Killer;
using lift_world::Lines;
using lift_world::ObjectCategory;
using lift_world::Simulation;
using lift_world::StepResult;
using sim::world::frame_inputs::FrameInputs;
using sim::world::track_marks::CellObject;
namespace dob = sim::world::dropped_objects;

// Ids of the two parties to a drop. No test here adds an object with the lifter's id: credit goes
// to the bare id, so the kill lines name object 10 without it being in the store.
constexpr std::uint64_t kLifter = 10;
constexpr std::uint64_t kDropped = 20;

// Serves both as the drop services and as the sound host they hand out, so that a test has a
// single object to set up and to read from.
struct FakeDrop final : dob::DroppedObjectsServices, sim::movement::bump_crush::CrushSoundHost {
  lift_world::FakeLift lift_fake;
  // A reference into lift_fake, which must therefore be declared first. A copy of this struct
  // would go on writing to the log of the original. Being a reference, it can also be appended to
  // from the const methods below.
  Lines& log = lift_fake.log;
  std::vector<CellObject> content;
  std::map<std::uint64_t, std::int32_t> terrain_strength;
  std::vector<dob::CrushDamage> crushes;
  bool uninit_answer = true;

  sim::world::locomotor_lift_world::LocomotorLiftServices& lift(Simulation&) override { return lift_fake; }
  sim::movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return *this; }
  std::vector<CellObject> cell_objects(const Simulation&, std::int16_t x, std::int16_t y) const override {
    // The content is the same for whichever cell is asked; the logged coordinates are what shows
    // that the right cell was looked up.
    log.push_back(fmt::format("cell {} {}", x, y));
    return content;
  }
  // An id that isn't in the map stands for a terrain object that is gone, which must not be
  // damaged.
  std::optional<std::int32_t> terrain_object_strength(const Simulation&, std::uint64_t id) const override {
    const auto found = terrain_strength.find(id);
    if (found == terrain_strength.end()) return std::nullopt;
    return found->second;
  }
  void queue_crush_damage(Simulation&, const dob::CrushDamage& damage) override {
    // The whole request is kept for field checks, while the log gets only its target. Nothing is
    // damaged here.
    crushes.push_back(damage);
    lift_fake.queue(fmt::format("crush damage {}", damage.target.id));
  }
  StepResult<> raise_crushed_event(Simulation&, FrameInputs&, std::uint64_t victim, std::uint64_t crusher) override {
    lift_fake.queue(fmt::format("crushed {} by {}", victim, crusher));
    return {};
  }
  StepResult<bool> uninit(Simulation& world, FrameInputs&, std::uint64_t id) override {
    lift_fake.queue(fmt::format("uninit {}", id));
    // The object leaves the store even when the answer is set to false, so tests can vary the
    // answer without changing the removal.
    world.substrate.store.remove(id);
    return uninit_answer;
  }
  StepResult<> begin_living_ship_sinking(Simulation&, FrameInputs&, std::uint64_t id) override {
    lift_fake.queue(fmt::format("sink {}", id));
    return {};
  }
  StepResult<> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t id,
                                             std::optional<std::uint64_t> credited) override {
    lift_fake.queue(fmt::format("free slaves {} credited {}", id, credited ? std::to_string(*credited) : "none"));
    return {};
  }
  void leave_team(Simulation&, FrameInputs&, std::uint64_t id) override {
    lift_fake.queue(fmt::format("leave team {}", id));
  }

  // CrushSoundHost.
  std::optional<std::string> crush_sound(const GameEntity&) const override { return "Squish"; }
  // Any name gets the same id, and append_sound drops it, so the log shows where a sound was
  // played but not which one.
  sim::intern::InternedId intern_upper(const std::string&) override { return sim::intern::InternedId{1}; }
  void append_sound(sim::intern::InternedId, std::int32_t x, std::int32_t y, std::int32_t) override {
    log.push_back(fmt::format("sound {} {}", x, y));
  }
};

struct Fixture : lift_world::World {
  FakeDrop fake;

  Fixture() {
    add_type(ObjectCategory::Vehicle, "Tank");
    add_type(ObjectCategory::Aircraft, "Wing");
    add_type(ObjectCategory::Infantry, "Trooper");
    add_type(ObjectCategory::Building, "Depot").projected.foundation = std::uint8_t{6};  // 3x3
    // The world keeps a pointer into this fixture, so a fixture must stay where it was built and
    // not be copied or moved.
    world.hosts.follow_ups = &fake.lift_fake;
    for (std::size_t i = 0; i < rules::rules_type_references::kPointers.size(); ++i) {
      // The slot is found by its key, so the test doesn't depend on the order of the pointer list.
      // The name is stored in lower case; the crush request is expected to carry it as CRUSHWH.
      if (rules::rules_type_references::kPointers[i].key == "CrushWarhead") {
        rules.type_references.pointers[i] = "crushwh";
      }
    }
  }
  GameEntity& dropped(EntityCategory category = EntityCategory::Unit, const std::string& type = "Tank") {
    return add(kDropped, category, type, 4, 4);
  }
  // Call dropped() first, as this edits the object already in the world. Both a lifter and a house
  // are set: the lifter takes precedence, and the house counts only once manipulated_by is
  // cleared.
  void credit_lifter() {
    auto& credit = object(kDropped).seldom->drop_credit;
    credit.being_manipulated = true;
    credit.manipulated_by = kLifter;
    credit.warped_by_house = sim::intern::InternedId{7};
  }
  void infantry(std::uint64_t id) { add(id, EntityCategory::Infantry, "Trooper", 4, 4); }
  StepResult<bool> impact() { return dob::dropped_impact(world, inputs, kDropped, fake); }
};

// The five lines one crushed infantry leaves, in order: the sound, the crush event, the fatal
// hook, the kill record and the removal. The sound is at the centre of cell 4, 4 * 256 + 128 =
// 1152 on both axes. The crush event names the dropped object, 20, while the kill may be credited
// to another.
Lines crushed(std::uint64_t victim, const std::string& killer) {
  return {fmt::format("sound {} {}", 4 * 256 + 128, 4 * 256 + 128), fmt::format("crushed {} by 20", victim),
          fmt::format("fatal hook {}", victim), fmt::format("kill {} by {}", victim, killer),
          fmt::format("uninit {}", victim)};
}

Lines joined(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(DroppedImpact, CrushesEveryInfantryBelowCreditedToTheLifter) {
  Fixture f;
  f.dropped();
  f.credit_lifter();
  for (const std::uint64_t id : {30u, 31u, 32u}) f.infantry(id);
  f.fake.content = {{30, false}, {31, false}, {32, false}};
  const auto blocked = f.impact();
  // The result has two layers: this line checks that the step ran without error, the next that the
  // answer is "not blocked".
  ASSERT_TRUE(blocked);
  EXPECT_FALSE(*blocked);
  EXPECT_EQ(f.fake.log,
            joined({{"cell 4 4"}, crushed(30, "object 10"), crushed(31, "object 10"), crushed(32, "object 10")}));
}

TEST(DroppedImpact, WithoutACreditTheDroppedObjectIsTheKillerAndTheWalkEndsAtIt) {
  Fixture f;
  f.dropped();
  f.infantry(30);
  f.infantry(31);
  // The dropped object stands first and again after 30. Its first entry doesn't stop the walk;
  // meeting it again after the crush does, so 31 survives.
  f.fake.content = {{kDropped, false}, {30, false}, {kDropped, false}, {31, false}};
  ASSERT_TRUE(f.impact());
  EXPECT_EQ(f.fake.log, joined({{"cell 4 4"}, crushed(30, "object 20")}));
  EXPECT_TRUE(f.world.substrate.store.contains(31));
}

// The blocker comes first in the cell and an infantry after it. The log holds the cell query
// alone, so a blocked drop must leave the infantry behind the blocker unharmed.
TEST(DroppedImpact, AUnitOrABuildingBelowBlocksAndNothingChanges) {
  for (const auto category : {EntityCategory::Unit, EntityCategory::Structure}) {
    Fixture f;
    f.dropped();
    f.add(30, category, category == EntityCategory::Unit ? "Tank" : "Depot", 4, 4);
    f.infantry(31);
    f.fake.content = {{30, false}, {31, false}};
    const auto blocked = f.impact();
    ASSERT_TRUE(blocked);
    EXPECT_TRUE(*blocked);
    EXPECT_EQ(f.fake.log, Lines{"cell 4 4"});
    EXPECT_TRUE(f.world.substrate.store.contains(31));
  }
}

// Things that are neither crushed at once nor block the drop get a damage request equal to their
// strength: 70 for the terrain object, 100 for the aircraft. The second value of a cell object
// tells a terrain object from an entity. Ids that no longer exist are passed over without a
// request.
TEST(DroppedImpact, SchedulesLethalCrushDamageOnOtherThingsBelow) {
  struct Case {
    std::string what;
    CellObject first;
    std::optional<std::int32_t> damage;
    std::optional<Killer> killer;
  };
  const Case cases[] = {
      {"terrain object", {500, true}, 70, EntityKiller{kLifter}},
      {"aircraft", {30, false}, 100, EntityKiller{kLifter}},
      {"aircraft, house credit", {30, false}, 100, HouseKiller{sim::intern::InternedId{7}}},
      {"aircraft, no credit", {30, false}, 100, EntityKiller{kDropped}},
      {"gone occupant", {31, false}, std::nullopt, std::nullopt},
      {"gone terrain object", {501, true}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.dropped();
    // The label of a case also steers its set-up here and on the next line, so rewording one of
    // these names changes what is tested.
    if (c.what != "aircraft, no credit") f.credit_lifter();
    if (c.what == "aircraft, house credit") f.object(kDropped).seldom->drop_credit.manipulated_by.reset();
    f.add(30, EntityCategory::Aircraft, "Wing", 4, 4);
    f.fake.terrain_strength[500] = 70;
    f.fake.content = {c.first};
    const auto blocked = f.impact();
    ASSERT_TRUE(blocked) << c.what;
    EXPECT_FALSE(*blocked) << c.what;
    if (!c.damage) {
      EXPECT_TRUE(f.fake.crushes.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(f.fake.crushes.size(), 1u) << c.what;
    const auto& crush = f.fake.crushes.front();
    EXPECT_EQ(crush.target, c.first) << c.what;
    EXPECT_EQ(crush.damage, *c.damage) << c.what;
    EXPECT_EQ(crush.killer, *c.killer) << c.what;
    EXPECT_EQ(crush.cell_x, 4) << c.what;
    EXPECT_EQ(crush.cell_y, 4) << c.what;
    EXPECT_EQ(f.world.interner.name(crush.warhead), "CRUSHWH") << c.what;
  }
}

// The cell looked up is the middle of the 3x3 foundation, not the corner the building is placed
// on: 4 + 3 / 2 = 5 on each axis.
TEST(DroppedImpact, ABuildingLandsOnTheMiddleOfItsFoundation) {
  Fixture f;
  f.dropped(EntityCategory::Structure, "Depot");
  ASSERT_TRUE(f.impact());
  EXPECT_EQ(f.fake.log, Lines{"cell 5 5"});
}

TEST(DroppedImpact, NothingHappensWithoutTheObjectOrItsCell) {
  Fixture f;
  const auto absent = f.impact();
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  // 40000 doesn't fit the 16-bit cell coordinate that cell_objects takes (at most 32767). The
  // empty log shows that the cell is never asked for; both cases answer false without an error.
  f.add(kDropped, EntityCategory::Unit, "Tank", 40000, 4);
  const auto off = f.impact();
  ASSERT_TRUE(off);
  EXPECT_FALSE(*off);
  EXPECT_EQ(f.fake.log, Lines{});
}

TEST(DroppedSink, SinksFreesTheSlavesAndCreditsTheDeath) {
  for (const bool credited : {true, false}) {
    Fixture f;
    f.dropped();
    if (credited) f.credit_lifter();
    ASSERT_TRUE(dob::dropped_sink(f.world, f.inputs, kDropped, f.fake));
    Lines expected{"sink 20", credited ? "free slaves 20 credited 10" : "free slaves 20 credited none"};
    // Without a credit there is no fatal hook and no kill line, unlike an impact, where the
    // dropped object itself becomes the killer. The sinking and the freeing of slaves happen
    // either way.
    if (credited) expected.insert(expected.end(), {"fatal hook 20", "kill 20 by object 10"});
    EXPECT_EQ(f.fake.log, expected) << credited;
  }
}

struct CargoFixture : Fixture {
  // Links both ways: the carrier lists its passengers, and each passenger names its carrier. One
  // size is pushed for each passenger to keep the two lists equal in length. The passengers must
  // already be in the world.
  void hold(std::uint64_t carrier, std::vector<std::uint64_t> passengers) {
    sim::passenger::Transport transport;
    for (const auto p : passengers) {
      transport.cargo.passengers.push_back(p);
      transport.cargo.passenger_sizes.push_back(util::native_x87::NativeF64Bits{});
      object(p).passenger_role.write().transporter = carrier;
    }
    object(carrier).passenger_role.write().role = std::move(transport);
  }
};

Lines killed(std::uint64_t id) {
  return {fmt::format("fatal hook {}", id), fmt::format("kill {} by object 10", id), fmt::format("uninit {}", id)};
}

// Carrier 40 holds 41 and 42, and 41 holds 43. Each passenger leaves its team before its own hold
// is emptied, and dies after it, so 43 dies before 41, and 42 is only then reached. The outer
// carrier stays alive with an empty hold.
TEST(KillCargoPassengers, KillsEachPassengersOwnPassengersFirst) {
  CargoFixture f;
  for (const std::uint64_t id : {40u, 41u}) f.add(id, EntityCategory::Unit, "Tank", 4, 4);
  for (const std::uint64_t id : {42u, 43u}) f.infantry(id);
  f.hold(41, {43});
  f.hold(40, {41, 42});
  ASSERT_TRUE(dob::kill_cargo_passengers(f.world, f.inputs, 40, Killer{EntityKiller{kLifter}}, f.fake));
  EXPECT_EQ(f.fake.log,
            joined({{"leave team 41", "leave team 43"}, killed(43), killed(41), {"leave team 42"}, killed(42)}));
  EXPECT_TRUE(f.world.substrate.store.contains(40));
  EXPECT_EQ(sim::passenger::PassengerRole::passenger_count(*f.object(40).passenger_role), 0u);
}

// 40 and 41 hold each other. The kill must not come back to 40 through the hold of 41, or it would
// go round without end and kill the carrier it started from.
TEST(KillCargoPassengers, AHoldThatHoldsItsOwnCarrierEnds) {
  CargoFixture f;
  for (const std::uint64_t id : {40u, 41u}) f.add(id, EntityCategory::Unit, "Tank", 4, 4);
  f.hold(41, {40});
  f.hold(40, {41});
  ASSERT_TRUE(dob::kill_cargo_passengers(f.world, f.inputs, 40, Killer{EntityKiller{kLifter}}, f.fake));
  EXPECT_EQ(f.fake.log, joined({{"leave team 41"}, killed(41)}));
  EXPECT_TRUE(f.world.substrate.store.contains(40));
}

TEST(RecordKillAndUninit, AnswersTheUninit) {
  for (const bool answer : {true, false}) {
    Fixture f;
    f.infantry(30);
    f.fake.uninit_answer = answer;
    const auto removed = dob::record_kill_and_uninit(f.world, f.inputs, 30, std::nullopt, f.fake);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, answer);
    EXPECT_EQ(f.fake.log, (Lines{"fatal hook 30", "kill 30 by nobody", "uninit 30"}));
  }
  Fixture f;
  // The fake would answer true here, so the false comes from the object being absent and not from
  // the uninit.
  const auto absent = dob::record_kill_and_uninit(f.world, f.inputs, 30, std::nullopt, f.fake);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
}

}  // namespace
