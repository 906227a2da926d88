// The road of an object out of the world, through the composition root: its
// uninit expires every reference to it in the frame it dies, takes it off the
// map and queues it; the frame's pending-delete drain removes it. Limbo and
// reveal put an object back where it stood.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "clear_field_support.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/theater_test_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/expiry_listeners.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/pending_delete_drain.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/projectile_expiry.h"
#include "sim/lifecycle/targeting.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/vision_and_triggers.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "sim/world_movers/movement_wiring.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using packed_test::Bytes;
using sim::components::NavTargetRef;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace lifecycle = sim::world::lifecycle;

// The three ids run consecutively, and one loop below relies on that: counting from kVictim to
// kBystander visits exactly these three tanks.
constexpr std::uint64_t kVictim = 3;
constexpr std::uint64_t kHunter = 4;
constexpr std::uint64_t kBystander = 5;

// A clear 16 × 16 field of one theater tile.
class ObjectLifecycleTest : public clear_field::ClearFieldTest {
 protected:
  // The base fixture has to be set up first, because the theater files and the map are written
  // through it. The rules are filled in while the set is still mutable and only then stored as a
  // shared const pointer, so each match built in a test reads the same unchanging types.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    const std::string cells = clear_cells(16);
    loose("field.map", "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + cells);
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8).combat.sight = 14;
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 125, 4).combat.sight = -3;
    rules_ = rules;
  }

  // The seed is fixed at 7, so two matches built in one test start alike and their state hashes
  // can be compared. A failed build records a non-fatal failure and returns null, which is why the
  // tests check the pointer before touching the world.
  std::unique_ptr<sim::match::Match> build() {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    return built ? std::move(*built) : nullptr;
  }

  // Placing the vehicle and joining logic are two separate steps. Without the join, the later
  // checks that uninit ends the logic membership would pass without showing anything. The strength
  // of 300 equals the one ROVER is given in the rules.
  static void add_tank(sim::match::Match& match, std::uint64_t id, Cell at) {
    FrameInputs inputs{match.rules(), {}, 0, {}};
    wall_field::add_vehicle(match.world(), inputs, match.movement(), id, at, "ROVER", 300,
                            rules::locomotor_type::LocomotorKind::Drive);
    match.world().logic.join(id);
  }

  // The hunter holds the victim every way the store keeps a reference: its
  // attack target, a radio contact, its queued and listed destinations, the
  // object it is about to enter and its spawn owner. The bystander holds a
  // tank that stays.
  static void hold_victim(Simulation& world) {
    // Both the hunter and the bystander must already be stored, since the looked-up pointers are
    // dereferenced unchecked. The victim itself is named only by id here.
    auto& hunter = *world.substrate.store.get_mut(kHunter);
    hunter.attack_target.target = sim::combat::attack_target::EntityTarget{kVictim};
    // The victim takes slot 0 and the bystander slot 1, so that a test can tell a blanked slot
    // from an erased one: after the expiry the list is still two long, with slot 0 empty and the
    // bystander still in slot 1.
    hunter.seldom->radio_contacts.write().slots = {kVictim, kBystander};
    hunter.navigation.push_nav_queue_front(NavTargetRef::object(kVictim));
    // This is pushed to the front as well, so the queue reads cell (9, 9), then the victim.
    // Dropping the victim must leave one entry, and the cell must still be at index 0.
    hunter.navigation.push_nav_queue_front(NavTargetRef::cell(9, 9));
    hunter.navigation.queue_nav_list(NavTargetRef::object(kVictim), false);
    hunter.pending_entry.id = kVictim;
    hunter.seldom->spawn_owner_id.id = kVictim;
    auto& bystander = *world.substrate.store.get_mut(kBystander);
    bystander.attack_target.target = sim::combat::attack_target::EntityTarget{kHunter};
    bystander.seldom->radio_contacts.write().slots = {kVictim};
  }

  // Runs the uninit through the match's own movement module, with inputs built for this one call.
  // It does not advance the frame, so a caller can look at the world between the death and the
  // drain.
  static void uninit(sim::match::Match& match, std::uint64_t id) {
    FrameInputs inputs{match.rules(), {}, 0, {}};
    match.movement().uninit(match.world(), inputs, id);
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

// Checks the two stages apart. After uninit alone the object is still stored but detached from
// everything; only the following advance removes it from the store.
TEST_F(ObjectLifecycleTest, AKilledObjectLeavesThroughUninitExpiryAndTheDeferredDelete) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  add_tank(*match, kVictim, {3, 3});
  add_tank(*match, kHunter, {6, 6});
  add_tank(*match, kBystander, {9, 3});
  hold_victim(world);
  // Makes sure the cell mark is there beforehand, so that finding it gone after uninit shows a
  // real change.
  ASSERT_TRUE(world.substrate.store.get(kVictim)->lifecycle.cell_marked);

  uninit(*match, kVictim);

  // In the frame it dies: still stored, but off the map, out of logic, dying
  // and queued; nothing names it any more.
  const auto* victim = world.substrate.store.get(kVictim);
  // The pointer is fetched again after uninit and must not be null: other code may still look the
  // object up by id during the frame in which it dies.
  ASSERT_NE(victim, nullptr);
  EXPECT_FALSE(victim->lifecycle.object_alive);
  EXPECT_TRUE(victim->lifecycle.in_limbo);
  EXPECT_FALSE(victim->lifecycle.cell_marked);
  EXPECT_TRUE(victim->death.dying);
  EXPECT_FALSE(world.logic.membership(kVictim).has_value());
  EXPECT_TRUE(lifecycle::object_is_pending_delete(world, kVictim));
  const auto& hunter = *world.substrate.store.get(kHunter);
  EXPECT_FALSE(hunter.attack_target.target.has_value());
  EXPECT_EQ(hunter.seldom->radio_contacts->slots,
            (std::vector<std::optional<std::uint64_t>>{std::nullopt, kBystander}));
  EXPECT_EQ(hunter.navigation.nav_queue().size(), 1u);
  EXPECT_TRUE(hunter.navigation.nav_queue()[0].same_pointer(NavTargetRef::cell(9, 9)));
  EXPECT_TRUE(hunter.navigation.nav_list().empty());
  EXPECT_FALSE(hunter.pending_entry.id.has_value());
  EXPECT_FALSE(hunter.seldom->spawn_owner_id.id.has_value());
  const auto& bystander = *world.substrate.store.get(kBystander);
  EXPECT_EQ(bystander.attack_target.target,
            std::optional<sim::combat::attack_target::TargetKind>(sim::combat::attack_target::EntityTarget{kHunter}));
  // The bystander's only contact was the victim. The loop accepts either an empty list or blanked
  // slots, as long as none of them names the victim.
  for (const auto& slot : bystander.seldom->radio_contacts->slots) EXPECT_NE(slot, kVictim);

  // A second uninit queues a second ticket, which the drain finishes with
  // nothing left to remove.
  uninit(*match, kVictim);
  // Queueing does not merge tickets for the same id, so the count goes from one to two. The drain
  // therefore has to cope with a ticket whose object an earlier ticket in the same pass has
  // already removed.
  EXPECT_EQ(world.substrate.pending_delete.size(), 2u);

  // The frame's drain removes it; the others stay.
  auto ran = match->advance();
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_FALSE(world.substrate.store.contains(kVictim));
  EXPECT_TRUE(world.substrate.store.contains(kHunter));
  EXPECT_TRUE(world.substrate.store.contains(kBystander));
  EXPECT_TRUE(world.substrate.pending_delete.empty());
  EXPECT_FALSE(lifecycle::object_is_pending_delete(world, kVictim));
}

