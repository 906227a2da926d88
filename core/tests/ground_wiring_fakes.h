/*
 * Stands in for the outside services of two subsystems, so that a test can run them and then read
 * which calls they made. Both fakes turn calls into text lines in call order, keeping object ids
 * and dropping many of the other arguments. Each one also hands itself out in a second role, as
 * sound host or as stop world, so those calls return to the same object. The only answers to set
 * beforehand are content and infiltrator_flag. The exact wording and order of the lines are what a
 * test compares, so changing a label changes the expected text too.
 */
#pragma once

// Recording fakes of the services the wiring hands to the dropped objects
// (with the lift's) and to the building entry, for the wiring tests: every
// call that acts is logged by name with the object it names, queries answer
// neutrally. Calls that act leave follow-ups pending with the world's
// follow-up host untouched.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "lift_world_support.h"
#include "sim/movement/foot_path.h"
#include "sim/object_pass/building_infiltration.h"
#include "sim/world_movers/dropped_objects.h"

namespace ground_wiring_fakes {

using sim::intern::InternedId;
using sim::movement::ground_pose::WorldCoord;
using sim::world::Simulation;
using sim::world::foot_cell_process::Cell;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using sim::world::track_marks::CellObject;
namespace movement = sim::movement;
using Lines = std::vector<std::string>;

// The dropped objects' services: the lift is lift_world's recording fake,
// whose log this shares; the landing cell holds `content`.
struct RecordingDrop final : sim::world::dropped_objects::DroppedObjectsServices,
                             sim::movement::bump_crush::CrushSoundHost {
  lift_world::FakeLift lift_fake;
  // A reference into lift_fake, so lift lines and drop lines interleave in one list in the order
  // they happened. lift_fake has to be declared first, because members are initialised in
  // declaration order. A copy of this struct would still refer to the log of the object it was
  // copied from, so pass the fake by reference.
  Lines& log = lift_fake.log;
  std::vector<CellObject> content;

  sim::world::locomotor_lift_world::LocomotorLiftServices& lift(Simulation&) override { return lift_fake; }
  sim::movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return *this; }
  // The coordinates are ignored: whichever cell is asked for, the caller gets its own copy of
  // content, so later changes to the field don't reach a list already handed out.
  std::vector<CellObject> cell_objects(const Simulation&, std::int16_t, std::int16_t) const override { return content; }
  std::optional<std::int32_t> terrain_object_strength(const Simulation&, std::uint64_t) const override {
    return std::nullopt;
  }
  // Only the target's id reaches the log, so a test can't tell from it how much damage was queued.
  void queue_crush_damage(Simulation&, const sim::world::dropped_objects::CrushDamage& damage) override {
    log.push_back(fmt::format("crush damage {}", damage.target.id));
  }
  // The victim comes first in the line: victim 7 and crusher 3 give "crushed 7 by 3".
  StepResult<> raise_crushed_event(Simulation&, FrameInputs&, std::uint64_t victim, std::uint64_t crusher) override {
    log.push_back(fmt::format("crushed {} by {}", victim, crusher));
    return {};
  }
  // Besides logging, this really removes the entity from the store, so code that runs afterwards
  // finds it gone, as it would after a completed removal.
  StepResult<bool> uninit(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("uninit {}", id));
    world.substrate.store.remove(id);
    return true;
  }
  StepResult<> begin_living_ship_sinking(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("sink {}", id));
    return {};
  }
  StepResult<> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t id,
                                             std::optional<std::uint64_t>) override {
    log.push_back(fmt::format("free slaves {}", id));
    return {};
  }
  void leave_team(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("leave team {}", id));
  }

  // CrushSoundHost.
  std::optional<std::string> crush_sound(const sim::entity_store::GameEntity&) const override { return std::nullopt; }
  // Every string gets the same id, so sounds can't be told apart by it. append_sound writes no
  // line either.
  InternedId intern_upper(const std::string&) override { return InternedId{1}; }
  void append_sound(InternedId, std::int32_t, std::int32_t, std::int32_t) override {}
};

