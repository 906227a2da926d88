/*
 * Lets a test script the answers that lift code gets from its services and read back the commands
 * it gave. World owns the rules, the simulation and the frame inputs, and a test fills it first
 * with types, then with live objects. FakeLift implements four service interfaces in one object
 * and hands itself out as owner host and track marks, so commands arriving through different
 * interfaces share one log. Queries answer from id sets the test fills, or with a fixed value.
 * Commands change nothing in the simulation; they add a line, and those sent through queue also
 * raise the pending flag until follow-ups are applied.
 */
#pragma once

// A small world with vehicle, aircraft, infantry and building types, and
// fake lift services that log every call, for the locomotor lift and the
// dropped-object tests. Calls that queue follow-ups leave them pending;
// applying them logs nothing, so the logs show the calls in order.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fmt/format.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/bump_crush.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/locomotor_lift_world.h"

namespace lift_world {

using rules::locomotor_type::LocomotorKind;
using rules::object_type::ObjectCategory;
using sim::components::DriveCoord;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using sim::world::locomotor_lift_world::EntityKiller;
using sim::world::locomotor_lift_world::HouseKiller;
using sim::world::locomotor_lift_world::Killer;
using Lines = std::vector<std::string>;

// An empty optional gives "nobody", an entity killer with id 3 gives "object 3", and anything else
// is read as a house. A further alternative in Killer would make std::get throw here, so it needs
// its own branch.
inline std::string killer_text(const std::optional<Killer>& killer) {
  if (!killer) return "nobody";
  if (const auto* e = std::get_if<EntityKiller>(&*killer)) return fmt::format("object {}", e->id);
  return fmt::format("house {}", std::get<HouseKiller>(*killer).house.value);
}

// Answers no to each question, so crush decisions see no allies, no protection and no open gates.
// It does not look at FakeLift::invulnerable, which feeds only is_invulnerable.
struct NoCrush final : sim::movement::bump_crush::CrushHost {
  bool is_allied(sim::intern::InternedId, sim::intern::InternedId) const override { return false; }
  bool invulnerable(const GameEntity&, std::int32_t) const override { return false; }
  bool is_open_gate(std::uint64_t) const override { return false; }
};

struct FakeLift final : sim::world::locomotor_lift_world::LocomotorLiftServices,
                        sim::movement::locomotor_owner::LocomotorOwnerHost,
                        sim::world::track_marks::TrackMarksServices,
                        sim::world::frame_hosts::FollowUpHost {
  // Nothing here empties the log, so a test that wants only the later calls has to clear it
  // between steps.
  Lines log;
  // A flag and not a count: after two queued calls, a single apply_world_follow_ups sets it back
  // to false.
  bool pending = false;
  std::set<std::uint64_t> factory_contact;
  std::set<std::uint64_t> invulnerable;
  std::set<std::uint64_t> computer_owned;
  std::set<std::uint64_t> off_ground;
  bool destination_refused = false;
  bool target_refused = false;
  // Kept as a member because crush_host returns a reference to it, which stays valid as long as
  // this object lives.
  NoCrush crush;

  // Commands that leave follow-up work come through here; those that do not push to the log
  // directly, so the choice decides what follow_ups_pending reports next.
  void queue(std::string line) {
    log.push_back(std::move(line));
    pending = true;
  }

  // FollowUpHost.
  bool follow_ups_pending(const Simulation&) const override { return pending; }
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override {
    pending = false;
    return {};
  }

  // LocomotorLiftServices.
  sim::movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation&) override { return *this; }
  sim::world::track_marks::TrackMarksServices& track_marks(Simulation&) override { return *this; }
  // There is no bridge grid in this world, so the caller gets null whatever simulation it passes.
  const sim::pathfinding::core::PathGrid* bridges(const Simulation&) const override { return nullptr; }
  bool unit_war_factory_contact(const Simulation&, std::uint64_t id) const override {
    return factory_contact.contains(id);
  }
  // With off_ground holding only 7, id 7 gives layer 3 and id 8 gives 2. An id that names no
  // object also gives 2, since the store is not consulted.
  std::uint8_t entity_layer(const Simulation&, std::uint64_t id) const override {
    return off_ground.contains(id) ? 3 : 2;
  }
  bool is_invulnerable(const Simulation&, std::uint64_t id) const override { return invulnerable.contains(id); }
  bool owner_is_active_computer(const Simulation&, std::uint64_t id) const override {
    return computer_owned.contains(id);
  }
  StepResult<> kill_all_spawns(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("kill spawns {}", id));
    return {};
  }
  StepResult<> parasite_exit_if_asked(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("parasite exit {}", id));
    return {};
  }
  // Writes to the log without queue, so a stop alone leaves pending as it was.
  util::Result<void> stop_moving(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("stop {}", id));
    return {};
  }
  void cancel_drive_track(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("cancel track {}", id));
  }
  void set_mission(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission) override {
    queue(fmt::format("mission {} {}", id, mission));
  }
  void queue_mission(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission) override {
    queue(fmt::format("queue mission {} {}", id, mission));
  }
  void reset_orders_to_guard(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("reset orders {}", id));
  }
  // The line is logged and pending is raised before the refusal is checked, so a refused call
  // still shows in the log. assign_target_none works the other way round.
  util::Result<void> assign_object_destination(Simulation&, FrameInputs&, std::uint64_t id,
                                               std::uint64_t destination) override {
    queue(fmt::format("destination {} object {}", id, destination));
    if (destination_refused) return util::fail("refused");
    return {};
  }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("null destination {}", id));
  }
  // The refusal comes first, so a refused call leaves neither a line nor a pending follow-up.
  util::Result<void> assign_target_none(Simulation&, FrameInputs&, std::uint64_t id) override {
    if (target_refused) return util::fail("refused");
    queue(fmt::format("no target {}", id));
    return {};
  }
  void deselect_and_leave_team(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("leave team {}", id));
  }
  void broadcast_radio(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t message) override {
    queue(fmt::format("radio {} {}", id, message));
  }
  void foot_stun(Simulation&, FrameInputs&, std::uint64_t id) override { queue(fmt::format("stun {}", id)); }
  StepResult<> module_fatal_without_damage(Simulation&, FrameInputs&, std::uint64_t victim) override {
    queue(fmt::format("fatal hook {}", victim));
    return {};
  }
  // Victim 7 killed by object 3 logs "kill 7 by object 3". The victim itself keeps its health and
  // its place in the store.
  StepResult<> record_kill(Simulation&, FrameInputs&, std::uint64_t victim,
                           const std::optional<Killer>& killer) override {
    queue(fmt::format("kill {} by {}", victim, killer_text(killer)));
    return {};
  }

  // LocomotorOwnerHost.
  bool is_moving(std::uint64_t) override { return false; }
  // Holds a definite false, which is not the same as an empty optional.
  std::optional<bool> owner_is_human(std::uint64_t) override { return false; }
  bool type_is_resource_gatherer(std::uint64_t) override { return false; }
  // The "owner" prefix tells this overload from the lift service of the same name, so the log
  // shows which interface was used. The last argument is not logged.
  void queue_mission(std::uint64_t id, std::int32_t mission, std::int32_t) override {
    queue(fmt::format("owner queue mission {} {}", id, mission));
  }
  // fmt prints the bool as a word, as in "track marks 7 true". The unnamed flag is dropped and
  // pending is untouched.
  void track_apply_occupation(std::uint64_t id, bool, bool mark) override {
    log.push_back(fmt::format("track marks {} {}", id, mark));
  }
  // This and the walk and teleport releases leave no line, so the log cannot show whether they
  // were called; only the jumpjet release can be checked.
  void clear_raw_receiver_at(std::uint64_t, const DriveCoord&) override {}
  void release_walk_occupation(std::uint64_t) override {}
  void release_teleport_occupation(std::uint64_t) override {}
  void release_jumpjet_occupation(std::uint64_t id) override { log.push_back(fmt::format("jumpjet marks {}", id)); }
  std::vector<sim::movement::locomotor_owner::CellXy> track_occupation_cleared(std::uint64_t, bool) override {
    return {};
  }

  // TrackMarksServices.
  std::vector<sim::world::track_marks::CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t,
                                                                bool) const override {
    return {};
  }
  const sim::movement::bump_crush::CrushHost& crush_host() const override { return crush; }
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     sim::intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&,
                                     const sim::world::track_marks::DirectDamage&) override {}
};

