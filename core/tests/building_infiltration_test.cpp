/*
 * Runs an infantryman's arrival at a building, and his C4 sabotage of a building or a cell,
 * against a fake set of game services, and checks the order of the calls made. The fake writes a
 * line per logged call, and calls that leave follow-up work also raise a pending flag, which the
 * world's follow-up hook clears with an "apply" line. Comparing whole logs thus proves both the
 * sequence and that follow-ups run before the next step. A fixture builds a small world with one
 * man and usually one building on the same cell. Each test sets rules, fake answers and entity
 * state first, then makes the entry call and reads the log, the outcome and the store.
 */
#include "sim/object_pass/building_infiltration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/movement/foot_path.h"
#include "sim/subsystem_records/building_power.h"
#include "sim/world/simulation.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::object_type::Ability;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::intern::InternedId;
using sim::movement::ground_pose::WorldCoord;
using sim::movement::locomotor::MovementLayer;
using sim::world::Simulation;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
namespace bi = sim::world::building_infiltration;
using bi::Cell;
using bi::EntryOutcome;
using Lines = std::vector<std::string>;

// The entry helpers below always use these two ids, and the log lines show them as 7 and 50.
constexpr std::uint64_t kMan = 7;
constexpr std::uint64_t kBuilding = 50;
constexpr std::uint16_t kSide = 6;
// Everything stands at the centre of this cell: 2 * 256 + 128 = 640 and 3 * 256 + 128 = 896, the
// pair seen in the blast and scatter lines.
constexpr Cell kAt{2, 3};
// Red owns the man in every test, so blue and grey are strangers to him unless a test adds an
// alliance.
constexpr InternedId kRed{1};
constexpr InternedId kBlue{2};
constexpr InternedId kGrey{3};

NativeF64Bits real(double d) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(d)); }

std::string text(WorldCoord at) { return fmt::format("{},{},{}", at.x, at.y, at.z); }

