/*
 * Fills in the movement's service interfaces with neutral answers: a typical query returns false,
 * zero or an empty value, and a typical command does nothing. Some calls do reach real state:
 * overlay questions, invulnerability, the path answers, and the removals and idle entries passed
 * on through UninitThrough and IdleThrough. Those two hold plain pointers that start null, so they
 * have to be pointed after construction and before a removal or idle entry can take effect.
 * OpenHosts builds one connected set in which some services hold references to others, so the
 * order of its members and its place in memory matter.
 */
#pragma once

// The open services the movement's hosts hand out: cell entry, arrivals,
// scatter, turns and the hosts that hold them.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/combat/detonation_anim.h"
#include "sim/combat/emp_recovery.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/combat/fire_reach.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/limbo_launch.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/combat/onyx_emp.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/command/stop_neighbours.h"
#include "sim/components/components.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/match/iron_curtain_world.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/foot_range_stop.h"
#include "sim/movement/nav_list.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/turret.h"
#include "sim/object_pass/building_infiltration.h"
#include "sim/object_pass/idle_mode.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/pathfinding/core.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/houses.h"
#include "sim/roles/missions.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/dropped_objects.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/infantry_arrival.h"
#include "sim/world_movers/infantry_destination.h"
#include "sim/world_movers/locomotor_lift_world.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/track_marks.h"
#include "sim/world_movers/world_scatter.h"

namespace sim::match::open_questions {

using components::DriveCoord;
using components::NavTargetRef;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;
namespace building_infiltration = world::building_infiltration;
namespace dropped_objects = world::dropped_objects;
namespace foot_cell_process = world::foot_cell_process;
namespace frame_hosts = world::frame_hosts;
namespace infantry_arrival = world::infantry_arrival;
namespace idle_mode = world::idle_mode;
namespace infantry_destination = world::infantry_destination;
namespace infantry_turn = world::infantry_turn;
namespace locomotor_lift_world = world::locomotor_lift_world;
namespace track_marks = world::track_marks;
namespace world_scatter = world::world_scatter;

// --- weapons and damage, crates and overlays, houses (cell entry) ---
// The cell-entry questions of the movement's arrival rules: no follow-up is
// queued, no object is crushed, no house discovers anything. The overlays,
// the types' facts and the interning of names are the world's
// (sim::match::world_crush).
class OpenCellEntry final : public world_crush::WorldCrush {
 public:
  OpenCellEntry(Simulation& world, const rules::ruleset::RuleSet& rules) : WorldCrush(world, rules) {}