// Takes note of the objects that leave their teams.
class TeamLog final : public sim::match::open_questions::OpenTriggers {
 public:
  // Keeps every id in call order, repeats included, so the test can check both that a departure
  // was reported and that no other object was reported.
  void team_remove_member(Simulation&, std::uint64_t id) override { left.push_back(id); }
  std::vector<std::uint64_t> left;
};

// Beyond targets and radio contacts: the selection, the team, the rarer
// references a holder keeps (base-defence archive, attached particle
// systems, ammunition dock, mega mission, followed unit, lift, drop credit,
// distributed fire) and a lost target's shortened passive scan.
TEST_F(ObjectLifecycleTest, EveryOtherReferenceToADeadObjectGoesInTheFrameItDies) {
  using sim::combat::attack_target::CellTarget;
  using sim::combat::attack_target::EntityTarget;
  using sim::combat::attack_target::TargetKind;
  auto match = build();
  ASSERT_NE(match, nullptr);
  TeamLog teams;
  // The log has to be in place before uninit, because it notes only the departures that are
  // reported to it while installed.
  match->override_roles({.frame = {.triggers = &teams}});
  Simulation& world = match->world();
  add_tank(*match, kVictim, {3, 4});
  add_tank(*match, kHunter, {6, 6});
  add_tank(*match, kBystander, {9, 3});
  world.substrate.store.get_mut(kVictim)->seldom->selection = true;
  // The scan timers below start from this frame, and the time left is read against the same value.
  // That works because nothing advances the match in between.
  const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
  {
    auto& h = *world.substrate.store.get_mut(kHunter);
    h.attack_target.target = EntityTarget{kVictim};
    auto& s = *h.seldom;
    s.base_defense_response.archive_target = EntityTarget{kVictim};
    s.fire_particle_system.write().id = kVictim;
    s.damage_smoke_system_id.write().id = kVictim;
    // Only the dock refers to the victim. The count of 1 out of 2 is there to show that the rest
    // of the ammunition record survives when the dock is cleared.
    s.ammo = sim::ammo::TechnoAmmo{.current = 1, .max = 2, .dock = kVictim};
    s.mega_mission.target = EntityTarget{kVictim};
    // The destination is a living tank, yet it does not survive the loss of the target: it is
    // replaced by cell (3, 4), where the victim stood. The bystander's mission below has the
    // victim as destination and no target, and there the destination is simply cleared.
    s.mega_mission.destination = EntityTarget{kBystander};
    s.unit_follower = kVictim;
    s.drop_credit.manipulated_by = kVictim;
    // The victim comes second so that its removal can be told from blanking. The history ends one
    // entry long, unlike the radio contacts, whose slots keep their places.
    s.distributed_fire.write().history = {EntityTarget{kBystander}, EntityTarget{kVictim}};
    h.lift.write().target = kVictim;
    // The lift is recorded on both sides: the hunter names the victim as its target and the victim
    // names the hunter as its source. Uninit must clear both, the one on the dying object
    // included.
    world.substrate.store.get_mut(kVictim)->lift.write().source = kHunter;
    // The bystander keeps a mega mission whose destination alone dies.
    world.substrate.store.get_mut(kBystander)->seldom->mega_mission.destination = EntityTarget{kVictim};
    world.substrate.store.get_mut(kBystander)->attack_target.target = EntityTarget{kVictim};
  }
  // A lost target with more than 10 frames to its next scan looks again
  // within 4 to 8; one with 10 or fewer is left alone.
  world.substrate.store.passive_scan_mut(kHunter)->timer = sim::timer::CdTimer::started(frame, 100);
  // Ten frames is the boundary case. With exactly 10 left the timer must stay as it is, while the
  // hunter's 100 is well past the limit and gets shortened.
  world.substrate.store.passive_scan_mut(kBystander)->timer = sim::timer::CdTimer::started(frame, 10);
  // A house that lost the object to a capture.
  const auto loser = world.interner.intern("Loser");
  auto added = sim::house::add_house(world, sim::house::HouseState::fresh(loser, 0, std::nullopt, false, 0, 1));
  ASSERT_TRUE(added);
  (*added)->lost_building = kVictim;

  // All the references are cleared by this one call. No frame is advanced afterwards, so
  // everything checked below already holds within the frame of the death.
  uninit(*match, kVictim);
  EXPECT_FALSE(world.houses.get(loser)->lost_building.has_value());

  const auto& victim = *world.substrate.store.get(kVictim);
  EXPECT_FALSE(victim.seldom->selection);
  EXPECT_TRUE(victim.seldom->kill_record.destruction_recorded);
  EXPECT_FALSE(victim.lift->source.has_value());
  ASSERT_FALSE(teams.left.empty());
  // The same departure may be reported more than once, so the test asks that the log is not empty
  // and that every entry is the victim, not that there is exactly one entry.
  EXPECT_TRUE(std::ranges::all_of(teams.left, [](std::uint64_t id) { return id == kVictim; }));
  const auto& h = *world.substrate.store.get(kHunter);
  const auto& s = *h.seldom;
  EXPECT_FALSE(h.attack_target.target.has_value());
  EXPECT_FALSE(s.base_defense_response.archive_target.has_value());
  EXPECT_FALSE(s.fire_particle_system->id.has_value());
  EXPECT_FALSE(s.damage_smoke_system_id->id.has_value());
  ASSERT_TRUE(s.ammo.has_value());
  EXPECT_FALSE(s.ammo->dock.has_value());
  EXPECT_EQ(s.ammo->current, 1);
  // The mega mission heads for the cell its target stood on.
  EXPECT_FALSE(s.mega_mission.target.has_value());
  EXPECT_EQ(s.mega_mission.destination, std::optional<TargetKind>(CellTarget{3, 4}));
  EXPECT_FALSE(s.unit_follower.has_value());
  EXPECT_FALSE(s.drop_credit.manipulated_by.has_value());
  EXPECT_EQ(s.distributed_fire->history, (std::vector<std::optional<TargetKind>>{EntityTarget{kBystander}}));
  EXPECT_FALSE(h.lift->target.has_value());
  // The shortened delay is checked as a range because the test does not fix which value from 4 to
  // 8 is picked. The old value of 100 would fail the upper bound.
  const std::int32_t left = world.substrate.store.passive_scan(kHunter)->timer.time_left(frame);
  EXPECT_GE(left, 4);
  EXPECT_LE(left, 8);
  const auto& b = *world.substrate.store.get(kBystander);
  EXPECT_FALSE(b.attack_target.target.has_value());
  EXPECT_FALSE(b.seldom->mega_mission.destination.has_value());
  EXPECT_EQ(world.substrate.store.passive_scan(kBystander)->timer, sim::timer::CdTimer::started(frame, 10));
  // The index saw every one of those references.
  for (std::uint64_t id = kVictim; id <= kBystander; ++id) {
    // Compares the index with a direct question to every object. A reference that was changed
    // without the index noticing would show up here as a missing or surplus listener, and a
    // missing one would keep a dead id.
    EXPECT_EQ(world.expiry_listeners.reached_by(world, id), lifecycle::ExpiryListeners::asked_of_every(world, id));
  }
}

