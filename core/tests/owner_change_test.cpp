/*
 * Checks what happens when an object changes house, mostly by reading the log of a fake host that
 * writes down each command it receives. A test places objects in a small world, sets the answers
 * the host should give, and calls the owner change through the fixture. It then looks for log
 * lines, their order or their absence, and at the owner stored in the world. The host changes
 * nothing in the world itself, so owners, train links and the selection seen afterwards are the
 * work of the code under test.
 */
#include "sim/object_pass/owner_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "frame_test_support.h"
#include "live_object_support.h"
#include "neutral_houses.h"
#include "neutral_roles.h"
#include "quiet_weapons.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::intern::InternedId;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
using namespace sim::world::owner_change;
namespace oq = sim::match::open_questions;

// The values 1 and 2 show up as plain numbers in the log lines, so changing them means changing
// the expected strings too.
constexpr InternedId kOld{1};
constexpr InternedId kNew{2};

// Every service logs its name and its arguments; answers are set per test.
struct FakeOwners : neutral_houses::NeutralHouses,
                    neutral_roles::QuietMissions,
                    oq::OpenRadio,
                    neutral_roles::QuietVision,
                    oq::OpenOnyx,
                    oq::OpenProduction,
                    oq::LifecycleAnswers,
                    quiet_weapons::QuietWeapons,
                    neutral_roles::QuietAbilities,
                    oq::OpenTriggers,
                    oq::OpenExtensionModules,
                    neutral_roles::QuietCommands {
  // One line per noted call, in call order. The tests compare whole strings, so the wording and
  // argument order of a note are part of what they expect. The const questions cannot write here,
  // and a few commands that return a fixed answer do not either.
  std::vector<std::string> log;
  // An object that is not listed gets default flags, so a test names only the types that matter to
  // it.
  std::map<std::uint64_t, TypeFlags> types;
  // Both houses start unset, so unless a test fills them in there is no local player for a change
  // to concern.
  std::optional<InternedId> view;
  std::optional<InternedId> current_player;
  // Maps a controlled object to the object that controls it; the log names them in the opposite
  // order, controller first.
  std::map<std::uint64_t, std::uint64_t> controllers;
  // Radio contacts of buildings, and the contacts that answer yes or stand
  // at the dock.
  std::map<std::uint64_t, std::vector<std::uint64_t>> contacts;
  // A contact listed here says yes to the owner change query alone. Any other message still gets
  // 0.
  std::set<std::uint64_t> answers_yes;
  std::set<std::uint64_t> docked;

  void note(std::string what) { log.push_back(std::move(what)); }
  // Matches a whole line, so the id and the other arguments must be right as well as the name.
  bool logged(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
  // Keeps the log order and returns all matches, which lets a test check both the sequence and
  // that nothing extra of that kind was called.
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : log) {
      if (l.starts_with(prefix)) out.push_back(l);
    }
    return out;
  }

  TypeFlags type_flags(const Simulation&, std::uint64_t id) const override {
    const auto at = types.find(id);
    return at == types.end() ? TypeFlags{} : at->second;
  }
  std::optional<InternedId> local_view(const Simulation&) const override { return view; }
  std::optional<InternedId> native_current_player(const Simulation&) const override { return current_player; }
  // No house is human, so paths that depend on a human owner are not exercised here.
  bool is_human(const Simulation&, InternedId) const override { return false; }
  std::optional<std::uint64_t> mind_controller(const Simulation&, std::uint64_t id) const override {
    const auto at = controllers.find(id);
    // The second arm is wrapped in an optional so that both arms of the conditional have a common
    // type.
    return at == controllers.end() ? std::nullopt : std::optional<std::uint64_t>(at->second);
  }
  // Gives a fixed answer without a note, so a call to it cannot be seen in the log.
  bool onyx_prism_change_owner(Simulation&, std::uint64_t, InternedId) override { return false; }
  bool is_onyx_prerequisite_alternate(const Simulation&, std::uint64_t) const override { return false; }
  // An object without an entry has no slots. That also guards radio_contact, which must not be
  // asked about such an object.
  std::size_t radio_slots(const Simulation&, std::uint64_t id) const override {
    const auto at = contacts.find(id);
    return at == contacts.end() ? 0 : at->second.size();
  }
  std::optional<std::uint64_t> radio_contact(const Simulation&, std::uint64_t id, std::size_t slot) const override {
    // Throws for an object without contacts, and the slot is not checked, so it has to be below
    // the number radio_slots returned.
    return contacts.at(id)[slot];
  }
  // Notes the message before answering, so a refused query is logged just like an accepted one.
  // The number in the line is the message, not the reply.
  std::uint32_t transmit(Simulation&, std::uint64_t from, std::uint64_t to, std::uint32_t message) override {
    note(fmt::format("transmit {} {} {}", from, to, message));
    return message == kRadioOwnerChangeQuery && answers_yes.contains(to) ? kRadioYes : 0;
  }
  bool docked_at_dock_coord(const Simulation&, std::uint64_t, std::uint64_t contact) const override {
    // Looks at the contact only; the building it is docked at is ignored, which is enough while a
    // test has one building.
    return docked.contains(contact);
  }
  bool has_tether_partner(const Simulation&, std::uint64_t) const override { return false; }
  bool unit_deploying(const Simulation&, std::uint64_t) const override { return false; }
  bool weapons_factory_unloading(const Simulation&, std::uint64_t) const override { return false; }
  // Nobody targets the object, so the log has no lines about attackers that lose their target.
  std::vector<std::uint64_t> objects_targeting_in_logic_order(const Simulation&, std::uint64_t) const override {
    return {};
  }
  bool has_weapons_factory_contact(const Simulation&, std::uint64_t) const override { return false; }
  bool has_spawn_manager(const Simulation&, std::uint64_t) const override { return false; }
  // Notes the call and gives true for any object, so the log shows whether the old house was asked
  // to let it go.
  bool begin_house_removed_from_game(Simulation&, std::uint64_t id, InternedId old_owner) override {
    note(fmt::format("begin_house_removed_from_game {} {}", id, old_owner.value));
    return true;
  }
  // One price for everything, whichever house asks, so a score line does not depend on the type of
  // the object.
  std::int32_t cost_of(const Simulation&, std::uint64_t, InternedId) const override { return 700; }
  bool dont_score(const Simulation&, std::uint64_t) const override { return false; }
  // Two cells per building, numbered 0 and 1, so a test can tell from cell 1 that the placement
  // went past the first.
  std::size_t building_cells(const Simulation&, std::uint64_t) const override { return 2; }
  // Returns no cell and leaves no note, although it is not const; its absence from the log proves
  // nothing.
  std::optional<std::uint32_t> spatial_threat_before_owner_change(Simulation&, std::uint64_t, InternedId) override {
    return std::nullopt;
  }
  std::optional<std::uint64_t> lost_building(const Simulation&, InternedId) const override { return std::nullopt; }
  // No object has a factory slot or, below, a factory category, so these tests do not cover the
  // factory counts.
  std::optional<std::uint8_t> factory_slot(const Simulation&, std::uint64_t) const override { return std::nullopt; }
  bool is_high_flying(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<std::uint32_t> factory_category(const Simulation&, std::uint64_t) const override {
    return std::nullopt;
  }
  bool module_triggers_listen(const Simulation&, std::uint32_t) const override { return false; }
  bool listed_in_array_order(const Simulation&, InternedId) const override { return true; }

  void free_unit(Simulation&, FrameInputs&, std::uint64_t controller, std::uint64_t id) override {
    note(fmt::format("free_unit {} {}", controller, id));
  }
  void clear_original_owner(Simulation&, std::uint64_t id) override {
    note(fmt::format("clear_original_owner {}", id));
  }
  void clear_house_controller(Simulation&, std::uint64_t id) override {
    note(fmt::format("clear_house_controller {}", id));
  }
  // Printed as object, old house, new house and stage. Stage 0 comes first and stage 1 closes a
  // completed change, so a 0 without its 1 marks a change that ended early.
  void diagnostic_trace(Simulation&, std::uint64_t id, InternedId old_owner, InternedId new_owner,
                        Trace when) override {
    note(fmt::format("diagnostic_trace {} {} {} {}", id, old_owner.value, new_owner.value, int(when)));
  }
  void remove_unit_sensors(Simulation&, std::uint64_t id) override { note(fmt::format("remove_unit_sensors {}", id)); }
  void refresh_unit_sensors(Simulation&, std::uint64_t id) override {
    note(fmt::format("refresh_unit_sensors {}", id));
  }
  void onyx_kick_out_hospital_armory(Simulation&, std::uint64_t id) override {
    note(fmt::format("onyx_kick_out_hospital_armory {}", id));
  }
  void clear_registered_jammers(Simulation&, std::uint64_t id) override {
    note(fmt::format("clear_registered_jammers {}", id));
  }
  void onyx_sensor_array_dispatch(Simulation&, std::uint64_t id) override {
    note(fmt::format("onyx_sensor_array_dispatch {}", id));
  }
  void remove_display_production_to(Simulation&, std::uint64_t id, InternedId house) override {
    note(fmt::format("remove_display_production_to {} {}", id, house.value));
  }
  // The flag is printed as true or false, as in the other notes that take a bool.
  void update_onyx_academy_membership(Simulation&, std::uint64_t id, bool joining) override {
    note(fmt::format("update_onyx_academy_membership {} {}", id, joining));
  }
  void unjam_all(Simulation&, std::uint64_t id) override { note(fmt::format("unjam_all {}", id)); }
  void flush_bounty_display(Simulation&, std::uint64_t id) override {
    note(fmt::format("flush_bounty_display {}", id));
  }
  void request_tech_tree_recheck(Simulation&, InternedId house) override {
    note(fmt::format("request_tech_tree_recheck {}", house.value));
  }
  void bomb_defuse(Simulation&, std::uint64_t id) override { note(fmt::format("bomb_defuse {}", id)); }
  void remove_building_gap(Simulation&, std::uint64_t id) override { note(fmt::format("remove_building_gap {}", id)); }
  void release_object_sight(Simulation&, std::uint64_t id) override {
    note(fmt::format("release_object_sight {}", id));
  }
  void remove_primary_factory(Simulation&, std::uint64_t id) override {
    note(fmt::format("remove_primary_factory {}", id));
  }
  void produce_cash_on_owner_change(Simulation&, std::uint64_t id, InternedId new_owner) override {
    note(fmt::format("produce_cash_on_owner_change {} {}", id, new_owner.value));
  }
  void enable_building_after_owner_change(Simulation&, std::uint64_t id, InternedId new_owner) override {
    note(fmt::format("enable_building_after_owner_change {} {}", id, new_owner.value));
  }
  void abandon_production(Simulation&, std::uint64_t id) override { note(fmt::format("abandon_production {}", id)); }
  void remove_build_const_from_owner(Simulation&, std::uint64_t id, InternedId old_owner) override {
    note(fmt::format("remove_build_const_from_owner {} {}", id, old_owner.value));
  }
  void leave_house_base_lists(Simulation&, std::uint64_t id, InternedId old_owner) override {
    note(fmt::format("leave_house_base_lists {} {}", id, old_owner.value));
  }
  // Only the sending building and the message are noted, because the call does not name the
  // contact.
  void transmit_to_first_contact(Simulation&, std::uint64_t building, std::uint32_t message) override {
    note(fmt::format("transmit_to_first_contact {} {}", building, message));
  }
  void transmit_object_message(Simulation&, std::uint64_t from, std::uint64_t to, std::uint32_t message) override {
    note(fmt::format("transmit_object_message {} {} {}", from, to, message));
  }
  void link_tethers(Simulation&, std::uint64_t a, std::uint64_t b) override {
    note(fmt::format("link_tethers {} {}", a, b));
  }
  // The kind is printed as a number, followed by the value. What the value refers to depends on
  // the kind.
  void lifecycle_output(Simulation&, std::uint8_t kind, std::uint64_t value) override {
    note(fmt::format("lifecycle_output {} {}", int(kind), value));
  }
  void clear_target_through_authority(Simulation&, std::uint64_t id) override {
    note(fmt::format("clear_target_through_authority {}", id));
  }
  void assign_null_destination(Simulation&, std::uint64_t id) override {
    note(fmt::format("assign_null_destination {}", id));
  }
  void mark_target_changed(Simulation&, std::uint64_t id) override { note(fmt::format("mark_target_changed {}", id)); }
  void mission_queue_exact(Simulation&, std::uint64_t id, std::uint32_t mission, std::uint32_t binary_frame) override {
    note(fmt::format("mission_queue_exact {} {} {}", id, mission, binary_frame));
  }
  void mission_assign_exact(Simulation&, std::uint64_t id, std::uint32_t mission) override {
    note(fmt::format("mission_assign_exact {} {}", id, mission));
  }
  void assign_no_target(Simulation&, std::uint64_t id) override { note(fmt::format("assign_no_target {}", id)); }
  void enter_idle_mode(Simulation&, std::uint64_t id) override { note(fmt::format("enter_idle_mode {}", id)); }
  void kill_all_spawns(Simulation&, std::uint64_t id) override { note(fmt::format("kill_all_spawns {}", id)); }
  void clear_planning_token(Simulation&, std::uint64_t id) override {
    note(fmt::format("clear_planning_token {}", id));
  }
  void finish_house_removed_from_game(Simulation&, std::uint64_t id, InternedId old_owner) override {
    note(fmt::format("finish_house_removed_from_game {} {}", id, old_owner.value));
  }
  void house_added_to_game(Simulation&, std::uint64_t id, InternedId new_owner) override {
    note(fmt::format("house_added_to_game {} {}", id, new_owner.value));
  }
  void record_loss(Simulation&, std::uint64_t id) override { note(fmt::format("record_loss {}", id)); }
  void add_score(Simulation&, InternedId house, std::int32_t amount) override {
    note(fmt::format("add_score {} {}", house.value, amount));
  }
  void check_auto_death_owner_change(Simulation&, std::uint64_t id, InternedId new_owner) override {
    note(fmt::format("check_auto_death_owner_change {} {}", id, new_owner.value));
  }
  void helios_tracking_change_owner(Simulation&, std::uint64_t id, InternedId old_owner,
                                    InternedId new_owner) override {
    note(fmt::format("helios_tracking_change_owner {} {} {}", id, old_owner.value, new_owner.value));
  }
  void transfer_registration(Simulation&, std::uint64_t id, InternedId old_owner, InternedId new_owner) override {
    note(fmt::format("transfer_registration {} {} {}", id, old_owner.value, new_owner.value));
  }
  void count_kill(Simulation&, InternedId house, bool building) override {
    note(fmt::format("count_kill {} {}", house.value, building));
  }
  void unmark_entity_remove(Simulation&, std::uint64_t id) override {
    note(fmt::format("unmark_entity_remove {}", id));
  }
  void stop_all_targeting_target(Simulation&, std::uint64_t id) override {
    note(fmt::format("stop_all_targeting_target {}", id));
  }
  void begin_mark_entity_put(Simulation&, std::uint64_t id) override {
    note(fmt::format("begin_mark_entity_put {}", id));
  }
  // Called once per cell, so a building of two cells can leave two lines that differ in the last
  // number.
  void mark_building_cell_put(Simulation&, std::uint64_t id, std::size_t cell) override {
    note(fmt::format("mark_building_cell_put {} {}", id, cell));
  }
  void finish_building_put(Simulation&, std::uint64_t id) override { note(fmt::format("finish_building_put {}", id)); }
  void add_spatial_threat_at(Simulation&, std::uint64_t id, InternedId new_owner, std::uint32_t cell) override {
    note(fmt::format("add_spatial_threat_at {} {} {}", id, new_owner.value, cell));
  }
  void raise_ownership_changed(Simulation&) override { note("raise_ownership_changed"); }
  void move_house_base_tracking(Simulation&, std::uint64_t id, InternedId old_owner, InternedId new_owner) override {
    note(fmt::format("move_house_base_tracking {} {} {}", id, old_owner.value, new_owner.value));
  }
  void mark_captured(Simulation&, std::uint64_t id) override { note(fmt::format("mark_captured {}", id)); }
  // The building is not part of the line, so the log cannot tell setting a lost building from
  // clearing it.
  void set_lost_building(Simulation&, InternedId house, std::optional<std::uint64_t>) override {
    note(fmt::format("set_lost_building {}", house.value));
  }
  void adjust_factories(Simulation&, InternedId house, std::uint8_t slot, std::int32_t by) override {
    note(fmt::format("adjust_factories {} {} {}", house.value, int(slot), by));
  }
  void adjust_airport_docks(Simulation&, InternedId house, std::int32_t by) override {
    note(fmt::format("adjust_airport_docks {} {}", house.value, by));
  }
  void remove_old_owner_self_heal(Simulation&, std::uint64_t id, InternedId old_owner) override {
    note(fmt::format("remove_old_owner_self_heal {} {}", id, old_owner.value));
  }
  // The flag ends the line, so a test can tell a building gained by the current house from one it
  // lost.
  void set_owned_by_current_house(Simulation&, std::uint64_t id, bool owned) override {
    note(fmt::format("set_owned_by_current_house {} {}", id, owned));
  }
  void append_build_const_order(Simulation&, InternedId house, std::uint64_t id) override {
    note(fmt::format("append_build_const_order {} {}", house.value, id));
  }
  void recalculate_house_base_geometry(Simulation&, InternedId house) override {
    note(fmt::format("recalculate_house_base_geometry {}", house.value));
  }
  void append_base_membership(Simulation&, InternedId house, std::uint64_t id) override {
    note(fmt::format("append_base_membership {} {}", house.value, id));
  }
  void update_object_sight(Simulation&, std::uint64_t id) override { note(fmt::format("update_object_sight {}", id)); }
  void initialize_factory_primary(Simulation&, std::uint64_t id, InternedId new_owner) override {
    note(fmt::format("initialize_factory_primary {} {}", id, new_owner.value));
  }
  void grand_opening(Simulation&, std::uint64_t id) override { note(fmt::format("grand_opening {}", id)); }
  void team_remove_member(Simulation&, std::uint64_t id) override { note(fmt::format("team_remove_member {}", id)); }
  void settle_foot_neighbor_cell(Simulation&, std::uint64_t id) override {
    note(fmt::format("settle_foot_neighbor_cell {}", id));
  }
  void reapply_building_gap_after_owner_change(Simulation&, std::uint64_t id) override {
    note(fmt::format("reapply_building_gap_after_owner_change {}", id));
  }
  void queue_factory_update(Simulation&, InternedId house, std::uint32_t category) override {
    note(fmt::format("queue_factory_update {} {}", house.value, category));
  }
  void sell_after_owner_change(Simulation&, std::uint64_t id) override {
    note(fmt::format("sell_after_owner_change {}", id));
  }
  void set_tech_recheck(Simulation&, InternedId house) override {
    note(fmt::format("set_tech_recheck {}", house.value));
  }
  // The two flags follow the id: first whether the old house was listed, then whether the change
  // came from mind control.
  void raise_owner_change_event(Simulation&, std::uint64_t id, bool old_owner_listed, bool mind_control) override {
    note(fmt::format("raise_owner_change_event {} {} {}", id, old_owner_listed, mind_control));
  }
};

struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  // Declared before inputs, which is built from it; members are initialised in the order they are
  // declared.
  rules::ruleset::RuleSet rules;
  FrameInputs inputs{rules, {}, 0, {}};
  FakeOwners host;
  neutral_roles::NeutralRoles neutral;

  // Objects belong to the old house and are on the map unless a test says otherwise.
  GameEntity& add(std::uint64_t id, EntityCategory category, InternedId owner = kOld, bool limbo = false) {
    return live_object::add(world, id, category, owner, limbo);
  }
  // Hands the object to kNew, whatever its owner was. The host is combined with the neutral roles,
  // which cover what it does not implement, so its answers and log lines are the ones a test sees.
  void give(std::uint64_t id, bool mind_control = false) {
    change_owner_impl(world, inputs, id, kNew, mind_control, neutral_roles::with(neutral.roles(), host));
  }
  // The object must still be in the store, since the result of the lookup is used without a check.
  InternedId owner(std::uint64_t id) const { return world.substrate.store.get(id)->owner; }
};

// The owner is already kNew, so old and new are both 2 in the trace. Comparing the whole log shows
// that no closing trace, house record or other step follows the sensor refresh.
TEST(OwnerChange, GivingAnObjectToItsOwnHouseRefreshesOnlyItsSensors) {
  for (const EntityCategory category :
       {EntityCategory::Infantry, EntityCategory::Aircraft, EntityCategory::Structure}) {
    Fixture f;
    f.add(4, category, kNew);
    f.give(4);
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"diagnostic_trace 4 2 2 0", "remove_unit_sensors 4",
                                                    "refresh_unit_sensors 4"}));
  }
  // A unit given to its own house is different: it leaves no line at all, not even the opening
  // trace.
  Fixture f;
  f.add(4, EntityCategory::Unit, kNew);
  f.give(4);
  EXPECT_TRUE(f.host.log.empty());
}

