/*
 * Checks how a mover's path, destination and track state are read and cleared, and what a unit
 * does when its destination is taken away or a teleporter, factory or dock comes into play. The
 * track_path functions reach the rest of the game through two host interfaces, so the fakes answer
 * questions from plain fields and log commands. A test typically stores one mover, sets the fields
 * that steer the branch it is after, makes the call, then compares the log, in order, along with
 * the answer or the state left on the entity.
 */
#include "sim/movement/track_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
namespace tp = sim::movement::track_path;

// An answer that holds no coordinate, as opposed to no answer.
const std::optional<std::optional<DriveCoord>> kAnsweredNone(std::in_place, std::nullopt);
constexpr std::uint64_t kId = 11;

GameEntity mover(LocomotorKind kind = LocomotorKind::Drive) {
  GameEntity e = store_test::entity(kId);
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  e.locomotor->ensure_installed_track_state();
  return e;
}

// From (5, 4), direction 2 steps to (6, 4) and 5 steps to (4, 5). Direction 9 steps like 1 but is
// reported as 9, while 8 gives no cell and no error. A 255 at the cursor, or a cursor past the
// end, is an error instead.
TEST(TrackPath, NextCellOfTheStoredPath) {
  struct Case {
    std::vector<std::uint8_t> directions;
    std::uint16_t cursor;
    std::optional<tp::NextCell> cell;
    const char* error;
  };
  const Case cases[] = {
      {{2, 255}, 0, tp::NextCell{6, 4, 2}, nullptr},
      {{7, 5, 255}, 1, tp::NextCell{4, 5, 5}, nullptr},
      // Only the low three bits give the delta.
      {{9, 255}, 0, tp::NextCell{6, 3, 9}, nullptr},
      {{8, 255}, 0, std::nullopt, nullptr},
      {{255}, 0, std::nullopt, "Find_Path route left no Foot+5E0 head"},
      {{2}, 1, std::nullopt, "Find_Path route left no Foot+5E0 head"},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = mover();
    e.position.rx = 5;
    e.position.ry = 4;
    // 200 leptons with 16 fractional bits, off the centre of the cell; the next cell is still
    // counted from rx and ry.
    e.position.sub_x.bits = 200 << 16;
    e.navigation.path_replay.directions = c.directions;
    e.navigation.path_replay.cursor = c.cursor;
    store.insert_with_hot(std::move(e), HotRow{});
    const auto next = tp::found_track_path_next_cell(store, kId);
    if (c.error != nullptr) {
      ASSERT_FALSE(next);
      EXPECT_EQ(next.error().root(), c.error);
    } else {
      // A successful answer may still hold no cell, so success is tested before the value inside.
      ASSERT_TRUE(next);
      EXPECT_EQ(*next, c.cell);
    }
  }
  EntityStore empty;
  EXPECT_EQ(tp::found_track_path_next_cell(empty, kId).error().root(), "retired Drive/Ship path owner");
}

TEST(TrackPath, DestinationHeadAndOctant) {
  GameEntity e = mover(LocomotorKind::Ship);
  EXPECT_EQ(tp::track_destination(e), std::nullopt);
  EXPECT_EQ(tp::track_destination_or_null(e), DriveCoord{});
  // The first argument is true for the Ship mover here; the tests with a Drive mover pass false.
  e.locomotor->store_track_destination(true, DriveCoord{1, 2, 3});
  EXPECT_EQ(tp::track_destination_or_null(e), (DriveCoord{1, 2, 3}));

  e.locomotor->store_track_head(true, DriveCoord{4, 5, 6});
  e.locomotor->store_track_valid(true, true);
  // Drops the head and the validity together, but leaves both alone if there is no head to drop.
  tp::clear_track_head(e);
  EXPECT_EQ(e.locomotor->track_head(true), kAnsweredNone);
  EXPECT_EQ(e.locomotor->track_valid(true), std::optional<bool>(false));
  // Without a head the validity stays.
  e.locomotor->store_track_valid(true, true);
  tp::clear_track_head(e);
  EXPECT_EQ(e.locomotor->track_valid(true), std::optional<bool>(true));

  GameEntity walker = mover(LocomotorKind::Walk);
  // A walker yields no destination even though mover ran the same install call for it.
  EXPECT_EQ(tp::track_destination(walker), std::nullopt);

  e.body_facing = sim::movement::facing_class::FacingClass{std::nullopt, 0x4000, 0x4000, 0, 0};
  // 0x4000 is a quarter of the 16-bit circle and an octant spans 0x2000, which gives 2.
  EXPECT_EQ(tp::facing_octant(e, 0), 2);
}

