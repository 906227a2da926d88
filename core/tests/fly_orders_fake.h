/*
 * Gives a test both sides of an order: FlyWorld holds the simulation, rules and frame inputs that
 * the order reads or changes, and FakeFlyServices answers what the order asks of the rest of the
 * program. The two hold no link to each other, so a test passes both into the call. Answers come
 * from public fields set beforehand, and requests become text that a test can compare whole.
 * Queued follow-ups are noted but not carried out, so a queued stop leaves the object just as the
 * order left it.
 */
#pragma once

// A fake of the fly orders' services and a small world of flying objects,
// shared by the fly orders and aircraft destination tests. Every call that
// matters appends a line to one log, follow-ups to their own list.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world_movers/fly_orders.h"
#include "track_marks_support.h"
#include "util/ascii.h"

namespace fly_orders_fake {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::world::fly_orders::FlyRuntime;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_inputs::FrameInputs;

// The wording is part of the tests' expected strings, so a change here must be made there too. A
// target that is not a cell is read as an object; std::get would throw for anything else.
inline std::string describe(const std::optional<NavTargetRef>& target) {
  if (!target) return "none";
  if (const auto* cell = std::get_if<sim::components::NavCell>(&target->value)) {
    return fmt::format("cell {},{}", cell->rx, cell->ry);
  }
  return fmt::format("object {}", std::get<sim::components::NavObject>(target->value).id);
}

// The virtual base keeps a single FlyOrderServices subobject if this fake is combined with another
// class that also derives from it virtually.
class FakeFlyServices : public virtual sim::world::fly_orders::FlyOrderServices {
 public:
  // One list for several methods keeps the order between different calls. The const queries cannot
  // append here, so asking about leaving the map, the landing base or the waypoint edge leaves no
  // trace.
  std::vector<std::string> log;
  // follow_up_count is the size of this list, so an order sees the count grow by one for each
  // follow-up it queues.
  std::vector<std::string> follow_ups;
  bool may_leave = false;
  std::optional<NavTargetRef> airfield = NavTargetRef::cell(9, 9);
  // None: the attack cell is the cell it was asked near.
  std::optional<NavTargetRef> attack_cell;
  std::int32_t landing_base_height = 0;
  bool planning_starts = false;
  std::int32_t jumpjet_answer = 0;
  std::optional<std::uint8_t> waypoint_edge;

  std::size_t follow_up_count(const Simulation&) const override { return follow_ups.size(); }
  void queue_stop(Simulation&, std::uint64_t id) override { follow_ups.push_back(fmt::format("stop {}", id)); }
  void queue_destination(Simulation&, std::uint64_t id, const std::optional<NavTargetRef>& target) override {
    follow_ups.push_back(fmt::format("destination {} {}", id, describe(target)));
  }
  void queue_power_off_completion(Simulation&, std::uint64_t id) override {
    follow_ups.push_back(fmt::format("power-off {}", id));
  }
  void queue_idle(Simulation&, std::uint64_t id) override { follow_ups.push_back(fmt::format("idle {}", id)); }
  bool aircraft_may_leave_map(const Simulation&, const FrameInputs&, std::uint64_t) const override { return may_leave; }
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("airfield");
    return airfield;
  }
  std::optional<NavTargetRef> find_attack_cell(Simulation&, FrameInputs&, std::uint64_t,
                                               const NavTargetRef& near) override {
    log.push_back(fmt::format("attack cell near {}", describe(near)));
    // Wrapping near in an optional gives both branches the same type. The fake therefore always
    // finds some cell: with attack_cell unset, a request near cell 4,6 is answered with cell 4,6.
    return attack_cell ? attack_cell : std::optional(near);
  }
  std::int32_t landing_base(const Simulation&, const FrameInputs&, std::uint64_t) const override {
    return landing_base_height;
  }
  bool planning_start_actor(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("planning {}", id));
    return planning_starts;
  }
  std::int32_t run_jumpjet_order(Simulation&, FrameInputs&, std::uint64_t id, const DriveCoord& at) override {
    log.push_back(fmt::format("jumpjet {} to {},{},{}", id, at.x, at.y, at.z));
    return jumpjet_answer;
  }
  void jumpjet_lift_ends_unload(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("unload ends {}", id));
  }
  std::uint8_t transmit_object_message_to_contact(Simulation&, FrameInputs&, std::uint64_t from,
                                                  std::uint8_t message) override {
    log.push_back(fmt::format("contact {} message {}", from, message));
    return 1;
  }
  std::optional<std::uint8_t> house_waypoint_edge(const Simulation&, sim::intern::InternedId) const override {
    return waypoint_edge;
  }
};

// A small world: flat 16 x 16 terrain (optional), the rules and the inputs.
struct FlyWorld {
  Simulation world = Simulation::construct({.seed = 7, .map_width = 16, .map_height = 16});
  RuleSet rules;
  // Members are initialised in the order they are declared, so rules must stay above this line.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  explicit FlyWorld(bool map = true) {
    // The height for a type without a flight level of its own: an armed move to height 50 is
    // expected to end at 600.
    rules.general.flight_level = 600;
    rules.general.blockage_path_delay = 60;
    if (map) {
      world.install_resolved_terrain_for_new_map(
          path_grid_support::grid_from_rows(std::vector<std::string_view>(16, "................")));
    }
  }

  // A type found by its name in its category and among all types.
  rules::object_type::ObjectType& type(ObjectCategory category, const std::string& name) {
    // Taken before add_type runs, while the size still counts just the types already present; the
    // first type in an empty list gets 0.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    // The key is upper-cased, and a name registered twice ends up with the later handle.
    rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<rules::ruleset::TypeHandle>(index));
    return add_type(rules, category, name);
  }

  // An object at the lepton coordinate (exact height) of the type name.
  GameEntity& add(std::uint64_t id, EntityCategory category, DriveCoord at, const std::string& type_name = "") {
    GameEntity e = object_at(id, category, at.x, at.y, at.z);
    e.health.current = 100;
    if (!type_name.empty()) e.type_ref = world.interner.intern(type_name);
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    // Looked up again because e has been moved from; callers need the stored object.
    return entity(id);
  }
  // The same with a Fly locomotor.
  GameEntity& add_flyer(std::uint64_t id, EntityCategory category, DriveCoord at, const std::string& type_name = "") {
    GameEntity& e = add(id, category, at, type_name);
    // Kind and payload are set together, since fly() relies on the Fly runtime held in the
    // payload.
    e.locomotor = LocomotorState{.kind = LocomotorKind::Fly,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Fly, 0)};
    return e;
  }
  // A building standing on the cell's ground layer.
  GameEntity& add_building(std::uint64_t id, std::uint16_t x, std::uint16_t y, const std::string& type_name) {
    GameEntity& e = add(id, EntityCategory::Structure, {x * 256 + 128, y * 256 + 128, 0}, type_name);
    // Adding the object to the store does not enter it in the cell, so a lookup through the
    // occupancy needs this second step.
    world.substrate.occupancy.add(x, y, id, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, true);
    return e;
  }
  // There is no null check, so the id must exist. Tests of a missing object pass its id straight
  // to the order instead.
  GameEntity& entity(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
  FlyRuntime& fly(std::uint64_t id) { return *sim::world::fly_orders::fly_runtime_mut(entity(id)); }
};

// A cell is 256 leptons wide, so cell 6 has its centre at 6 * 256 + 128 = 1664.
inline DriveCoord centre(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 256 + 128, y * 256 + 128, z}; }

}  // namespace fly_orders_fake
