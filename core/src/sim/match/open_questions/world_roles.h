#pragma once

// The open answers of the world's remaining roles.

#include <array>
#include <optional>
#include <span>

#include "sim/combat/detonation_anim.h"
#include "sim/combat/emp_recovery.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/combat/fire_reach.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/limbo_launch.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/combat/onyx_emp.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/command/order_neighbours.h"
#include "sim/command/stop_neighbours.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/match/world_upkeep_hosts.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/frame_events.h"
#include "sim/roles/houses.h"
#include "sim/roles/motion_queries.h"
#include "sim/roles/movement_batch.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/onyx.h"
#include "sim/roles/production.h"
#include "sim/roles/radio.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/special_abilities.h"
#include "sim/roles/superweapons.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/ion_blast.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/strike_services.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/track_marks.h"

namespace sim::match::open_questions {

using world::Simulation;
using world::frame_completion::FrameCompletion;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;
namespace frame_hosts = world::frame_hosts;
namespace ion_blast = world::ion_blast;
namespace strike_services = world::strike_services;

// --- object lifecycle, spawning and pointer expiry ---
// The pass has no bookkeeping around its turns.
class OpenLifecycle : public virtual roles::Lifecycle {
 public:
  StepResult<> begin_pass(Simulation& world, FrameInputs& inputs) override;
  void end_pass(Simulation& world, FrameInputs& inputs) override;
  void mark_resting_after_pass(Simulation& world) override;
  void commit_pending_consequences(Simulation& world, FrameInputs& inputs,
                                   world::frame_hosts::LiveObjectPassOutcome& outcome) override;
  void promote_balloon_playfield_membership(Simulation& world, std::uint64_t id) override;
  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                std::int32_t z) override;
  void diagnostic_trace(Simulation& world, std::uint64_t id, intern::InternedId old_owner, intern::InternedId new_owner,
                        world::owner_change::Trace when) override;
  void lifecycle_output(Simulation& world, std::uint8_t kind, std::uint64_t value) override;
  void raise_ownership_changed(Simulation& world) override;
  void mark_captured(Simulation& world, std::uint64_t id) override;
  bool is_high_flying(const Simulation& world, std::uint64_t id) const override;
  void settle_foot_neighbor_cell(Simulation& world, std::uint64_t id) override;
};

// The lifecycle role of a match: the object lifecycle's own answers (the
// spawn latch, deferred deletion, the pass counters, a building's placement
// marks) with the open ones above.
class LifecycleAnswers : public OpenLifecycle,
                         public world::lifecycle::WorldLifecycle,
                         public world::lifecycle::WorldPlacementMarks {};

// --- radio, docking, transports, harvesters and aircraft ---
// No cargo is carried and no aircraft leaves the map.
class OpenRadio : public roles::Radio {
 public:
  void carryall_carry_cargo(Simulation& world, std::uint64_t id) override;
  bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::size_t radio_slots(const Simulation& world, std::uint64_t id) const override;
  std::optional<std::uint64_t> radio_contact(const Simulation& world, std::uint64_t id,
                                             std::size_t slot) const override;
  void transmit_to_first_contact(Simulation& world, std::uint64_t building, std::uint32_t message) override;
  std::uint32_t transmit(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint32_t message) override;
  void transmit_object_message(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint32_t message) override;
  bool docked_at_dock_coord(const Simulation& world, std::uint64_t building, std::uint64_t contact) const override;
  bool has_tether_partner(const Simulation& world, std::uint64_t id) const override;
  void link_tethers(Simulation& world, std::uint64_t a, std::uint64_t b) override;
};

