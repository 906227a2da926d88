/*
 * Drives the queue of follow-ups that game calls leave behind, and the run that applies them.
 * Tests push entries into CallFollowUps, then apply_left_call_follow_ups hands them one by one to
 * a Recorder, which logs each and may push more, start a nested run or fail. Liveness in the
 * EntityStore is noted when a batch is taken and compared again before an entry is applied, so the
 * store must be filled before the run starts. The remaining tests check the parts this rests on:
 * which objects an entry acts on, what counts as living, and the order of the kinds.
 */
#include "sim/strikes/follow_ups/call_follow_ups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "sim/game_entity/game_entity.h"
#include "sim/intern/intern.h"
#include "sim/locomotion/walk_world.h"
#include "sim/strikes/follow_ups/apply.h"

namespace {

namespace fu = sim::world::follow_ups;
using fu::ActedOn;
using fu::CallFollowUp;
using fu::CallFollowUpKind;
using fu::CallFollowUps;
using fu::LeftAlive;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;

constexpr std::uint64_t kSoldier = 7;
constexpr std::uint64_t kTank = 8;

// Positive health makes the entity pass fu::lives() as it stands, so a test gets a dead or dying
// object by changing one field.
GameEntity living(std::uint64_t id) {
  GameEntity e = store_test::entity(id);
  e.health.current = 100;
  return e;
}

// The entity is taken by value, so a later change to the caller's object does not reach the store;
// tests go through get_mut() for that.
void put(EntityStore& store, GameEntity e) { store.insert_with_hot(std::move(e), store_test::HotRow{}); }

// A house-level follow-up, never dropped, labelled by its house id.
CallFollowUp label(std::uint32_t house) {
  // A House payload gives no acted-on object, so tests built on labels alone can run with an empty
  // store.
  return {CallFollowUpKind::RecheckHouseTechnology, fu::payload::House{house}};
}

// Payloads other than House give 0, which is why labels start at 1: a step stored under 0 would
// run for every one of them.
std::uint32_t label_of(const CallFollowUp& f) {
  const auto* h = std::get_if<fu::payload::House>(&f.payload);
  return h != nullptr ? h->house : 0;
}

// Records what it applies and runs the step given for a label.
class Recorder final : public fu::FollowUpEffects {
 public:
  // The entry is logged before its step runs, so a nested run's entries come after their parent
  // and a failing entry still shows in the log.
  fu::ApplyResult apply(const CallFollowUp& f) override {
    applied.push_back(f);
    if (const auto step = steps.find(label_of(f)); step != steps.end()) return step->second(f);
    return {};
  }
  std::vector<std::uint32_t> labels() const {
    std::vector<std::uint32_t> out;
    for (const CallFollowUp& f : applied) out.push_back(label_of(f));
    return out;
  }