// Projectiles in flight hear of a dying target and firer through the same
// index: one flying at it aims at the cell it stood on, one it fired forgets
// its source, one aimed at a cell flies on.
TEST_F(ObjectLifecycleTest, ProjectilesLetGoOfADeadTargetAndFirer) {
  namespace projectile = sim::projectile;
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  add_tank(*match, kVictim, {3, 4});
  add_tank(*match, kHunter, {6, 6});
  // Puts a projectile straight into the table with nothing but its id, source and target set,
  // which is all the expiry path is tested on here.
  const auto shoot = [&](std::uint64_t id, std::uint64_t source, projectile::ProjectileTarget target) {
    projectile::Projectile shot;
    shot.id = id;
    shot.source_id = source;
    shot.target = target;
    world.substrate.projectiles.insert(shot);
  };
  // Each shot covers one relation to the victim: 60 flies at it, 61 was fired by it, and 62 has
  // nothing to do with it and must come through unchanged.
  shoot(60, kHunter, projectile::EntityTarget{kVictim});
  shoot(61, kVictim, projectile::EntityTarget{kHunter});
  shoot(62, kHunter, projectile::CellTarget{7, 7});
  // The dying object is itself a listener and comes first, followed by the two projectiles that
  // name it, in id order. Shot 62 is absent, since neither its source nor its target is the
  // victim.
  ASSERT_EQ(world.expiry_listeners.reached_by(world, kVictim),
            (std::vector<lifecycle::Listener>{{kVictim, lifecycle::ObjectKind::Entity},
                                              {60, lifecycle::ObjectKind::Projectile},
                                              {61, lifecycle::ObjectKind::Projectile}}));

  uninit(*match, kVictim);

  const auto& shots = world.substrate.projectiles.iter();
  EXPECT_EQ(shots.at(60).target, projectile::ProjectileTarget(projectile::CellTarget{3, 4}));
  EXPECT_EQ(shots.at(60).source_id, kHunter);
  // Zero stands for no source here. The shot keeps its own target, so losing the firer does not
  // disturb the aim.
  EXPECT_EQ(shots.at(61).source_id, 0u);
  EXPECT_EQ(shots.at(61).target, projectile::ProjectileTarget(projectile::EntityTarget{kHunter}));
  EXPECT_EQ(shots.at(62).target, projectile::ProjectileTarget(projectile::CellTarget{7, 7}));
  for (const std::uint64_t id : {kVictim, kHunter}) {
    EXPECT_EQ(world.expiry_listeners.reached_by(world, id), lifecycle::ExpiryListeners::asked_of_every(world, id));
  }

  // Where a lost target leaves a projectile's aim.
  struct Case {
    Cell at;
    std::uint32_t set_up_depth;
    projectile::ProjectileTarget aim;
  };
  // The aim depends on the position and the set-up depth. Cell (5, 9) at depth 0 gives that cell,
  // but the same cell at depth 1 gives no target. Cell (0, 0) counts as no position, and column
  // 300 lies off the 16 by 16 map and gives the dummy cell.
  const Case cases[] = {
      {{5, 9}, 0, projectile::CellTarget{5, 9}},
      {{0, 0}, 0, projectile::NoTarget{}},
      {{5, 9}, 1, projectile::NoTarget{}},
      {{300, 9}, 0, projectile::DummyCellTarget{}},
  };
  lifecycle::UninitContext context{.rules = &match->rules()};
  for (const Case& c : cases) {
    // The stored coordinates are overwritten directly, without moving the tank on the map. This is
    // enough because the call under test works out the aim from the stored position.
    auto& hunter = *world.substrate.store.get_mut(kHunter);
    hunter.position.rx = static_cast<std::uint16_t>(c.at.first);
    hunter.position.ry = static_cast<std::uint16_t>(c.at.second);
    world.scenario_init_depth = c.set_up_depth;
    EXPECT_EQ(lifecycle::projectile_lost_target(world, kHunter, context), c.aim) << c.at.first << "," << c.at.second;
  }
  // The depth goes back to 0 first. Otherwise the missing id would give no target merely because
  // of the depth, and the check would not show how an unknown object is handled.
  world.scenario_init_depth = 0;
  EXPECT_EQ(lifecycle::projectile_lost_target(world, 99, context),
            projectile::ProjectileTarget(projectile::NoTarget{}));
}

