#pragma once

// What the object turn, the strike steps and the owner change ask of weapon
// fire, ammunition, damage, death, targeting and threat. Calls run on the simulation thread with exclusive access
// to the world; an id is one the caller has just found stored, and a gone
// one gets the neutral answer. A strike call may add disk-laser shots and
// ion blasts and may retire shots, but never removes a store entry or a
// blast.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/combat/attack_target.h"
#include "sim/roles/forward.h"

namespace rules::sound_ini {
struct SoundReference;
}

namespace sim::roles {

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