// One object plays the services, the follow-up host and the stop world, so calls through all three
// interfaces land in a single log and their relative order can be checked.
struct Fake : bi::BuildingInfiltrationServices,
              sim::world::frame_hosts::FollowUpHost,
              sim::movement::foot_path::FootStopWorld {
  Simulation* world = nullptr;
  Lines log;
  bool pending = false;
  // Houses: pairs of allied houses (each house is allied with itself) and
  // the passive ones; a house missing from `houses` does not exist.
  std::set<std::pair<std::uint32_t, std::uint32_t>> allies;
  // By default all three houses exist and are active, that is, not passive.
  std::map<std::uint32_t, bool> houses{{1, false}, {2, false}, {3, false}};
  std::int32_t network = 0;
  bool multi_engineer_on = false;
  bool multiplayer_rules = false;
  std::int32_t onyx_action = 0;
  std::optional<std::int32_t> multi_damage;
  bool damage_flag = false;
  bool infiltrator_flag = false;
  std::optional<FrameAdvanceError> infiltrator_error;
  bool bridge_flag = false;
  bool scatter_flag = false;
  bool rebuilds = false;
  bool invulnerable_now = false;
  bool water = false;
  // The blast (counted from 1) that kills the saboteur; 0 for none.
  int killing_blast = 0;
  int blasts = 0;
  // Compared with the id of the object whose tag event is raised; while empty it matches no
  // object.
  std::optional<std::uint64_t> vanishes_on_tag;
  std::optional<std::string> stop_error;

  // The world keeps a plain pointer to this fake and the fake keeps one to the world, so both must
  // stay at their addresses while a test runs.
  void install(Simulation& w) {
    world = &w;
    w.hosts.follow_ups = this;
  }
  // Logs a call that leaves nothing to apply, so no "apply" line is due after it. Whether a
  // service uses this or the queueing form decides the expected logs: repairing a building is
  // followed directly by the next step, capturing it is not.
  void say(std::string line) { log.push_back(std::move(line)); }
  // Logs a call and marks follow-up work as waiting. If the code under test went on without
  // applying it, the "apply" line would be missing or come too late, and the log comparison would
  // fail.
  void queue(std::string line) {
    say(std::move(line));
    pending = true;
  }
  // The occupancy entry goes first because its cell is read from the entity, and that pointer must
  // not be used once the store has dropped the entity. An id that is not in the store is ignored.
  void remove(std::uint64_t id) {
    const auto* e = world->substrate.store.get(id);
    if (e == nullptr) return;
    world->substrate.occupancy.remove_on_layer(e->position.rx, e->position.ry, id, MovementLayer::Ground);
    world->substrate.store.remove(id);
  }

  // FollowUpHost.
  bool follow_ups_pending(const Simulation&) const override { return pending; }
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override {
    say("apply");
    pending = false;
    return {};
  }

  // FootStopWorld.
  std::optional<map::entities::EntityCategory> category(std::uint64_t id) const override {
    // Answers from the live store, so a man who has been removed has no category.
    const auto* e = world->substrate.store.get(id);
    if (e == nullptr) return std::nullopt;
    return e->category;
  }
  void infantry_stop_driver(std::uint64_t id) override { queue(fmt::format("stop {}", id)); }
  void locomotor_stop_moving(std::uint64_t) override {}

  // BuildingInfiltrationServices.
  void raise_tag_event(Simulation&, FrameInputs&, std::uint64_t object, std::int32_t event,
                       std::uint64_t source) override {
    queue(fmt::format("tag {} event {} source {}", object, event, source));
    // The object disappears inside the event itself, before the follow-ups are applied, which
    // forces the caller to look it up again instead of holding on to an earlier pointer.
    if (vanishes_on_tag == object) remove(object);
  }
  void transfer_object_tag(Simulation&, std::uint64_t from, std::uint64_t to) override {
    say(fmt::format("move tag {} to {}", from, to));
  }
  StepResult<bool> infantry_per_cell_infiltrator_entry(Simulation&, FrameInputs&, std::uint64_t infantry,
                                                       std::uint64_t building, bool infiltrates) override {
    queue(fmt::format("infiltrate {} into {} flag {}", infantry, building, infiltrates));
    // The call is logged and marked pending even when it then fails.
    if (infiltrator_error) return std::unexpected(*infiltrator_error);
    return infiltrator_flag;
  }
  void announce_bridge_repair(Simulation&, InternedId house, Cell engineer, Cell hut) override {
    queue(fmt::format("announce bridge #{} {},{} {},{}", house.value, engineer.x, engineer.y, hut.x, hut.y));
  }
  StepResult<bool> repair_bridge_from_engineer(Simulation&, FrameInputs&, std::uint64_t engineer) override {
    queue(fmt::format("repair bridge from {}", engineer));
    return bridge_flag;
  }
  StepResult<> expire_infantry_bridge_hut_targets(Simulation&, FrameInputs&, std::uint64_t hut) override {
    queue(fmt::format("expire hut targets {}", hut));
    return {};
  }
  StepResult<bool> scatter_building_infantry(Simulation&, FrameInputs&, std::uint64_t building) override {
    queue(fmt::format("scatter infantry of {}", building));
    return scatter_flag;
  }
  // The pair is ordered: inserting {1, 2} allies house 1 with house 2 but not the reverse. The
  // tests insert the man's house first, which matches a question asked from his side.
  bool is_allied(const Simulation&, InternedId a, InternedId b) const override {
    return a == b || allies.contains({a.value, b.value});
  }
  std::optional<bool> multiplay_passive(const Simulation&, InternedId house) const override {
    // A missing house gives an empty answer, which differs from an active house giving false; the
    // case without a winner house depends on that difference.
    const auto it = houses.find(house.value);
    if (it == houses.end()) return std::nullopt;
    return it->second;
  }
  void set_building_capture_notified(Simulation&, InternedId house) override {
    say(fmt::format("capture notified #{}", house.value));
  }
  std::int32_t network_kind(const Simulation&) const override { return network; }
  bool multi_engineer(const Simulation&) const override { return multi_engineer_on; }
  bool uses_multiplayer_rules(const Simulation&) const override { return multiplayer_rules; }
  std::int32_t onyx_engineer_enemy_building_action(const Simulation&, std::uint64_t) const override {
    return onyx_action;
  }
  std::optional<std::int32_t> multi_engineer_damage(std::int32_t health, std::int32_t strength,
                                                    NativeF32Bits level) const override {
    // The method is const but the log has to grow, hence the cast; the fixtures hold the fake as a
    // non-const object, so writing through it is valid. The level is logged as raw bits in hex,
    // which avoids any decimal rounding in the comparison.
    const_cast<Fake*>(this)->say(fmt::format("multi engineer {} {} {:x}", health, strength, level.bits()));
    return multi_damage;
  }
  void announce_building_capture(Simulation&, InternedId house, std::uint64_t building) override {
    queue(fmt::format("announce capture #{} {}", house.value, building));
  }
  StepResult<bool> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t receiver, std::uint64_t source,
                                        std::int32_t damage) override {
    // Health is left alone: only the log and the returned flag show the damage.
    queue(fmt::format("damage {} by {} {}", receiver, source, damage));
    return damage_flag;
  }
  void change_owner(Simulation& w, FrameInputs&, std::uint64_t object, InternedId house) override {
    queue(fmt::format("owner {} #{}", object, house.value));
    // The owner really changes in the store, so steps after the capture and the final checks see
    // the new house. The object must exist, as the lookup is not tested for null.
    w.substrate.store.get_mut(object)->owner = house;
  }
  bool onyx_engineer_rebuilds_rubble(Simulation&, FrameInputs&, std::uint64_t building,
                                     std::uint64_t engineer) override {
    queue(fmt::format("rebuild {} by {}", building, engineer));
    return rebuilds;
  }
  bool set_building_online(Simulation&, std::uint64_t building) override {
    say(fmt::format("online {}", building));
    return true;
  }
  bool engineer_repair(Simulation&, FrameInputs&, std::uint64_t building, std::uint64_t engineer) override {
    say(fmt::format("repair {} by {}", building, engineer));
    return true;
  }
  void uninit(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("uninit {}", id));
    // Really removes the object, so a test can tell a consumed engineer from one turned away by
    // looking him up. The follow-ups are still pending and are applied after he is gone.
    remove(id);
  }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t infantry,
                                       std::uint64_t building) override {
    queue(fmt::format("turn away {} from {}", infantry, building));
    return {};
  }
  StepResult<> scatter_from_building(Simulation&, FrameInputs&, std::uint64_t infantry) override {
    queue(fmt::format("scatter from building {}", infantry));
    return {};
  }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t id) override {
    // The destination is logged but not cleared, so a navigation target that survives a test shows
    // that the entry code did not clear it by itself.
    queue(fmt::format("null destination {}", id));
  }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission) override {
    queue(fmt::format("queue mission {} {}", id, mission));
  }
  void rearm_c4_planter(Simulation&, FrameInputs&, std::uint64_t planter) override {
    queue(fmt::format("rearm {}", planter));
  }
  void c4_cell_blast(Simulation&, FrameInputs&, WorldCoord at, std::optional<std::uint64_t> planter) override {
    queue(planter ? fmt::format("blast {} by {}", text(at), *planter) : fmt::format("blast {}", text(at)));
    // The count is raised before the comparison, so the first blast is number 1 and a
    // killing_blast of 0 never matches.
    if (++blasts == killing_blast) remove(kMan);
  }
  bool nav_com_cell_is_water(const Simulation&, std::uint64_t) const override { return water; }
  bool invulnerable(const Simulation&, std::uint64_t, std::uint32_t) const override { return invulnerable_now; }
  void flash_building(Simulation&, std::uint64_t building, std::int32_t frames, std::uint32_t now) override {
    say(fmt::format("flash {} {} at {}", building, frames, now));
  }
  void start_uncloaking_to_fire(Simulation&, std::uint64_t id) override { queue(fmt::format("uncloak {}", id)); }
  StepResult<> infantry_scatter_from(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t x,
                                     std::int32_t y) override {
    queue(fmt::format("scatter {} from {},{}", id, x, y));
    return {};
  }
  StepResult<> scatter_from(Simulation&, FrameInputs&, std::uint64_t id, WorldCoord source) override {
    queue(fmt::format("scatter {} from {}", id, text(source)));
    return {};
  }
  // Handing out this same object routes the foot stop into the shared log, where it appears as the
  // "stop 7" line.
  sim::movement::foot_path::FootStopWorld& stop_world(Simulation&) override { return *this; }
  void foot_mark_put(Simulation&, std::uint64_t id) override { say(fmt::format("mark {}", id)); }
};