// Drive, Tunnel and Jumpjet units pass with no type at all. A Fly unit fails without a type and
// passes with a teleporter one, and a teleporter needs no locomotor to pass.
TEST(TrackPath, SetterReceivers) {
  rules::object_type::ObjectType teleporter;
  teleporter.movement.teleporter = true;
  struct Case {
    EntityCategory category;
    std::optional<LocomotorKind> kind;
    const rules::object_type::ObjectType* type;
    bool receiver;
  };
  const Case cases[] = {
      {EntityCategory::Unit, LocomotorKind::Drive, nullptr, true},
      {EntityCategory::Unit, LocomotorKind::Tunnel, nullptr, true},
      {EntityCategory::Unit, LocomotorKind::Jumpjet, nullptr, true},
      {EntityCategory::Unit, LocomotorKind::Fly, nullptr, false},
      {EntityCategory::Unit, LocomotorKind::Fly, &teleporter, true},
      {EntityCategory::Unit, std::nullopt, &teleporter, true},
      {EntityCategory::Infantry, LocomotorKind::Walk, nullptr, false},
  };
  for (const Case& c : cases) {
    GameEntity e;
    e.category = c.category;
    if (c.kind) {
      e.locomotor = LocomotorState{.kind = *c.kind, .runtime_payload = LocomotorRuntimePayload::for_kind(*c.kind, 0)};
    }
    EXPECT_EQ(tp::unit_setter_receiver(e, c.type), c.receiver) << (c.kind ? static_cast<int>(*c.kind) : -1);
  }
  GameEntity bare_jumpjet;
  // With no runtime payload the Jumpjet kind is not enough, unlike in the table's Jumpjet row. The
  // teleporter check passes for the same entity and fails once it is an aircraft.
  bare_jumpjet.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet};
  EXPECT_FALSE(tp::unit_setter_receiver(bare_jumpjet, nullptr));
  EXPECT_TRUE(tp::teleporter_unit(bare_jumpjet, &teleporter));
  bare_jumpjet.category = EntityCategory::Aircraft;
  EXPECT_FALSE(tp::teleporter_unit(bare_jumpjet, &teleporter));
}

// The defaults describe a mover at rest whose target stays, so nothing is dropped until a test
// changes a field. The two preflight calls differ: the one for a move is logged and agrees, the
// one for clearing a target answers clear_ok and leaves no entry.
class FakeArms final : public tp::TrackArmHost {
 public:
  bool is_steady = false;
  bool represents = true;
  bool available = true;
  bool moving = false;
  std::uint8_t fire = 1;
  bool clear_ok = true;
  std::vector<std::string> log;

  bool steady(std::uint64_t) const override { return is_steady; }
  bool class_setter_represents(const GameEntity&) const override { return represents; }
  bool destination_available(const GameEntity&, const NavTargetRef&) const override { return available; }
  void clear_navcom(std::uint64_t) override { log.push_back("clear navcom"); }
  bool preflight_move(std::uint64_t, const NavTargetRef&) override {
    log.push_back("preflight move");
    return true;
  }
  void deferred_destination_follow_up(const NavTargetRef&, std::uint64_t) override { log.push_back("65"); }
  bool is_moving(const GameEntity&) const override { return moving; }
  std::uint8_t can_fire_at_target(const GameEntity&) const override { return fire; }
  void retarget_after_stop(std::uint64_t) override { log.push_back("retarget"); }
  void team_scan_limit(std::uint64_t) override { log.push_back("team scan"); }
  bool preflight_clear_target(std::uint64_t) override { return clear_ok; }
  void clear_target_follow_up(std::uint64_t) override { log.push_back("64"); }
};