// Three cars in a row, 1 pulling 2 pulling 3, given away by the head alone. The change has to
// reach the whole train.
TEST(OwnerChange, TrainChangesLastCarFirstAndKeepsItsLinks) {
  Fixture f;
  for (std::uint64_t id = 1; id <= 3; ++id) f.add(id, EntityCategory::Unit);
  f.world.substrate.store.get_mut(1)->set_unit_follower(2);
  f.world.substrate.store.get_mut(2)->set_unit_follower(3);
  // The link to the next car and the mark of being a follower are stored apart, so both are set.
  // The head has no mark.
  f.world.substrate.store.get_mut(2)->set_is_unit_follower(true);
  f.world.substrate.store.get_mut(3)->set_is_unit_follower(true);
  f.give(1);
  // Each car finishes, with stages 0 and 1, before the car in front of it starts. The order 3, 2,
  // 1 means the whole chain is known before the first owner changes.
  EXPECT_EQ(
      f.host.starting("diagnostic_trace"),
      (std::vector<std::string>{"diagnostic_trace 3 1 2 0", "diagnostic_trace 3 1 2 1", "diagnostic_trace 2 1 2 0",
                                "diagnostic_trace 2 1 2 1", "diagnostic_trace 1 1 2 0", "diagnostic_trace 1 1 2 1"}));
  const auto& store = f.world.substrate.store;
  for (std::uint64_t id = 1; id <= 3; ++id) EXPECT_EQ(f.owner(id), kNew);
  // Links and marks must be the same as before, so anything that is taken apart during the change
  // has to be put back.
  EXPECT_EQ(store.get(1)->seldom->unit_follower, 2u);
  EXPECT_EQ(store.get(2)->seldom->unit_follower, 3u);
  EXPECT_FALSE(store.get(1)->seldom->is_unit_follower);
  EXPECT_TRUE(store.get(2)->seldom->is_unit_follower);
  EXPECT_TRUE(store.get(3)->seldom->is_unit_follower);
}