// Holds the rules, the world and the fake together. The constructor stores the fake's address in
// the world, so a fixture has to be used where it was built and not copied or moved.
struct Fixture {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 3});
  FrameInputs inputs{rules, {}, 0, {}};
  Fake fake;

  Fixture() {
    fake.install(world);
    // The frame number comes back in the results: flashes are logged "at 44", and a planted charge
    // starts its timer at 44.
    world.session.binary_frame = 44;
    add_type(ObjectCategory::Infantry, "Trooper");
    add_type(ObjectCategory::Infantry, "Mole").infantry_infiltration.infiltrate = true;
    add_type(ObjectCategory::Infantry, "Fixer").infantry_infiltration.engineer = true;
    add_type(ObjectCategory::Infantry, "Blaster").infantry_infiltration.c4 = true;
    // Both fields are set before the next type is added, because add_type appends to a vector and
    // may move its elements, which would leave this reference dangling.
    ObjectType& hall = add_type(ObjectCategory::Building, "Hall");
    hall.role.strength = 400;
    hall.building_services.capturable = true;
    add_type(ObjectCategory::Building, "Hut").building_services.bridge_repair_hut = true;
    world.install_resolved_terrain_for_new_map(
        ResolvedTerrainGrid::from_cells(kSide, kSide, path_grid_support::open_cells(kSide, kSide)));
  }
  ObjectType& add_type(ObjectCategory category, const std::string& name) {
    ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    // The index is taken before the append, so it is the new type's own position. The sound list
    // is resized to match the object list, and the category index maps the name to a handle issued
    // for that position.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.object_type_sounds.resize(rules.objects.size());
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }
  // The fifth type added by the constructor, after four infantry types; adding a type before it
  // would make this return the wrong one.
  ObjectType& hall() { return rules.objects[4]; }
  // Puts a live object with 100 health on the shared cell, in both the store and the ground
  // occupancy. The type name is only interned, not looked up, so a name unknown to the rules is
  // accepted, as the "Shed" test needs.
  GameEntity& add(std::uint64_t id, EntityCategory category, const std::string& type, InternedId owner) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.owner = owner;
    e.health.current = 100;
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    e.position.put_world_xy({kAt.x * 256 + 128, kAt.y * 256 + 128});
    if (category == EntityCategory::Structure) {
      e.building =
          util::sparse::Sparse<sim::game_entity::BuildingPart>::filled(sim::game_entity::BuildingPart::for_structure());
    }
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    world.substrate.occupancy.add(kAt.x, kAt.y, id, MovementLayer::Ground, std::nullopt,
                                  category == EntityCategory::Structure);
    // Looks the object up again because the local one has been moved into the store; changes made
    // through this reference therefore reach the world.
    return *world.substrate.store.get_mut(id);
  }
  GameEntity& man(const std::string& type = "Fixer") { return add(kMan, EntityCategory::Infantry, type, kRed); }
  GameEntity& building(InternedId owner = kBlue, const std::string& type = "Hall") {
    return add(kBuilding, EntityCategory::Structure, type, owner);
  }
  const GameEntity* get(std::uint64_t id) const { return world.substrate.store.get(id); }
  StepResult<EntryOutcome> enter() {
    return bi::infantry_per_cell_building_entry(world, inputs, kMan, kBuilding, fake);
  }
  // Takes no building: the target is read from the man's navigation target, which the tests set to
  // an object or a cell.
  StepResult<EntryOutcome> sabotage() { return bi::infantry_per_cell_c4_sabotage(world, inputs, kMan, fake); }
};