// The drain goes by the object's alive flag, not by the ticket alone. A ticket for a live object
// stays queued over the frame, and it takes effect on the first advance after the flag is cleared
// again, without a second uninit.
TEST_F(ObjectLifecycleTest, AnObjectKeptInTheWorldAfterAllStaysQueuedAndStored) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  add_tank(*match, kVictim, {3, 3});
  uninit(*match, kVictim);
  // The damage commit keeps it after all.
  world.substrate.store.get_mut(kVictim)->lifecycle.object_alive = true;
  ASSERT_TRUE(match->advance());
  EXPECT_TRUE(world.substrate.store.contains(kVictim));
  EXPECT_TRUE(lifecycle::object_is_pending_delete(world, kVictim));
  world.substrate.store.get_mut(kVictim)->lifecycle.object_alive = false;
  ASSERT_TRUE(match->advance());
  EXPECT_FALSE(world.substrate.store.contains(kVictim));
  EXPECT_TRUE(world.substrate.pending_delete.empty());
}

// A disk laser ticket whose shot is gone from the table fails the frame;
// the rest of the queue is still drained.
TEST_F(ObjectLifecycleTest, AQueuedDiskLaserMissingFromItsTableFailsTheFrame) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  add_tank(*match, kVictim, {3, 3});
  // The laser ticket is queued ahead of the victim's. That order matters: the victim's removal
  // further down proves that the drain went on past the failing ticket.
  world.substrate.pending_delete.append({lifecycle::DeferredDeleteKind::DiskLaser, 42});
  uninit(*match, kVictim);
  const auto ran = match->advance();
  // Advance reports the failure only as its result. The queue is empty afterwards, so the bad
  // ticket is dropped and not tried again on the next frame.
  ASSERT_FALSE(ran);
  EXPECT_NE(ran.error().message().find("a queued disk laser deletion names shot 42, which the table does not hold"),
            std::string::npos)
      << ran.error().message();
  EXPECT_FALSE(world.substrate.store.contains(kVictim));
  EXPECT_TRUE(world.substrate.pending_delete.empty());
}

TEST_F(ObjectLifecycleTest, AVehicleTakesItsPassengersWithItWhenItIsRemoved) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  add_tank(*match, kVictim, {3, 3});
  add_tank(*match, kHunter, {6, 6});
  add_tank(*match, kBystander, {9, 3});
  // The ride is recorded on both sides, in the transport's cargo list and in the passenger's own
  // role. The test writes both by hand so that they agree, as uninit has to undo the two together.
  sim::passenger::Transport hold;
  hold.cargo.passengers = {kHunter};
  world.substrate.store.get_mut(kVictim)->passenger_role_mut().role = hold;
  world.substrate.store.get_mut(kHunter)->passenger_role_mut().role = sim::passenger::Inside{kVictim, false};
  world.substrate.store.get_mut(kBystander)->attack_target.target = sim::combat::attack_target::EntityTarget{kHunter};
  // It dies: the passenger's ride ends with it.
  world.substrate.store.get_mut(kVictim)->health.current = 0;

  uninit(*match, kVictim);
  // The passenger's role is cleared during uninit, but the passenger is still stored at this
  // point, as the lookup requires. It leaves the store in the advance that follows.
  EXPECT_TRUE(std::holds_alternative<sim::passenger::NoRole>(world.substrate.store.get(kHunter)->passenger_role->role));
  ASSERT_TRUE(match->advance());

  EXPECT_FALSE(world.substrate.store.contains(kVictim));
  EXPECT_FALSE(world.substrate.store.contains(kHunter));
  // The bystander aimed at the passenger, not at the vehicle. Its target being cleared shows that
  // a passenger removed with its transport also has its references expired, and is not just erased
  // from the store.
  EXPECT_FALSE(world.substrate.store.get(kBystander)->attack_target.target.has_value());
  EXPECT_FALSE(world.logic.membership(kHunter).has_value());
}