  // The arguments are dropped and no record is kept, so a later call cannot find out what an
  // earlier one asked for. This class adds no fields to WorldCrush; whatever state it has belongs
  // to the base.
  void append_damage(std::uint64_t, std::int32_t, intern::InternedId) override {}
  void append_scatter(std::uint64_t, std::uint32_t, std::uint32_t) override {}
  void append_idle(std::uint64_t) override {}
  void append_commence(std::uint64_t) override {}
  void append_archive_target(std::uint64_t, movement::per_cell::Cell) override {}
  void append_queue_mission(std::uint64_t, std::int32_t) override {}
  void append_destination(std::uint64_t, movement::per_cell::Cell, bool) override {}
  // The one answer in this class that is neither a flag, a zero nor empty. It is plain text, not
  // an interned id, and each call builds a new string that the caller owns.
  std::string default_warhead() const override { return "Special"; }
  // An empty optional says there is no damage figure at all, which a caller can tell apart from a
  // figure of zero. Neither the object nor the integer is looked at.
  std::optional<movement::per_cell::CrushDamage> crush_damage(const game_entity::GameEntity&,
                                                              std::int32_t) const override {
    return {};
  }
  void emit_positional_sound(intern::InternedId, std::int32_t, std::int32_t, std::int32_t) override {}
  bool is_moving(std::uint64_t) const override { return false; }
  void scatter_cell_objects(movement::per_cell::Cell, movement::locomotor::MovementLayer, std::uint32_t) override {}
  void clear_commence_pending(std::uint64_t) override {}
  bool foot_per_cell_range_stop(std::uint64_t) override { return false; }
  void set_unit_null_destination(std::uint64_t) override {}
  void set_infantry_null_destination(std::uint64_t) override {}
  std::optional<movement::per_cell::Cell> house_return_cell(std::uint64_t) override { return {}; }
  void queue_mission(std::uint64_t, std::int32_t) override {}
  // Empty braces value-initialize the integer, so the mode is 0. The same spelling gives 0 in the
  // other integer answers further down.
  std::int32_t discovery_mode() const override { return {}; }
  // A caller that loops over the houses makes no pass at all, so the per-house questions below are
  // not even reached that way. They still answer false for a caller that already holds a house id,
  // and since discover stores nothing, discovered_by stays false after it.
  std::vector<intern::InternedId> all_houses() const override { return {}; }
  std::optional<intern::InternedId> viewing_house() const override { return {}; }
  bool discovered_by(std::uint64_t, intern::InternedId) const override { return false; }
  bool sees_cell(intern::InternedId, movement::per_cell::Cell) const override { return false; }
  void discover(std::uint64_t, intern::InternedId) override {}
  // Empty is a third answer beside true and false: it says nothing is known about a team, not that
  // a team is staying inside. Callers have to test the optional before reading the flag.
  std::optional<bool> team_moving_outside(const game_entity::GameEntity&) const override { return {}; }
  // The only flag in this class that answers true; the other flags answer false. Turning it to
  // false to match them would claim that the navigation target lies inside, which is a statement
  // about the mover and not a neutral default.
  bool navigation_target_outside(const game_entity::GameEntity&) const override { return true; }
  bool is_allied(intern::InternedId, intern::InternedId) const override { return false; }
  bool is_open_gate(std::uint64_t) const override { return false; }
  std::optional<std::string> crush_sound(const game_entity::GameEntity&) const override { return {}; }
  void append_sound(intern::InternedId, std::int32_t, std::int32_t, std::int32_t) override {}
};

// The lifecycle's uninit, for the services that remove objects. The
// movement answers point it at themselves: they own the foot marks the
// uninit takes off. Unpointed, nothing is removed.
struct UninitThrough {
  // Not owned: the object pointed at has to outlive this one. Each service that removes objects
  // carries its own UninitThrough, so in OpenHosts there are four to point, in infantry_arrival,
  // infantry_turn, dropped and entry. Pointing one leaves the other three null.
  roles::ObjectLifecycle* removal = nullptr;
  // Const only covers the pointer held here; the call can still change the world and the inputs.
  // Nothing is returned, so a caller cannot tell a removal from a call that found the pointer
  // null, and should not assume that the id is gone afterwards.
  void operator()(Simulation& world, FrameInputs& inputs, std::uint64_t id) const {
    if (removal != nullptr) removal->uninit(world, inputs, id);
  }
};

// The movement's idle entry, for the services that send an infantryman
// idle. The movement answers point it at themselves; unpointed, the object
// is left as it is.
struct IdleThrough {
  // Not owned, and separate from the removal pointer: setting one does not set the other.
  // OpenHosts has two of these to point, in infantry_arrival and infantry_turn.
  roles::MovementMissions* missions = nullptr;
  // The result of enter_idle_mode is dropped explicitly. Both users in this file, the
  // infantry_enter_idle_mode overrides of the arrival and the turn, return void and have no
  // channel to pass it on, so an outcome that matters must be read from the world afterwards.
  void operator()(Simulation& world, FrameInputs& inputs, std::uint64_t id) const {
    if (missions != nullptr) (void)missions->enter_idle_mode(world, inputs, id);
  }
};

// --- transports, missions, radio, tunnels (infantry arrival) ---
// The infantry arrival beyond the world and its foot cell process: nothing
// captures, garrisons, tunnels or boards; a sabotage finds nothing to do.
// The idle entry is the movement's.
class OpenInfantryArrival final : public infantry_arrival::InfantryArrivalNeighbours {
 public:
  bool is_1x1_with_undeploy(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  StepResult<infantry_arrival::VehicleCapture> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t,
                                                                    std::uint64_t) override {
    return {};
  }
  // One of the two calls in this class that can change the world, the other being
  // infantry_enter_idle_mode. Both depend on the public forwarders at the end of the class having
  // been pointed; the remaining overrides ignore their arguments.
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override { uninit_through(world, inputs, id); }
  bool building_can_be_occupied_by(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<> add_garrison_occupant(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  infantry_arrival::AdmissionAnswer infantry_per_cell_building_admission(const Simulation&, std::uint64_t) override {
    return {};
  }
  StepResult<infantry_arrival::EntryOutcome> infantry_per_cell_building_entry(Simulation&, FrameInputs&, std::uint64_t,
                                                                              std::uint64_t) override {
    return {};
  }
  void infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    idle_through(world, inputs, id);
  }
  // A default-built std::expected<void, ...> holds success. The caller therefore sees a scatter
  // that went through without error although nobody moved, and must not take success as proof that
  // the cell has been cleared.
  std::expected<void, util::Error> scatter(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // The reply to a radio message is 0 here and in transmit below, whatever the message or the
  // contact. No receiver is called, so sending has no side effect on the other object.
  std::int32_t transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override { return {}; }
  std::int32_t transmit(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::int32_t) override { return {}; }
  void transmit_object_message_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override { return {}; }
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                     intern::InternedId) override {
    return {};
  }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, bool) override { return {}; }
  StepResult<infantry_arrival::EntryOutcome> c4_sabotage(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  StepResult<> refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> refresh_object_sight_border_on(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // Public so that the owner of the service can point it after construction; the class has no
  // constructor that takes these targets. Until then uninit and infantry_enter_idle_mode return
  // without touching the object.
  UninitThrough uninit_through;
  IdleThrough idle_through;
};

// --- missions, radio, houses (scatter and infantry destinations) ---
// The scatter's and the infantry destination's questions: no owner is
// human, no structure answers, every action and destination is refused or
// does nothing, every cell may be entered. Given the rules, the overlay
// questions are the world's, as the movement answers them (the world's
// overlay grid, the rules' overlay types as the registry); without them no
// cell holds an overlay.
// One set of answers, shared through the virtual scatter services base by
// every services interface that extends the scatter's.
class OpenScatterAnswers : public virtual world_scatter::ScatterServices {
 public:
  // Leaves overlay_rules_ null, which switches all three overlay answers to their neutral form: no
  // overlay, no registry, flags of 0. OpenScatter and OpenInfantryTurn can both be built this way.
  OpenScatterAnswers() = default;
  // Only the address of the rule set is kept, so it has to outlive this object. A temporary would
  // bind to the const reference and leave the pointer dangling as soon as the full expression
  // ends.
  explicit OpenScatterAnswers(const rules::ruleset::RuleSet& rules) : overlay_rules_(&rules) {}

  bool owner_human(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  bool owner_is_warping(const Simulation&, std::uint64_t) const override { return false; }
  // The lookup itself reads only the world's grid, yet it is gated on the rules so that the three
  // overlay answers agree. Without the gate, a service built with no rules could report an overlay
  // in a cell and then give flags of 0 for it while has_overlay_registry says there are no types
  // to look up.
  std::optional<std::int32_t> cell_overlay(const Simulation& world, world_scatter::CellXy cell) const override {
    if (overlay_rules_ == nullptr) return {};
    return world_overlays::overlay_at(world, cell.x, cell.y);
  }
  bool has_overlay_registry(const Simulation&) const override { return overlay_rules_ != nullptr; }
  // With rules, the overlay number is passed on as it comes, with no range check at this level.
  // Without them the number is ignored: overlay 5 and overlay 200 both give 0, meaning no flag is
  // set.
  std::uint32_t overlay_flags(const Simulation&, std::int32_t overlay) const override {
    return overlay_rules_ != nullptr ? world_overlays::overlay_type_flags(*overlay_rules_, overlay) : 0u;
  }
  std::optional<std::int32_t> cell_passability(const Simulation&, std::uint64_t, world_scatter::CellXy,
                                               std::uint8_t) const override {
    return {};
  }
  std::optional<DriveCoord> target_get_coords(const Simulation&, std::uint64_t) const override { return {}; }
  // Fails outright, where target_get_coords above returns an empty optional. The result type has
  // no empty state besides the error, and a default-built coordinate could be taken for a real
  // place on the map and used as a destination. A caller has to handle the failure before reading
  // a coordinate.
  util::Result<DriveCoord> structure_navigation_coordinate(const Simulation&, const game_entity::GameEntity&,
                                                           std::optional<std::uint64_t>) const override {
    return util::fail("no structure coordinate");
  }
  util::Result<void> stop_driver(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<bool> do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, bool, bool) override {
    return {};
  }
  bool foot_null_destination(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                                        const NavTargetRef&, bool) override {
    return {};
  }
  bool begin_foot_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override { return false; }
  util::Result<bool> teleport_move_to(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord&) override {
    return {};
  }
  bool jumpjet_foot_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override {
    return false;
  }
  std::uint8_t hover_move_to(Simulation&, std::uint64_t, const DriveCoord&) override { return {}; }
  util::Result<void> hover_move_to_path_step(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::uint32_t transmit_radio(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return {};
  }
  std::uint32_t receive_radio(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return {};
  }
  // Always empty, whatever the cell holds in the world, so a caller that walks the occupants to
  // move them aside finds no one to ask. queue_scatter and the two queue calls beside it drop
  // their requests as well.
  std::vector<std::uint64_t> cell_occupants(const Simulation&, world_scatter::CellXy, std::int32_t) const override {
    return {};
  }
  std::int32_t owner_current_iq(const Simulation&, std::uint64_t) const override { return {}; }
  bool team_member(const Simulation&, std::uint64_t) const override { return false; }
  void queue_scatter(Simulation&, const world_scatter::ScatterRequest&) override {}
  void queue_move_mission(Simulation&, std::uint64_t) override {}
  void queue_cell_destination(Simulation&, std::uint64_t, world_scatter::CellXy) override {}
  bool has_entry_facts(const Simulation&) const override { return false; }
  // Answers the same for each mover and cell, even one that is blocked in the world, because none
  // of the arguments is read. It goes with has_entry_facts above, which says that no facts for a
  // real entry check are at hand.
  util::Result<std::int32_t> foot_can_enter(const Simulation&, std::uint64_t, world_scatter::CellXy,
                                            std::int32_t) const override {
    return {};
  }
  // The one answer here that is computed from its input. The cell comes from the point alone
  // through cell_of; the world is not passed on, so terrain height or a bridge at that spot cannot
  // shift the result to another cell.
  world_scatter::CellXy terrain_projection_cell(const Simulation&,
                                                const world_scatter::ScatterSource& point) const override {
    return movement::scatter_cell::cell_of(point);
  }
  std::optional<world_scatter::CellXy> nearby_passable_cell(const Simulation&, std::uint64_t,
                                                            world_scatter::CellXy) const override {
    return {};
  }
  bool scatter_immune(const Simulation&, std::uint64_t) const override { return false; }
  bool rotating(const Simulation&, std::uint64_t) const override { return false; }
  // Empty means there are no facts to judge by. That differs from a default-built
  // IdleScatterFacts, which a caller could go on to evaluate as if it described an actual object.
  std::optional<movement::scatter::IdleScatterFacts> idle_scatter_facts(const Simulation&,
                                                                        std::uint64_t) const override {
    return {};
  }
  void queue_mission_deferred(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void aircraft_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override {}
  frame_hosts::StepResult<bool> process_active_locomotor(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }

 private:
  // A pointer and not a reference because the default constructor needs a state without rules;
  // null is that state. It is set only when the object is constructed, and it does not own the
  // rule set.
  const rules::ruleset::RuleSet* overlay_rules_ = nullptr;
};

// Adds no behaviour to OpenScatterAnswers; it only closes the class and takes over its
// constructors. OpenHosts passes its one instance to OpenIdleMode as the infantry destination
// services, so a change to an answer in the base also reaches the idle mode and, by inheritance,
// the infantry turn.
class OpenScatter final : public OpenScatterAnswers {
 public:
  using OpenScatterAnswers::OpenScatterAnswers;
};

// --- docks and factories (building coordinates) ---
class OpenDocks final : public movement::building_coordinate::DockHost {
 public:
  // Says there is no building for the given object, real structure or not. Callers should test
  // this first, because center below has no way to say the same.
  std::optional<movement::building_coordinate::Building> building(const game_entity::GameEntity&) override {
    return {};
  }
  // The return type has no empty state, so the caller gets a default-built coordinate. The
  // object's own position is not read, so the value must not be used as its location.
  DriveCoord center(const game_entity::GameEntity&) override { return {}; }
};

// --- teleport and chrono (the teleport process beyond the world) ---
// Nothing warps, no mission commences, no infantry is placed; every mover
// may enter.
class OpenTeleport final : public locomotion::teleport_process::TeleportHost {
 public:
  void object_raw_receiver_at(std::uint64_t, const DriveCoord&, bool) override {}
  bool chrono_warp_latch(std::uint64_t) override { return false; }
  bool is_warping_in(std::uint64_t) override { return false; }
  bool unit_row_linked(std::uint64_t) override { return false; }
  void assign_null_destination(std::uint64_t) override {}
  bool infantry_destination_inputs_available(std::uint64_t) override { return false; }
  bool mission_ready_to_commence(std::uint64_t) override { return false; }
  util::Result<void> commence_mission(std::uint64_t) override { return {}; }
  // Empty means that no place inside the cell was handed out. Nothing is marked as occupied
  // either, so a caller has no placement to undo.
  std::optional<std::uint8_t> place_infantry_in_native_cell(occupancy::RawCell, movement::locomotor::MovementLayer,
                                                            const DriveCoord&, bool) override {
    return {};
  }
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t, map::cell_grid::NativeCellIdentity) override {
    return {};
  }
  // True is written out because a default bool is false, which would turn each mover away. Neither
  // the mover nor the two integers are read, so this says nothing about whether the cell is really
  // free.
  util::Result<bool> mover_can_enter(std::uint64_t, std::int32_t, std::int32_t) override { return true; }
  std::optional<locomotion::teleport_process::TypeMovement> type_movement(std::uint64_t) override { return {}; }
  locomotion::teleport_movement::FoundationSize foundation_size(std::uint64_t) override { return {}; }
  // Offers no alternative cell. Since mover_can_enter above lets each mover in, a caller that
  // searches only after a refusal from it does not come to depend on this answer.
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(std::int32_t, std::int32_t, std::uint32_t,
                                                                            locomotion::teleport_process::TypeMovement,
                                                                            bool) override {
    return {};
  }
  util::Result<DriveCoord> nav_target_coordinate(std::uint64_t) override { return {}; }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t) override { return {}; }
  util::Result<bool> foot_should_be_on_bridge(std::uint64_t) override { return {}; }
  util::Result<void> spawn_anim(std::string_view, std::int16_t, std::int16_t, std::int32_t, std::int32_t,
                                std::uint8_t) override {
    return {};
  }
};

// --- infantry turn: missions, houses, sounds and animations ---
// The idle entry is the movement's.
class OpenInfantryTurn : public infantry_turn::InfantryTurnServices, public OpenScatterAnswers {
 public:
  // Both bases lead to ScatterServices, which OpenScatterAnswers inherits virtually. That sharing
  // lets the answers written once in OpenScatterAnswers also serve calls made through the turn's
  // interface; with separate copies of the base, the overrides would cover only one of them.
  OpenInfantryTurn() = default;
  // Passes the rules on so that the overlay answers come from the world, as they do for
  // OpenScatter. The virtual base ScatterServices is built by the most derived class and not by
  // OpenScatterAnswers, so it takes its default constructor here.
  explicit OpenInfantryTurn(const rules::ruleset::RuleSet& rules) : OpenScatterAnswers(rules) {}
  bool mark_member_team_leaving_map(Simulation&, std::uint64_t) override { return false; }
  bool owner_found(const Simulation&, std::uint64_t) const override { return false; }
  bool is_armed(const Simulation&, std::uint64_t) const override { return false; }
  bool is_allied(const Simulation&, intern::InternedId, intern::InternedId) const override { return false; }
  util::Result<bool> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {
    return {};
  }
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t) override {}
  void transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::uint32_t) override {}
  void detach_all(Simulation&, FrameInputs&, std::uint64_t) override {}
  void transfer_object_tag(Simulation&, std::uint64_t, std::uint64_t) override {}
  void change_owner(Simulation&, FrameInputs&, std::uint64_t, intern::InternedId) override {}
  void raise_module_event(Simulation&, FrameInputs&, std::int32_t, std::uint64_t) override {}
  void raise_deployed_event(Simulation&, FrameInputs&, std::uint64_t) override {}
  // Unlike its neighbours, which ignore what they are given, this call and
  // infantry_enter_idle_mode forward all three arguments. The object may be gone from the world
  // when it returns, so look the id up again before using it further.
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override { uninit_through(world, inputs, id); }
  util::Result<void> assign_destination_represented(Simulation&, FrameInputs&, std::uint64_t,
                                                    const NavTargetRef&) override {
    return {};
  }
  void post_movement_promote(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<infantry_turn::CommitFlags> commit_fire_visit(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  void leave_dead_body(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<bool> infantry_deploy_completion(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    idle_through(world, inputs, id);
  }
  std::int32_t owner_current_speed(const Simulation&, const game_entity::GameEntity&) const override { return {}; }
  // Three-valued: empty stands for no known load, neither full nor still filling. Reading it as
  // false would turn an unknown load into a statement that there is room.
  std::optional<bool> slave_load_full(const Simulation&, std::uint64_t) const override { return {}; }
  bool high_flying(const Simulation&, std::uint64_t) const override { return false; }
  bool water_prone(const Simulation&) const override { return false; }
  // A constant one, whatever speed the match runs at. Unlike 0, it leaves a value unchanged when
  // multiplied or divided by it, and it is a valid divisor.
  std::int32_t game_speed(const Simulation&) const override { return 1; }
  void play_water_sound(Simulation&, std::uint64_t, bool) override {}
  util::Result<void> emit_deploy_action_sound(Simulation&, std::uint64_t, std::int32_t) override { return {}; }
  void play_sound(Simulation&, std::uint64_t, const std::string&) override {}
  bool airstrike_designation(const Simulation&, std::uint64_t) const override { return false; }
  util::Result<std::int32_t> infantry_can_enter(const Simulation&, std::uint64_t,
                                                std::pair<std::int16_t, std::int16_t>) const override {
    return {};
  }
  // The only flag declared in this class that answers true; the others are false. No path search
  // is run, so it must not be taken as evidence that a route exists.
  util::Result<bool> can_reach_navigation_cell(const Simulation&, std::uint64_t) const override { return true; }
  void queue_null_destination(Simulation&, std::uint64_t) override {}
  // Separate from the pair in OpenInfantryArrival: pointing the arrival's forwarders does nothing
  // for the turn's. Both pairs need setting, or an infantryman would be removed in one stage and
  // left in place in the other.
  UninitThrough uninit_through;
  IdleThrough idle_through;
};

// --- kills, sinking, teams (the lift's neighbours) ---
class OpenLocomotorOwner final : public movement::locomotor_owner::LocomotorOwnerHost {
 public:
  // This class has no fields, so its answers cannot depend on earlier calls. OpenLocomotorLift and
  // OpenIdleMode each hold an instance of their own, and the two cannot disagree; adding state
  // here would end that.
  bool is_moving(std::uint64_t) override { return false; }
  // Empty, so the owner is neither human nor computer. A caller that treats empty as false picks
  // the computer's branch by that choice, not because of this answer.
  std::optional<bool> owner_is_human(std::uint64_t) override { return {}; }
  bool type_is_resource_gatherer(std::uint64_t) override { return false; }
  void queue_mission(std::uint64_t, std::int32_t, std::int32_t) override {}
  void track_apply_occupation(std::uint64_t, bool, bool) override {}
  void clear_raw_receiver_at(std::uint64_t, const DriveCoord&) override {}
  void release_walk_occupation(std::uint64_t) override {}
  void release_teleport_occupation(std::uint64_t) override {}
  void release_jumpjet_occupation(std::uint64_t) override {}
  // An empty list says that no cell was given up. The two track flags are not read, and
  // track_apply_occupation above marks nothing, so taking and releasing balance out at no cells.
  std::vector<movement::locomotor_owner::CellXy> track_occupation_cleared(std::uint64_t, bool) override { return {}; }
};

// Answers what track marking asks about crushing by lending out the match's OpenCellEntry, so
// tracks and cell entry judge by the same crush rules. The damage calls do nothing, and no cell
// reports an object.
class OpenTrackMarks final : public track_marks::TrackMarksServices {
 public:
  // Keeps a reference and no copy, so the cell entry has to outlive this object. The constructor
  // is explicit to stop an OpenCellEntry from silently turning into a track marks service.
  explicit OpenTrackMarks(const OpenCellEntry& crush) : crush_(crush) {}
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t,
                                                    bool) const override {
    return {};
  }
  // Hands out the shared cell entry through its crush interface. The reference is const, so
  // callers can put questions to it but cannot reach its append and queue calls this way.
  const movement::bump_crush::CrushHost& crush_host() const override { return crush_; }
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&,
                                     const track_marks::DirectDamage&) override {}

 private:
  const OpenCellEntry& crush_;
};

// Gathers the neighbours of a locomotor lift: it owns an owner host and a track marks service and
// lends out references to them. Those references stay valid only as long as the lift object does.
// Invulnerability is the one answer read from the world; the other queries are constants and the
// commands have no effect.
class OpenLocomotorLift final : public locomotor_lift_world::LocomotorLiftServices {
 public:
  // The cell entry is passed straight on to marks_, which keeps the reference; the lift itself
  // stores none. The cell entry must therefore outlive the lift as well.
  explicit OpenLocomotorLift(const OpenCellEntry& crush) : marks_(crush) {}
  movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation&) override { return owner_; }
  track_marks::TrackMarksServices& track_marks(Simulation&) override { return marks_; }
  // Null stands for no bridge grid. The result is a bare pointer, so callers must test it before
  // reading a cell from it.
  const pathfinding::core::PathGrid* bridges(const Simulation&) const override { return nullptr; }
  bool unit_war_factory_contact(const Simulation&, std::uint64_t) const override { return false; }
  std::uint8_t entity_layer(const Simulation&, std::uint64_t) const override { return {}; }
  // Read from the world, with the moment left to invulnerable_now. OpenBuildingEntry answers a
  // similar question for a frame that its caller names, so the two can differ when that frame is
  // not the current one.
  bool is_invulnerable(const Simulation& world, std::uint64_t id) const override {
    return iron_curtain_world::invulnerable_now(world, id);
  }
  bool owner_is_active_computer(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<> kill_all_spawns(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> parasite_exit_if_asked(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<void> stop_moving(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void cancel_drive_track(Simulation&, FrameInputs&, std::uint64_t) override {}
  void set_mission(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void queue_mission(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void reset_orders_to_guard(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<void> assign_object_destination(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {
    return {};
  }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<void> assign_target_none(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void deselect_and_leave_team(Simulation&, FrameInputs&, std::uint64_t) override {}
  void broadcast_radio(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void foot_stun(Simulation&, FrameInputs&, std::uint64_t) override {}
  StepResult<> module_fatal_without_damage(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // Does not look at the killer, which may be absent. A kill with a known killer and one without
  // both leave no score or record behind.
  StepResult<> record_kill(Simulation&, FrameInputs&, std::uint64_t,
                           const std::optional<locomotor_lift_world::Killer>&) override {
    return {};
  }

 private:
  OpenLocomotorOwner owner_;
  OpenTrackMarks marks_;
};

// --- kills, sinking, slaves, teams (dropped objects) ---
class OpenDroppedObjects final : public dropped_objects::DroppedObjectsServices {
 public:
  // Takes a non-const cell entry, unlike the lift, because crush_sounds hands the object out as a
  // writable sound host. The one object is then held twice, in crush_ and inside lift_ by its
  // track marks, so both see the same crush answers.
  explicit OpenDroppedObjects(OpenCellEntry& crush) : crush_(crush), lift_(crush) {}
  locomotor_lift_world::LocomotorLiftServices& lift(Simulation&) override { return lift_; }
  movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return crush_; }
  // No object is reported in the cell a dropped object lands on, so a caller walking the list has
  // nothing to crush. The cell coordinates are signed here and unsigned in OpenTrackMarks; neither
  // version reads them.
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::int16_t, std::int16_t) const override {
    return {};
  }
  std::optional<std::int32_t> terrain_object_strength(const Simulation&, std::uint64_t) const override { return {}; }
  void queue_crush_damage(Simulation&, const dropped_objects::CrushDamage&) override {}
  StepResult<> raise_crushed_event(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  // True when the object was stored.
  StepResult<bool> uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> begin_living_ship_sinking(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t,
                                             std::optional<std::uint64_t>) override {
    return {};
  }
  void leave_team(Simulation&, FrameInputs&, std::uint64_t) override {}
  UninitThrough uninit_through;

 private:
  OpenCellEntry& crush_;
  OpenLocomotorLift lift_;
};

// --- houses, triggers, engineers, C4 (building entry) ---
class OpenBuildingEntry final : public building_infiltration::BuildingInfiltrationServices {
 public:
  // The stop world is borrowed and must outlive this object. OpenHosts passes its path answers, so
  // stopping a mover during building entry works on the same object as the match's path questions.
  explicit OpenBuildingEntry(movement::foot_path::FootStopWorld& stops) : stops_(stops) {}
  void raise_tag_event(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::uint64_t) override {}
  void transfer_object_tag(Simulation&, std::uint64_t, std::uint64_t) override {}
  StepResult<bool> infantry_per_cell_infiltrator_entry(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                                       bool) override {
    return {};
  }
  void announce_bridge_repair(Simulation&, intern::InternedId, foot_cell_process::Cell,
                              foot_cell_process::Cell) override {}
  StepResult<bool> repair_bridge_from_engineer(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> expire_infantry_bridge_hut_targets(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<bool> scatter_building_infantry(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool is_allied(const Simulation&, intern::InternedId, intern::InternedId) const override { return false; }
  std::optional<bool> multiplay_passive(const Simulation&, intern::InternedId) const override { return {}; }
  void set_building_capture_notified(Simulation&, intern::InternedId) override {}
  std::int32_t network_kind(const Simulation&) const override { return {}; }
  bool multi_engineer(const Simulation&) const override { return false; }
  bool uses_multiplayer_rules(const Simulation&) const override { return false; }
  std::int32_t onyx_engineer_enemy_building_action(const Simulation&, std::uint64_t) const override { return {}; }
  // Empty means there is no damage value to apply, which differs from a computed damage of 0. The
  // integers and the raw float bits are not read.
  std::optional<std::int32_t> multi_engineer_damage(std::int32_t, std::int32_t,
                                                    util::native_x87::NativeF32Bits) const override {
    return {};
  }
  void announce_building_capture(Simulation&, intern::InternedId, std::uint64_t) override {}
  StepResult<bool> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                        std::int32_t) override {
    return {};
  }
  void change_owner(Simulation&, FrameInputs&, std::uint64_t, intern::InternedId) override {}
  bool onyx_engineer_rebuilds_rubble(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return false; }
  bool set_building_online(Simulation&, std::uint64_t) override { return false; }
  bool engineer_repair(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return false; }
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override { uninit_through(world, inputs, id); }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<> scatter_from_building(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override {}
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void rearm_c4_planter(Simulation&, FrameInputs&, std::uint64_t) override {}
  void c4_cell_blast(Simulation&, FrameInputs&, movement::ground_pose::WorldCoord,
                     std::optional<std::uint64_t>) override {}
  bool nav_com_cell_is_water(const Simulation&, std::uint64_t) const override { return false; }
  // Answers for the frame the caller passes, not for the present moment. The frame is cast from
  // unsigned to signed because invulnerable_at is given a signed value: frame 900 stays 900, and
  // values up to 2147483647 keep their meaning.
  bool invulnerable(const Simulation& world, std::uint64_t id, std::uint32_t frame) const override {
    return iron_curtain_world::invulnerable_at(world, id, static_cast<std::int32_t>(frame));
  }
  void flash_building(Simulation&, std::uint64_t, std::int32_t, std::uint32_t) override {}
  void start_uncloaking_to_fire(Simulation&, std::uint64_t) override {}
  StepResult<> infantry_scatter_from(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  StepResult<> scatter_from(Simulation&, FrameInputs&, std::uint64_t, movement::ground_pose::WorldCoord) override {
    return {};
  }
  // Hands out the borrowed stop world itself, so calls made through it have their real effect even
  // though most neighbours in this class do nothing.
  movement::foot_path::FootStopWorld& stop_world(Simulation&) override { return stops_; }
  void foot_mark_put(Simulation&, std::uint64_t) override {}
  UninitThrough uninit_through;

 private:
  movement::foot_path::FootStopWorld& stops_;
};

// --- weapons and damage, missions (the range stop on a cell) ---
// No target, no weapon, no map: the range stop never stops a mover.
class OpenRangeStop final : public movement::foot_range_stop::RangeStopHost {
 public:
  // Reports no target for each mover. selected_weapon and place below are empty too, so a range
  // check built on target, weapon and position has nothing to measure from or to.
  std::optional<std::uint64_t> target_object(std::uint64_t) const override { return std::nullopt; }
  std::optional<movement::foot_range_stop::SelectedWeapon> selected_weapon(std::uint64_t,
                                                                           std::uint64_t) const override {
    return std::nullopt;
  }
  std::optional<movement::foot_range_stop::RangePoint> place(std::uint64_t) const override { return std::nullopt; }
  bool is_structure(std::uint64_t) const override { return false; }
  bool open_topped(std::uint64_t) const override { return false; }
  bool has_map_cells() const override { return false; }
  std::int32_t cell_target_in_range(std::uint64_t, std::int16_t, std::int16_t) const override { return 0; }
  // No mission (-1).
  std::int32_t mission(std::uint64_t) const override { return -1; }
  // The only flag in this class that answers true. An empty queue is the neutral state, where
  // false would claim that the mover still has further targets to go to.
  bool nav_queue_empty(std::uint64_t) const override { return true; }
};

// --- missions, production, houses (the navigation list) ---
// No weapons factory, no house; the mission authority refuses every
// represented setter and no follow-up is queued.
class OpenNavList final : public movement::nav_list::NavListHost {
 public:
  bool in_contact_with_weapons_factory(const game_entity::GameEntity&) override { return false; }
  // Refuses with an error, not a quiet success. The queue calls below drop what they are given, so
  // a success here would let the caller believe that a target had been accepted while nothing was
  // stored.
  util::Result<void> preflight_represented(std::uint64_t, std::uint8_t, const components::NavTargetRef&) override {
    return util::fail("the mission authority is not built yet");
  }
  std::optional<bool> owner_is_human(const game_entity::GameEntity&) override { return std::nullopt; }
  void queue_idle(std::uint64_t) override {}
  void queue_assign_head(std::uint64_t, std::uint8_t, const components::NavTargetRef&) override {}
  void queue_pop_head(std::uint64_t, std::uint8_t, const components::NavTargetRef&) override {}
};

// --- missions, unit AI, extension modules, teams (idle mode) ---
// Nothing armed, carrying, teamed or chosen; every mission refused and no
// follow-up queued. Its piggyback, navigation-list and infantry-destination
// neighbours are the open answers of a match.
class OpenIdleMode final : public idle_mode::IdleModeServices {
 public:
  // Both references are kept for the life of the object, so the navigation list and the
  // destination services must outlive it. They are handed back unchanged by the two accessors
  // below.
  OpenIdleMode(movement::nav_list::NavListHost& nav_list,
               infantry_destination::InfantryDestinationServices& destinations)
      : nav_list_(nav_list), destinations_(destinations) {}

  movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation&) override { return owner_; }
  movement::nav_list::NavListHost& nav_list(Simulation&) override { return nav_list_; }
  infantry_destination::InfantryDestinationServices& infantry_destination(Simulation&) override {
    return destinations_;
  }
  void temporal_release_if_warping(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  bool foot_refresh_mega_mission(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  void planning_enter_idle(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  // Refuses just as OpenNavList does, so a destination is turned down whether the caller goes
  // through the idle mode or through the navigation list. If one of them starts accepting, the
  // other has to follow or the two routes will disagree.
  util::Result<void> preflight_represented(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override {
    return util::fail("the mission authority is not built yet");
  }
  StepResult<> apply_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override { return {}; }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::uint8_t) override {}
  StepResult<> assign_target_none(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override {}
  void set_assigned_navigation(Simulation&, std::uint64_t) override {}
  StepResult<> release_locomotor(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  bool is_armed(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  bool carries_passengers(const Simulation&, std::uint64_t) const override { return false; }
  bool team_member(const Simulation&, std::uint64_t) const override { return false; }
  movement::track_host::IdleGuardFacts idle_guard_facts(const Simulation&, const FrameInputs&,
                                                        std::uint64_t) const override {
    return {};
  }
  movement::track_host::HarvesterIdleFacts harvester_idle_facts(const Simulation&, const FrameInputs&, std::uint64_t,
                                                                bool) const override {
    return {};
  }
  // 256: no idle selection.
  std::int32_t idle_mode_selection(const Simulation&, std::uint64_t, std::int32_t, std::int32_t,
                                   std::int32_t) const override {
    // Given for each object and each combination of the three integers, none of which is read.
    // Callers need to compare with this value before using the answer as a selection.
    return 256;
  }
  StepResult<std::optional<std::int32_t>> idle_mission_answer(Simulation&, FrameInputs&, std::uint64_t,
                                                              std::int32_t) override {
    // The empty optional is wrapped in the step's result, so the step counts as done and says that
    // there is no mission. That is different from a failed step, and also from an answer of
    // mission 0.
    return std::optional<std::int32_t>{};
  }

 private:
  // A private instance, not the one inside OpenLocomotorLift. OpenLocomotorOwner has no fields, so
  // the two give the same answers.
  OpenLocomotorOwner owner_;
  movement::nav_list::NavListHost& nav_list_;
  infantry_destination::InfantryDestinationServices& destinations_;
};

// --- the movement pass's neighbours ---
// The hosts the movement's answers hand out, one set per match: the path
// searches, speeds and code-2 chain members over the world's reads, and the
// neutral services above.
struct OpenHosts {
  // Members are built in the order they are declared, not in the order written here, so keep the
  // two lists alike. In the initializers the name rules means the parameter, not the member. A set
  // must stay where it was built: dropped, entry and idle_mode refer to sibling members, and a
  // copied set would go on referring to the members of the original.
  OpenHosts(Simulation& world, const rules::ruleset::RuleSet& rules)
      : rules(rules),
        paths(world, rules),
        speeds(world, rules),
        chain_members(world),
        cell_entry(world, rules),
        scatter(rules),
        infantry_turn(rules),
        dropped(cell_entry),
        entry(paths) {}

  // Borrowed: the rule set must outlive the whole set. The two scatter answers keep its address as
  // well.
  const rules::ruleset::RuleSet& rules;
  // Also serves as the stop world of entry below, so it has to be declared before it and remain
  // alive as long as entry is used.
  path_answers::WorldPathAnswers paths;
  path_answers::WorldSpeeds speeds;
  path_answers::WorldChainMembers chain_members;
  // Shared by reference with dropped and, inside it, with the lift's track marks. It must come
  // before dropped, so that it is built first and destroyed last.
  OpenCellEntry cell_entry;
  // Starts with both forwarders null. For removals to act throughout the set, uninit_through must
  // be pointed here and in infantry_turn, dropped and entry; for idle entries, idle_through here
  // and in infantry_turn.
  OpenInfantryArrival infantry_arrival;
  OpenScatter scatter;
  OpenDocks docks;
  OpenTeleport teleport;
  // Holds its own set of scatter answers, separate from the scatter member above. Both are given
  // the same rules, so their overlay answers agree.
  OpenInfantryTurn infantry_turn;
  OpenDroppedObjects dropped;
  OpenBuildingEntry entry;
  OpenRangeStop range_stop;
  OpenNavList nav_list;
  // Initialized here because the constructor's list does not name it. It must stay below nav_list
  // and scatter: scatter is converted to its destination interface through the virtual base
  // ScatterServices, and that conversion is only defined once construction of scatter has begun.
  OpenIdleMode idle_mode{nav_list, scatter};
};

}  // namespace sim::match::open_questions