// The first flag says the arrival has ended. The second passes on the flag returned by services
// such as the infiltrator entry, the scatter or the damage, so a plain end is {true, false}.
constexpr EntryOutcome kGoOn{false, false};
constexpr EntryOutcome kEnded{true, false};
// The using up of an engineer: an event on his own tag, then his removal, each followed by its
// follow-ups. Turning away has no such lines, and he stays in the store.
const Lines kConsumed{"tag 7 event 48 source 7", "apply", "uninit 7", "apply"};
const Lines kTurnedAway{"turn away 7 from 50", "apply"};

Lines joined(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// An infantryman who is not an engineer goes straight to the infiltrator entry whatever his type;
// the type's infiltrate flag is merely passed along, true for "Mole" and false for "Trooper". The
// service's flag becomes the second half of the outcome.
TEST(BuildingEntry, AnyOtherInfantryGoesToTheInfiltratorEntryWhichEndsTheArrival) {
  for (const std::string type : {"Mole", "Trooper"}) {
    for (const bool flag : {false, true}) {
      Fixture f;
      f.man(type);
      f.building();
      f.fake.infiltrator_flag = flag;
      ASSERT_EQ(f.enter(), StepResult<EntryOutcome>(EntryOutcome{true, flag})) << type;
      EXPECT_EQ(f.fake.log, (Lines{fmt::format("infiltrate 7 into 50 flag {}", type == "Mole"), "apply"})) << type;
    }
  }
  Fixture f;
  f.man("Mole");
  f.building();
  // An error from the service must come out unchanged, with its message and numbers, and not turn
  // into an outcome.
  f.fake.infiltrator_error = FrameAdvanceError{"lost", 1, 7, 44};
  EXPECT_EQ(f.enter(), StepResult<EntryOutcome>(std::unexpected(FrameAdvanceError{"lost", 1, 7, 44})));
}

TEST(BuildingEntry, AnEngineerWithoutItsBuildingOrTypeGoesOn) {
  Fixture gone;
  gone.man();
  EXPECT_EQ(gone.enter(), StepResult<EntryOutcome>(kGoOn));
  Fixture untyped;
  untyped.man();
  // "Shed" was never added to the rules, so the building exists but its type cannot be resolved.
  untyped.building(kBlue, "Shed");
  EXPECT_EQ(untyped.enter(), StepResult<EntryOutcome>(kGoOn));
  EXPECT_EQ(untyped.fake.log, Lines{});
}

TEST(BuildingEntry, BridgeRepairHutRepairsAndConsumesTheEngineer) {
  // The outcome's flag is set if either the repair or the scatter returned true, so neither answer
  // may overwrite the other. The engineer is used up even when the repair returns false.
  for (const auto& [repair, scatter] :
       std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {false, true}}) {
    Fixture f;
    f.man();
    f.building(kBlue, "Hut");
    f.fake.bridge_flag = repair;
    f.fake.scatter_flag = scatter;
    ASSERT_EQ(f.enter(), StepResult<EntryOutcome>(EntryOutcome{true, repair || scatter}));
    // Both cells in the announcement are 2,3 because the engineer and the hut stand on the same
    // cell.
    EXPECT_EQ(f.fake.log, joined({{"announce bridge #1 2,3 2,3", "apply", "repair bridge from 7", "apply",
                                   "expire hut targets 50", "apply", "scatter infantry of 50", "apply"},
                                  kConsumed}));
    EXPECT_EQ(f.get(kMan), nullptr);
  }
}

// Damaged means health below the type's strength of 400: at 399 the engineer repairs and is used
// up, at 400 he is turned away. A friendly building is never captured in these cases.
TEST(BuildingEntry, FriendlyBuildingIsRepairedWhenDamagedElseTheEngineerIsTurnedAway) {
  struct Case {
    std::string name;
    InternedId owner;
    bool occupiable;
    bool passive;
    std::int32_t health;
    Lines log;
  };
  const std::vector<Case> cases{
      {"own, full", kRed, false, false, 400, kTurnedAway},
      {"own, damaged", kRed, false, false, 399, joined({{"repair 50 by 7"}, kConsumed})},
      {"ally, damaged", kBlue, false, false, 10, joined({{"repair 50 by 7"}, kConsumed})},
      // A garrisonable building of a passive house counts as friendly.
      {"passive garrison, full", kGrey, true, true, 400, kTurnedAway},
      {"passive garrison, damaged", kGrey, true, true, 20, joined({{"repair 50 by 7"}, kConsumed})},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.fake.allies.insert({kRed.value, kBlue.value});
    f.fake.houses[kGrey.value] = c.passive;
    f.hall().building_services.can_be_occupied = c.occupiable;
    f.man();
    f.building(c.owner).health.current = c.health;
    ASSERT_EQ(f.enter(), StepResult<EntryOutcome>(kEnded)) << c.name;
    EXPECT_EQ(f.fake.log, c.log) << c.name;
    // The man is gone exactly when he was used up, so he must still be in the store in the
    // turned-away cases.
    EXPECT_EQ(f.get(kMan) != nullptr, c.log == kTurnedAway) << c.name;
  }
}