  std::vector<CallFollowUp> applied;
  // Keyed by label, not by queue entry: a step runs again each time its label is applied. Labels
  // without a step succeed and leave nothing.
  std::map<std::uint32_t, std::function<fu::ApplyResult(const CallFollowUp&)>> steps;
};

TEST(CallFollowUpsTest, WhatAnEffectLeavesRunsBeforeWhatWasWaiting) {
  // A, B, C left; A leaves X and Y; X leaves Z; B runs a nested application
  // of W while C waits.
  enum : std::uint32_t { A = 1, B, C, X, Y, Z, W };
  EntityStore store;
  CallFollowUps follow_ups;
  Recorder recorder;
  // After A the waiting order is X, Y, B, C. X then leaves Z, which goes ahead of Y, giving Z, Y,
  // B, C.
  recorder.steps[A] = [&](const CallFollowUp&) -> fu::ApplyResult {
    follow_ups.push(label(X));
    follow_ups.push(label(Y));
    return {};
  };
  recorder.steps[X] = [&](const CallFollowUp&) -> fu::ApplyResult {
    follow_ups.push(label(Z));
    return {};
  };
  std::vector<std::uint32_t> after_nested;
  recorder.steps[B] = [&](const CallFollowUp&) -> fu::ApplyResult {
    follow_ups.push(label(W));
    // The nested run takes only what B has just left, which is W. C belongs to the outer run and
    // must still be waiting when this returns.
    auto nested = fu::apply_left_call_follow_ups(store, follow_ups, recorder);
    // Copied before B returns, so the missing C proves the nested run did not reach into the outer
    // batch.
    after_nested = recorder.labels();
    return nested;
  };
  for (const std::uint32_t l : {A, B, C}) follow_ups.push(label(l));

  ASSERT_TRUE(fu::apply_left_call_follow_ups(store, follow_ups, recorder));
  EXPECT_EQ(recorder.labels(), (std::vector<std::uint32_t>{A, X, Z, Y, B, W, C}));
  EXPECT_EQ(after_nested, (std::vector<std::uint32_t>{A, X, Z, Y, B, W}));
  EXPECT_TRUE(follow_ups.empty());
}

TEST(CallFollowUpsTest, AFollowUpLeftTwiceIsAppliedTwiceAndAnEmptyRunDoesNothing) {
  EntityStore store;
  CallFollowUps follow_ups;
  Recorder recorder;
  ASSERT_TRUE(fu::apply_left_call_follow_ups(store, follow_ups, recorder));
  EXPECT_TRUE(recorder.applied.empty());

  // The soldier is not in the store. An entry is dropped only if its object was noted alive and
  // has since died, so an absent object does not stop the second, identical entry.
  follow_ups.null_destination(kSoldier);
  follow_ups.null_destination(kSoldier);
  ASSERT_TRUE(fu::apply_left_call_follow_ups(store, follow_ups, recorder));
  const CallFollowUp expected{CallFollowUpKind::NullDestination, fu::payload::Object{kSoldier}};
  EXPECT_EQ(recorder.applied, (std::vector<CallFollowUp>{expected, expected}));
}

TEST(CallFollowUpsTest, FollowUpsOfAnObjectKilledInTheSameBatchAreDropped) {
  EntityStore store;
  put(store, living(kSoldier));
  put(store, living(kTank));
  CallFollowUps follow_ups;
  Recorder recorder;
  // The first kills the soldier and the tank; what follows about them is
  // dropped, the house-level one is not.
  const CallFollowUp kill{CallFollowUpKind::RecheckHouseTechnology, fu::payload::House{1}};
  // This has to be the first entry: both objects are noted alive when the batch is taken, and only
  // then does their health go to 0.
  recorder.steps[1] = [&](const CallFollowUp&) -> fu::ApplyResult {
    store.get_mut(kSoldier)->health.current = 0;
    store.get_mut(kTank)->health.current = 0;
    return {};
  };
  const CallFollowUp idle{CallFollowUpKind::Idle, fu::payload::Object{kSoldier}};
  // The acting id, 107, is not stored, so only the death of the tank it aims at can drop this
  // entry. The leading 0 marks an object target; 1 would mark a cell.
  const CallFollowUp at_tank{CallFollowUpKind::SetTarget, fu::payload::Target{{0, kTank, {}}, kSoldier + 100, false}};
  const CallFollowUp house = label(2);
  for (const CallFollowUp& f : {kill, idle, at_tank, house}) follow_ups.push(f);

  ASSERT_TRUE(fu::apply_left_call_follow_ups(store, follow_ups, recorder));
  EXPECT_EQ(recorder.applied, (std::vector<CallFollowUp>{kill, house}));
}

TEST(CallFollowUpsTest, LeftAliveSkipsTheFirstOfABatchAndNotesTheObjectsThatLive) {
  EntityStore store;
  put(store, living(kSoldier));
  GameEntity dead = living(kTank);
  dead.health.current = 0;
  put(store, dead);
  CallFollowUps follow_ups;
  // The first two entries are identical, yet only the second is noted alive: nothing in the batch
  // runs before the first, so it needs no note.
  follow_ups.idle(kSoldier);
  follow_ups.idle(kSoldier);
  follow_ups.idle(kTank);
  // The two flags are separate: the soldier acting gives true, the dead tank aimed at gives false.
  follow_ups.push({CallFollowUpKind::SetTarget, fu::payload::Target{{0, kTank, {}}, kSoldier, false}});
  follow_ups.push(label(3));
  // Taking the batch empties follow_ups, so whatever is pushed while it is applied can be told
  // apart from what was waiting.
  const fu::ApplyingQueue queue = follow_ups.begin_applying(store);
  std::vector<LeftAlive> alive;
  for (const auto& [f, a] : queue.entries) alive.push_back(a);
  EXPECT_EQ(alive,
            (std::vector<LeftAlive>{{false, false}, {true, false}, {false, false}, {true, false}, {false, false}}));
  EXPECT_TRUE(follow_ups.empty());
}

TEST(CallFollowUpsTest, LivesCountsACrashingObjectWithNoHealth) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    bool stored;
    bool lives;
  };
  // Zero health alone means not living, but crashing outweighs it. Dying or inactive objects do
  // not count as living even with their 100 health left.
  const std::vector<Case> cases = {
      {"alive", [](GameEntity&) {}, true, true},
      {"absent", [](GameEntity&) {}, false, false},
      {"no health", [](GameEntity& e) { e.health.current = 0; }, true, false},
      {"crashing with no health",
       [](GameEntity& e) {
         e.health.current = 0;
         e.crash.crashing = true;
       },
       true, true},
      {"dying", [](GameEntity& e) { e.death.dying = true; }, true, false},
      {"not active", [](GameEntity& e) { e.lifecycle.object_alive = false; }, true, false},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = living(kSoldier);
    c.change(e);
    if (c.stored) put(store, e);
    EXPECT_EQ(fu::lives(store, kSoldier), c.lives) << c.name;
  }
}