TEST_F(ObjectLifecycleTest, AVoxelAnimationLeavesThroughTheSameRoad) {
  // The piece lives in the voxel animation table, not in the entity store, so its id must differ
  // from those of the tanks. The hunter still targets it as an ordinary entity id, which shows
  // that expiry works across the two tables.
  constexpr std::uint64_t kPiece = 20;
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  add_tank(*match, kHunter, {6, 6});
  sim::voxel_anim::VoxelAnimObject piece;
  piece.stable_id = kPiece;
  piece.lifecycle.object_alive = true;
  world.substrate.voxel_anims.insert(piece);
  world.substrate.store.get_mut(kHunter)->attack_target.target = sim::combat::attack_target::EntityTarget{kPiece};

  // This context carries the rules alone and no mark host. That is enough for an object which was
  // never marked on a cell.
  lifecycle::UninitContext context{.rules = &match->rules()};
  lifecycle::uninit_with_context(world, kPiece, context);
  EXPECT_FALSE(world.substrate.store.get(kHunter)->attack_target.target.has_value());
  ASSERT_NE(world.substrate.voxel_anims.get(kPiece), nullptr);
  EXPECT_FALSE(world.substrate.voxel_anims.get(kPiece)->lifecycle.object_alive);
  EXPECT_TRUE(lifecycle::object_is_pending_delete(world, kPiece));
  ASSERT_TRUE(match->advance());
  EXPECT_FALSE(world.substrate.voxel_anims.contains_key(kPiece));
  EXPECT_TRUE(world.substrate.store.contains(kHunter));
  // An id that names nothing queues nothing.
  lifecycle::uninit_with_context(world, 77, context);
  EXPECT_TRUE(world.substrate.pending_delete.empty());
}

TEST_F(ObjectLifecycleTest, LimboAndRevealRoundTrip) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  add_tank(*match, kVictim, {3, 3});
  // The hash of the placed state is the yardstick for the round trip: it must differ while the
  // object is in limbo and be equal again after the reveal.
  const std::uint64_t placed = world.state_hash();
  // The request has to be taken while the object still stands on the map, since it records the
  // placement that the last reveal goes back to. An unknown id gives no request.
  const auto standing = lifecycle::current_reveal_request(world, kVictim);
  ASSERT_TRUE(standing.has_value());
  EXPECT_FALSE(lifecycle::current_reveal_request(world, 99).has_value());

  FrameInputs inputs{match->rules(), {}, 0, {}};
  sim::world::movement_wiring::WorldModuleServices services(world, inputs, match->movement());
  // The mark host is passed in because limbo takes the object's mark off its cell and the reveal
  // puts it back, and both are checked below.
  lifecycle::UninitContext context{.rules = &match->rules(), .marks = &services.foot_mark_host()};
  ASSERT_TRUE(lifecycle::techno_limbo_with_context(world, kVictim, context));
  EXPECT_EQ(context.mode, 1);
  const auto& limboed = *world.substrate.store.get(kVictim);
  EXPECT_TRUE(limboed.lifecycle.in_limbo);
  EXPECT_FALSE(limboed.lifecycle.cell_marked);
  EXPECT_TRUE(limboed.lifecycle.object_alive);
  EXPECT_FALSE(world.logic.membership(kVictim).has_value());
  EXPECT_NE(world.state_hash(), placed);
  // Limbo twice is refused.
  EXPECT_FALSE(lifecycle::techno_limbo_with_context(world, kVictim, context));

  // Mode 0 and mode 1 leave it in limbo; mode 1 takes the position.
  auto elsewhere = *standing;
  // Only the copy is moved to column 7. The original request keeps the old column, 3, for the
  // final reveal.
  elsewhere.position.rx = 7;
  elsewhere.unlimbo_mode = 0;
  EXPECT_EQ(lifecycle::entity_reveal(world, kVictim, elsewhere, context),
            lifecycle::RevealOutcome{lifecycle::Refused{1}});
  elsewhere.unlimbo_mode = 1;
  EXPECT_EQ(lifecycle::entity_reveal(world, kVictim, elsewhere, context),
            lifecycle::RevealOutcome{lifecycle::Refused{2}});
  // The second attempt was refused, yet it did write the position. A refused reveal therefore does
  // not guarantee that the object is unchanged.
  EXPECT_EQ(world.substrate.store.get(kVictim)->position.rx, 7);
  EXPECT_TRUE(world.substrate.store.get(kVictim)->lifecycle.in_limbo);
  // The refusals carry different numbers: 0 for an id that is not stored, 1 for mode 0 and 2 for
  // mode 1. The outcomes are compared whole, so a refusal for another reason would fail the test.
  EXPECT_EQ(lifecycle::entity_reveal(world, 99, *standing, context), lifecycle::RevealOutcome{lifecycle::Refused{0}});

  // Revealed where it stood, it is back as it was.
  EXPECT_EQ(lifecycle::entity_reveal(world, kVictim, *standing, context),
            lifecycle::RevealOutcome{lifecycle::Revealed{1}});
  const auto& revealed = *world.substrate.store.get(kVictim);
  EXPECT_FALSE(revealed.lifecycle.in_limbo);
  EXPECT_TRUE(revealed.lifecycle.cell_marked);
  EXPECT_TRUE(world.logic.membership(kVictim).has_value());
  // Equal hashes mean more than a cleared limbo flag: the column, moved to 7 above, is back at 3,
  // and whatever else limbo changed in the hashed state has been restored too.
  EXPECT_EQ(world.state_hash(), placed);
  // Revealing an object that is already on the map is an outcome of its own, kept apart from the
  // numbered refusals.
  EXPECT_EQ(lifecycle::entity_reveal(world, kVictim, *standing, context),
            lifecycle::RevealOutcome{lifecycle::NotInLimbo{}});
}

