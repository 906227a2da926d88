#pragma once

// A small world with infantry and vehicle types, and fake scatter services
// that log every call, for the infantry destination and scatter tests.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/world_scatter.h"

namespace scatter_world {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using sim::world::world_scatter::CellXy;
using sim::world::world_scatter::ScatterRequest;
using sim::world::world_scatter::ScatterSource;

// Over any services interface that extends the scatter services.
template <class Base>
struct FakeServicesOf : Base {
  // One line for each logged call, written before the answer is returned, so a call that is set to
  // fail still appears. Queries and hover_move_to leave no line.
  std::vector<std::string> log;
  bool human = false;
  // Zero by default; an empty value makes cell_passability give no answer at all. The same value
  // serves every cell and object.
  std::optional<std::int32_t> passability = 0;
  // Success by default. Put an error here to see what the caller does when the driver cannot be
  // stopped.
  util::Result<void> stop_answer{};
  bool begin_accepts = true;
  util::Result<bool> teleport_answer = true;
  // Returned by hover_move_to, which does not log; just the path step that may follow it shows in
  // the log.
  std::uint8_t hover_answer = 0;
  // The prepared jumpjet target; none answers "no destination".
  std::optional<NavTargetRef> jumpjet_target;
  // The answer to message 2 alone; transmit_radio answers 1 to other messages whatever is set
  // here.
  std::uint32_t hello_reply = 10;
  // Returned by receive_radio for every message, whoever sends or receives it.
  std::uint32_t docking_reply = 1;
  // Runs when the hello is sent, to let the receiver take contact.
  std::function<void(Simulation&)> on_hello;
  // Returned for any starting cell. While it is empty, the caller is told that no passable cell is
  // nearby.
  std::optional<CellXy> nearby;
  // Directions whose neighbour the entry code refuses.
  std::vector<std::int32_t> refused_directions;
  StepResult<bool> process_answer = true;

  // Ignores the id, so all objects in a test count as human-owned or none do.
  bool owner_human(const Simulation&, const FrameInputs&, std::uint64_t) const override { return human; }
  bool owner_is_warping(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<std::int32_t> cell_overlay(const Simulation&, CellXy) const override { return std::nullopt; }
  bool has_overlay_registry(const Simulation&) const override { return false; }
  std::uint32_t overlay_flags(const Simulation&, std::int32_t) const override { return 0; }
  std::optional<std::int32_t> cell_passability(const Simulation&, std::uint64_t, CellXy, std::uint8_t) const override {
    return passability;
  }
  std::optional<DriveCoord> target_get_coords(const Simulation&, std::uint64_t) const override { return std::nullopt; }
  // Always fails, so a path that needs a structure's coordinate ends in this error.
  util::Result<DriveCoord> structure_navigation_coordinate(const Simulation&, const GameEntity&,
                                                           std::optional<std::uint64_t>) const override {
    return util::fail("no structure coordinate");
  }
  util::Result<void> stop_driver(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("stop {}", id));
    return stop_answer;
  }
  // The two flags are dropped, so a test can check the action number through the log but not how
  // the action was requested.
  util::Result<bool> do_action(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t doing, bool, bool) override {
    log.push_back(fmt::format("do {} {}", id, doing));
    return true;
  }
  bool foot_null_destination(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("null {}", id));
    return true;
  }
  // Gives two levels of answer: the result itself always succeeds, and an empty target inside it
  // is a valid reply, not an error.
  util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation&, FrameInputs&, std::uint64_t id,
                                                                        const NavTargetRef&, bool) override {
    log.push_back(fmt::format("prepare jumpjet {}", id));
    return jumpjet_target;
  }
  bool begin_foot_destination(Simulation&, FrameInputs&, std::uint64_t id, const NavTargetRef&) override {
    log.push_back(fmt::format("begin {}", id));
    return begin_accepts;
  }
  // Logs the full coordinate, so a test can check the exact point and not just that a teleport was
  // asked for.
  util::Result<bool> teleport_move_to(Simulation&, FrameInputs&, std::uint64_t id, const DriveCoord& to) override {
    log.push_back(fmt::format("teleport {} {} {} {}", id, to.x, to.y, to.z));
    return teleport_answer;
  }
  bool jumpjet_foot_destination(Simulation&, FrameInputs&, std::uint64_t id, const NavTargetRef&) override {
    log.push_back(fmt::format("jumpjet destination {}", id));
    return true;
  }
  std::uint8_t hover_move_to(Simulation&, std::uint64_t, const DriveCoord&) override { return hover_answer; }
  util::Result<void> hover_move_to_path_step(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("path step {}", id));
    return {};
  }
  // Message 2 is the hello. Sending it from 5 to 7 logs "radio 5 7 2", runs on_hello if one is
  // set, and returns hello_reply, 10 by default. Any other message is logged and answered with 1,
  // without running the callback.
  std::uint32_t transmit_radio(Simulation& world, FrameInputs&, std::uint64_t from, std::uint64_t to,
                               std::uint32_t message) override {
    log.push_back(fmt::format("radio {} {} {}", from, to, message));
    if (message != 2) return 1;
    // Runs before the reply is returned, so the caller already finds the changed world when it
    // acts on the answer. An empty function is skipped, since calling it would throw.
    if (on_hello) on_hello(world);
    return hello_reply;
  }
  std::uint32_t receive_radio(Simulation&, FrameInputs&, std::uint64_t receiver, std::uint64_t from,
                              std::uint32_t message) override {
    log.push_back(fmt::format("receive {} {} {}", receiver, from, message));
    return docking_reply;
  }

  std::vector<std::uint64_t> cell_occupants(const Simulation&, CellXy, std::int32_t) const override { return {}; }
  std::int32_t owner_current_iq(const Simulation&, std::uint64_t) const override { return 0; }
  bool team_member(const Simulation&, std::uint64_t) const override { return false; }
  // Logs the id and nothing else of the request; a test that cares about its other fields has to
  // record them itself.
  void queue_scatter(Simulation&, const ScatterRequest& request) override {
    log.push_back(fmt::format("queue scatter {}", request.id));
  }
  void queue_move_mission(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("queue move {}", id)); }
  void queue_cell_destination(Simulation&, std::uint64_t id, CellXy cell) override {
    log.push_back(fmt::format("queue cell {} {} {}", id, cell.x, cell.y));
  }
  bool has_entry_facts(const Simulation&) const override { return true; }
  // Notes the direction in entered, not in the log, then answers 1 if it is listed as refused and
  // 0 if not. With refused_directions {2}, asking about 2 and then 3 returns 1 and 0 and leaves
  // entered as {2, 3}. The method is const, which is why entered is mutable.
  util::Result<std::int32_t> foot_can_enter(const Simulation&, std::uint64_t, CellXy,
                                            std::int32_t direction) const override {
    entered.push_back(direction);
    for (const auto refused : refused_directions) {
      if (refused == direction) return 1;
    }
    return 0;
  }
  // Uses the real cell conversion instead of a set answer, so the cell follows from the point the
  // caller passes.
  CellXy terrain_projection_cell(const Simulation&, const ScatterSource& point) const override {
    return sim::movement::scatter_cell::cell_of(point);
  }
  std::optional<CellXy> nearby_passable_cell(const Simulation&, std::uint64_t, CellXy) const override { return nearby; }
  bool scatter_immune(const Simulation&, std::uint64_t) const override { return false; }
  bool rotating(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<sim::movement::scatter::IdleScatterFacts> idle_scatter_facts(const Simulation&,
                                                                             std::uint64_t) const override {
    return std::nullopt;
  }
  void queue_mission_deferred(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission) override {
    log.push_back(fmt::format("mission {} {}", id, mission));
  }
  void aircraft_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("idle {}", id));
  }
  // Does not move the object; it logs the call and hands back process_answer, so positions stay as
  // the test left them.
  StepResult<bool> process_active_locomotor(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("process {}", id));
    return process_answer;
  }

  // The directions the entry code was asked about, in order.
  mutable std::vector<std::int32_t> entered;
};

