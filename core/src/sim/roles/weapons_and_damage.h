#pragma once

// Weapon fire, ammunition, damage, death, targeting and threat: one owner,
// asked through two interfaces. WeaponsAndDamage holds what the movement
// pass and its cell steps ask; WeaponsDamage what the object turn, the
// strike steps and the owner change ask.
//
// WeaponsAndDamage: fire answers and ranges, attack targets,
// damage receivers and explosions, area damage and detonations, and the kill
// records. Until its owner lands, the composition root answers from
// sim::match::open_questions::OpenWeaponsAndDamage.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

#include "sim/game_entity/combat/attack_target.h"
#include "sim/roles/forward.h"

namespace rules::sound_ini {
struct SoundReference;
}

namespace sim::components {
struct DriveCoord;
}  // namespace sim::components
namespace sim::intern {
struct InternedId;
}  // namespace sim::intern
namespace sim::movement::ground_pose {
struct WorldCoord;
}  // namespace sim::movement::ground_pose
namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset
namespace sim::world {
class Simulation;
}  // namespace sim::world
namespace sim::world::frame_error {
struct FrameAdvanceError;
}  // namespace sim::world::frame_error
namespace sim::world::frame_inputs {
struct FrameInputs;
}  // namespace sim::world::frame_inputs
namespace sim::world::rocket_flight {
struct RocketBullet;
}  // namespace sim::world::rocket_flight
namespace sim::world::sim_combat_commit {
struct DamageCall;
}  // namespace sim::world::sim_combat_commit
namespace sim::world::track_marks {
struct DirectDamage;
}  // namespace sim::world::track_marks

namespace sim::roles {

class WeaponsAndDamage {
 public:
  virtual ~WeaponsAndDamage() = default;

