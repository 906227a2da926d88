#pragma once

// The world's object pass: the turn hosts of one object's turn and the
// pass host over the world's stores and the movement wiring. What the
// world can answer is answered here; the rest goes to the role of its owner
// (missions, weapons and damage, animations, vision, houses, triggers,
// extension modules, ...) in the frame's role set. Phases for which no plan is built take their serial road:
// every plan is refused, so every object takes the serial form of the phase.
// Everything here owns nothing and may be rebuilt every frame.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sim/movement/parallel_pass.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/object_pass/object_turn.h"
#include "sim/object_pass/turn_helpers.h"
#include "sim/projectile/bullet_plans.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/missions.h"
#include "sim/roles/movement_batch.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/onyx.h"
#include "sim/roles/radio.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/special_abilities.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/frame_hosts.h"
#include "sim/world_movers/movement_wiring.h"

namespace sim::world::object_pass_wiring {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using object_turn::ChangeFlags;
using object_turn::CommitFlags;

// The facts of an object for its turn, from the world's stores.
class WorldTurnFacts final : public object_turn::TurnFactsHost {
 public:
  explicit WorldTurnFacts(const roles::FrameRoles& roles) : roles_(roles) {}

  // active tube of a Unit or Infantry without the dying mark.
  bool tube_traveller(const Simulation& world, std::uint64_t id) const override;
  bool ai_frozen(const Simulation& world, std::uint64_t id) const override;
  bool has_locomotor(const Simulation& world, std::uint64_t id) const override;
  bool second_sinking_flag(const Simulation& world, std::uint64_t id) const override {
    return roles_.weapons->second_sinking_flag(world, id);
  }
  // The store's quiet byte: bit 0 the row flag, bit 1 the steady mark. The
  // store wakes a row at every write of it, so no wake is ever pending.
  object_turn::RowBits row_bits(const Simulation& world, std::uint64_t id) const override;
  bool onyx_plays(const FrameInputs& inputs) const override;

 private:
  roles::FrameRoles roles_;
};

// The AI stage: unit AI through the missions role; the idle latch is the
// object's own.
class WorldTurnAi final : public object_turn::TurnAiHost {
 public:
  explicit WorldTurnAi(const roles::FrameRoles& roles) : roles_(roles) {}

  object_turn::SleeperAnswer visit_sleeper(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.missions->visit_sleeper(world, inputs, id);
  }
  void finish_sleep_check(Simulation& world, std::uint64_t id, const object_turn::SavedSleepCheck& check,
                          std::optional<std::uint64_t> owner_hash) override {
    roles_.missions->finish_sleep_check(world, id, check, owner_hash);
  }
  std::uint64_t owner_state_hash(const Simulation& world, const FrameInputs& inputs) const override {
    return roles_.missions->owner_state_hash(world, inputs);
  }
  void sleep_after_turn(Simulation& world, std::uint64_t id) override { roles_.missions->sleep_after_turn(world, id); }
  StepResult<ChangeFlags> ai_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.missions->ai_visit(world, inputs, id);
  }
  bool steady_unchanged(const Simulation& world, std::uint64_t id) const override {
    return roles_.missions->steady_unchanged(world, id);
  }
  void count_steady(Simulation& world, object_turn::SteadyCount count) override {
    roles_.missions->count_steady(world, count);
  }
  std::uint64_t steady_check(Simulation& world, std::uint64_t id) override {
    return roles_.missions->steady_check(world, id);
  }
  std::optional<object_turn::SavedSleepCheck> sleep_check(Simulation& world, std::uint64_t id,
                                                          std::uint64_t steady) override {
    return roles_.missions->sleep_check(world, id, steady);
  }
  void stage_step(Simulation& world, std::uint64_t id) override { roles_.missions->stage_step(world, id); }
  void steady_gattling_sound(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    roles_.animations->steady_gattling_sound(world, inputs, id);
  }
  void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    roles_.onyx->onyx_foot_firestorm(world, inputs, id);
  }
  void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    roles_.onyx->onyx_foot_tiberium_heal(world, inputs, id);
  }
  // Cleared in the object's own mission leaf; a building's leaf has no latch.
  void clear_foot_idle_entry_latch(Simulation& world, std::uint64_t id) override;
  CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.vision->apply_foot_radiation(world, inputs, id);
  }
  void promote_balloon_playfield_membership(Simulation& world, std::uint64_t id) override {
    roles_.lifecycle->promote_balloon_playfield_membership(world, id);
  }
  void refresh_high_flying_sight(Simulation& world, std::uint64_t id) override {
    roles_.vision->refresh_high_flying_sight(world, id);
  }
  StepResult<> dispatch_airborne_cell_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.triggers->dispatch_airborne_cell_tag_event(world, inputs, id);
  }

 private:
  roles::FrameRoles roles_;
};