TEST_F(ObjectLifecycleTest, AConstructedObjectWaitsInLimboThenRevealsDiesAndLeaves) {
  namespace construction = sim::world::world_spawn::construction;
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  const construction::Placement at{.cell_x = 4, .cell_y = 5, .z = 0, .facing = 0x40};
  const auto rng = world.scenario_rng.state();

  // Without the admitted native-id cursor construction is an error, not a
  // stop.
  world.native_unique_ids.reset();
  // The failure comes back as an error in the result, and the world stays usable: the same call
  // succeeds below once the cursor is set.
  auto refused = construction::construct_object_limbo_at_height(world, "ROVER", "Neutral", at, match->rules());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("native-ID cursor"), std::string::npos) << refused.error().message();

  world.native_unique_ids = sim::native_identity::NativeUniqueIdCursor{};
  // Both values are read after the refused construction, not before it. That call has already
  // drawn from the random stream, as the inequality below shows, so earlier values would be the
  // wrong baseline for the checks that follow.
  const auto next_id = world.substrate.next_stable_object_id;
  const auto drawn = world.scenario_rng.state();
  EXPECT_NE(drawn, rng);
  // An unknown type builds nothing and draws nothing.
  auto unknown = construction::construct_object_limbo_at_height(world, "NOSUCH", "Neutral", at, match->rules());
  // There are two levels of result here. An unknown type is a success that holds no id, whereas
  // the missing cursor was an error, so a caller has to check both before using the id.
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->has_value());
  EXPECT_EQ(world.scenario_rng.state(), drawn);
  EXPECT_EQ(world.substrate.next_stable_object_id, next_id);
  EXPECT_EQ(world.native_unique_ids->value, 0);

  struct Case {
    std::string_view type;
    std::uint16_t sight;
    bool voxel;
  };
  std::vector<std::uint64_t> built;
  for (const Case c : {Case{"ROVER", 10, true}, Case{"TROOPER", 0, false}}) {
    auto made = construction::construct_object_limbo_at_height(world, c.type, "Neutral", at, match->rules());
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_TRUE(made->has_value()) << c.type;
    const auto& e = *world.substrate.store.get(**made);
    EXPECT_TRUE(e.lifecycle.in_limbo) << c.type;
    EXPECT_TRUE(e.lifecycle.object_alive) << c.type;
    // The placement asked for cell (4, 5), but the position stays (0, 0) while the object waits in
    // limbo. The coordinates are set only by the reveal further down.
    EXPECT_EQ(std::pair(e.position.rx, e.position.ry), (std::pair<std::uint16_t, std::uint16_t>{0, 0})) << c.type;
    EXPECT_EQ(e.is_voxel, c.voxel) << c.type;
    built.push_back(**made);
  }
  // Each object built takes one stable id and one step of the native cursor. The unknown type took
  // neither, so the ids follow on without a gap and the cursor stands at 2.
  EXPECT_EQ(built, (std::vector<std::uint64_t>{next_id, next_id + 1}));
  EXPECT_EQ(world.native_unique_ids->value, 2);
  // The frame's object pass reports the spawns and clears the latch.
  auto spawned = match->advance();
  ASSERT_TRUE(spawned) << spawned.error().message();
  EXPECT_TRUE(spawned->master.spawned_entities);
  auto quiet = match->advance();
  ASSERT_TRUE(quiet) << quiet.error().message();
  EXPECT_FALSE(quiet->master.spawned_entities);
  FrameInputs inputs{match->rules(), {}, 0, {}};

  // Revealed at its placement it takes its turns; killed it leaves at the
  // frame's end.
  sim::world::movement_wiring::WorldModuleServices services(world, inputs, match->movement());
  lifecycle::UninitContext context{.rules = &match->rules(), .marks = &services.foot_mark_host()};
  lifecycle::RevealRequest request;
  // The test copies the placement into the request itself, as the constructed object does not
  // carry it. The other fields keep their defaults.
  request.position.rx = at.cell_x;
  request.position.ry = at.cell_y;
  EXPECT_EQ(lifecycle::entity_reveal(world, built[0], request, context),
            lifecycle::RevealOutcome{lifecycle::Revealed{1}});
  EXPECT_TRUE(world.substrate.store.get(built[0])->lifecycle.cell_marked);
  uninit(*match, built[0]);
  ASSERT_TRUE(match->advance());
  EXPECT_FALSE(world.substrate.store.contains(built[0]));
  // The second object was never revealed or uninited. Being in limbo does not get an object
  // removed; only a queued ticket does.
  EXPECT_TRUE(world.substrate.store.contains(built[1]));

  // A world whose stored ids ran ahead of the counter hands out a fresh id.
  add_tank(*match, 40, {9, 9});
  auto after = construction::construct_object_limbo_at_height(world, "ROVER", "Neutral", at, match->rules());
  ASSERT_TRUE(after && after->has_value());
  // The tank was stored as 40 without going through the counter, so the counter lags behind. The
  // next id is one past the highest stored one, 40 + 1 = 41, and cannot collide with it.
  EXPECT_EQ(**after, 41u);
}

TEST_F(ObjectLifecycleTest, EveryEntityTargetingAnObjectOrACellLetsGoOfIt) {
  using sim::combat::attack_target::CellTarget;
  using sim::combat::attack_target::EntityTarget;
  using sim::combat::attack_target::TargetKind;
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  struct Holder {
    std::uint64_t id;
    TargetKind target;
  };
  // Cells off the map have no fixed index and count as one cell.
  const Holder holders[] = {{3, EntityTarget{9}},
                            {4, CellTarget{4, 4}},
                            {5, CellTarget{5, 4}},
                            {6, CellTarget{300, 300}},
                            {7, EntityTarget{8}}};
  for (const Holder& h : holders) {
    // The id doubles as the column, which puts the five tanks on separate cells of row 10. Some of
    // the targets, such as 8 and 9, are never created, so matching goes by the target value and
    // not by a stored object.
    add_tank(*match, h.id, {static_cast<int>(h.id), 10});
    world.substrate.store.get_mut(h.id)->attack_target.target = h.target;
  }
  struct Case {
    TargetKind target;
    std::vector<std::uint64_t> dropped;
  };
  // The third case asks for (400, 2) and reaches holder 6, whose target is (300, 300), because
  // both lie off the map. The last case must drop nothing: holder 4 targets cell (4, 4), which is
  // not the same as entity 4.
  const Case cases[] = {
      {EntityTarget{9}, {3}},
      {CellTarget{4, 4}, {4}},
      {CellTarget{400, 2}, {6}},
      {EntityTarget{4}, {}},
  };
  for (const Case& c : cases) {
    // The snapshot is taken anew for each case because the drops add up. By the second case holder
    // 3 has no target left, and that is the state it is then expected to keep.
    std::vector<std::optional<TargetKind>> before;
    for (const Holder& h : holders) before.push_back(world.substrate.store.get(h.id)->attack_target.target);
    lifecycle::stop_all_targeting_target(world, c.target);
    for (std::size_t i = 0; i < std::size(holders); ++i) {
      const bool dropped = std::ranges::find(c.dropped, holders[i].id) != c.dropped.end();
      const auto& now = world.substrate.store.get(holders[i].id)->attack_target.target;
      EXPECT_EQ(now, dropped ? std::nullopt : before[i]) << holders[i].id;
    }
  }
  EXPECT_EQ(world.substrate.store.get(7)->attack_target.target, std::optional<TargetKind>(EntityTarget{8}));
}