// The building entry's services beyond the world.
struct RecordingEntry final : sim::world::building_infiltration::BuildingInfiltrationServices,
                              sim::movement::foot_path::FootStopWorld {
  // Calls made through either base land here, which keeps a stop in its place among the entry's
  // other calls.
  Lines log;
  // The infiltrator entry's answer.
  bool infiltrator_flag = false;
  // The id is written even when the call names no object, so such a line ends in 0, for example
  // "announce bridge repair 0".
  void note(const std::string& name, std::uint64_t id = 0) { log.push_back(fmt::format("{} {}", name, id)); }

  void raise_tag_event(Simulation&, FrameInputs&, std::uint64_t object, std::int32_t, std::uint64_t) override {
    note("raise tag event", object);
  }
  // Only the object that gives up the tag is logged; the receiving one is left out.
  void transfer_object_tag(Simulation&, std::uint64_t from, std::uint64_t) override {
    note("transfer object tag", from);
  }
  StepResult<bool> infantry_per_cell_infiltrator_entry(Simulation&, FrameInputs&, std::uint64_t infantry,
                                                       std::uint64_t building, bool infiltrates) override {
    // The line shows the flag the caller passed in, as true or false. The value returned is the
    // separate infiltrator_flag, so a test can make the two differ.
    log.push_back(fmt::format("infiltrator entry {} into {} flag {}", infantry, building, infiltrates));
    return infiltrator_flag;
  }
  void announce_bridge_repair(Simulation&, InternedId, Cell, Cell) override { note("announce bridge repair"); }
  StepResult<bool> repair_bridge_from_engineer(Simulation&, FrameInputs&, std::uint64_t engineer) override {
    note("repair bridge from engineer", engineer);
    return false;
  }
  StepResult<> expire_infantry_bridge_hut_targets(Simulation&, FrameInputs&, std::uint64_t hut) override {
    note("expire infantry bridge hut targets", hut);
    return {};
  }
  StepResult<bool> scatter_building_infantry(Simulation&, FrameInputs&, std::uint64_t building) override {
    note("scatter building infantry", building);
    return false;
  }
  // For the queries below, an empty return means false or 0 for plain types, but for the optional
  // ones it means no value, which isn't the same as a contained false or 0.
  bool is_allied(const Simulation&, InternedId, InternedId) const override { return {}; }
  std::optional<bool> multiplay_passive(const Simulation&, InternedId) const override { return {}; }
  void set_building_capture_notified(Simulation&, InternedId) override { note("set building capture notified"); }
  std::int32_t network_kind(const Simulation&) const override { return {}; }
  bool multi_engineer(const Simulation&) const override { return {}; }
  bool uses_multiplayer_rules(const Simulation&) const override { return {}; }
  std::int32_t onyx_engineer_enemy_building_action(const Simulation&, std::uint64_t) const override { return {}; }
  std::optional<std::int32_t> multi_engineer_damage(std::int32_t, std::int32_t,
                                                    util::native_x87::NativeF32Bits) const override {
    return {};
  }
  void announce_building_capture(Simulation&, InternedId, std::uint64_t building) override {
    note("announce building capture", building);
  }
  // The answer is false whatever the damage, and neither the other object nor the amount is
  // logged.
  StepResult<bool> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t receiver, std::uint64_t,
                                        std::int32_t) override {
    note("commit direct damage", receiver);
    return false;
  }
  // The line names the object but not its new owner, and the entity itself is left unchanged.
  void change_owner(Simulation&, FrameInputs&, std::uint64_t object, InternedId) override {
    note("change owner", object);
  }
  bool onyx_engineer_rebuilds_rubble(Simulation&, FrameInputs&, std::uint64_t building, std::uint64_t) override {
    note("onyx engineer rebuilds rubble", building);
    return {};
  }
  bool set_building_online(Simulation&, std::uint64_t building) override {
    note("set building online", building);
    return {};
  }
  bool engineer_repair(Simulation&, FrameInputs&, std::uint64_t building, std::uint64_t) override {
    note("engineer repair", building);
    return {};
  }
  // Unlike the uninit of RecordingDrop, this one only writes a line: the entity stays in the
  // store, and later steps can still find it.
  void uninit(Simulation&, FrameInputs&, std::uint64_t id) override { note("uninit", id); }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t infantry, std::uint64_t) override {
    note("turn away from building", infantry);
    return {};
  }
  StepResult<> scatter_from_building(Simulation&, FrameInputs&, std::uint64_t infantry) override {
    note("scatter from building", infantry);
    return {};
  }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t id) override {
    note("assign null destination", id);
  }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission) override {
    log.push_back(fmt::format("mission queue exact {} {}", id, mission));
  }
  void rearm_c4_planter(Simulation&, FrameInputs&, std::uint64_t planter) override {
    note("rearm c4 planter", planter);
  }
  // The line carries the planter's id, not the place of the blast. A blast without a planter is
  // logged with id 0.
  void c4_cell_blast(Simulation&, FrameInputs&, WorldCoord, std::optional<std::uint64_t> planter) override {
    note("c4 cell blast", planter.value_or(0));
  }
  bool nav_com_cell_is_water(const Simulation&, std::uint64_t) const override { return {}; }
  bool invulnerable(const Simulation&, std::uint64_t, std::uint32_t) const override { return {}; }
  void flash_building(Simulation&, std::uint64_t building, std::int32_t, std::uint32_t) override {
    note("flash building", building);
  }
  void start_uncloaking_to_fire(Simulation&, std::uint64_t id) override { note("start uncloaking to fire", id); }
  StepResult<> infantry_scatter_from(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t, std::int32_t) override {
    note("infantry scatter from", id);
    return {};
  }
  StepResult<> scatter_from(Simulation&, FrameInputs&, std::uint64_t id, WorldCoord) override {
    note("scatter from", id);
    return {};
  }
  // Returning this object sends the stop calls to the two FootStopWorld methods at the end, and so
  // into the same log.
  movement::foot_path::FootStopWorld& stop_world(Simulation&) override { return *this; }
  void foot_mark_put(Simulation&, std::uint64_t id) override { note("foot mark put", id); }

  // FootStopWorld.
  std::optional<map::entities::EntityCategory> category(std::uint64_t) const override { return std::nullopt; }
  // The two stop labels are shorter than the method names: expect "stop driver" and "stop moving",
  // each followed by the id.
  void infantry_stop_driver(std::uint64_t id) override { note("stop driver", id); }
  void locomotor_stop_moving(std::uint64_t id) override { note("stop moving", id); }
};

}  // namespace ground_wiring_fakes