// Covers three ways an enemy building can escape capture, then the capture itself. A building that
// cannot be captured still costs the engineer, while one being sold or warped out sends him away
// alive.
TEST(BuildingEntry, EnemyBuildingIsCapturedUnlessNotCapturableOrUnavailable) {
  // Not capturable: consumed, the building unchanged.
  Fixture fixed;
  fixed.hall().building_services.capturable = false;
  fixed.man();
  fixed.building();
  ASSERT_EQ(fixed.enter(), StepResult<EntryOutcome>(kEnded));
  EXPECT_EQ(fixed.fake.log, kConsumed);
  EXPECT_EQ(fixed.get(kBuilding)->owner, kBlue);

  // Selling or being warped out: turned away.
  for (const bool selling : {true, false}) {
    Fixture f;
    f.man();
    GameEntity& b = f.building();
    if (selling) {
      b.mission.current = bi::kMissionSelling;
    } else {
      b.being_warped_out = true;
    }
    ASSERT_EQ(f.enter(), StepResult<EntryOutcome>(kEnded));
    EXPECT_EQ(f.fake.log, kTurnedAway);
  }

  for (const bool flag : {false, true}) {
    Fixture f;
    f.man();
    f.building();
    f.fake.scatter_flag = flag;
    // The capturer's position in the infantry type list, when it has one.
    if (flag) f.rules.array_positions.insert(static_cast<std::uint32_t>(ObjectCategory::Infantry), "Fixer", 5);
    ASSERT_EQ(f.enter(), StepResult<EntryOutcome>(EntryOutcome{true, flag}));
    // The order matters: the losing house, #2, is notified before the owner changes, and the man's
    // tag moves to the building before his own tag event and removal. The scatter comes after the
    // owner change, and its flag goes into the outcome.
    EXPECT_EQ(f.fake.log,
              joined({{"tag 50 event 1 source 7", "apply", "capture notified #2", "move tag 7 to 50",
                       "announce capture #1 50", "apply", "owner 50 #1", "apply", "scatter infantry of 50", "apply"},
                      kConsumed}));
    EXPECT_EQ(f.get(kBuilding)->owner, kRed);
    // Without an entry in the array positions the building records the "no type" value instead of
    // an index; with one it records 5.
    EXPECT_EQ(f.get(kBuilding)->seldom->capture_infantry_type_index, flag ? 5u : bi::kNoCaptureType);
  }
}