// The post-move duties and the structure tail. The follow-ups, the row
// reset, the edge sounds and idle scatter of the turn helpers, the infantry
// action turn, the aircraft's dummy cells and the piggyback end are the
// world's modules; the rest goes to the roles.
class WorldTurnDuties final : public object_turn::TurnDutyHost {
 public:
  WorldTurnDuties(movement_wiring::MovementNeighbours& movement, const roles::FrameRoles& roles)
      : movement_(movement), roles_(roles) {}

  // turn_helpers::foot_edge_sounds.
  void foot_edge_sounds(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool row_flag) override;
  void foot_idle_scatter(Simulation& world, std::uint64_t id) override {
    roles_.missions->foot_idle_scatter(world, id);
  }
  // The world's follow-up host.
  bool left_call_follow_ups_pending(const Simulation& world) const override;
  StepResult<> apply_left_call_follow_ups(Simulation& world, FrameInputs& inputs) override;
  void try_end_piggyback(Simulation& world, std::uint64_t id) override;
  // EntityStore::wake: the store's wake step is this reset.
  void reset_woken_row(Simulation& world, std::uint64_t id) override;
  void foot_pending_entry_and_parasite(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       bool row_flag) override {
    roles_.abilities->foot_pending_entry_and_parasite(world, inputs, id, row_flag);
  }
  StepResult<> update_unit_disguise(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.abilities->update_unit_disguise(world, inputs, id);
  }
  std::int32_t ground_surface_z_at(const Simulation& world, std::int32_t x, std::int32_t y) const override {
    return roles_.movement->ground_surface_z_at(world, x, y);
  }
  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                std::int32_t z) override {
    roles_.lifecycle->foot_set_location_marked(world, id, x, y, z);
  }
  StepResult<> sink_to_death(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.weapons->sink_to_death(world, inputs, id);
  }
  std::optional<std::string> spawn_sinking_anim(Simulation& world, FrameInputs& inputs, std::int32_t x, std::int32_t y,
                                                std::int32_t z) override {
    return roles_.animations->spawn_sinking_anim(world, inputs, x, y, z);
  }
  StepResult<> emit_aircraft_trailer(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.animations->emit_aircraft_trailer(world, inputs, id);
  }
  void reload_techno_ammo(Simulation& world, std::uint64_t id) override {
    roles_.weapons->reload_techno_ammo(world, id);
  }
  // turn_helpers::scatter_idle_infantry_from_building; its message becomes
  // the frame's error.
  StepResult<> scatter_idle_infantry_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // infantry_turn::infantry_action_turn with the roles' services.
  StepResult<CommitFlags> infantry_action_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.radio->remove_aircraft_off_map(world, inputs, id);
  }
  // aircraft_destination::cleanup_aircraft_dummy_cells over the air wiring.
  StepResult<> cleanup_aircraft_dummy_cells(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void unit_ai_clear_harvesting(Simulation& world, std::uint64_t id) override {
    roles_.missions->unit_ai_clear_harvesting(world, id);
  }
  CommitFlags commit_no_fire(Simulation& world, FrameInputs& inputs) override {
    return roles_.weapons->commit_no_fire(world, inputs);
  }
  StepResult<CommitFlags> commit_fire_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.weapons->commit_fire_visit(world, inputs, id);
  }
  void unit_update_visceroid(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    roles_.missions->unit_update_visceroid(world, inputs, id);
  }
  void wrap_drone_stage(Simulation& world, std::uint64_t id) override { roles_.missions->wrap_drone_stage(world, id); }
  StepResult<> reload_unit_ammo(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return roles_.weapons->reload_unit_ammo(world, inputs, id);
  }
  void object_ai_post_movement_promote(Simulation& world, std::uint64_t id) override {
    roles_.missions->object_ai_post_movement_promote(world, id);
  }
  void unit_ai_seek_repair(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    roles_.missions->unit_ai_seek_repair(world, inputs, id);
  }
  void unit_ai_nudge_off_refinery_pad(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    roles_.missions->unit_ai_nudge_off_refinery_pad(world, inputs, id);
  }
  void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    roles_.animations->aircraft_crash_smoke(world, inputs, id);
  }
  void carryall_carry_cargo(Simulation& world, std::uint64_t id) override {
    roles_.radio->carryall_carry_cargo(world, id);
  }

 private:
  movement_wiring::MovementNeighbours& movement_;
  roles::FrameRoles roles_;
};