  // As track_path::TrackArmHost::can_fire_at_target states it.
  virtual std::uint8_t can_fire_at_target(const world::Simulation& world, std::uint64_t id) = 0;
  // Simulation::commit_noncombat_aoe_receivers with one non-combat area
  // receiver: the terrain object, in its cell.
  virtual void commit_noncombat_aoe_receiver(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                             std::uint64_t terrain_object, std::int32_t damage,
                                             intern::InternedId warhead, std::uint16_t x, std::uint16_t y) = 0;
  // Simulation::commit_direct_damage_receiver: commits the damage and its
  // consequences (deaths, follow-ups).
  virtual void commit_direct_damage_receiver(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                             const world::track_marks::DirectDamage& damage) = 0;
  // Whether the object's weapon has the ability at the veterancy rank.
  virtual bool has_weapon_ability(const world::Simulation& world, std::uint64_t id, std::int32_t ability,
                                  std::int32_t rank) const = 0;
  // Commits one direct damage receiver for the object with the amount and
  // warhead at the coordinate, everything else zero; queues follow-ups.
  virtual StepResult<> commit_direct_damage(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t id, std::int32_t amount, intern::InternedId warhead,
                                            const movement::ground_pose::WorldCoord& coordinate) = 0;
  // Drops the object as a bomb; queues follow-ups.
  virtual void drop_as_bomb(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual void hunter_seeker_parting_strike(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t id) = 0;
  // Produces the landing place and explosion effect of the warhead at the
  // coordinate, admitting the effect when there is one; queues follow-ups.
  virtual void explosion_effect(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                intern::InternedId warhead, const movement::ground_pose::WorldCoord& coordinate) = 0;
  // Records the explosion in the frame's explosion list.
  virtual void record_explosion(world::Simulation& world, intern::InternedId warhead, std::int32_t damage,
                                const movement::ground_pose::WorldCoord& coordinate) = 0;
  // The crushed occupant's death explosion (a Unit); queues follow-ups.
  virtual StepResult<> unit_death_explosion(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t victim) = 0;
  // The coordinate of an id that names no object (a projectile, an
  // animation...), from the ground pose; nothing when nothing answers.
  virtual std::optional<components::DriveCoord> target_get_coords(std::uint64_t id) = 0;
  // Drops a target the hover cannot fire at.
  virtual void drop_unfireable_target(world::Simulation& world, std::uint64_t id) = 0;
  // Whether the object can fire at its target from here.
  virtual bool foot_can_fire_at_target(const world::Simulation& world, std::uint64_t id) const = 0;
  // The coordinate of the walker's attack target.
  virtual util::Result<components::DriveCoord> attack_target_coordinate(world::Simulation& world, std::uint64_t id) = 0;
  // The hunter-seeker's target update and detonation; both may queue follow-
  // ups.
  virtual void hunter_seeker_update_target(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                           std::uint64_t id) = 0;
  virtual void hunter_seeker_detonate(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) = 0;
  // Whether the type's primary weapon at the rank value (0, 100 or 200)
  // strafes; the weapon's range in leptons at the index.
  virtual bool aircraft_strafes(const world::Simulation& world, std::uint64_t id, std::int32_t rank) const = 0;
  virtual std::int32_t weapon_range(const world::Simulation& world, std::uint64_t id, std::int32_t index) const = 0;
  // The coordinate of the object's attack target; none without one.
  virtual std::optional<components::DriveCoord> attack_target_coordinate(const world::Simulation& world,
                                                                         std::uint64_t id) const = 0;
  // The hunter-seeker's target acquisition.
  virtual void acquire_hunter_seeker_target(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t id) = 0;
  // Clears the object's attack target; false when refused.
  virtual bool clear_attack_target(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                   std::uint64_t id) = 0;
  // The rocket's neighbours that act, each may queue follow-ups: area damage
  // at the point with the rocket as the source (whether it acted), the warhead
  // bullet built, detonated at the point and removed (what it hit), and the
  // warhead's explosion animation at the level.
  virtual bool apply_area_damage(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                 const movement::ground_pose::WorldCoord& at, std::int32_t damage,
                                 intern::InternedId warhead, std::uint64_t source) = 0;
  virtual bool detonate_bullet(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                               const world::rocket_flight::RocketBullet& bullet,
                               const movement::ground_pose::WorldCoord& at) = 0;
  virtual void combat_explosion(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                intern::InternedId warhead, std::int32_t damage,
                                const movement::ground_pose::WorldCoord& at, std::int8_t level) = 0;
  // The crash's kill record, with an optional killer.
  virtual util::Result<void> record_crash_kill(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                               std::uint64_t id, std::optional<std::uint64_t> killer) = 0;
  // The crash's stun, in its foot or techno form by category.
  virtual void crash_stun(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // The death weapon's detonation follow-up, told whether an overlay registry
  // was given.
  virtual void queue_death_weapon_detonation(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                             std::uint64_t id, bool overlay_registry) = 0;
  // The crash's falling damage with the named warhead.
  virtual util::Result<bool> crash_falling_damage(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                  std::uint64_t id, const std::optional<std::string>& warhead) = 0;
  // The self-destruction of a landing that cannot finish
  // (sim_combat_commit::receive_own_health_c4); queues follow-ups.
  virtual util::Result<void> destroy_unlandable(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::uint64_t id) = 0;
  // The chrono warp's damage follow-up for the victim.
  virtual void queue_chrono_damage(world::Simulation& world, std::uint64_t victim, std::int32_t damage,
                                   intern::InternedId warhead) = 0;
  // The end of a warp's timer: the passive scan shortened, and the passive
  // acquisition (whether it found a target).
  virtual void shorten_passive_scan_timer(world::Simulation& world, std::uint64_t id) = 0;
  virtual bool passive_target_acquire(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) = 0;
  // Records the kill of an object the holder manipulated.
  virtual void record_manipulated_kill(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                       std::uint64_t victim, std::uint64_t holder) = 0;
  // The teleport step drops the departing object as a target (targeting and
  // projectiles).
  virtual void drop_as_target(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // Appends the damage call to the world's call follow-up list as a
  // follow-up of the kind.
  virtual void queue_damage_call(std::uint8_t kind, const world::sim_combat_commit::DamageCall& call) = 0;
};

// WeaponsDamage: what the object turn, the strike steps and the owner
// change ask of weapon fire, ammunition, damage, death, targeting and
// threat. Calls run on the simulation thread with exclusive access to the
// world; an id is one the caller has just found stored, and a gone one gets
// the neutral answer. A strike call may add disk-laser shots and ion blasts
// and may retire shots, but never removes a store entry or a blast.
class WeaponsDamage {
 public:
  virtual ~WeaponsDamage() = default;

  // The fire commit of the post-move stage.
  virtual world::object_turn::CommitFlags commit_no_fire(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<world::object_turn::CommitFlags> commit_fire_visit(Simulation& world, FrameInputs& inputs,
                                                                        std::uint64_t id) = 0;
  // Ammunition.
  virtual void reload_techno_ammo(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<> reload_unit_ammo(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Sinking: the record's second flag (the sinker drifts with its facing)
  // and the death of a sinker deep enough.
  virtual bool second_sinking_flag(const Simulation& world, std::uint64_t id) const = 0;
  virtual StepResult<> sink_to_death(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // target_get_coords: none when the target is gone.
  virtual std::optional<Coord> target_coords(const Simulation& world, const FrameInputs& inputs,
                                             const combat::attack_target::TargetKind& target) = 0;
  // effect_target_coordinate: where a weapon's effect at the target lands.
  virtual std::optional<Coord> effect_target_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                        const combat::attack_target::TargetKind& target) = 0;
  // fire_coordinate of FireSource::of_entity for the binary frame.
  virtual Coord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t source) = 0;
  // apply_area_damage of the warhead at the point; true when a bridge
  // changed.
  virtual bool apply_area_damage(Simulation& world, FrameInputs& inputs, const Coord& at, std::int32_t damage,
                                 intern::InternedId warhead, std::optional<std::uint64_t> attacker) = 0;
  // per_shot_report of the object, when it has one.
  virtual std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation& world,
                                                                          const FrameInputs& inputs,
                                                                          std::uint64_t source) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual std::vector<std::uint64_t> objects_targeting_in_logic_order(const Simulation& world,
                                                                      std::uint64_t id) const = 0;
  virtual void assign_no_target(Simulation& world, std::uint64_t id) = 0;
  // The loss through the kill recorder: no killer, flag 1, warhead -1.
  virtual void record_loss(Simulation& world, std::uint64_t id) = 0;
  virtual void stop_all_targeting_target(Simulation& world, std::uint64_t id) = 0;
  virtual std::optional<std::uint32_t> spatial_threat_before_owner_change(Simulation& world, std::uint64_t id,
                                                                          intern::InternedId old_owner) = 0;
  virtual void add_spatial_threat_at(Simulation& world, std::uint64_t id, intern::InternedId new_owner,
                                     std::uint32_t cell) = 0;
};

}  // namespace sim::roles