using FakeServices = FakeServicesOf<sim::world::world_scatter::ScatterServices>;

// All flags are off by default, so a test names just the ones that matter to it, and add_type
// copies each to its place in the object type.
struct TypeFlags {
  bool fraidycat = false;
  bool cyborg = false;
  bool jumpjet = false;
  bool train = false;
};

// A world without terrain; types are added before objects name them.
struct World {
  // Members are initialised in the order they are declared, so rules has to stay above inputs,
  // which is built from it.
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 5});
  FakeServices services;
  FrameInputs inputs{rules, {}, 0, {}};

  // The frame counter starts at 40, so an expected value taken from the current frame counts from
  // there and not from zero.
  World() { world.session.binary_frame = 40; }

  void add_type(rules::object_type::ObjectCategory category, const std::string& name, TypeFlags flags = {}) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    type.combat.fraidycat = flags.fraidycat;
    type.behaviour.cyborg = flags.cyborg;
    type.movement.jump_jet = flags.jumpjet;
    type.movement.is_train = flags.train;
    // Taken before the push, so it is the slot the new type will fill: 0 for the first type, 1 for
    // the second.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    // Objects refer to a type by name, so the type is also entered in the index under its category
    // and name, with a handle to its slot.
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
  }

  // A live object at the cell with the sub-cell offset, of the named type,
  // with a locomotor of the kind (none without one).
  GameEntity& add(std::uint64_t id, EntityCategory category, const std::string& type, std::uint16_t x, std::uint16_t y,
                  std::optional<LocomotorKind> kind, std::int32_t sub_x = 128, std::int32_t sub_y = 128) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    // Interning accepts any name, so a misspelt type is not noticed here; the lookup in the rules
    // would fail later.
    e.type_ref = world.interner.intern(type);
    e.lifecycle.object_alive = true;
    e.position.rx = x;
    e.position.ry = y;
    e.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(sub_x);
    e.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(sub_y);
    // The kind and the runtime payload are both made from the same value, so they cannot disagree.
    // Without a kind the object has no locomotor at all.
    if (kind) {
      sim::movement::locomotor::LocomotorState loco;
      loco.kind = *kind;
      loco.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(*kind, 0);
      e.locomotor = std::move(loco);
    }
    // Infantry need two parts, their mission leaf and their runtime state. Aircraft have a leaf of
    // their own, and every other category, structures included, gets the unit leaf.
    if (category == EntityCategory::Infantry) {
      e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 0};
      e.infantry = sim::infantry::InfantryRuntime{};
    } else if (category == EntityCategory::Aircraft) {
      e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
    } else {
      e.mission_leaf = sim::mission::leaf::UnitMissionLeaf{};
    }
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    // The entity was moved into the store, so it is fetched again by id. The caller gets the
    // stored object, and changes made through the reference reach the world.
    return *world.substrate.store.get_mut(id);
  }

  // Dereferences the lookup unchecked, so the id must belong to an object that was added and is
  // still in the store.
  GameEntity& object(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
};

}  // namespace scatter_world
