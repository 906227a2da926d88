/*
 * Answers the questions a parasite's turn asks and carries out its effects on the world, by store
 * lookups, the shared hold functions and the single-target damage path. Parasite state is found
 * through the eater's entity on each call and never cached here, so when an object vanishes
 * mid-turn, state reads fall back to an empty or default answer and state writes are skipped.
 * Grapple steps, culls and exits go to the hold functions over the same hold, while a bite's
 * damage goes through a receiver run on the frame's effects.
 */
#include "sim/combat/parasite/world_host.h"

#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/parasite/grapple.h"
#include "sim/combat/receiver_run.h"
#include "sim/game_entity/game_entity.h"
#include "sim/rocking/impulse.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"

namespace sim::combat::parasite {

using game_entity::GameEntity;

namespace {

// The push of a bite: 1.5 as a single.
constexpr std::uint32_t kBiteStrength = 0x3FC00000u;

}  // namespace

std::int32_t WorldParasiteHost::frame() const { return static_cast<std::int32_t>(hold_.world.session.binary_frame); }

// Null covers both an eater that is gone and one that has no parasite state, so callers need one
// check. The pointer is borrowed from the entity: look it up again after a step that can remove
// the eater.
const ParasiteState* WorldParasiteHost::state(std::uint64_t eater) const {
  const GameEntity* e = hold_.world.substrate.store.get(eater);
  return e != nullptr ? e->parasite.class_.get() : nullptr;
}

ParasiteState* WorldParasiteHost::state_mut(std::uint64_t eater) {
  GameEntity* e = hold_.world.substrate.store.get_mut(eater);
  return e != nullptr ? e->parasite.class_.get() : nullptr;
}

// Both ends of the link must be in place: the victim names an eater, and that eater still exists
// with some victim of its own. Whether that victim is this one is a separate question, answered by
// holds_victim.
std::optional<std::uint64_t> WorldParasiteHost::attacking_eater(std::uint64_t victim) const {
  const GameEntity* v = hold_.world.substrate.store.get(victim);
  if (v == nullptr || !v->parasite.eater) return std::nullopt;
  const ParasiteState* held = state(*v->parasite.eater);
  if (held == nullptr || !held->victim) return std::nullopt;
  return v->parasite.eater;
}

bool WorldParasiteHost::grappling(std::uint64_t eater) const {
  const GameEntity* e = hold_.world.substrate.store.get(eater);
  // The type reference must be one the interner has issued before its name is asked for; an
  // unknown one counts as not grappling.
  if (e == nullptr || !hold_.world.interner.issued(e->type_ref)) return false;
  const auto* type = hold_.rules.object(hold_.world.interner.name(e->type_ref));
  return type != nullptr && grapples(*type);
}

std::optional<world::foot_parasite::ParasiteWeapon> WorldParasiteHost::weapon_zero(std::uint64_t eater) const {
  const GameEntity* e = hold_.world.substrate.store.get(eater);
  if (e == nullptr) return std::nullopt;
  // The namespace is spelled out because the member of the same name hides the free function
  // inside this class. The same holds for the other qualified calls below.
  const auto selected = parasite::weapon_zero(hold_.world, hold_.rules, *e);
  // Both pointers are needed, since the result mixes weapon fields (damage, rate of fire) with
  // warhead fields (paralysis, culling).
  if (!selected || selected->weapon == nullptr || selected->warhead == nullptr) return std::nullopt;
  return world::foot_parasite::ParasiteWeapon{.warhead = selected->warhead->name,
                                              .damage = selected->weapon->damage,
                                              .rof = selected->weapon->rof,
                                              .paralyzes = selected->warhead->paralyzes,
                                              .culling = selected->warhead->culling};
}

std::optional<world::foot_parasite::VictimFacts> WorldParasiteHost::victim(std::uint64_t id) const {
  const GameEntity* v = hold_.world.substrate.store.get(id);
  if (v == nullptr) return std::nullopt;
  // These facts are read at the moment of the call. Health taken before commit_damage does not
  // show what the bite did, so ask again afterwards.
  return world::foot_parasite::VictimFacts{.position = victim_point(*v),
                                           .body_facing = v->body_facing_current(frame()),
                                           .infantry = v->category == map::entities::EntityCategory::Infantry,
                                           .health = v->health.current};
}

// An eater without state yields a default-built timer, so the caller cannot tell it from a real
// one; grapple_phase and grapple_stage return nothing in that case instead.
timer::CdTimer WorldParasiteHost::damage_timer(std::uint64_t eater) const {
  const ParasiteState* held = state(eater);
  return held != nullptr ? held->damage : timer::CdTimer{};
}

void WorldParasiteHost::set_damage_timer(std::uint64_t eater, timer::CdTimer timer) {
  if (ParasiteState* held = state_mut(eater)) held->damage = timer;
}

void WorldParasiteHost::set_paralysis(std::uint64_t id, timer::CdTimer timer) {
  // Paralysis sits on the entity itself, outside the optional parasite state, so a victim that is
  // no parasite can still be paralysed.
  if (GameEntity* e = hold_.world.substrate.store.get_mut(id)) e->parasite.paralysis = timer;
}

// Both bounds are included, so the result is 0 or 1. Each call advances the scenario's random
// stream; an extra or skipped call shifts every later draw from it.
std::int32_t WorldParasiteHost::draw_rock_side() { return hold_.world.scenario_rng.next_range_i32_inclusive(0, 1); }

void WorldParasiteHost::rock(std::uint64_t victim, const world::foot_parasite::Coord& from,
                             const std::array<std::int32_t, 2>& push) {
  GameEntity* v = hold_.world.substrate.store.get_mut(victim);
  if (v == nullptr || !hold_.world.interner.issued(v->type_ref)) return;
  // The handle, not just the type, is needed: it indexes the object list for the weight and also
  // answers whether a voxel is loaded.
  const auto handle = hold_.rules.type_handle(hold_.world.interner.name(v->type_ref));
  if (!handle) return;
  const rules::object_type::ObjectType& type = hold_.rules.objects[handle->index];
  // The push gives only the x and y of the source, and the height is copied from the starting
  // point, so the two points are level. A start of (2560, 2560, 208) with a push of (2600, 2560)
  // gives a source of (2600, 2560, 208).
  const rocking::impulse::RockerImpulse impulse{.object = from,
                                                .source = {push[0], push[1], from[2]},
                                                .strength = util::native_x87::NativeF32Bits::from_bits(kBiteStrength),
                                                .weight = type.movement.weight,
                                                .facing = v->body_facing_current(frame()),
                                                .full = true,
                                                .applies = hold_.rules.object_has_loaded_voxel(*handle)};
  rocking::impulse::apply_rocker_impulse(v->rocking, impulse);
}

void WorldParasiteHost::commit_damage(std::uint64_t victim, std::uint64_t eater, std::int32_t damage,
                                      const std::string& warhead, bool infantry) {
  (void)infantry;
  const GameEntity* e = hold_.world.substrate.store.get(eater);
  // The hit goes to one receiver at distance 0. The eater supplies the source house, but a missing
  // eater does not stop the damage; it is then dealt with no house while still naming the eater as
  // firer.
  const combat_aoe::ObjectReceiver receiver{.source_house = e != nullptr ? std::optional(e->owner) : std::nullopt,
                                            .target = victim,
                                            .firer = eater,
                                            .damage = damage,
                                            .warhead = hold_.world.interner.intern(warhead),
                                            .distance = 0,
                                            .forced = 0};
  receiver_run::ReceiverRun run = receiver_run::ReceiverRun::open(inputs_.effects);
  death_effects::DeathEffects death;
  damage_area::commit_entity(hold_.world, run, receiver, hold_.rules, neighbours_, death);
  // Deaths recorded in the run are added behind those commit_entity wrote directly, and the whole
  // list is committed once the hit is finished. The run's own list has been moved from and must
  // not be read after this.
  death.append(std::move(run.death));
  damage_area::commit_death_effects(hold_.world, std::move(death), neighbours_);
}

bool WorldParasiteHost::victim_on_land(std::uint64_t victim) const {
  const auto* grid = hold_.world.resolved_terrain_grid();
  const GameEntity* v = hold_.world.substrate.store.get(victim);
  // False also covers a map without a terrain grid and a victim that is gone, so it does not prove
  // that the victim is on water.
  if (grid == nullptr || v == nullptr) return false;
  return !grid->native_cell_is_water_set_tile(
      grid->native_cell_identity(static_cast<std::int16_t>(v->position.rx), static_cast<std::int16_t>(v->position.ry)));
}

void WorldParasiteHost::parasite_exit(std::uint64_t eater) { exit_unit(hold_, eater); }

std::optional<std::int32_t> WorldParasiteHost::grapple_phase(std::uint64_t eater) const {
  const ParasiteState* held = state(eater);
  return held != nullptr ? std::optional(held->grapple.phase) : std::nullopt;
}

std::optional<std::int32_t> WorldParasiteHost::grapple_stage(std::uint64_t eater) const {
  const ParasiteState* held = state(eater);
  return held != nullptr ? std::optional(held->grapple.stage) : std::nullopt;
}

void WorldParasiteHost::set_grapple_step(std::uint64_t eater, std::int32_t phase, std::int32_t stage,
                                         std::int32_t delay) {
  // Phase, stage and delay are replaced together, so a new phase does not inherit the stage or
  // delay of the old one.
  if (ParasiteState* held = state_mut(eater)) {
    held->grapple.phase = phase;
    held->grapple.stage = stage;
    held->grapple.delay = delay;
  }
}

bool WorldParasiteHost::advance_grapple_stage(std::uint64_t eater) {
  return parasite::advance_grapple_stage(hold_.world, eater);
}

void WorldParasiteHost::start_grapple_roll(std::uint64_t eater) {
  const ParasiteState* held = state(eater);
  if (held == nullptr || !held->victim) return;
  // The victim's id is passed by value, so the callee may change the eater's state without
  // altering the id it works on.
  parasite::start_grapple_roll(hold_.world, hold_.rules, eater, *held->victim);
}

std::int32_t WorldParasiteHost::grapple_roll(std::int32_t stage) const { return parasite::grapple_roll(stage, false); }

void WorldParasiteHost::set_victim_grapple_roll(std::uint64_t victim, std::int32_t roll) {
  write_grapple_roll(hold_.world, victim, roll);
}

void WorldParasiteHost::grapple_splashes(std::uint64_t eater) {
  const ParasiteState* held = state(eater);
  if (held == nullptr || !held->victim) return;
  parasite::grapple_splashes(hold_.world, hold_.rules, *held->victim);
}

bool WorldParasiteHost::grapple_cull_admitted(std::uint64_t eater, std::uint64_t victim) const {
  return parasite::grapple_cull_admitted(hold_.world, hold_.rules, eater, victim);
}

void WorldParasiteHost::grapple_cull(std::uint64_t eater, std::uint64_t victim) {
  // A cull needs the whole hold, not just the world, because the parasite also exits through its
  // lifecycle steps.
  parasite::grapple_cull(hold_, eater, victim);
}

bool WorldParasiteHost::holds_victim(std::uint64_t eater, std::uint64_t victim) const {
  const ParasiteState* held = state(eater);
  // An empty victim compares unequal to every id, 0 included, so an eater that holds nothing never
  // matches.
  return held != nullptr && held->victim == victim;
}

void WorldParasiteHost::reset_parasite_grapple(std::uint64_t eater) { reset_grapple(hold_.world, eater); }

}  // namespace sim::combat::parasite
