/*
 * Exercises the two per-entity records that tie units to one another: a master's list of slaves
 * and a controller's list of mind-controlled victims. Each record is first worked on as a plain
 * value through its manager_ops functions, then inside an entity store, where an update can also
 * miss its target. The digest checks rely on a hash being taken before and after a change, so a
 * record that stops being folded shows up as equal digests. The later tests carry both records
 * through a save and send a victim's expiry through a whole world to its controller.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame_match_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/capture_manager/manager_ops.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/slave_manager/manager_ops.h"
#include "sim/snapshot/manager_stores.h"
#include "sim/world/world_hash_entity.h"
#include "util/save_codec/entry_points.h"
#include "util/state_hasher.h"

namespace {

namespace slave_ops = sim::slave_manager::manager_ops;
namespace capture_ops = sim::capture_manager::manager_ops;
using sim::capture_manager::CaptureManagerState;
using sim::capture_manager::ControlNode;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::slave_manager::ManagerState;
using sim::slave_manager::SlaveManager;
using sim::slave_manager::SlaveNode;
using sim::slave_manager::SlaveState;
using sim::timer::CdTimer;

// Everything but the id and category is fixed, so two calls with the same arguments build equal
// entities. The digest tests depend on this: they compare a stored entity that has been changed
// with a fresh object of the same id.
GameEntity object(std::uint64_t id, EntityCategory category = EntityCategory::Unit) {
  return GameEntity::new_at_frame_from_constructor_word(id, static_cast<std::int32_t>(id), 10, 10, 0, 0, InternedId{1},
                                                        100, InternedId{2}, category, 0, 5, false, 0, 0);
}

// Starts a new hasher on each call and passes empty or zero values for the other inputs, so two
// digests differ only through the entity itself.
std::uint64_t digest(const GameEntity& e) {
  util::state_hasher::StateHasher h;
  sim::world::world_hash::entity::hash_entity_owed(e, {}, {}, 0, 0, h);
  return h.finish();
}

// Slave 5 sits in two nodes, first and last, with 7 between them, so a test can tell whether an
// operation picks the first match, the last or both. The regen and reload rates differ so that a
// timer started from the wrong one is noticed.
SlaveManager miner_master() {
  SlaveManager m;
  m.slave_type = InternedId{4};
  m.regen_rate = 500;
  m.reload_rate = 60;
  m.nodes = {
      {5, SlaveState::Harvesting, CdTimer{}}, {7, SlaveState::Ready, CdTimer{}}, {5, SlaveState::Returning, CdTimer{}}};
  return m;
}

TEST(SlaveManagerRecord, LosingASlaveEmptiesOnlyTheLastNodeHoldingIt) {
  SlaveManager m = miner_master();
  // Node 2 is the last to hold 5, so it loses its slave and goes Dead, with a timer started at
  // frame 40 for the regen rate of 500. Node 0 keeps its 5, which is why the slave list still
  // reads 5, 7.
  slave_ops::lose_slave(m, 5, 40);
  EXPECT_EQ(m.nodes[0], (SlaveNode{5, SlaveState::Harvesting, CdTimer{}}));
  EXPECT_EQ(m.nodes[2], (SlaveNode{std::nullopt, SlaveState::Dead, CdTimer::started(40, 500)}));
  EXPECT_EQ(slave_ops::slaves(m), (std::vector<std::uint64_t>{5, 7}));

  const SlaveManager before = m;
  slave_ops::lose_slave(m, 99, 41);
  // The record has nodes 0 to 2, so 3 is the first index past the end and has to be ignored,
  // neither growing the list nor writing outside it.
  slave_ops::store_slave_node(m, 3, SlaveNode{});
  slave_ops::send_out(m, 3);
  EXPECT_EQ(m, before) << "an unknown slave or an index past the nodes changes nothing";
  slave_ops::send_out(m, 1);
  EXPECT_EQ(m.nodes[1].state, SlaveState::Scanning);
}

TEST(SlaveManagerRecord, TheEmpHoldsTheTurnTimerWithItsDurationAndResumesIt) {
  struct Case {
    CdTimer running;
    CdTimer held;
  };
  // The stored duration is kept, not the time left; a zero one becomes 1.
  for (const Case& c : {Case{CdTimer::started(5, 0), CdTimer{-1, 1}}, Case{CdTimer::started(7, 10), CdTimer{-1, 10}}}) {
    SlaveManager m;
    m.ai_timer = c.running;
    // Suspending replaces the start frame with -1 and keeps the duration. A timer of 10 started at
    // frame 7 is held as -1 and 10, and resuming at frame 100 starts the full 10 again from there.
    slave_ops::suspend_work(m);
    EXPECT_EQ(m.ai_timer, c.held);
    slave_ops::resume_after_emp(m, 100);
    EXPECT_EQ(m.ai_timer, CdTimer::started(100, c.held.duration));
    // The second resume finds the timer started at 100 and must leave it alone, or repeated calls
    // would keep pushing the turn back to a later frame.
    slave_ops::resume_after_emp(m, 200);
    EXPECT_EQ(m.ai_timer.start_frame, 100) << "a running timer is not restarted";
  }
}

TEST(SlaveManagerRecord, TheMastersCopyIsUpdatedAndFoldedIntoItsDigest) {
  sim::entity_store::EntityStore store;
  store.insert_with_hot(object(3), {});
  // The update reports false both when entity 3 exists without a record and when entity 8 is not
  // in the store, so callers can't tell the two apart from the result.
  EXPECT_FALSE(slave_ops::update_slave_manager(store, 3, slave_ops::suspend_work)) << "no record";
  EXPECT_FALSE(slave_ops::update_slave_manager(store, 8, slave_ops::suspend_work)) << "no master";

  slave_ops::install_slave_manager_record(store, 3, miner_master());
  const std::uint64_t installed = digest(*store.get(3));
  EXPECT_NE(installed, digest(object(3))) << "a master folds its record";
  ASSERT_TRUE(slave_ops::update_slave_manager(store, 3, [](SlaveManager& m) {
    slave_ops::set_manager_state(m, ManagerState::Scanning, slave_ops::kNotReadyFrame);
  }));
  EXPECT_EQ(store.get(3)->slave_manager->state, ManagerState::Scanning);
  EXPECT_NE(digest(*store.get(3)), installed) << "the phase is in the digest";

  // Taking hands the record to the caller and leaves the entity without one. The digest then
  // returns to that of a fresh object, so nothing of the master's role stays behind in the hash.
  const std::optional<SlaveManager> taken = slave_ops::take_slave_manager_record(store, 3);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->frame, slave_ops::kNotReadyFrame);
  EXPECT_FALSE(store.get(3)->slave_manager);
  EXPECT_EQ(digest(*store.get(3)), digest(object(3)));
}

TEST(SlaveManagerRecord, AFreedSlaveStillCarryingOreFoldsItsCargo) {
  GameEntity never = object(9, EntityCategory::Infantry);
  GameEntity freed = object(9, EntityCategory::Infantry);
  // Calling write() without changing a field must not alter the digest, so merely touching the
  // link can't make two otherwise equal entities hash differently.
  freed.seldom->slave.write();
  EXPECT_EQ(digest(freed), digest(never)) << "a default link folds nothing";
  freed.seldom->slave.write().cargo = {{1, sim::miner::ResourceType::Gem, 300}};
  EXPECT_NE(digest(freed), digest(never));
}

// A small rule set built by hand, with one object type whose weapon slots refer to the added
// weapons by name.
struct Arsenal {
  rules::ruleset::RuleSet rules;
  rules::object_type::ObjectType type;

  // Adds a weapon with a warhead of its own, linked by name: "Gun" gets "GunWH". Each handle is
  // the vector's size less one, so it must be issued after the push_back; the first weapon gets
  // index 0. Adding a name again would point it at the newer entry.
  void add(const std::string& weapon, std::int32_t damage, bool infinite, bool mind_control) {
    rules::warhead_type::WarheadType w;
    w.name = weapon + "WH";
    w.mind_control = mind_control;
    rules.warheads.push_back(w);
    rules.warhead_names.insert_or_assign(
        w.name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size() - 1)));
    rules::weapon_type::WeaponType g;
    g.name = weapon;
    g.warhead = w.name;
    g.damage = damage;
    g.infinite_mind_control = infinite;
    rules.weapons.push_back(g);
    rules.weapon_names.insert_or_assign(
        weapon, rules.issue<rules::ruleset::WeaponHandle>(static_cast<std::uint32_t>(rules.weapons.size() - 1)));
  }
};

TEST(CaptureManagerRecord, OnlyAFirstWeaponThatTakesControlGivesAManager) {
  Arsenal a;
  a.add("Gun", 10, false, false);
  a.add("Psy", 3, true, true);
  a.type.weapon_names[0] = "Gun";
  a.type.weapon_names[1] = "Psy";
  EXPECT_FALSE(capture_ops::init_capture_manager(a.type, a.rules)) << "a later weapon does not count";

  // With the controlling weapon in slot 0, its damage of 3 becomes the number of victims allowed,
  // and its infinite flag is carried over.
  a.type.weapon_names[0] = "Psy";
  const std::optional<CaptureManagerState> m = capture_ops::init_capture_manager(a.type, a.rules);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->max_control, 3);
  EXPECT_TRUE(m->infinite);
  EXPECT_TRUE(m->nodes.empty());
  EXPECT_EQ(m->overload_countdown, 30);
  EXPECT_EQ(m->overload_pip_countdown, 0);

  // The weapon still has damage 3 and the infinite flag, but this mode overrides both: one victim,
  // with a limit.
  a.rules.du2_mode = true;
  const std::optional<CaptureManagerState> base_game = capture_ops::init_capture_manager(a.type, a.rules);
  ASSERT_TRUE(base_game);
  EXPECT_EQ(base_game->max_control, 1);
  EXPECT_FALSE(base_game->infinite);
}

TEST(CaptureManagerRecord, NodesAreTakenAndRemovedInOrder) {
  constexpr std::uint64_t kA = 11, kB = 12, kC = 13;
  CaptureManagerState m;
  for (const std::uint64_t victim : {kA, kB, kA, kC}) capture_ops::add_node(m, victim);
  EXPECT_EQ(m.nodes[1], ControlNode{kB});
  // The list is 11, 12, 11, 13. Expiry removes both entries for 11, not just the first, and keeps
  // the others in order.
  capture_ops::drop_expired_victim(m, kA);
  EXPECT_EQ(capture_ops::victims(m), (std::vector<std::uint64_t>{kB, kC}));

  // Index 1 now holds 13, so asking to remove 11 there does nothing. The victim check protects
  // against an index that has gone stale after earlier removals shifted the list.
  capture_ops::remove_node_of(m, 1, kA);
  EXPECT_EQ(capture_ops::count(m), 2) << "the node at 1 names another victim";
  capture_ops::remove_node(m, 1);
  // Only 12 is left at this point, so index 5 is out of range and is ignored.
  capture_ops::remove_node(m, 5);
  EXPECT_EQ(capture_ops::victims(m), (std::vector<std::uint64_t>{kB}));
}

TEST(CaptureManagerRecord, ALimitedControllerHoldingItsLimitIsFull) {
  sim::entity_store::EntityStore store;
  store.insert_with_hot(object(3), {});
  // An entity without a manager is not full, and its count is an empty optional instead of zero.
  EXPECT_FALSE(capture_ops::capture_manager_is_full(store, 3));
  EXPECT_FALSE(capture_ops::capture_effective_count(store, 3));
  store.get_mut(3)->capture_manager.emplace().max_control = 1;
  EXPECT_FALSE(capture_ops::capture_manager_is_full(store, 3));
  ASSERT_TRUE(
      capture_ops::update_capture_manager(store, 3, [](CaptureManagerState& m) { capture_ops::add_node(m, 20); }));
  EXPECT_EQ(capture_ops::capture_effective_count(store, 3), 1);
  EXPECT_TRUE(capture_ops::capture_manager_is_full(store, 3));
  // The node count still equals max_control, but the infinite flag lifts the limit, so the same
  // controller is no longer full.
  store.get_mut(3)->capture_manager->infinite = true;
  EXPECT_FALSE(capture_ops::capture_manager_is_full(store, 3));

  sim::capture_manager::MindControlLink link;
  EXPECT_FALSE(capture_ops::is_mind_controlled(link));
  // The permanent flag alone counts as being controlled; the link names no controller here.
  link.permanent = true;
  EXPECT_TRUE(capture_ops::is_mind_controlled(link));
}

// The manager stores keep a controller's and a master's record through a
// save.
TEST(ManagerStoresSaved, CaptureAndSlaveManagersReadBackWhole) {
  sim::snapshot::manager_stores::ManagerStores stores;
  CaptureManagerState controller;
  controller.max_control = 2;
  capture_ops::add_node(controller, 20);
  stores.capture_managers[3] = controller;
  SlaveManager master = miner_master();
  slave_ops::suspend_work(master);
  stores.slave_managers[4] = master;
  // Both steps can fail, so each result is asserted before it is dereferenced. Comparing the whole
  // stores then covers every field their equality looks at, including the map keys 3 and 4.
  auto bytes = util::save_codec::serialize(stores);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = util::save_codec::deserialize<sim::snapshot::manager_stores::ManagerStores>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, stores);
}

TEST(CaptureManagerWorld, AVictimsExpiryDropsItFromItsController) {
  frame_match::Match m;
  constexpr std::uint64_t kVictim = 4, kBystander = 5, kController = 6;
  m.add_tank({4, 4}, kVictim);
  m.add_tank({6, 4}, kBystander);
  m.add_tank({8, 4}, kController);
  // This reference is taken after the last tank is added and isn't used once the frame has run;
  // the final check looks the controller up in the store again.
  CaptureManagerState& held = m.world.substrate.store.get_mut(kController)->capture_manager.emplace();
  held.max_control = 3;
  for (const std::uint64_t victim : {kVictim, kBystander}) capture_ops::add_node(held, victim);
  ASSERT_TRUE(m.frame());
  sim::world::lifecycle::UninitContext context{.rules = &m.rules};
  // Only the controller's list is filled in by hand, so the expiry has to find the victim through
  // that list. The bystander must survive, which shows that the controller loses one node and not
  // its whole record.
  sim::world::lifecycle::broadcast_pointer_expired(m.world, kVictim, false, context);
  EXPECT_EQ(capture_ops::victims(*m.world.substrate.store.get(kController)->capture_manager),
            (std::vector<std::uint64_t>{kBystander}));
}

}  // namespace