// --- special unit abilities ---
// No disguise, bomb or kamikaze acts. A parasite's turn is the parasite
// hold's (sim::combat::parasite::WorldParasiteHost, over the match).
class OpenSpecialAbilities : public roles::SpecialAbilities {
 public:
  StepResult<> update_unit_disguise(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> bomb_list(Simulation& world, FrameInputs& inputs) override;
  StepResult<> kamikaze(Simulation& world, FrameInputs& inputs) override;
  void clear_registered_jammers(Simulation& world, std::uint64_t id) override;
  void unjam_all(Simulation& world, std::uint64_t id) override;
  void bomb_defuse(Simulation& world, std::uint64_t id) override;
  void remove_building_gap(Simulation& world, std::uint64_t id) override;
  void reapply_building_gap_after_owner_change(Simulation& world, std::uint64_t id) override;
};

// The kamikaze tracker is special unit abilities' and not built yet: a
// child handed to it is left where it is, and it holds no node.
class OpenKamikazeTracker final : public roles::KamikazeTracker {
 public:
  void push(Simulation&, std::uint64_t, const std::optional<combat::attack_target::TargetKind>&) override {}
  bool holds(const Simulation&, std::uint64_t) const override { return false; }
  void remove(Simulation&, std::uint64_t) override {}
  void restart_timer(Simulation&, std::int32_t) override {}
};

// The owner's motion queries are the movement pass's and the locomotors':
// until they answer, no object moves or swaps its locomotor.
class OpenMotionQueries final : public roles::MotionQueries {
 public:
  bool is_moving(const Simulation&, std::uint64_t) const override { return false; }
  bool is_moving_now(const Simulation&, std::uint64_t) const override { return false; }
  bool locomotor_swap(const Simulation&, std::uint64_t) const override { return false; }
};

// --- Onyx extension features ---
// No firestorm burns and no tiberium heals.
class OpenOnyx : public roles::Onyx {
 public:
  void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void onyx_kick_out_hospital_armory(Simulation& world, std::uint64_t id) override;
  bool onyx_prism_change_owner(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void onyx_sensor_array_dispatch(Simulation& world, std::uint64_t id) override;
  void update_onyx_academy_membership(Simulation& world, std::uint64_t id, bool joining) override;
  bool is_onyx_prerequisite_alternate(const Simulation& world, std::uint64_t id) const override;
  void check_auto_death_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void helios_tracking_change_owner(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                    intern::InternedId new_owner) override;
  void remove_old_owner_self_heal(Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
};

// --- player commands and the command queue ---
// Built: sim/command/due_commands.h. What its stop orders ask of others,
// each answer under its owner.
class OpenStopNeighbours : public command::StopNeighbours {
 public:
  // Locomotors and drive tracks: no flat-cell event hides an object.
  bool hidden_on_flat_cell_event(const Simulation&, std::uint64_t) const override { return false; }
  // The rule-set model: the switch is off, so a stop keeps a hold.
  bool stop_releases_held_locomotor(const rules::ruleset::RuleSet&) const override { return false; }
  // Missions, controller managers and unit systems: no slave manager is
  // kept. A spawn manager's targets are the match's (MatchStopNeighbours).
  void clear_all_spawn_targets(Simulation&, std::uint64_t) override {}
  void reset_slave_manager(Simulation&, std::uint64_t) override {}
  // Radio, docking and transports: no passenger fires from an open-topped
  // transport on its own target.
  void open_topped_passengers_take_no_target(Simulation&, FrameInputs&, std::uint64_t) override {}
};

// What its orders ask of others, each answer under its owner.
class OpenOrderNeighbours : public command::OrderNeighbours {
 public:
  // Object flashes: a flash follows the local viewer, and the flash count is
  // kept in the hashed record, so no order flashes its object until the
  // viewer's flashes are kept apart from the shared state.
  void flash_object(Simulation&, std::uint64_t, std::int32_t) override {}
  // Radio, docking and transports: no passenger fires from an open-topped
  // transport on its own target.
  void open_topped_passengers_take_target(Simulation&, FrameInputs&, std::uint64_t,
                                          const std::optional<combat::attack_target::TargetKind>&) override {}
  // Navigation: objects keep no follow record, so a follow target is let go.
  void keep_follow_target(Simulation&, std::uint64_t,
                          const std::optional<combat::attack_target::TargetKind>&) override {}
  // Waypoint planning: no object walks a planning path and no path started
  // an order, so nothing is detached or acknowledged, a generated order is
  // not recognised, and a planning record is not taken.
  void planning_detach_actor(Simulation&, std::uint64_t) override {}
  void planning_acknowledge(Simulation&, std::uint64_t) override {}
  bool planning_acknowledge_generated(Simulation&, std::uint64_t) override { return false; }
  bool apply_planning_record(Simulation&, std::uint32_t, std::optional<std::int8_t>,
                             const std::array<std::uint8_t, 111>&) override {
    return false;
  }
};

// --- production and factories ---
// No factory works, and no object's type resolves (TypeFlags all false).
class OpenProduction : public roles::Production {
 public:
  StepResult<> factories(Simulation& world, FrameInputs& inputs) override;
  world::owner_change::TypeFlags type_flags(const Simulation& world, std::uint64_t id) const override;
  void remove_primary_factory(Simulation& world, std::uint64_t id) override;
  void enable_building_after_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void abandon_production(Simulation& world, std::uint64_t id) override;
  std::optional<std::uint8_t> factory_slot(const Simulation& world, std::uint64_t id) const override;
  void initialize_factory_primary(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void grand_opening(Simulation& world, std::uint64_t id) override;
  std::optional<std::uint32_t> factory_category(const Simulation& world, std::uint64_t id) const override;
  void queue_factory_update(Simulation& world, intern::InternedId house, std::uint32_t category) override;
  void sell_after_owner_change(Simulation& world, std::uint64_t id) override;
};

// --- superweapons ---
// No lightning storm. The ion blasts' forces are handed out over the world
// (world_upkeep_hosts), where they push and rock nothing yet.
class OpenSuperweapons : public roles::Superweapons {
 public:
  StepResult<> lightning_storm(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
  world::ion_blast::IonForceHost& ion_force_host(Simulation& world, FrameInputs& inputs) override;

 private:
  std::optional<world_upkeep_hosts::WorldIonForces> forces_;
};

// --- houses ---
// Answered by sim::house::WorldHouses.

// --- world draw-instance building ---
// Nobody reads the strike and event lists, so nothing is kept.
class OpenFrameEvents : public roles::FrameEvents {
 public:
  void append_strike(Simulation& world, const world::strike_services::Strike& strike) override;
  void append_event(Simulation& world, std::uint8_t kind, std::uint32_t value) override;
};

// --- movement pass ---
// Foot entry codes are not answered ahead (every admission runs serially), no batched approach is answered, and the
// ground lies at height 0.
class OpenMovementBatch : public roles::MovementBatch {
 public:
  std::optional<std::uint8_t> foot_entry_code(const Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                              std::uint8_t direction, std::int32_t height) const override;
  void answer_batched_approaches(Simulation& world, std::span<const std::uint64_t> refused) override;
  std::int32_t ground_surface_z_at(const Simulation& world, std::int32_t x, std::int32_t y) const override;
};

// --- team scripts and triggers (the frame's movie hold) ---
// No trigger movie plays, so nothing waits and no deferred work is kept.
class OpenTriggerMovie final : public world::frame_hosts::TriggerMovieHost {
 public:
  bool trigger_movie_waiting(const Simulation&) const override { return false; }
  void clear_movie_hold(Simulation&) override {}
  StepResult<> replay_deferred_trigger_work(Simulation&, FrameInputs&) override { return {}; }
};

// --- extension modules (the frame's module phase) ---
// No module is loaded: the phase does nothing.
class OpenModulePhase final : public world::frame_hosts::ModulePhaseHost {
 public:
  StepResult<> run_module_phase(Simulation&, FrameInputs&) override { return {}; }
};

// --- object lifecycle (the substrate's follow-up lists) ---
// No subsystem queues follow-ups, so none is ever pending.
class OpenFollowUpHost final : public world::frame_hosts::FollowUpHost {
 public:
  bool follow_ups_pending(const Simulation&) const override { return false; }
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override { return {}; }
};

// --- projectiles and animations, houses (completion) ---
// No entity animation ticks and no end-of-match score is due. The overlays
// and navigation are finalized by the match.
class OpenCompletion : public world::frame_hosts::CompletionHost {
 public:
  void tick_entity_animations(Simulation&, const rules::ruleset::RuleSet&) override {}
  bool take_terminal_score(Simulation&, const rules::ruleset::RuleSet&) override { return false; }
};

}  // namespace sim::match::open_questions