// The chain is checked as a whole before any car changes. The log is empty, so not even the
// opening trace of the last car is written.
TEST(OwnerChange, BrokenChainChangesNoOwner) {
  struct Case {
    const char* name;
    EntityCategory second;
    // Zero means that the second object gets no follower. In the cycle case it is 1, which leads
    // back to the head.
    std::uint64_t second_follows;
    bool missing;
  };
  const std::vector<Case> cases{
      {"second car is a building", EntityCategory::Structure, 0, false},
      {"cycle back to the head", EntityCategory::Unit, 1, false},
      {"missing follower", EntityCategory::Unit, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.add(1, EntityCategory::Unit);
    // No object 99 is ever added, so the link points to nothing. Object 2 still exists in that
    // case but is not part of the chain.
    f.world.substrate.store.get_mut(1)->set_unit_follower(c.missing ? 99 : 2);
    f.add(2, c.second);
    if (c.second_follows) f.world.substrate.store.get_mut(2)->set_unit_follower(c.second_follows);
    f.give(1);
    EXPECT_TRUE(f.host.log.empty());
    EXPECT_EQ(f.owner(1), kOld);
    // The second object is checked as well, because the change works from the back and would reach
    // it before the head.
    EXPECT_EQ(f.owner(2), kOld);
  }
}

// A contact goes along with the building when it says yes and either the building is a weapons
// factory or the contact stands at the dock. Leaving out either condition makes one of the two
// last cases fail.
TEST(OwnerChange, CapturedBuildingTakesTheContactsThatGoWithIt) {
  struct Case {
    const char* name;
    bool weapons_factory;
    bool docked;
    bool yes;
    // The expected outcome, written out per case instead of worked out from the other flags.
    bool taken;
  };
  const std::vector<Case> cases{
      {"weapons factory, anywhere", true, false, true, true},
      {"depot, at the dock", false, true, true, true},
      {"depot, away from the dock", false, false, true, false},
      {"weapons factory, answers no", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.add(10, EntityCategory::Structure);
    f.add(11, EntityCategory::Unit);
    f.host.types[10].weapons_factory = c.weapons_factory;
    // One contact in one slot. Whether it counts as docked or says yes is set separately below, so
    // the cases can combine them freely.
    f.host.contacts[10] = {11};
    if (c.docked) f.host.docked.insert(11);
    if (c.yes) f.host.answers_yes.insert(11);
    f.give(10);
    // The building changes house in all four cases; the answer of the contact decides about the
    // contact alone.
    EXPECT_EQ(f.owner(10), kNew);
    EXPECT_EQ(f.owner(11), c.taken ? kNew : kOld);
    // The two messages exclude each other: a contact left behind is sent 23 and one that is taken
    // along is sent 2, through a different call.
    EXPECT_EQ(f.host.logged("transmit 10 11 23"), !c.taken);
    EXPECT_EQ(f.host.logged("transmit_object_message 10 11 2"), c.taken);
  }
}

// The same building is given away once on the map and once in limbo, and the listed steps must
// appear in the first run and be missing in the second.
TEST(OwnerChange, ObjectInLimboSkipsThePlacementAndTheHouseRecords) {
  for (const bool limbo : {false, true}) {
    SCOPED_TRACE(limbo);
    Fixture f;
    f.add(5, EntityCategory::Structure, kOld, limbo);
    f.give(5);
    // The steps cover taking the building off its cells and putting it back, leaving the old house
    // 1 and joining the new house 2, and the update of its sight.
    for (const char* step : {"unmark_entity_remove 5", "begin_mark_entity_put 5", "mark_building_cell_put 5 1",
                             "begin_house_removed_from_game 5 1", "house_added_to_game 5 2", "update_object_sight 5"}) {
      EXPECT_EQ(f.host.logged(step), !limbo) << step;
    }
    // The owner itself and the general notice do not depend on the placement, so they are expected
    // in both runs.
    EXPECT_EQ(f.owner(5), kNew);
    EXPECT_TRUE(f.host.logged("raise_ownership_changed"));
  }
}

TEST(OwnerChange, LocalConstructionYardReportsItsLoss) {
  Fixture f;
  GameEntity& yard = f.add(6, EntityCategory::Structure);
  // Selected beforehand, so the check below shows that the change clears the selection.
  yard.seldom->selection = true;
  // Filled by position, so the meaning of each value depends on the order of the fields in
  // TypeFlags.
  f.host.types[6] = {true, false, false, true, false, false, 0, true};
  // The old house is both the one on screen and the current player, which makes this a loss for
  // the local side.
  f.host.view = kOld;
  f.host.current_player = kOld;
  f.give(6);
  // Exactly two outputs in this order; the first carries the id of the yard.
  EXPECT_EQ(f.host.starting("lifecycle_output"),
            (std::vector<std::string>{"lifecycle_output 26 6", "lifecycle_output 18 1"}));
  EXPECT_FALSE(f.world.substrate.store.get(6)->seldom->selection);
  // The yard is added once to the list of house 2, and the line after next checks that it was
  // taken from the list of house 1.
  EXPECT_EQ(f.host.starting("append_build_const_order"), (std::vector<std::string>{"append_build_const_order 2 6"}));
  EXPECT_TRUE(f.host.logged("remove_build_const_from_owner 6 1"));
  // False because the current player is still the old house while the yard now belongs to the new
  // one.
  EXPECT_TRUE(f.host.logged("set_owned_by_current_house 6 false"));
}

// An ordinary change frees the building from its controller, while a change made by mind control
// must leave that link alone.
TEST(OwnerChange, MindControlKeepsAControlledNpatchBuildingsController) {
  for (const bool mind_control : {false, true}) {
    SCOPED_TRACE(mind_control);
    Fixture f;
    f.add(7, EntityCategory::Structure);
    f.rules.npatch_plays = true;
    // Object 40 exists only in this map and not in the world; the fake just notes its id.
    f.host.controllers[7] = 40;
    f.give(7, mind_control);
    EXPECT_EQ(f.host.logged("free_unit 40 7"), !mind_control);
    EXPECT_EQ(f.host.logged("clear_house_controller 7"), !mind_control);
    // The original owner is forgotten in both cases, unlike the controller.
    EXPECT_TRUE(f.host.logged("clear_original_owner 7"));
    EXPECT_EQ(f.owner(7), kNew);
  }
}

}  // namespace