TEST(CallFollowUpsTest, ActedOnFollowsEachKindsRule) {
  using fu::payload::Destination;
  using fu::payload::Object;
  using fu::payload::Target;
  struct Case {
    std::string name;
    CallFollowUp follow_up;
    // No value means the entry is tied to no object's life. With a value, the first id is the
    // acting object and the second, which may be empty, the object it is aimed at.
    std::optional<ActedOn> acted;
  };
  // The rule goes by kind, not by payload: the same empty destination gives nothing for a unit but
  // the soldier for an aircraft. A failed walk tail and an infantry deploy carry an id and still
  // give nothing. Teardown also looks at its own number, where 3 and 10 give the object and 5 does
  // not.
  const std::vector<Case> cases = {
      {"null destination", {CallFollowUpKind::NullDestination, Object{kSoldier}}, ActedOn{kSoldier, {}}},
      {"failed walk tail", {CallFollowUpKind::FailedWalkTail, fu::payload::FailedWalkTail{kSoldier, {}}}, std::nullopt},
      {"arm deploy", {CallFollowUpKind::ArmInfantryDeploy, Object{kSoldier}}, std::nullopt},
      {"target a cell", {CallFollowUpKind::SetTarget, Target{{1, 0, {4, 5}}, kSoldier, false}}, ActedOn{kSoldier, {}}},
      {"target an object",
       {CallFollowUpKind::SetArchiveTarget, Target{{0, kTank, {}}, kSoldier, false}},
       ActedOn{kSoldier, kTank}},
      {"unit destination none",
       {CallFollowUpKind::UnitDestination, Destination{{2, {}, 0}, kSoldier, false}},
       std::nullopt},
      {"unit destination object",
       {CallFollowUpKind::UnitDestination, Destination{{1, {}, kTank}, kSoldier, false}},
       ActedOn{kSoldier, kTank}},
      {"aircraft destination none",
       {CallFollowUpKind::AircraftDestination, Destination{{2, {}, 0}, kSoldier, false}},
       ActedOn{kSoldier, {}}},
      {"retaliation",
       {CallFollowUpKind::BuildingRetaliation, fu::payload::Pair{kTank, kSoldier}},
       ActedOn{kTank, kSoldier}},
      {"teardown kind 3", {CallFollowUpKind::Teardown, fu::payload::Teardown{3, kSoldier}}, ActedOn{kSoldier, {}}},
      {"teardown kind 10", {CallFollowUpKind::Teardown, fu::payload::Teardown{10, kSoldier}}, ActedOn{kSoldier, {}}},
      {"teardown kind 5", {CallFollowUpKind::Teardown, fu::payload::Teardown{5, kSoldier}}, std::nullopt},
      {"house", label(1), std::nullopt},
      {"cell", {CallFollowUpKind::BreakIce, fu::payload::Cell{{3, 3}}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.follow_up.acted_on(), c.acted) << c.name;
}

// Pins the numeric values at points along the enum, so adding, removing or moving a kind shifts
// the later ones and fails here.
TEST(CallFollowUpsTest, TheKindsAreDeclaredInTableOrder) {
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::DestroyStoppedMover), 0);
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::Idle), 15);
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::NullDestination), 17);
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::FailedWalkTail), 29);
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::StopOrTakeNextWaypoint), 51);
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::ReleaseLocomotor), 61);
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::Teardown), 68);
  EXPECT_EQ(static_cast<int>(CallFollowUpKind::PointerExpired), 88);
  EXPECT_EQ(fu::kCallFollowUpKindCount, 92u);
}