// A world without terrain; types are added before objects name them.
struct World {
  // Stays above inputs, whose initialiser uses it, because members are built in the order they are
  // declared.
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 5});
  FrameInputs inputs{rules, {}, 0, {}};

  // Frame stamps in these tests count from 40, not from zero.
  World() { world.session.binary_frame = 40; }

  // Returns a reference to the newest entry so the test can set further fields. Use it before
  // adding another type, as growing the list may move its entries.
  rules::object_type::ObjectType& add_type(ObjectCategory category, const std::string& name) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    // Taken before the push, so it equals the new entry's position: 0 for the first type, 1 for
    // the second.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }

  // A live object at the cell's centre, of the named type, with a
  // locomotor of the kind (none without one).
  GameEntity& add(std::uint64_t id, EntityCategory category, const std::string& type, std::uint16_t x, std::uint16_t y,
                  std::optional<LocomotorKind> kind = LocomotorKind::Drive) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.lifecycle.object_alive = true;
    e.health.current = 100;
    e.position.rx = x;
    e.position.ry = y;
    // Halfway across a cell of 256 units, so an object in column 3 stands at 3 * 256 + 128 = 896
    // along x.
    e.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(128);
    e.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(128);
    if (kind) {
      sim::movement::locomotor::LocomotorState loco;
      loco.kind = *kind;
      // Built from the same kind as loco.kind, so the two agree.
      loco.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(*kind, 0);
      e.locomotor = std::move(loco);
    }
    // The local entity is moved from here, so the returned reference comes from a fresh lookup of
    // the stored one.
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return *world.substrate.store.get_mut(id);
  }

  // The lookup is dereferenced unchecked, so the id must belong to an object already added.
  GameEntity& object(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
};

}  // namespace lift_world