// Several holders of several objects while tanks drive, retarget and die:
// at every frame the index answers for every id what a read of every entity
// answers, and a broadcast through it leaves the world as the scan of every
// entity leaves it.
TEST_F(ObjectLifecycleTest, TheListenerIndexAnswersAsTheScanFrameByFrame) {
  using sim::combat::attack_target::EntityTarget;
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  FrameInputs inputs{match->rules(), {}, 0, {}};
  // Ids 3 to 5 are the victim, the hunter and the bystander, which hold_victim needs to find
  // stored. Each tank drives down a column of its own, from row 3 to row 12, so the world changes
  // between the comparisons.
  for (std::uint64_t id = 3; id <= 8; ++id) {
    wall_field::add_vehicle(world, inputs, match->movement(), id, {static_cast<int>(id), 3}, "ROVER", 300,
                            rules::locomotor_type::LocomotorKind::Drive);
    world.logic.join(id);
    EXPECT_TRUE(
        wall_field::order_unit(world, inputs, match->movement(), id, {static_cast<int>(id), 12}).value_or(false));
  }
  hold_victim(world);
  world.substrate.store.get_mut(6)->attack_target.target = EntityTarget{kVictim};
  world.substrate.store.get_mut(7)->navigation.queue_nav_list(NavTargetRef::object(kHunter), false);
  // Told of every expiry whatever it holds.
  world.substrate.store.get_mut(8)->parasite.eater = 6;
  const auto same_answers = [&](int frame) {
    // The range is wider than the stored ids 3 to 8 on purpose: the index and the full read must
    // also agree on ids that belong to no object.
    for (std::uint64_t id = 1; id <= 10; ++id) {
      EXPECT_EQ(world.expiry_listeners.reached_by(world, id), lifecycle::ExpiryListeners::asked_of_every(world, id))
          << "frame " << frame << ", id " << id;
    }
  };
  // The scan: the expired object and every entity naming it, ascending.
  const auto scan_broadcast = [](Simulation& w, std::uint64_t id) {
    lifecycle::ExpiredFacts facts;
    const auto* expired = w.substrate.store.get(id);
    facts.alive = expired->lifecycle.object_alive;
    // Health is raised to at least 0 before the cast, since a negative value would turn into a
    // huge unsigned strength. A health of -5, for example, is passed on as 0.
    facts.strength = static_cast<std::uint32_t>(std::max(expired->health.current, 0));
    facts.is_entity = true;
    facts.cell = std::pair(expired->position.rx, expired->position.ry);
    // The holders are gathered before anyone is notified. Notifying changes the entities, so doing
    // it inside the loop would alter the very references that decide who belongs in the list.
    std::vector<std::uint64_t> holders;
    for (const auto& [holder, entity] : w.substrate.store.stored()) {
      if (holder == id || lifecycle::entity_names(entity, id)) holders.push_back(holder);
    }
    for (const std::uint64_t holder : holders) lifecycle::notify_entity_pointer_expired(w, holder, id, facts, true);
  };
  for (int frame = 0; frame < 24; ++frame) {
    same_answers(frame);
    if (frame == 4) {
      // A retarget and a dropped contact, read incrementally from the journal.
      world.substrate.store.get_mut(6)->attack_target.target = EntityTarget{kBystander};
      world.substrate.store.get_mut(kHunter)->seldom->radio_contacts.write().slots = {kBystander};
    }
    if (frame == 8) {
      // The clone is taken before either broadcast, so both start from the same state and any
      // difference in the hashes comes from the way the holders were found.
      Simulation scanned = world.clone();
      scan_broadcast(scanned, kVictim);
      lifecycle::UninitContext context;
      context.rules = &match->rules();
      // Only the references expire here. The victim is not uninited until frame 10, so it goes on
      // living for two frames with its holders already released.
      lifecycle::broadcast_pointer_expired(world, kVictim, true, context);
      EXPECT_EQ(world.state_hash(), scanned.state_hash());
      EXPECT_FALSE(world.substrate.store.get(kHunter)->pending_entry.id.has_value());
    }
    // The frame's comparison has already run at this point, so the effect of an uninit on the
    // index is first checked at the start of the next frame, after the drain has removed the
    // object.
    if (frame == 10) uninit(*match, kVictim);
    if (frame == 16) uninit(*match, kHunter);
    auto ran = match->advance();
    ASSERT_TRUE(ran) << ran.error().message();
  }
  EXPECT_FALSE(world.substrate.store.contains(kHunter));
  EXPECT_TRUE(world.substrate.store.get(7)->navigation.nav_list().empty());
  // The loop compares only before each advance, so this last call covers the state left by the
  // final one.
  same_answers(24);
}

