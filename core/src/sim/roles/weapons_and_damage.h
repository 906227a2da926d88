#pragma once

// Weapons, targeting and damage: fire answers and ranges, attack targets,
// damage receivers and explosions, area damage and detonations, and the kill
// records. Answered by weapons and damage; until that owner lands, the
// composition root answers from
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

#include "util/error.h"

#include "sim/roles/forward.h"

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

}  // namespace sim::roles