// A pending order is issued again if the mover is not steady, has a NavCom and is represented.
// Without a NavCom or representation the pending flag is dropped with no call made, while a steady
// mover keeps the flag.
TEST(TrackPath, CompletingAPendingOrder) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    bool steady;
    bool pending;
    bool nav_com;
    bool represents;
    // Whether the call drops the pending flag.
    bool cleared;
    Log log;
  };
  const Case cases[] = {
      {"re-issued", false, true, true, true, true, {"clear navcom", "preflight move", "65"}},
      {"steady", true, true, true, true, false, {}},
      {"nothing pending", false, false, true, true, false, {}},
      {"no NavCom", false, true, false, true, true, {}},
      {"not represented", false, true, true, false, true, {}},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = mover();
    e.navigation.pending_destination_setter = c.pending;
    // The rows vary whether there is a NavCom; which cell it names does not matter.
    if (c.nav_com) e.navigation.nav_com = NavTargetRef::cell(2, 3);
    store.insert_with_hot(std::move(e), HotRow{});
    FakeArms arms;
    arms.is_steady = c.steady;
    arms.represents = c.represents;
    tp::complete_pending_order(store, arms, kId);
    EXPECT_EQ(arms.log, c.log) << c.name;
    EXPECT_EQ(store.get(kId)->navigation.pending_destination_setter, c.pending && !c.cleared) << c.name;
  }
}

// A fire answer of 1 keeps the target, and 0 runs the drop: retarget, team scan, then entry 64 if
// the clearing is permitted. The tail makes the same drop for a mover at rest and clears the track
// as well.
TEST(TrackPath, UnfireableTargetsAndTheTrackPathTail) {
  using Log = std::vector<std::string>;
  EntityStore store;
  GameEntity e = mover();
  e.attack_target.target = sim::combat::attack_target::TargetKind{};
  e.locomotor->store_track_head(false, DriveCoord{9, 9, 0});
  e.locomotor->store_track_valid(false, true);
  e.locomotor->store_track_progress(false,
                                    TrackProgress{.turn_index = 14, .cursor = 6, .reversed = true, .residual = 2});
  store.insert_with_hot(std::move(e), HotRow{});
  FakeArms arms;
  EXPECT_EQ(tp::drop_unfireable_target(store, arms, kId), 1);
  EXPECT_TRUE(arms.log.empty());
  arms.fire = 0;
  // Refusing the clearing cuts the sequence before 64; the two calls ahead of it have been made by
  // then.
  arms.clear_ok = false;
  EXPECT_EQ(tp::drop_unfireable_target(store, arms, kId), 0);
  EXPECT_EQ(arms.log, (Log{"retarget", "team scan"}));
  arms.log.clear();
  arms.clear_ok = true;

  ASSERT_TRUE(tp::finish_track_path_tail(store, arms, kId));
  EXPECT_EQ(arms.log, (Log{"retarget", "team scan", "64"}));
  const auto& loco = *store.get(kId)->locomotor;
  EXPECT_EQ(loco.track_head(false), kAnsweredNone);
  EXPECT_EQ(loco.track_valid(false), std::optional<bool>(false));
  // The tail resets the turn index alone; cursor, reversed and residual keep the values stored
  // above.
  EXPECT_EQ(loco.track_progress(false),
            (TrackProgress{.turn_index = TrackProgress::kNone, .cursor = 6, .reversed = true, .residual = 2}));

  // A moving mover keeps its target.
  arms.log.clear();
  arms.moving = true;
  ASSERT_TRUE(tp::finish_track_path_tail(store, arms, kId));
  EXPECT_TRUE(arms.log.empty());
  EXPECT_EQ(tp::finish_track_path_tail(store, arms, 99).error().root(), "retired Drive/Ship path owner");
  // 2 is the answer when there is nothing to decide: the mover is absent, or, like mover 12 below,
  // has no attack target. The fake's fire value of 0 does not come through in either case.
  EXPECT_EQ(tp::foot_can_fire_at_target(store, arms, 99), 2);
  GameEntity unarmed = mover();
  unarmed.stable_id = 12;
  store.insert_with_hot(std::move(unarmed), HotRow{});
  EXPECT_EQ(tp::foot_can_fire_at_target(store, arms, 12), 2);
}

}  // namespace