TEST(BuildingEntry, CaptureSwitchesAnOfflinePassiveBuildingOnlineForAnActiveOwner) {
  struct Case {
    std::string name;
    bool multiplayer;
    bool loser_passive;
    sim::building_power::OnlineLatch latch;
    std::optional<bool> winner_passive;
    bool online;
  };
  using sim::building_power::OnlineLatch;
  // Every row after the first changes one condition of the switched case, so each condition is
  // shown to be needed on its own. A missing winner house counts against switching, just as a
  // passive one does.
  const std::vector<Case> cases{
      {"switched", true, true, OnlineLatch::OfflineSincePlacement, false, true},
      {"campaign rules", false, true, OnlineLatch::OfflineSincePlacement, false, false},
      {"active loser", true, false, OnlineLatch::OfflineSincePlacement, false, false},
      {"plain offline", true, true, OnlineLatch::Offline, false, false},
      {"passive winner", true, true, OnlineLatch::OfflineSincePlacement, true, false},
      {"no winner house", true, true, OnlineLatch::OfflineSincePlacement, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.fake.multiplayer_rules = c.multiplayer;
    f.fake.houses[kGrey.value] = c.loser_passive;
    if (c.winner_passive) {
      f.fake.houses[kRed.value] = *c.winner_passive;
    } else {
      f.fake.houses.erase(kRed.value);
    }
    f.man();
    f.building(kGrey).building.write().building_online.online = c.latch;
    ASSERT_TRUE(f.enter()) << c.name;
    // Switched after the owner change, before the scatter.
    const auto owner = std::find(f.fake.log.begin(), f.fake.log.end(), "owner 50 #1");
    ASSERT_NE(owner, f.fake.log.end()) << c.name;
    // After the owner line comes its "apply", so index 2 is the next step: "online 50" when
    // switched, otherwise the scatter line. The count below also rules out switching at some other
    // point.
    EXPECT_EQ(owner[2] == "online 50", c.online) << c.name;
    EXPECT_EQ(std::count(f.fake.log.begin(), f.fake.log.end(), "online 50"), c.online ? 1 : 0) << c.name;
  }
}

// Damage replaces capture when three things hold together: a network game, the option switched on,
// and a damage value from the service. If one is missing the building changes hands. With damage
// the engineer is still used up and the building keeps its owner.
TEST(BuildingEntry, NetworkMultiEngineerDamagesInsteadOfCapturing) {
  struct Case {
    std::string name;
    std::int32_t network;
    bool option;
    std::optional<std::int32_t> damage;
    bool damages;
  };
  const std::vector<Case> cases{
      {"damage", 1, true, 75, true},
      {"at or below the capture level", 1, true, std::nullopt, false},
      {"option off", 1, false, 75, false},
      {"no network game", 0, true, 75, false},
  };
  for (const Case& c : cases) {
    for (const bool flag : {false, true}) {
      Fixture f;
      f.fake.network = c.network;
      f.fake.multi_engineer_on = c.option;
      f.fake.multi_damage = c.damage;
      f.fake.damage_flag = flag;
      f.rules.general.engineer_capture_level = NativeF32Bits::from_bits(0x3F000000);
      f.man();
      f.building().health.current = 300;
      const auto outcome = f.enter();
      ASSERT_TRUE(outcome) << c.name;
      if (c.damages) {
        EXPECT_EQ(*outcome, (EntryOutcome{true, flag})) << c.name;
        // The service receives the building's current health, the type's strength and the capture
        // level, here 300, 400 and the unchanged bits set above.
        EXPECT_EQ(f.fake.log, joined({{"multi engineer 300 400 3f000000", "damage 50 by 7 75", "apply"}, kConsumed}))
            << c.name;
        EXPECT_EQ(f.get(kBuilding)->owner, kBlue) << c.name;
      } else {
        EXPECT_EQ(f.get(kBuilding)->owner, kRed) << c.name;
      }
    }
  }
}

TEST(BuildingEntry, OnyxDamagesOnTheEnemyActionAndRebuildsOrRefusesFriendlyRubble) {
  // Enemy: action 3 damages by Strength × EngineerDamage taken up.
  Fixture damage;
  damage.rules.onyx_plays = true;
  damage.rules.onyx_globals.building.engineer_damage = real(0.07);
  damage.fake.onyx_action = bi::kEngineerActionDamage;
  damage.man();
  damage.building();
  ASSERT_EQ(damage.enter(), StepResult<EntryOutcome>(kEnded));
  // 400 * 0.07 comes out as 28.000000000000004 in doubles, so rounding up gives 29 and not 28.
  EXPECT_EQ(damage.fake.log, joined({{"damage 50 by 7 29", "apply"}, kConsumed}));

  // Another action captures, and the network option is not read under Onyx.
  Fixture capture;
  capture.rules.onyx_plays = true;
  capture.fake.onyx_action = 2;
  capture.fake.network = 1;
  capture.fake.multi_engineer_on = true;
  capture.man();
  capture.building();
  ASSERT_TRUE(capture.enter());
  EXPECT_EQ(capture.get(kBuilding)->owner, kRed);

  // Friendly rubble: rebuilt ends the entry, else the engineer is turned
  // away; without rubble a building not engineer-repairable turns it away.
  struct Case {
    std::string name;
    bool rubble;
    bool rebuilds;
    std::optional<bool> repairable;
    Lines log;
  };
  // A rebuild ends the entry without the lines that use up the engineer. The two rows without
  // rubble differ only in the repairable key and use the same damaged building, so it is the key
  // and not the health that turns him away.
  const std::vector<Case> cases{
      {"rebuilt", true, true, std::nullopt, {"rebuild 50 by 7", "apply"}},
      {"not rebuilt", true, false, std::nullopt, joined({{"rebuild 50 by 7", "apply"}, kTurnedAway})},
      {"not repairable", false, false, false, kTurnedAway},
      {"repairable", false, false, true, joined({{"repair 50 by 7"}, kConsumed})},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.rules.onyx_plays = true;
    f.fake.rebuilds = c.rebuilds;
    auto& ext = f.hall().bound.building_type_ext;
    if (c.rubble) ext.rubble_intact.building_type = "Hall";
    ext.engineer_repairable = c.repairable;
    f.man();
    f.building(kRed).health.current = 10;
    ASSERT_EQ(f.enter(), StepResult<EntryOutcome>(kEnded)) << c.name;
    EXPECT_EQ(f.fake.log, c.log) << c.name;
  }
  // Without the key the type's Repairable decides.
  Fixture plain;
  plain.rules.onyx_plays = true;
  // The extension key is left unset here, so this flag alone causes the refusal, although the
  // building is damaged.
  plain.hall().building_services.repairable = false;
  plain.man();
  plain.building(kRed).health.current = 10;
  ASSERT_TRUE(plain.enter());
  EXPECT_EQ(plain.fake.log, kTurnedAway);
}

// The rounding to a double must come before the rounding up. In exact arithmetic 10 times the
// double nearest 0.1 lies slightly above 1 and would round up to 2; rounded to a double first it
// is exactly 1. Rounding up goes toward positive infinity, so -2.5 gives -2, and results too large
// for 32 bits stop at 2147483647.
TEST(BuildingEntry, OnyxEngineerDamageRoundsToTheNearestDoubleThenUp) {
  struct Case {
    std::int32_t strength;
    double damage;
    std::int32_t expected;
  };
  const std::vector<Case> cases{
      {400, 0.07, 29},                      // 28.000000000000004
      {400, 0.3, 120},                      // just below 120 exactly, 120 as a double
      {10, 0.1, 1},                         // just above 1 exactly, 1 as a double
      {1000, 0.5, 500}, {3, 1.0 / 3.0, 1},  // exactly 1 after rounding to the nearest double
      {7, 0.1, 1},      {0, 0.7, 0},       {400, 0.0, 0},
      {-10, 0.25, -2},  {10, -0.25, -2},   {2147483647, 2.0, 2147483647},
      {1, 5e-324, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bi::onyx_engineer_damage(c.strength, real(c.damage)), c.expected) << c.strength << " " << c.damage;
  }
  // These are the bits of positive infinity, which must also stop at the largest 32-bit value.
  EXPECT_EQ(bi::onyx_engineer_damage(5, NativeF64Bits::from_bits(0x7FF0000000000000ull)), 2147483647);
}

// The type's own flag works at any rank. The veteran list counts at 100 and still at 200, while
// the elite list counts at 200 but not yet at 100.
TEST(C4Sabotage, HoldsC4ByTypeOrByTheAbilityOfItsRank) {
  ObjectType plain;
  ObjectType c4;
  c4.infantry_infiltration.c4 = true;
  ObjectType veteran;
  veteran.veteran_abilities.set(Ability::C4);
  ObjectType elite;
  elite.elite_abilities.set(Ability::C4);
  struct Case {
    const ObjectType* type;
    std::int32_t rank;
    bool holds;
  };
  const std::vector<Case> cases{{&plain, 200, false},  {&c4, 0, true},        {&veteran, 0, false},
                                {&veteran, 100, true}, {&veteran, 200, true}, {&elite, 100, false},
                                {&elite, 200, true}};
  for (const Case& c : cases) EXPECT_EQ(bi::holds_c4(c.rank, *c.type), c.holds) << c.rank;
}

// The building is present in every row, so the empty log comes from the mission, the missing C4 or
// the target and not from a missing object. Even the tag event must not be raised.
TEST(C4Sabotage, NothingHappensWithoutSabotageOrC4OrATarget) {
  struct Case {
    std::string name;
    std::string type;
    std::int32_t mission;
    bool onyx_form;
    std::optional<NavTargetRef> nav;
  };
  const std::vector<Case> cases{
      {"no sabotage", "Blaster", 2, false, NavTargetRef::object(kBuilding)},
      {"no c4", "Trooper", bi::kMissionSabotage, false, NavTargetRef::object(kBuilding)},
      // Under the Onyx form only the ability lists add to the type's flag.
      {"no c4, onyx", "Trooper", bi::kMissionSabotage, true, NavTargetRef::object(kBuilding)},
      {"other object", "Blaster", bi::kMissionSabotage, false, NavTargetRef::object(99)},
      {"other cell", "Blaster", bi::kMissionSabotage, false, NavTargetRef::cell(1, 1)},
      {"no nav com", "Blaster", bi::kMissionSabotage, false, std::nullopt},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.rules.reads_onyx_way = c.onyx_form;
    GameEntity& m = f.man(c.type);
    m.mission.current = c.mission;
    m.navigation.nav_com = c.nav;
    f.building();
    EXPECT_EQ(f.sabotage(), StepResult<EntryOutcome>(kGoOn)) << c.name;
    EXPECT_EQ(f.fake.log, Lines{}) << c.name;
  }
}

// The sabotage mission is only queued here, while the cell fixture below sets it as the current
// one; between them both ways of holding the mission are covered.
struct C4Building : Fixture {
  C4Building() {
    rules.c4_delay = real(0.1);  // 90 frames, 45 of them flashing
    GameEntity& m = man("Blaster");
    m.mission.queued = bi::kMissionSabotage;
    m.navigation.nav_com = NavTargetRef::object(kBuilding);
    building();
  }
};

// A charge planted by `planter` at `frame` that goes off `delay` frames later.
sim::c4_plant::C4Detonation planted(std::uint64_t planter, std::int32_t frame, std::int32_t delay) {
  return {sim::c4_plant::PendingC4Detonation{sim::timer::CdTimer::started(frame, delay), planter}};
}

// The order is tag event, charge with its flash, uncloaking, rearming and scattering. The flash
// lasts 45 frames, half of the 90-frame delay, and the scatter starts from the centre of the man's
// cell.
TEST(C4Sabotage, PlantsOnItsBuildingThenDropsItsTargetRearmsAndScattersAway) {
  C4Building f;
  // Set to false first, so that finding it true afterwards proves that planting the charge set it.
  f.world.substrate.store.get_mut(kBuilding)->names_unread = false;
  ASSERT_EQ(f.sabotage(), StepResult<EntryOutcome>(kEnded));
  EXPECT_EQ(f.fake.log, (Lines{"tag 50 event 1 source 7", "apply", "flash 50 45 at 44", "uncloak 7", "apply", "rearm 7",
                               "apply", "scatter 7 from 640,896", "apply"}));
  const GameEntity* b = f.get(kBuilding);
  EXPECT_EQ(b->building->pending_c4_detonation, planted(kMan, 44, 90));
  EXPECT_TRUE(b->names_unread);
  EXPECT_FALSE(f.get(kMan)->navigation.nav_com);
}

TEST(C4Sabotage, ASecondPlanterOnlyStopsRearmsAndScatters) {
  C4Building f;
  // A charge from planter 3 at frame 10 is already ticking. It must come through unchanged, since
  // restarting it would delay the explosion and credit the wrong planter.
  f.world.substrate.store.get_mut(kBuilding)->building.write().pending_c4_detonation = planted(3, 10, 90);
  ASSERT_EQ(f.sabotage(), StepResult<EntryOutcome>(kEnded));
  EXPECT_EQ(f.fake.log, (Lines{"tag 50 event 1 source 7", "apply", "null destination 7", "apply", "rearm 7", "apply",
                               "scatter from building 7", "apply"}));
  EXPECT_EQ(f.get(kBuilding)->building->pending_c4_detonation, planted(3, 10, 90));
  // The target is still there because this path leaves it to the null-destination service, which
  // only logs in the fake; when a charge is planted the entry clears the target directly.
  EXPECT_TRUE(f.get(kMan)->navigation.nav_com);
}

// Refusal skips just the charge and its flash; the man acts otherwise as if he had planted. Under
// npatch his own and allied buildings are refused, while under the stock rules even his own
// building takes the charge.
TEST(C4Sabotage, RefusedChargeStillDropsTheTargetRearmsAndScattersAway) {
  struct Case {
    std::string name;
    bool selling;
    bool invulnerable;
    bool npatch;
    InternedId owner;
    bool refused;
  };
  const std::vector<Case> cases{
      {"selling", true, false, false, kBlue, true},        {"invulnerable", false, true, false, kBlue, true},
      {"npatch, own", false, false, true, kRed, true},     {"npatch, ally", false, false, true, kGrey, true},
      {"npatch, enemy", false, false, true, kBlue, false}, {"own, stock rules", false, false, false, kRed, false},
  };
  for (const Case& c : cases) {
    C4Building f;
    f.fake.allies.insert({kRed.value, kGrey.value});
    f.fake.invulnerable_now = c.invulnerable;
    f.rules.npatch_plays = c.npatch;
    GameEntity* b = f.world.substrate.store.get_mut(kBuilding);
    b->owner = c.owner;
    // Selling is recognised while it is still queued, not only once it is the current mission.
    if (c.selling) b->mission.queued = bi::kMissionSelling;
    ASSERT_EQ(f.sabotage(), StepResult<EntryOutcome>(kEnded)) << c.name;
    EXPECT_EQ(f.get(kBuilding)->building->pending_c4_detonation.pending.has_value(), !c.refused) << c.name;
    const Lines tail{"uncloak 7", "apply", "rearm 7", "apply", "scatter 7 from 640,896", "apply"};
    EXPECT_EQ(f.fake.log,
              joined({{"tag 50 event 1 source 7", "apply"}, c.refused ? Lines{} : Lines{"flash 50 45 at 44"}, tail}))
        << c.name;
    EXPECT_FALSE(f.get(kMan)->navigation.nav_com) << c.name;
  }
}

// The building has to be looked up again after the tag event. When it is gone the arrival simply
// continues, and the man keeps his target.
TEST(C4Sabotage, ABuildingGoneAfterItsTagEventLeavesTheArrivalGoingOn) {
  C4Building f;
  f.fake.vanishes_on_tag = kBuilding;
  EXPECT_EQ(f.sabotage(), StepResult<EntryOutcome>(kGoOn));
  EXPECT_EQ(f.fake.log, (Lines{"tag 50 event 1 source 7", "apply"}));
  EXPECT_TRUE(f.get(kMan)->navigation.nav_com);
}

// No building is added: the target is the man's own cell, which is what makes the arrival a cell
// sabotage.
struct C4Cell : Fixture {
  C4Cell() {
    GameEntity& m = man("Blaster");
    m.mission.current = bi::kMissionSabotage;
    m.navigation.nav_com = NavTargetRef::cell(kAt.x, kAt.y);
  }
};

// The first blast names the man as its source and the other two name nobody. Between them he
// stops, scatters and has mission 2 queued. If his target cell is water, he is marked once more
// before the second blast. The arrival then goes on.
TEST(C4Sabotage, CellSabotageBlastsThreeTimesOnlyTheFirstCredited) {
  for (const bool water : {false, true}) {
    C4Cell f;
    f.fake.water = water;
    ASSERT_EQ(f.sabotage(), StepResult<EntryOutcome>(kGoOn));
    Lines expected{"blast 640,896,0 by 7", "apply", "stop 7", "apply", "scatter 7 from 640,640,0", "apply",
                   "queue mission 7 2",    "apply"};
    if (water) expected.push_back("mark 7");
    expected.insert(expected.end(), {"blast 640,896,0", "apply", "blast 640,896,0", "apply", "mark 7"});
    EXPECT_EQ(f.fake.log, expected) << water;
  }
}

// Facings are rounded to the nearest of eight directions, 0x2000 apart: add 0x1000 and keep the
// top three bits. 0x0FFF becomes 0x1FFF and stays north, 0x1000 becomes 0x2000 and turns
// north-east, and 0xF800 wraps round to 0x0800, which is north again. North-east is one cell right
// and one up: 640 + 256 and 896 - 256.
TEST(C4Sabotage, CellScatterSourceIsOneCellAheadOfTheBodyFacing) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases{
      {0x0000, "640,640,0"},  {0x2000, "896,640,0"},  {0x4000, "896,896,0"}, {0x6000, "896,1152,0"},
      {0x8000, "640,1152,0"}, {0xA000, "384,1152,0"}, {0xC000, "384,896,0"}, {0xE000, "384,640,0"},
      {0xF800, "640,640,0"},  {0x0FFF, "640,640,0"},  {0x1000, "896,640,0"},
  };
  for (const auto& [facing, source] : cases) {
    C4Cell f;
    f.world.substrate.store.get_mut(kMan)->body_facing.current = facing;
    ASSERT_TRUE(f.sabotage());
    // Index 4 is the scatter line, after the first blast, the stop and the "apply" line of each.
    EXPECT_EQ(f.fake.log[4], "scatter 7 from " + source) << facing;
  }
}