TEST(ExpiryListenerIndexTest, HoldersComeAndGoWithTheirReverseEntries) {
  lifecycle::StoreIndex index;
  // The first member lists the ids held. The second marks a holder that wants to hear of every
  // expiry; it is false here, so these holders are reached only through 10 and 20.
  const lifecycle::Holds both{{10, 20}, false};
  // Replace sets everything a holder holds in one go, and a null pointer takes the holder out
  // altogether. Four holders per id are used so that both the inline slots and the overflow are
  // filled.
  for (const std::uint64_t holder : {1u, 2u, 3u, 4u}) index.replace(holder, &both);
  EXPECT_EQ(index.reaching(10), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  // Out of an inline slot, refilled from the overflow.
  index.replace(1, nullptr);
  EXPECT_EQ(index.reaching(20), (std::vector<std::uint64_t>{2, 3, 4}));
  const lifecycle::Holds one{{20}, false};
  // Holder 3 goes from {10, 20} to {20} alone. Its entry under 10 must vanish while the one under
  // 20 stays, and the answers remain in ascending order.
  index.replace(3, &one);
  EXPECT_EQ(index.reaching(10), (std::vector<std::uint64_t>{2, 4}));
  EXPECT_EQ(index.reaching(20), (std::vector<std::uint64_t>{2, 3, 4}));
  for (const std::uint64_t holder : {2u, 3u, 4u}) index.replace(holder, nullptr);
  EXPECT_TRUE(index.reaching(10).empty());
  EXPECT_TRUE(index.reaching(20).empty());
  EXPECT_TRUE(index.rereads({}).empty());
  // An asker leads every answer, also where it holds the target itself.
  const lifecycle::Holds asker{{10}, true};
  index.replace(9, &asker);
  index.replace(5, &one);
  // Nobody holds 30, so the asker is the only one reached.
  EXPECT_EQ(index.reaching(30), (std::vector<std::uint64_t>{9}));
  // Holder 9 appears twice, once as an asker and once as a holder of 10. The index does not merge
  // the two, so code that uses this answer must allow for repeats.
  EXPECT_EQ(index.reaching(10), (std::vector<std::uint64_t>{9, 9}));
  // The asker comes first although 9 is greater than 5, so with askers present the answer as a
  // whole is not sorted by id.
  EXPECT_EQ(index.reaching(20), (std::vector<std::uint64_t>{9, 5}));
  EXPECT_EQ(index.rereads({5}), (std::vector<std::uint64_t>{9}));
}

// The ways the object pass runs: serial without turn streams, serial with
// them, batched.
enum class Way { Serial, SerialStreams, Batched };

// Two tanks drive, one of them targeting the other; the target dies on
// frame 10 and is removed at that frame's end.
std::vector<std::uint64_t> play(std::unique_ptr<sim::match::Match> match, Way way, std::size_t workers) {
  // One hash is kept per completed frame. A frame that fails ends the run early and leaves the
  // list short, which is why the caller checks for 40 entries before it indexes into them.
  std::vector<std::uint64_t> hashes;
  // The pool is built with at least one thread even when the run asks for 0 workers. The override
  // below still receives the requested number, so the run with 0 stays distinct from the run with
  // 1.
  auto pool = sim::parallel::WorkerPool::build({.threads = std::max<std::size_t>(workers, 1)});
  EXPECT_TRUE(pool);
  if (!pool) return hashes;
  // The override is in force until the function returns. It is declared after the pool and so is
  // destroyed before it, which keeps it from outliving the pool it refers to.
  sim::parallel::PoolOverride use(**pool, workers, sim::parallel::Dispatch::Always);
  Simulation& world = match->world();
  world.separate_turn_streams(way != Way::Serial);
  // The two settings together select the way: Serial has separate streams off and the switch at 0,
  // SerialStreams has them on and the switch at 1, and Batched has them on and the switch at 0.
  const std::uint8_t serial = way == Way::SerialStreams ? 1 : 0;
  FrameInputs inputs{match->rules(), {}, 0, {}};
  for (const auto& [id, from, to] : {std::tuple{kVictim, Cell{2, 3}, Cell{10, 3}}, {kHunter, Cell{3, 6}, Cell{9, 8}}}) {
    wall_field::add_vehicle(world, inputs, match->movement(), id, from, "ROVER", 300,
                            rules::locomotor_type::LocomotorKind::Drive);
    world.logic.join(id);
    EXPECT_TRUE(wall_field::order_unit(world, inputs, match->movement(), id, to).value_or(false));
  }
  world.substrate.store.get_mut(kHunter)->attack_target.target = sim::combat::attack_target::EntityTarget{kVictim};
  for (int frame = 0; frame < 40; ++frame) {
    // The uninit comes before this frame's advance, so the hash at index 10 is the first one taken
    // after the death, and the drain in that same advance removes the tank.
    if (frame == 10) {
      FrameInputs now{match->rules(), {}, 0, {}};
      match->movement().uninit(world, now, kVictim);
    }
    // The switch is set again for every frame, because it is put back to 0 after each advance and
    // before the hash is taken.
    world.serial_path = serial;
    auto ran = match->advance();
    if (!ran) {
      ADD_FAILURE() << ran.error().message();
      break;
    }
    // The serial switch is the way's, not the world's.
    world.serial_path = 0;
    hashes.push_back(world.state_hash());
  }
  EXPECT_FALSE(world.substrate.store.contains(kVictim));
  return hashes;
}

TEST_F(ObjectLifecycleTest, AMatchWithADeathHashesTheSameOverRunsWorkersAndPasses) {
  const auto serial = play(build(), Way::Serial, 0);
  ASSERT_EQ(serial.size(), 40u);
  // The death falls between these two hashes. If they were equal, the comparisons below could pass
  // on hashes that do not react to the simulation at all.
  EXPECT_NE(serial[9], serial[10]);
  EXPECT_EQ(play(build(), Way::Serial, 0), serial);
  // Separate turn streams get a baseline of their own. Batched runs are compared with this one and
  // not with the plain serial run, since they too use separate streams; the two baselines are
  // never compared with each other.
  const auto streams = play(build(), Way::SerialStreams, 0);
  ASSERT_EQ(streams.size(), 40u);
  // The runs with 0 workers repeat the baselines in fresh matches, while 1 and 3 show that neither
  // the number of workers nor the way work is shared out reaches the hashed state.
  for (const std::size_t workers : {0u, 1u, 3u}) {
    EXPECT_EQ(play(build(), Way::Serial, workers), serial) << workers << " workers, serial";
    EXPECT_EQ(play(build(), Way::SerialStreams, workers), streams) << workers << " workers, serial with streams";
    EXPECT_EQ(play(build(), Way::Batched, workers), streams) << workers << " workers, batched";
  }
}

}  // namespace