// The temporal warps that hold an object: a Unit or Aircraft with a
// temporal part whose active teleporter counts down a warp in its chrono
// delay, or whose chrono warp is under way.
class WorldMoveGate final : public movement::parallel_pass::MoveGateHost {
 public:
  explicit WorldMoveGate(std::int32_t frame) : frame_(frame) {}
  bool temporal_warp_holds(const game_entity::GameEntity& entity) const override;
  // The Zavido freeze rules are not held by the world; asked only while
  // Zavido plays, which the world's pass never says.
  bool zavido_frozen(const game_entity::GameEntity& entity) const override;

 private:
  std::int32_t frame_ = 0;
};

// The object pass over the world. A visit runs the object's turn with the
// world's turn hosts and the movement wiring built for the frame's inputs.
// The movement batch runs the movement plans and the bullets phase the
// projectiles' plans; no pre-move, post-move or animation plan is built:
// those plans are refused and the pass runs the serial form of their phases.
class WorldObjectPass final : public frame_hosts::ObjectPassHost {
 public:
  WorldObjectPass(movement_wiring::MovementNeighbours& movement, const roles::FrameRoles& roles)
      : movement_(movement), roles_(roles), facts_(roles), ai_(roles), duties_(movement, roles) {}

  // The waiting path searches (no scan batch is held), then the
  // lifecycle's start of the pass.
  StepResult<> begin_pass(Simulation& world, FrameInputs& inputs) override;
  StepResult<std::optional<frame_hosts::MoveCandidate>> visit_live_object(
      Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint16_t mode,
      frame_hosts::LiveObjectPassOutcome& outcome) override;
  // Not an entity for an id the store does not hold; the serial pass for an
  // object whose weapon may launch it (the launch takes it off the list
  // during its fire, so the entry behind it takes no turn that frame); refused
  // otherwise.
  frame_hosts::PreMovePlan compute_pre_move(const Simulation& world, std::uint64_t id) const override;
  frame_hosts::PassCounters pass_counters(const Simulation& world) const override {
    return roles_.lifecycle->pass_counters(world);
  }
  // GeneralRules::self_heal_infantry_frames and self_heal_unit_frames.
  std::pair<std::int32_t, std::int32_t> self_heal_intervals(const FrameInputs& inputs) const override;
  void answer_batched_approaches(Simulation& world, std::span<const std::uint64_t> refused) override {
    roles_.movement->answer_batched_approaches(world, refused);
  }
  // Asked only for steady-foot plans, which are never made.
  void mark_row(Simulation& world, std::uint64_t id) override;
  // Refused: no sleeper or steady-foot plan is made.
  std::optional<frame_hosts::PreMoveCommit> commit_pre_move(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            const frame_hosts::PreMovePlan& plan,
                                                            const frame_hosts::PreMoveChanges& changes,
                                                            frame_hosts::LiveObjectPassOutcome& outcome) override;
  void commit_pending_consequences(Simulation& world, FrameInputs& inputs,
                                   frame_hosts::LiveObjectPassOutcome& outcome) override {
    file_held_requests(world, SIZE_MAX);
    roles_.lifecycle->commit_pending_consequences(world, inputs, outcome);
  }
  // The movement plans, computed on the worker pool from the world as it
  // stands and applied in candidate order; the refused ones, ascending, take
  // the serial locomotor step. The path requests of the applied plans are
  // held and filed in candidate order among the refused movers' requests:
  // those of the candidates before a refused mover ahead of its step, the
  // rest when the serial movers are done, so the pending list reads as the
  // serial pass leaves it. An applied plan counts as processed, unless
  // its mover is gone; a skipped mover is not processed, and gone when the
  // serial road would give it no step.
  frame_hosts::MovementApplied run_movement_batch(Simulation& world, FrameInputs& inputs,
                                                  std::span<const frame_hosts::MoveCandidate> candidates) override;
  // The movement plans this pass applied.
  std::uint64_t applied_movement_plans() const { return applied_plans_; }
  // active_locomotor::serial_step_due with the world's gate; the row flag is
  // the steady mark.
  bool takes_locomotor_step(const Simulation& world, const frame_hosts::MoveCandidate& candidate) const override;
  StepResult<frame_hosts::LocomotorStepOutcome> serial_locomotor_step(
      Simulation& world, FrameInputs& inputs, const frame_hosts::MoveCandidate& candidate) override;
  frame_hosts::PhasePlan compute_post_move(const Simulation& world,
                                           const frame_hosts::MoveCandidate& candidate) const override;
  // The serial road of the movement stage's tail for each candidate that is
  // not gone: its body frame counter and move sound; then one post-move
  // visit per candidate, with the post-move turn for those that are not
  // gone.
  std::vector<frame_hosts::PostMoveVisit> apply_post_move(Simulation& world, FrameInputs& inputs,
                                                          std::span<const frame_hosts::MoveCandidate> candidates,
                                                          std::span<const frame_hosts::PhasePlan> plans,
                                                          const frame_hosts::MovementApplied& movement) override;
  // Asked only for visits that carry a fire answer, which are never made.
  void install_fire_answer(Simulation& world, const frame_hosts::PostMoveVisit& visit, bool kept) override;
  bool answer_target_unwritten(const Simulation& world, const frame_hosts::PostMoveVisit& visit) const override;
  // The projectile store answers for its own ids.
  frame_hosts::NonEntityKind non_entity_kind(const Simulation& world, std::uint64_t id) const override;
  // sim::projectile::bullet_plans; every projectile is refused while the
  // world's serial-bullets bit is set or extension modules steer them.
  void plan_bullets(Simulation& world, FrameInputs& inputs, std::span<const std::uint64_t> ids) override;
  bool apply_bullet_plan(Simulation& world, std::size_t index) override { return bullets_.apply(world, index); }
  frame_hosts::PhasePlan compute_effect(const Simulation& world, frame_hosts::NonEntityKind kind,
                                        std::uint64_t id) const override;
  // Every plan refused.
  std::vector<std::size_t> apply_pure_effects(Simulation& world, FrameInputs& inputs, frame_hosts::NonEntityKind kind,
                                              std::span<const std::uint64_t> ids,
                                              std::span<const frame_hosts::PhasePlan> plans) override;
  // The lifecycle's end of the pass, then the path batch's unclaimed ready
  // results are dropped.
  void end_pass(Simulation& world, FrameInputs& inputs) override;
  void mark_resting_after_pass(Simulation& world) override { roles_.lifecycle->mark_resting_after_pass(world); }

 private:
  // The projectiles whose flight ended this pass, retired at its end.
  std::vector<std::uint64_t> ended_flights_;
  projectile::bullet_plans::BulletPhase bullets_;
  movement_wiring::MovementNeighbours& movement_;
  roles::FrameRoles roles_;
  WorldTurnFacts facts_;
  WorldTurnAi ai_;
  WorldTurnDuties duties_;
  std::uint64_t applied_plans_ = 0;
  // The rules of the running pass, from its start.
  const rules::ruleset::RuleSet* pass_rules_ = nullptr;
  // The running pass's number among all passes of the process, from its
  // start: the key of the answers kept for it.
  std::uint64_t pass_serial_ = 0;
  // The path requests of the batch's applied plans not yet filed, and the
  // batch's candidate ids.
  movement::parallel_pass::HeldPathRequests held_requests_;
  // The batch's plans, kept from pass to pass so that the workers write
  // into plans already made.
  std::vector<movement::parallel_pass::MovePlan> plans_;
  std::vector<std::uint64_t> batch_ids_;
  std::size_t batch_cursor_ = 0;

  // Files the held requests of the candidates before `index`.
  void file_held_requests(Simulation& world, std::size_t index);
};

}  // namespace sim::world::object_pass_wiring
