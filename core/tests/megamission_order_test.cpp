/*
 * Orders are sent through the command role into a small world, and the tests then read what became
 * of the ordered object. OrderField builds that world, and its send wraps one command for the
 * first house, makes it due and reports whether it was applied. RecordedOrders stands in for the
 * order neighbours and logs their calls in sequence, so a test sees both the changed state and the
 * requests made on the way. Refusals are read from the role's counters by code. One test runs a
 * script through whole frames and compares state hashes between numbers of workers; the memo test
 * needs no world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "live_object_support.h"
#include "sim/command/command.h"
#include "sim/command/command_effects.h"
#include "sim/command/due_commands.h"
#include "sim/command/native_records.h"
#include "sim/command/order_memo.h"
#include "sim/command/order_neighbours.h"
#include "sim/house/house_state.h"
#include "sim/parallel/worker_pool.h"
#include "sim/roles/commands.h"
#include "sim/world/frame_completion.h"

namespace {

using namespace sim::command;
using rules::mission_data::MissionType;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::house::HouseState;
using sim::intern::InternedId;

// The expected texts below spell these ids out as plain numbers, such as "flash 9 x7" for kOther
// or "object 12" for kDepot, so changing one here means changing those strings too.
constexpr std::uint64_t kActor = 3;
constexpr std::uint64_t kOther = 9;
constexpr std::uint64_t kDepot = 12;
constexpr std::uint64_t kGlider = 13;
constexpr std::uint64_t kForeign = 14;
constexpr std::uint64_t kShed = 15;

// An empty target reads "none", which lets the tables compare plain strings. Once the entity case
// is ruled out, std::get throws for anything but a cell, so another alternative fails the test
// instead of printing as a wrong cell.
std::string describe(const std::optional<TargetKind>& target) {
  if (!target) return "none";
  if (const auto* entity = std::get_if<EntityTarget>(&*target)) return "object " + std::to_string(entity->id);
  const auto& cell = std::get<CellTarget>(*target);
  return "cell " + std::to_string(cell.x) + "," + std::to_string(cell.y);
}

// Destinations get the same wording as targets, although their variant sits one level deeper in
// value and their cells are named rx and ry.
std::string describe(const std::optional<NavTargetRef>& target) {
  if (!target) return "none";
  if (const auto* object = std::get_if<sim::components::NavObject>(&target->value)) {
    return "object " + std::to_string(object->id);
  }
  const auto& cell = std::get<sim::components::NavCell>(target->value);
  return "cell " + std::to_string(cell.rx) + "," + std::to_string(cell.ry);
}

// What orders asked of their neighbours, in order.
class RecordedOrders final : public OrderNeighbours {
 public:
  // The tests compare the whole vector, so an extra call, a lost call or a changed order of calls
  // fails them.
  std::vector<std::string> log;
  // Answers are chosen before an order is sent: generated is what planning_acknowledge_generated
  // returns, and planning_taken is what apply_planning_record returns. With planning_taken left
  // false, a planning record offered here ends as a refusal with code 0.
  bool generated = false;
  bool planning_taken = false;

  void flash_object(sim::world::Simulation&, std::uint64_t id, std::int32_t count) override {
    log.push_back("flash " + std::to_string(id) + " x" + std::to_string(count));
  }
  void open_topped_passengers_take_target(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                                          std::uint64_t id, const std::optional<TargetKind>& target) override {
    log.push_back("passengers of " + std::to_string(id) + ": " + describe(target));
  }
  void keep_follow_target(sim::world::Simulation&, std::uint64_t id, const std::optional<TargetKind>& follow) override {
    log.push_back("follow of " + std::to_string(id) + ": " + describe(follow));
  }
  void planning_detach_actor(sim::world::Simulation&, std::uint64_t id) override {
    log.push_back("detach " + std::to_string(id));
  }
  void planning_acknowledge(sim::world::Simulation&, std::uint64_t whom) override {
    log.push_back("acknowledge " + std::to_string(whom));
  }
  bool planning_acknowledge_generated(sim::world::Simulation&, std::uint64_t whom) override {
    // The question mark sets this call apart from a plain acknowledge in the log, and it is
    // written before the answer is given.
    log.push_back("generated? " + std::to_string(whom));
    return generated;
  }
  bool apply_planning_record(sim::world::Simulation&, std::uint32_t, std::optional<std::int8_t>,
                             const std::array<std::uint8_t, 111>& record) override {
    // The first byte is enough to tell which record was offered, so RecordBytes{42} is logged as
    // "planning record 42".
    log.push_back("planning record " + std::to_string(record[0]));
    return planning_taken;
  }
};

// The wall field's movement, which finds the depot's coordinate at its
// cell and no other building's.
class DockingMovement final : public wall_field::WallNeighbours {
 public:
  explicit DockingMovement(const sim::world::Simulation& world) : WallNeighbours(world), world_(world) {}
  util::Result<sim::components::DriveCoord> structure_navigation_coordinate(
      const sim::entity_store::GameEntity& building, std::optional<std::uint64_t>) override {
    // Depot and shed share the type DEPOT, so the two are told apart by identity: the address of
    // the entity is compared with what the store holds under kDepot at this moment.
    if (&building != world_.substrate.store.get(kDepot)) return util::fail("no coordinate for this building");
    return sim::components::DriveCoord::cell(8, 8, 0);
  }

 private:
  // A reference, not a copy, so the world must outlive this object; OrderField ensures that by
  // holding both.
  const sim::world::Simulation& world_;
};

// The wall field with two houses: a rover, a second rover, a depot and a
// glider of the first, a shed whose coordinate is not known, and a rover
// of the second. Orders reach the world
// through the command role; its neighbours record what orders ask.
struct OrderField {
  // Members are built in the order they stand here. The world reference points into match, and
  // movement takes world, so match has to come first and movement after world.
  frame_match::Match match;
  sim::world::Simulation& world = match.world;
  InternedId alpha, beta;
  RecordedOrders orders;
  DockingMovement movement{world};
  // The tick of the last command sent, raised by send before each use.
  std::uint64_t tick = 0;

  OrderField() {
    alpha = world.interner.intern("ALPHA");
    beta = world.interner.intern("BETA");
    for (const InternedId house : {alpha, beta}) {
      EXPECT_TRUE(world.houses.register_house(HouseState::fresh(house, 0, std::nullopt, true, 0, 10)));
    }
    wall_field::add_type(match.rules, rules::object_type::ObjectCategory::Aircraft, "GLIDER", 100, 20);
    wall_field::add_type(match.rules, rules::object_type::ObjectCategory::Building, "DEPOT", 1000, 0);
    match.add_tank({2, 2}, kActor);
    match.add_tank({6, 6}, kOther);
    match.add_tank({9, 2}, kForeign);
    for (const auto& [id, category, type, cell] :
         {std::tuple{kDepot, EntityCategory::Structure, "DEPOT", frame_match::Cell{8, 8}},
          std::tuple{kShed, EntityCategory::Structure, "DEPOT", frame_match::Cell{9, 9}},
          std::tuple{kGlider, EntityCategory::Aircraft, "GLIDER", frame_match::Cell{3, 6}}}) {
      auto& e = live_object::add(world, id, category);
      e.type_ref = world.interner.intern(type);
      // An actor with no health is refused with code 1, so each object needs some before it can be
      // ordered.
      e.health.current = 100;
      e.position.put_world_xy(wall_field::in_cell(cell));
    }
    // The foreign rover is left out here and goes to the second house below, which is what makes
    // an order for it from the first house a refusal.
    for (const std::uint64_t id : {kActor, kOther, kDepot, kShed, kGlider}) {
      world.substrate.store.change_owner(id, alpha);
    }
    // The replacement takes over the speed of the match's own movement before it is put in that
    // one's place, so the swap is not meant to change how fast rovers go.
    movement.speeds.speed = match.movement.speeds.speed;
    // The role is handed over by address, which holds because movement is a member of the same
    // field as match.
    match.root->override_roles({.movement = &movement});
    world.substrate.store.change_owner(kForeign, beta);
    world.session.view.current_house = alpha.value;
    commands().set_order_neighbours(orders);
  }

  sim::command::due_commands::DueCommands& commands() {
    // Casting to a reference throws std::bad_cast if the role is of another type, so a wrongly
    // wired match stops the test here.
    return dynamic_cast<sim::command::due_commands::DueCommands&>(*match.roles().commands);
  }
  // The pointer is used unchecked, so the id must be in the field. Absent ids such as 77 and 99
  // appear only inside commands and records.
  sim::entity_store::GameEntity& object(std::uint64_t id = kActor) { return *world.substrate.store.get_mut(id); }

  // Hands the command role one command of the first house, due now; true
  // when it was applied.
  bool send(const Command& command) {
    // A new completion for each call keeps the executed count to this one command.
    sim::world::frame_completion::FrameCompletion completion;
    // The first command runs at tick 1, the next at tick 2. The envelope below carries the same
    // number, which makes the command due at once.
    completion.execute_tick = ++tick;
    const std::vector<sim::world::frame_completion::EncodedCommand> envelopes = {
        {encode({alpha.value, tick, command})}};
    sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
    auto ran = match.roles().commands->session_commands(world, inputs, {envelopes, false}, completion);
    // A refused order is still a successful run and only leaves the executed count short of 1; an
    // error here means that the role itself failed, which no test expects.
    EXPECT_TRUE(ran) << ran.error().message();
    return completion.executed_commands == 1;
  }
};

// A mega-mission record of the first house (slot 0) for the actor, with its
// follow target and planning mark.
CommandRecord megamission_record(MegaMissionOrder order, MegaMissionTarget follow, std::uint8_t planning = 0,
                                 std::int32_t actor = static_cast<std::int32_t>(kActor)) {
  // Records hold object ids as signed 32-bit numbers, hence the casts from the 64-bit ids at the
  // callers. That also lets a test write a negative id.
  MegaMissionRecord record{follow, std::move(order), 0, actor, 0, planning};
  RecordBytes bytes{};
  // The writer returns a value only when it fails, so an empty result is the good one.
  EXPECT_FALSE(MegaMissionRecord::write_into(record, bytes).has_value());
  // The mark is put into byte 29 after the writer has run, so the record carries the given number
  // there whatever the writer left in that place.
  bytes[29] = planning;
  return CommandRecord{bytes};
}

TEST(MegaMissionOrder, EachKindEndsAsItsMissionWithItsTargetAndDestination) {
  // Every order starts from a rover that attacks the second rover and has a
  // guard post; the order replaces the target, so a target-less order
  // clears it. Only a ground area guard keeps a post; the flash marks the
  // object of the destination, else of the target.
  struct Case {
    std::string name;
    Command command;
    // The object that is prepared before the order and read after it, so it must be the same one
    // that the command names.
    std::uint64_t actor;
    MissionType queued;
    std::string target;
    std::string destination;
    std::string post;
    std::vector<std::string> asked;
  };
  // Read the asked column as a sequence: the detach comes first in each row, then the flash, then
  // the word to the passengers. The destination decides the flash before the target does. Attack
  // move has object 9 as target but cell 5,5 as destination, so nothing flashes; plain attack has
  // no destination, so its target 9 flashes. The glider's area guard leaves the starting post,
  // object 9, as it was, while the rover's puts cell 4,4 there and also makes it the destination.
  const std::vector<Case> cases = {
      {"move", Move{kActor, 5, 5}, kActor, MissionType::Move, "none", "cell 5,5", "none", {"detach 3"}},
      {"move to object",
       MoveToObject{kActor, kOther},
       kActor,
       MissionType::Move,
       "none",
       "object 9",
       "none",
       {"detach 3", "flash 9 x7"}},
      {"attack",
       Attack{kActor, kOther},
       kActor,
       MissionType::Attack,
       "object 9",
       "none",
       "none",
       {"detach 3", "flash 9 x7", "passengers of 3: object 9"}},
      {"force attack cell",
       ForceAttackCell{kActor, 4, 4},
       kActor,
       MissionType::Attack,
       "cell 4,4",
       "none",
       "none",
       {"detach 3", "passengers of 3: cell 4,4"}},
      // A rover that cannot attack-move attacks what it is given.
      {"attack move",
       AttackMove{kActor, EntityTarget{kOther}, CellTarget{5, 5}},
       kActor,
       MissionType::Attack,
       "object 9",
       "cell 5,5",
       "none",
       {"detach 3", "passengers of 3: object 9"}},
      {"area guard",
       Guard{kActor, CellTarget{4, 4}},
       kActor,
       MissionType::AreaGuard,
       "cell 4,4",
       "cell 4,4",
       "cell 4,4",
       {"detach 3"}},
      {"aircraft area guard",
       Guard{kGlider, CellTarget{4, 4}},
       kGlider,
       MissionType::AreaGuard,
       "cell 4,4",
       "none",
       "object 9",
       {"detach 13", "passengers of 13: cell 4,4"}},
      {"mega-mission",
       MegaMission{kActor, MissionType::Move, std::nullopt, EntityTarget{kOther}},
       kActor,
       MissionType::Move,
       "none",
       "object 9",
       "none",
       {"detach 3", "flash 9 x7", "passengers of 3: none"}},
      {"capture",
       CaptureBuilding{kActor, kDepot},
       kActor,
       MissionType::Capture,
       "none",
       "object 12",
       "none",
       {"detach 3", "flash 12 x7"}},
      // A building whose coordinate is not known is no destination.
      {"move into a building without a coordinate",
       MoveToObject{kActor, kShed},
       kActor,
       MissionType::Move,
       "none",
       "none",
       "none",
       {"detach 3", "flash 15 x7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own field, so no log entry, counter or changed object carries over from
    // the row before.
    OrderField field;
    auto& e = field.object(c.actor);
    e.attack_target.target = EntityTarget{kOther};
    // Target and post both start filled, so where a row expects "none" the order must have cleared
    // them.
    e.seldom->base_defense_response.archive_target = EntityTarget{kOther};
    ASSERT_TRUE(field.send(c.command));
    const auto& after = field.object(c.actor);
    // The order only queues its mission. No frame is advanced in this test, so the check is on
    // queued and not on current.
    EXPECT_EQ(after.mission.queued, static_cast<std::int32_t>(c.queued));
    EXPECT_EQ(describe(after.attack_target.target), c.target);
    EXPECT_EQ(describe(after.navigation.nav_com), c.destination);
    EXPECT_EQ(describe(after.seldom->base_defense_response.archive_target), c.post);
    EXPECT_EQ(field.orders.log, c.asked);
  }
}

TEST(MegaMissionOrder, ARecordCarriesItsFollowTargetToTheObject) {
  // The follow target is kept after the target and the destination; one
  // that names a vanished object is let go, and an aircraft keeps none.
  struct Case {
    std::string name;
    std::uint64_t actor;
    MegaMissionTarget follow;
    std::vector<std::string> asked;
  };
  // A follow target that cannot be found still makes the call, with "none": no object has id 77,
  // and -4 cannot match an unsigned id. TargetNull differs, as it makes no call at all. The glider
  // is given a living object and still makes none.
  const std::vector<Case> cases = {
      {"object", kActor, TargetObject{static_cast<std::int32_t>(kOther)}, {"detach 3", "follow of 3: object 9"}},
      {"cell", kActor, TargetCell{7, 3}, {"detach 3", "follow of 3: cell 7,3"}},
      {"vanished object", kActor, TargetObject{77}, {"detach 3", "follow of 3: none"}},
      {"negative object", kActor, TargetObject{-4}, {"detach 3", "follow of 3: none"}},
      {"none", kActor, TargetNull{}, {"detach 3"}},
      {"aircraft", kGlider, TargetObject{static_cast<std::int32_t>(kOther)}, {"detach 13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderField field;
    const CommandRecord record = megamission_record(OrderMove{5, 5}, c.follow, 0, static_cast<std::int32_t>(c.actor));
    ASSERT_TRUE(field.send(SynchronizedRecord{record}));
    // The move itself is carried out in each case, so a lost follow target does not refuse the
    // order.
    EXPECT_EQ(describe(field.object(c.actor).navigation.nav_com), "cell 5,5");
    EXPECT_EQ(field.object(c.actor).mission.queued, static_cast<std::int32_t>(MissionType::Move));
    EXPECT_EQ(field.orders.log, c.asked);
  }
}

TEST(MegaMissionOrder, RefusalsCarryTheirCodeAndLeaveTheWorldAsItWas) {
  // Code 1: the ordered object may not be ordered; code 3: an object the
  // order names may not be used, checked only when the order gives a
  // target; code 0: every other refusal.
  struct Case {
    std::string name;
    std::function<void(OrderField&)> set_up;
    Command command;
    std::optional<std::uint8_t> refused;  // none: applied
    std::vector<std::string> asked;
  };
  // The id is captured by value because the returned function runs later, once this call is over.
  const auto limbo = [](std::uint64_t id) { return [id](OrderField& f) { f.object(id).lifecycle.in_limbo = true; }; };
  const auto nothing = [](OrderField&) {};
  // The log shows how far an order got. Another house's actor is turned away before the detach, so
  // nothing is logged; missing actor 99 is detached first and refused after. No refused row
  // reaches a flash. Id 99 also shows when named objects count: as the target of Attack it gives
  // code 3, but as the destination of MoveToObject, which has no target, the order is applied and
  // 99 is flashed. The planned order for actor 99 is refused without being offered to
  // apply_planning_record.
  const std::vector<Case> cases = {
      {"missing actor", nothing, Move{99, 5, 5}, 1, {"detach 99"}},
      {"actor without health",
       [](OrderField& f) { f.object().health.current = 0; },
       Move{kActor, 5, 5},
       1,
       {"detach 3"}},
      {"actor in limbo", limbo(kActor), Attack{kActor, kOther}, 1, {"detach 3"}},
      {"another house's actor", nothing, Move{kForeign, 5, 5}, 0, {}},
      {"target in limbo", limbo(kOther), Attack{kActor, kOther}, 3, {"detach 3"}},
      {"missing target", nothing, Attack{kActor, 99}, 3, {"detach 3"}},
      {"destination in limbo behind a given target",
       limbo(kOther),
       AttackMove{kActor, CellTarget{4, 4}, EntityTarget{kOther}},
       3,
       {"detach 3"}},
      {"destination in limbo without a target",
       limbo(kOther),
       MoveToObject{kActor, kOther},
       std::nullopt,
       {"detach 3", "flash 9 x7"}},
      {"missing destination without a target",
       nothing,
       MoveToObject{kActor, 99},
       std::nullopt,
       {"detach 3", "flash 99 x7"}},
      {"no mission", nothing, MegaMission{kActor, MissionType::None, std::nullopt, CellTarget{4, 4}}, 0, {"detach 3"}},
      {"stop of a missing object", nothing, Stop{99}, 0, {"detach 99"}},
      {"capture of a building without a coordinate", nothing, CaptureBuilding{kActor, kShed}, 0, {"detach 3"}},
      {"a record outside the mega-missions", nothing, SynchronizedRecord{CommandRecord{RecordBytes{11}}}, 0, {}},
      {"a planning record not taken",
       nothing,
       PlanningRecord{CommandRecord{RecordBytes{42}}},
       0,
       {"planning record 42"}},
      {"a planned order that does not decode",
       nothing,
       PlanningRecord{megamission_record(OrderMove{5, 5}, TargetNull{}, 2, 99)},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderField field;
    c.set_up(field);
    // The hash is taken after the set-up, which changes the world itself, so that a difference can
    // come only from the order.
    const std::uint64_t before = field.world.state_hash();
    std::array<std::uint64_t, 4> counts{};
    for (std::uint8_t code = 0; code < 4; ++code) counts[code] = field.commands().refused(code);
    EXPECT_EQ(field.send(c.command), !c.refused.has_value());
    for (std::uint8_t code = 0; code < 4; ++code) {
      // An empty refused equals no code, so an applied order must leave all four counters still,
      // and a refused one must raise its own by one and no other. The code is printed through int
      // because a std::uint8_t would stream as a character.
      EXPECT_EQ(field.commands().refused(code) - counts[code], c.refused == code ? 1u : 0u) << int{code};
    }
    if (c.refused) {
      EXPECT_EQ(field.world.state_hash(), before);
    }
    EXPECT_EQ(field.orders.log, c.asked);
  }
}

TEST(MegaMissionOrder, APlannedOrderIsAcknowledgedAndKeepsItsPath) {
  OrderField field;
  const CommandRecord planned = megamission_record(OrderMove{5, 5}, TargetObject{static_cast<std::int32_t>(kOther)}, 2);
  ASSERT_TRUE(field.send(PlanningRecord{planned}));
  EXPECT_EQ(describe(field.object().navigation.nav_com), "cell 5,5");
  // The log has an acknowledge where an unplanned order has "detach 3"; that is how the path is
  // kept. The extra parentheses stop the commas of the list from splitting the macro's arguments.
  EXPECT_EQ(field.orders.log, (std::vector<std::string>{"acknowledge 3", "follow of 3: object 9"}));

  // Under a control authority a record must come from the house it names,
  // which a command of the system's own does not.
  field.orders.log.clear();
  field.world.session.control_authority.delegated.emplace();
  // Even with a yes ready, the log must stay empty: the record is refused before that question is
  // put.
  field.orders.generated = true;
  EXPECT_FALSE(field.send(PlanningRecord{planned}));
  EXPECT_TRUE(field.orders.log.empty());
}

TEST(MegaMissionOrder, ARepeatedEnterIntoTheSameBuildingChangesNothing) {
  OrderField field;
  auto& e = field.object();
  e.mission.current = static_cast<std::int32_t>(MissionType::Enter);
  // Together with the current mission Enter, the depot in the first contact slot is what makes the
  // order a repeat.
  e.seldom->radio_contacts.write().slots = {kDepot};
  const std::uint64_t before = field.world.state_hash();
  const Command enter = MegaMission{kActor, MissionType::Enter, EntityTarget{kDepot}, std::nullopt};
  // A repeat counts as applied, not as refused, although the hash stays the same.
  EXPECT_TRUE(field.send(enter));
  EXPECT_EQ(field.world.state_hash(), before);
  // A depot that is gone may not be named; with another first contact the
  // order is carried out.
  field.object(kDepot).lifecycle.object_alive = false;
  EXPECT_FALSE(field.send(enter));
  EXPECT_EQ(field.commands().refused(command_effects::kNamedObjectRefused), 1u);
  field.object(kDepot).lifecycle.object_alive = true;
  // The mission is still Enter, but the first contact is now object 9 and not 12, so the same
  // command is no longer a repeat and sets its target.
  e.seldom->radio_contacts.write().slots = {kOther};
  EXPECT_TRUE(field.send(enter));
  EXPECT_EQ(describe(field.object().attack_target.target), "object 12");
}

TEST(OrderMemo, RepeatedOrdersOfAFrameShareTheirSerial) {
  OrderMemo memo;
  const OrderKey move{0, 2, 7, std::pair{5, 5}};
  OrderKey elsewhere = move;
  elsewhere.cell = std::pair{6, 5};
  OrderKey uncelled = move;
  uncelled.cell.reset();
  // A serial holds the frame above the low 24 bits and a count from 1 below them. Frame 40 starts
  // at 671088640, so its first order gets 671088641.
  const std::uint64_t frame = std::uint64_t{40} << 24;
  EXPECT_EQ(memo.serial(40, move), frame + 1);
  EXPECT_EQ(memo.serial(40, move), frame + 1);
  EXPECT_EQ(memo.serial(40, elsewhere), frame + 2);
  // An order without a cell is a different order from the same one with a cell, so it takes the
  // next number.
  EXPECT_EQ(memo.serial(40, uncelled), frame + 3);
  // A cleared key makes the same order new, keeping the count.
  memo.clear_key();
  EXPECT_EQ(memo.serial(40, uncelled), frame + 4);
  // A new frame starts the count again at 1, and the higher frame part still makes the serial
  // larger than those of frame 40.
  EXPECT_EQ(memo.serial(41, uncelled), (std::uint64_t{41} << 24) + 1);
}

// Frames with each order kind in them hash alike whatever the number of
// worker helpers.
std::vector<std::uint64_t> play(std::size_t workers) {
  std::vector<std::uint64_t> hashes;
  // The pool is built with at least one thread even when no helpers are wanted; the override below
  // still receives the true number, 0 included.
  auto pool = sim::parallel::WorkerPool::build({.threads = std::max<std::size_t>(workers, 1)});
  EXPECT_TRUE(pool);
  // The empty list then fails the caller's check for 24 hashes, and the missing pool is never
  // dereferenced.
  if (!pool) return hashes;
  sim::parallel::PoolOverride use(**pool, workers, sim::parallel::Dispatch::Always);
  OrderField field;
  sim::world::Simulation& world = field.world;
  const std::vector<Command> script = {
      Move{kActor, 5, 9},
      MoveToObject{kOther, kActor},
      AttackMove{kActor, EntityTarget{kForeign}, CellTarget{9, 3}},
      Guard{kOther, CellTarget{6, 9}},
      SynchronizedRecord{megamission_record(OrderMove{3, 9}, TargetObject{static_cast<std::int32_t>(kOther)})},
      Attack{kOther, kForeign},
      Stop{kActor},
      ForceAttackCell{kActor, 4, 4},
  };
  for (std::size_t frame = 0; frame < 24; ++frame) {
    std::vector<sim::world::frame_completion::EncodedCommand> commands;
    // Frames 0, 3, 6 and so on to 21 carry one command each, which uses up the eight of the script
    // in 24 frames. The two frames after each command let its effects run on before the next.
    if (frame % 3 == 0 && frame / 3 < script.size()) {
      // The command is stamped with the tick after the present one, the tick that the coming
      // advance runs.
      commands.push_back({encode({field.alpha.value, world.session.tick + 1, script[frame / 3]})});
    }
    auto ran = world.advance_app_frame(commands, field.match.rules, 0, false, {});
    EXPECT_TRUE(ran);
    // A hash for each frame, not just the last, shows in which frame two runs first part.
    hashes.push_back(world.state_hash());
  }
  // The script took effect.
  EXPECT_EQ(field.commands().dropped(), 0u);
  return hashes;
}

TEST(MegaMissionOrder, TheHashSequenceIsTheSameForAnyNumberOfWorkers) {
  const std::vector<std::uint64_t> serial = play(0);
  // Two empty sequences would also be equal, so the length is fixed before the comparison.
  ASSERT_EQ(serial.size(), 24u);
  for (const std::size_t workers : {1u, 3u}) EXPECT_EQ(play(workers), serial) << workers << " workers";
}

}  // namespace