namespace {

using rules::mission_data::MissionType;
using Log = std::vector<std::string>;

// Plays the outside world for a unit losing its destination. Questions are answered from the
// fields, while commands go to the log and change nothing, so a change found on the entity
// afterwards is the work of the function called.
class FakeNull final : public tp::NullDestinationHost {
 public:
  mutable Log log;
  const rules::object_type::ObjectType* type = nullptr;
  const rules::object_type::ObjectType* dock_type = nullptr;
  std::uint64_t dock_id = 0;
  bool queue_empty = true;
  bool force = false;
  bool pinned = false;
  bool names_target = false;
  std::optional<sim::movement::ground_pose::WorldXy> target;
  std::optional<std::uint64_t> contact;
  bool dock_has_contact = false;
  std::uint8_t radio_answer = 1;
  bool factory = false;
  bool alternate = false;
  bool can_dock = true;
  std::optional<tp::Cell> wheel_cell;
  bool lift_source = false;
  bool latched = false;
  bool ground_object = false;
  bool ended_piggyback = false;
  bool repair_cell = false;

  std::int32_t frame() const override { return 0; }
  // One fake serves both sides: the entity whose id is dock_id gets dock_type, any other gets
  // type.
  const rules::object_type::ObjectType* type_of(const GameEntity& e) const override {
    return e.stable_id == dock_id ? dock_type : type;
  }
  bool nav_queue_empty(std::uint64_t) const override { return queue_empty; }
  void clear_navcom(std::uint64_t) override { log.push_back("clear navcom"); }
  void clear_nav_queue(std::uint64_t) override { log.push_back("clear queue"); }
  void clear_nav_list(std::uint64_t) override { log.push_back("clear list"); }
  void clear_destination_path_head(std::uint64_t) override { log.push_back("clear path head"); }
  void idle_follow_up(std::uint64_t) override { log.push_back("17"); }
  void zone_drop_follow_up(std::uint64_t) override { log.push_back("53"); }
  void set_infantry_null_destination(std::uint64_t) override { log.push_back("infantry null"); }
  void set_building_destination_none(std::uint64_t) override { log.push_back("building none"); }
  void foot_null_destination(std::uint64_t) override { log.push_back("foot null"); }
  bool setter_force_reassign(std::uint64_t) const override { return force; }
  // The value is logged but force stays as the test set it, so asking again gives the same answer.
  void set_setter_force_reassign(std::uint64_t, bool value) override {
    log.push_back(value ? "force on" : "force off");
  }
  bool deploy_pinned(const GameEntity&) const override { return pinned; }
  bool nav_com_names_attack_target(const GameEntity&) const override { return names_target; }
  std::optional<sim::movement::ground_pose::WorldXy> attack_target_point(const GameEntity&) const override {
    return target;
  }
  void mission_assign_exact(std::uint64_t, std::optional<MissionType> m) override {
    log.push_back(m ? "assign " + std::to_string(static_cast<int>(*m)) : "assign none");
  }
  void mission_queue_exact(std::uint64_t, MissionType m) override {
    log.push_back("queue " + std::to_string(static_cast<int>(m)));
  }
  // The contact belongs to the mover kId; whether the dock has one is answered by
  // dock_has_contact.
  std::optional<std::uint64_t> first_radio_contact(std::uint64_t id) const override {
    return id == kId ? contact : std::nullopt;
  }
  bool has_radio_contact(std::uint64_t) const override { return dock_has_contact; }
  // Logs the message number without sender or receiver, and gives the same answer to every
  // message.
  std::uint8_t transmit(std::uint64_t, std::uint64_t, std::uint8_t message) override {
    log.push_back("radio " + std::to_string(message));
    return radio_answer;
  }
  bool is_weapons_factory(const GameEntity&) const override { return factory; }
  bool alternate_scan() const override { return alternate; }
  bool harvester_can_dock_at(const rules::object_type::ObjectType&,
                             const rules::object_type::ObjectType&) const override {
    return can_dock;
  }
  std::optional<tp::Cell> nearby_wheel_cell(const GameEntity&, rules::locomotor_type::MovementZone) override {
    return wheel_cell;
  }
  bool lift_has_source(const GameEntity&) const override { return lift_source; }
  bool chrono_warp_latched(const GameEntity&) const override { return latched; }
  bool object_on_ground_at(std::int32_t, std::int32_t) const override { return ground_object; }
  bool try_end_piggyback(std::uint64_t) override { return ended_piggyback; }
  // Reports failure each time; the teleporter arm must carry on with its remaining steps after it.
  std::expected<void, util::Error> locomotor_stop_moving(std::uint64_t) override {
    log.push_back("stop");
    return std::unexpected(util::Error("stuck"));
  }
  void begin_drive_for_teleporter(std::uint64_t) override { log.push_back("begin drive"); }
  bool repair_or_bunker_cell(const GameEntity&) const override { return repair_cell; }
};

// Sets the category outright, since a null destination is routed by it.
GameEntity unit(LocomotorKind kind = LocomotorKind::Drive) {
  GameEntity e = mover(kind);
  e.category = EntityCategory::Unit;
  return e;
}

// With orders still queued the NavCom is cleared and 17 follows. With an empty queue the call
// behaves like a null destination, and this unit has nothing to undo.
TEST(TrackPath, StoppingOnTheNavCom) {
  EntityStore store;
  store.insert_with_hot(unit(), HotRow{});
  FakeNull host;
  host.queue_empty = false;
  tp::track_navcom_stop(store, host, kId);
  EXPECT_EQ(host.log, (Log{"clear navcom", "17"}));
  host.log.clear();
  host.queue_empty = true;
  tp::track_navcom_stop(store, host, kId);
  // No NavCom and no reassignment: the unit is left as it was.
  EXPECT_TRUE(host.log.empty());
  tp::track_zone_drop(host, kId);
  EXPECT_EQ(host.log, Log{"53"});

  struct Case {
    EntityCategory category;
    const char* entry;
  };
  // These three categories hand over to a single host entry; a unit takes several steps and has
  // its own test below.
  const Case cases[] = {{EntityCategory::Infantry, "infantry null"},
                        {EntityCategory::Structure, "building none"},
                        {EntityCategory::Aircraft, "foot null"}};
  for (const Case& c : cases) {
    EntityStore other;
    GameEntity e = unit();
    e.category = c.category;
    other.insert_with_hot(std::move(e), HotRow{});
    FakeNull h;
    tp::assign_null_destination(other, h, kId);
    EXPECT_EQ(h.log, Log{c.entry});
  }
}

// Decides between attacking and giving up the move. A NavCom that names the target, or a body
// within a quarter turn of it, leads to the attack mission, which is not assigned again if it is
// already current. Otherwise the forced reassignment is turned off, the path and queue are emptied
// and the foot entry follows. A pinned unit turns it off too, but then just loses its NavCom. With
// neither a NavCom nor a forced reassignment nothing happens.
TEST(TrackPath, UnitNullDestination) {
  rules::object_type::ObjectType balloon;
  balloon.movement.balloon_hover = true;
  // Due east reads 0x3FFF: a body at 0xFFFF is exactly a quarter turn off.
  const sim::movement::ground_pose::WorldXy east{6 * 256 + 128, 5 * 256 + 128};
  struct Case {
    const char* name;
    bool nav_com;
    bool force;
    bool pinned;
    std::uint16_t body;
    bool names;
    std::int32_t mission;
    Log log;
    bool powered;
  };
  const std::int32_t attack = static_cast<std::int32_t>(MissionType::Attack);
  // Turns are taken modulo 0x10000. From 0xFFFF to 0x3FFF is 0x4000, a quarter turn, and still
  // counts as facing the target; from 0xFFFE it is 0x4001 and does not. The first row's body of
  // 0x8000 is 0x4001 off the other way, so there it is the name that decides.
  const Case cases[] = {
      {"names the target", true, false, false, 0x8000, true, -1, {"assign 1"}, false},
      {"already attacking", true, false, false, 0x8000, true, attack, {}, false},
      {"a quarter turn off", true, false, false, 0xFFFF, false, -1, {"assign 1"}, false},
      {"past a quarter turn",
       true,
       false,
       false,
       0xFFFE,
       false,
       -1,
       {"force off", "clear path head", "clear queue", "foot null"},
       true},
      {"untouched", false, false, false, 0, false, -1, {}, false},
      {"reassigned",
       false,
       true,
       false,
       0,
       false,
       -1,
       {"force off", "clear path head", "clear queue", "foot null"},
       true},
      {"pinned", true, false, true, 0xFFFE, false, -1, {"force off", "clear navcom"}, false},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = unit();
    e.position.rx = 5;
    e.position.ry = 5;
    // 128 is the middle of the cell, as for the target, so the target lies due east.
    e.position.sub_x.bits = 128 << 16;
    e.position.sub_y.bits = 128 << 16;
    // Starts off so that a power-on shows; the table expects one just where the foot entry is
    // reached.
    e.locomotor->powered = false;
    e.body_facing = sim::movement::facing_class::FacingClass{std::nullopt, c.body, c.body, 0, 0};
    e.attack_target.target = sim::combat::attack_target::TargetKind{};
    e.mission.current = c.mission;
    if (c.nav_com) e.navigation.nav_com = NavTargetRef::cell(9, 9);
    store.insert_with_hot(std::move(e), HotRow{});
    FakeNull host;
    host.type = &balloon;
    host.force = c.force;
    host.pinned = c.pinned;
    host.names_target = c.names;
    host.target = east;
    host.repair_cell = true;
    tp::set_unit_null_destination(store, host, kId);
    EXPECT_EQ(host.log, c.log) << c.name;
    EXPECT_EQ(store.get(kId)->locomotor->powered, c.powered) << c.name;
  }
}

// In the first row the stop command fails, yet the entry is still queued and the answer is true.
// The later rows answer false: a latched warp, an ended piggyback, a Teleport locomotor, a taken
// cell or no cell. The taken cell is the one refusal that does something, by calling begin drive.
TEST(TrackPath, TeleporterArm) {
  rules::object_type::ObjectType teleporter;
  teleporter.movement.teleporter = true;
  rules::object_type::ObjectType refinery;
  refinery.building_services.dock_unload = true;
  constexpr std::uint64_t kDock = 40;
  struct Case {
    const char* name;
    LocomotorKind kind;
    bool latched;
    bool ended_piggyback;
    bool ground_object;
    bool cell;
    bool queued;
    Log log;
  };
  const Case cases[] = {
      {"queues an entry",
       LocomotorKind::Drive,
       false,
       false,
       false,
       true,
       true,
       {"stop", "force on", "assign none", "queue 7"}},
      {"latched warp", LocomotorKind::Drive, true, false, false, true, false, {}},
      {"ends a piggyback", LocomotorKind::Hover, false, true, false, true, false, {}},
      {"teleport locomotor", LocomotorKind::Teleport, false, false, false, true, false, {}},
      {"occupied cell", LocomotorKind::Hover, false, false, true, true, false, {"begin drive"}},
      {"no cell", LocomotorKind::Drive, false, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    EntityStore store;
    store.insert_with_hot(unit(c.kind), HotRow{});
    GameEntity dock = store_test::entity(kDock, 0, EntityCategory::Structure);
    store.insert_with_hot(std::move(dock), HotRow{});
    FakeNull host;
    host.type = &teleporter;
    host.dock_type = &refinery;
    host.dock_id = kDock;
    // The contact is the unloading dock in every row; the rows differ in the unit's state and in
    // the cell.
    host.contact = kDock;
    host.latched = c.latched;
    host.ended_piggyback = c.ended_piggyback;
    host.ground_object = c.ground_object;
    const auto cell = c.cell ? std::optional<tp::Cell>(tp::Cell{3, 4}) : std::nullopt;
    EXPECT_EQ(tp::unit_teleporter_arm(store, host, kId, cell), c.queued) << c.name;
    EXPECT_EQ(host.log, c.log) << c.name;
  }
  EntityStore store;
  store.insert_with_hot(unit(), HotRow{});
  FakeNull host;
  EXPECT_FALSE(tp::unit_teleporter_arm(store, host, kId, tp::Cell{3, 4}));  // not a teleporter
}

// The exit cell of a factory at (20, 30) is (24, 31), or (25, 31) with the alternate scan. A
// destination equal to the exit cell leaves the queue and list alone and comes back as no cell;
// any other is passed back after both are cleared. A lifted unit sends radio 3 and gets the empty
// answer, unless the alternate scan is on. A unit on the Enter mission, or whose contact is no
// weapons factory, gets the empty answer with no call made.
TEST(TrackPath, FactoryExitArm) {
  constexpr std::uint64_t kFactory = 50;
  struct Case {
    const char* name;
    bool factory;
    bool entering;
    bool alternate;
    bool lift_source;
    std::optional<NavTargetRef> cell;
    tp::FactoryExit answer;
    Log log;
  };
  const Case cases[] = {
      {"no cell", true, false, false, false, std::nullopt, {true, std::nullopt}, {"clear queue", "clear list"}},
      {"another cell",
       true,
       false,
       false,
       false,
       NavTargetRef::cell(1, 1),
       {true, NavTargetRef::cell(1, 1)},
       {"clear queue", "clear list"}},
      {"an object",
       true,
       false,
       false,
       false,
       NavTargetRef::object(9),
       {true, NavTargetRef::object(9)},
       {"clear queue", "clear list"}},
      {"the exit cell", true, false, false, false, NavTargetRef::cell(24, 31), {true, std::nullopt}, {}},
      {"the alternate exit cell", true, false, true, false, NavTargetRef::cell(25, 31), {true, std::nullopt}, {}},
      {"lifted", true, false, false, true, std::nullopt, {}, {"radio 3"}},
      {"lifted, alternate scan", true, false, true, true, NavTargetRef::cell(25, 31), {true, std::nullopt}, {}},
      {"entering", true, true, false, false, std::nullopt, {}, {}},
      {"not a factory", false, false, false, false, std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = unit();
    if (c.entering) e.mission.current = static_cast<std::int32_t>(MissionType::Enter);
    store.insert_with_hot(std::move(e), HotRow{});
    GameEntity factory = store_test::entity(kFactory, 0, EntityCategory::Structure);
    factory.position.rx = 20;
    factory.position.ry = 30;
    store.insert_with_hot(std::move(factory), HotRow{});
    FakeNull host;
    host.contact = kFactory;
    host.factory = c.factory;
    host.alternate = c.alternate;
    host.lift_source = c.lift_source;
    EXPECT_EQ(tp::unit_factory_exit_arm(store, host, kId, c.cell), c.answer) << c.name;
    EXPECT_EQ(host.log, c.log) << c.name;
  }
}

TEST(TrackPath, PowerOnAndDocking) {
  {
    EntityStore store;
    GameEntity e = unit();
    e.locomotor->powered = false;
    store.insert_with_hot(std::move(e), HotRow{});
    FakeNull host;
    // The cell is not yet a repair or bunker cell, so the power stays off; changing that one
    // answer turns it on below.
    tp::unit_destination_power_on(store, host, kId);
    EXPECT_FALSE(store.get(kId)->locomotor->powered);
    host.repair_cell = true;
    tp::unit_destination_power_on(store, host, kId);
    EXPECT_TRUE(store.get(kId)->locomotor->powered);
  }
  rules::object_type::ObjectType harvester;
  harvester.building_services.harvester = true;
  // Left at its defaults: whether the harvester may dock is answered by can_dock in the fake, not
  // by this type.
  rules::object_type::ObjectType refinery;
  constexpr std::uint64_t kDock = 60;
  struct Case {
    const char* name;
    std::optional<std::uint64_t> contact;
    bool dock_has_contact;
    std::uint8_t radio_answer;
    std::int32_t mission;
    std::optional<NavTargetRef> nav;
    std::optional<tp::Cell> wheel;
    tp::DockAnswer answer;
    Log log;
  };
  const std::int32_t harvest = static_cast<std::int32_t>(MissionType::Harvest);
  const std::int32_t unload = static_cast<std::int32_t>(MissionType::Unload);
  // An existing contact with the dock or an unloading mission ends the arm with no radio call.
  // Otherwise a free dock is sent radio 2. The answer 1 queues the entry, though a harvesting unit
  // makes the call and queues nothing. After a refusal, or with a busy dock, a destination that is
  // the dock itself is traded for a nearby wheel cell, answered as 1 with the cell, or as 2 with
  // none if no such cell is found.
  const Case cases[] = {
      {"asks to enter",
       std::nullopt,
       false,
       1,
       -1,
       std::nullopt,
       std::nullopt,
       {2, std::nullopt},
       {"radio 2", "queue 7"}},
      {"refused, then a nearby cell",
       std::nullopt,
       false,
       0,
       -1,
       NavTargetRef::object(kDock),
       tp::Cell{7, 8},
       {1, tp::Cell{7, 8}},
       {"radio 2"}},
      {"harvesting", std::nullopt, false, 1, harvest, std::nullopt, std::nullopt, {}, {"radio 2"}},
      {"already talking", kDock, false, 1, -1, std::nullopt, std::nullopt, {}, {}},
      {"dock busy, no cell",
       std::nullopt,
       true,
       1,
       -1,
       NavTargetRef::object(kDock),
       std::nullopt,
       {2, std::nullopt},
       {}},
      {"unloading", std::nullopt, false, 1, unload, std::nullopt, std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    EntityStore store;
    GameEntity e = unit();
    e.mission.current = c.mission;
    store.insert_with_hot(std::move(e), HotRow{});
    store.insert_with_hot(store_test::entity(kDock, 0, EntityCategory::Structure), HotRow{});
    FakeNull host;
    host.type = &harvester;
    host.dock_type = &refinery;
    host.dock_id = kDock;
    host.contact = c.contact;
    host.dock_has_contact = c.dock_has_contact;
    host.radio_answer = c.radio_answer;
    host.wheel_cell = c.wheel;
    EXPECT_EQ(tp::unit_dock_arm(store, host, kId, kDock, c.nav), c.answer) << c.name;
    EXPECT_EQ(host.log, c.log) << c.name;
  }
}

}  // namespace