TEST(CallFollowUpsTest, TheQueueStorageIsKeptForTheNextRun) {
  EntityStore store;
  CallFollowUps follow_ups;
  Recorder recorder;
  recorder.steps[1] = [&](const CallFollowUp&) -> fu::ApplyResult {
    for (std::uint32_t l = 10; l < 15; ++l) follow_ups.push(label(l));
    return {};
  };
  follow_ups.push(label(1));
  follow_ups.push(label(2));
  ASSERT_TRUE(fu::apply_left_call_follow_ups(store, follow_ups, recorder));
  // 1 applied leaves five ahead of 2: six waiting at most.
  EXPECT_EQ(follow_ups.applying_capacity(), 6u);
  // A run of one entry must leave the capacity at 6: the storage is neither released nor allocated
  // afresh between runs.
  follow_ups.push(label(3));
  ASSERT_TRUE(fu::apply_left_call_follow_ups(store, follow_ups, recorder));
  EXPECT_EQ(follow_ups.applying_capacity(), 6u);
  EXPECT_TRUE(follow_ups.empty());
  // Label 1, its five, then 2 make seven in the first run; label 3 is the eighth.
  EXPECT_EQ(recorder.applied.size(), 8u);
}

TEST(CallFollowUpsTest, ARunawayRunStopsAtItsBoundAndAFrameErrorEndsTheRun) {
  EntityStore store;
  CallFollowUps follow_ups;
  Recorder recorder;
  // What an entry leaves runs first, so label 1 keeps putting itself ahead of 2 and the run would
  // not end without a bound.
  recorder.steps[1] = [&](const CallFollowUp&) -> fu::ApplyResult {
    follow_ups.push(label(1));
    return {};
  };
  follow_ups.push(label(1));
  follow_ups.push(label(2));
  // The last argument is the bound. Reaching it still counts as success: five applications of
  // label 1 are logged and the rest, label 2 included, is discarded.
  ASSERT_TRUE(fu::apply_left_call_follow_ups(store, follow_ups, recorder, 5));
  EXPECT_EQ(recorder.applied.size(), 5u);
  EXPECT_TRUE(follow_ups.empty());

  recorder.applied.clear();
  recorder.steps[1] = [&](const CallFollowUp&) -> fu::ApplyResult {
    // Pushed before failing, to show that an error discards what the failing entry left as well as
    // what was waiting behind it.
    follow_ups.push(label(3));
    return std::unexpected(sim::world::frame_error::FrameAdvanceError{"broken", 4, kSoldier, 4});
  };
  follow_ups.push(label(1));
  follow_ups.push(label(2));
  const auto ended = fu::apply_left_call_follow_ups(store, follow_ups, recorder);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().cause, "broken");
  EXPECT_EQ(recorder.labels(), (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(follow_ups.empty());
}

TEST(CallFollowUpsTest, AdmitBulletInternsTheWeaponNameOnce) {
  sim::intern::StringInterner interner;
  // Interned beforehand so that the first bullet, spelled "cannon", must find this id: names match
  // without regard to case.
  const sim::intern::InternedId known = interner.intern("Cannon");
  CallFollowUps follow_ups;
  follow_ups.admit_bullet(interner, "cannon", 5, 6);
  follow_ups.admit_bullet(interner, "Laser", 5, 6);
  follow_ups.admit_bullet(interner, "LASER", 5, 6);
  ASSERT_EQ(follow_ups.size(), 3u);
  const auto weapon = [&](std::size_t i) { return std::get<fu::payload::Bullet>(follow_ups.left()[i].payload).weapon; };
  EXPECT_EQ(weapon(0), known);
  // The first spelling seen is the one kept; "LASER" then gets the same id as "Laser".
  EXPECT_EQ(interner.name(weapon(1)), "Laser");
  EXPECT_EQ(weapon(2), weapon(1));
  EXPECT_EQ(follow_ups.left()[0].kind, CallFollowUpKind::Bullet);
}

TEST(CallFollowUpsTest, DiscoveryStillAppliesByItsKind) {
  struct Case {
    std::string name;
    std::uint8_t kind;
    bool removed;
    bool limbo;
    bool applies;
  };
  // Kind 0 needs only that the object is still stored; kind 1 also needs it out of limbo. A
  // removed object fails both.
  const std::vector<Case> cases = {
      {"known, placed", 0, false, false, true},    {"known, in limbo", 0, false, true, true},
      {"known, deleted", 0, true, false, false},   {"placed", 1, false, false, true},
      {"placed, in limbo", 1, false, true, false}, {"placed, deleted", 1, true, false, false},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = living(kSoldier);
    e.lifecycle.in_limbo = c.limbo;
    put(store, e);
    if (c.removed) store.remove(kSoldier);
    EXPECT_EQ((fu::DiscoveryFollowUp{c.kind, kSoldier}.still_applies(store)), c.applies) << c.name;
  }
}

}  // namespace