// The third blast still falls although the man is gone, so his position must be kept from before
// and not read from the store. The closing mark is skipped, as there is no one left to mark.
TEST(C4Sabotage, ASaboteurKilledByALaterBlastEndsTheArrival) {
  C4Cell f;
  f.fake.killing_blast = 2;
  ASSERT_EQ(f.sabotage(), StepResult<EntryOutcome>(kEnded));
  // The last blast falls where it stood last.
  EXPECT_EQ(f.fake.log, (Lines{"blast 640,896,0 by 7", "apply", "stop 7", "apply", "scatter 7 from 640,640,0", "apply",
                               "queue mission 7 2", "apply", "blast 640,896,0", "apply", "blast 640,896,0", "apply"}));
}

// Stop, scatter and mission queue all need a living man, so they are left out once the first blast
// has removed him, yet the remaining two blasts still go off at his last position.
TEST(C4Sabotage, ASaboteurKilledByItsOwnBlastSkipsItsStopAndEndsTheArrival) {
  C4Cell f;
  f.fake.killing_blast = 1;
  ASSERT_EQ(f.sabotage(), StepResult<EntryOutcome>(kEnded));
  EXPECT_EQ(f.fake.log,
            (Lines{"blast 640,896,0 by 7", "apply", "blast 640,896,0", "apply", "blast 640,896,0", "apply"}));
}

}  // namespace
