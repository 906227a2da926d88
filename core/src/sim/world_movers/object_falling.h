#pragma once

// Falling objects on the world: the fall step that the unit AI runs each
// frame for a falling object, and the death of an object that falls to its
// death.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sim/components/components.h"
#include "sim/movement/parachute_descent.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/track_marks.h"
#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world::object_falling {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using track_marks::DirectDamage;

// The rules of the fall rate.
struct FallRules {
  // ParachuteMaxFallRate and NoParachuteMaxFallRate (negative).
  std::int32_t parachute_limit = 0;
  std::int32_t free_fall_limit = 0;
  // The rules switch of the extension's per-type fall rates.
  bool type_fall_rates = false;
  // The rules are read the extension's way.
  bool onyx_form = false;
};

// The combat-damage rules of a death fall.
struct FallingDamageRules {
  // FallingDamageMultiplier as the rules read it (a double).
  util::native_x87::NativeF64Bits multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  // CurrentStrengthDamage: the damage comes from the current health, else
  // from the type's Strength.
  bool current_strength_damage = true;
  // The impact weapon; none as the rules read it.
  std::optional<std::string> impact_weapon;
};

// One detonation of a death fall.
struct FallDetonation {
  std::string weapon;
  std::string warhead;
  std::int32_t damage = 0;
  DriveCoord at;
  friend bool operator==(const FallDetonation&, const FallDetonation&) = default;
};

// The answer of a fall step: whether the object landed this frame, and the
// per-cell arrival's flag byte (0 when it did not land).
struct FallStep {
  bool landed = false;
  std::uint8_t arrival = 0;
  friend bool operator==(const FallStep&, const FallStep&) = default;
};

// What a fall reaches outside the world record. Calls run on the simulation
// thread with exclusive access to the world.
class ObjectFallingServices {
 public:
  virtual ~ObjectFallingServices() = default;

  // The rules of the fall rate.
  virtual FallRules fall_rules(const FrameInputs& inputs) const = 0;
  // The combat-damage rules of a death fall.
  virtual FallingDamageRules falling_damage_rules(const FrameInputs& inputs) const = 0;
  // What the descent reads of the object's type; none when the type does
  // not resolve in its category.
  virtual std::optional<movement::parachute_descent::ParachuteType> parachute_type(const Simulation& world,
                                                                                   std::uint64_t id) const = 0;
  // Takes the object's occupation marks off (`mark` false) or puts them
  // back.
  virtual void mark(Simulation& world, std::uint64_t id, bool mark) = 0;
  // Simulation::per_cell_process with argument 1: the arrival's flag byte,
  // or its error.
  virtual StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Clears the landing flag of the parachute animation record.
  virtual void clear_parachute_flag(Simulation& world, std::uint64_t animation) = 0;

  // display_registry::entity_display_layer: none when the object is in no
  // display layer.
  virtual std::optional<std::uint8_t> entity_display_layer(const Simulation& world, std::uint64_t id) const = 0;
  // DisplayLayers::remove.
  virtual void remove_from_display(Simulation& world, std::uint64_t id) = 0;
  // DisplayLayers::submit with the layer.
  virtual void submit_to_display(Simulation& world, std::uint64_t id, std::uint8_t layer) = 0;

  // Simulation::commit_direct_damage_receiver: commits the damage and its
  // consequences (deaths, follow-ups).
  virtual void commit_direct_damage_receiver(Simulation& world, const rules::ruleset::RuleSet& rules,
                                             const DirectDamage& damage) = 0;

  // A building's foundation in cells (width, height).
  virtual std::pair<std::int32_t, std::int32_t> foundation(const Simulation& world, std::uint64_t id) const = 0;
  // Simulation::record_manipulated_kill: the object killed itself.
  virtual void record_manipulated_kill(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Constructs a bullet of the weapon carrying the warhead (and the
  // weapon's own warhead when it names one) with the damage at the point,
  // taking the world's next projectile number and native id, commits it as
  // a detonation, destroys the unfired projectile and runs its follow-up
  // calls: whether the detonation reported a hit. A bullet missing from the
  // projectile store after construction, or a native-id cursor that is not
  // admitted, stops the program.
  virtual StepResult<bool> detonate(Simulation& world, FrameInputs& inputs, const FallDetonation& detonation) = 0;
  // Simulation::uninit_with_context: removes the object from the world.
  virtual void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The descent's host over the world for the fall step: coordinates, heights
// and landing from the world's own stores, marks and types through the
// services. It serves the fall step only: the parachute choice and spawn are
// not reached through it.
class WorldFallHost final : public movement::parachute_descent::ParachuteHost {
 public:
  WorldFallHost(Simulation& world, ObjectFallingServices& services) : world_(world), services_(services) {}

  std::optional<movement::parachute_descent::ParachuteType> type(std::uint64_t object) override;
  std::int32_t owner_side(std::uint64_t object) override;
  std::optional<std::optional<std::string>> side_parachute_override(std::int32_t side) override;
  DriveCoord coordinate(std::uint64_t object) override;
  util::Result<std::uint64_t> spawn_anim(std::string_view name, const DriveCoord& at, std::uint8_t level) override;
  void adopt_parachute(std::uint64_t object, std::uint64_t anim) override;
  void mark(std::uint64_t object, bool mark) override;
  std::int32_t fly_height(std::uint64_t object) override;
  void set_on_ground(std::uint64_t object) override;

 private:
  Simulation& world_;
  ObjectFallingServices& services_;
};

// The object's world height: its exact height, else its level × 104.
std::int32_t world_height(const game_entity::GameEntity& object);

// The fall step of a falling object (Simulation::object_ai_fall). Does
// nothing for an absent object or one that is not falling. An error of the
// per-cell arrival ends the step and is returned; the height change already
// made stays.
StepResult<FallStep> object_ai_fall(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                    ObjectFallingServices& services);

// The damage of a death fall: trunc(strength × the stored multiplier) in the
// emulation, at least 0. A multiplier that is not finite gives 0, as the
// integer conversion of a non-finite product does.
std::int32_t falling_damage_amount(std::int32_t strength, util::native_x87::NativeF64Bits multiplier);

// The death of an object that fell to its death
// (Simulation::falling_damage): detonates where it lands when the rules name
// an impact weapon, records that it killed itself and removes it. Answers
// whether a detonation reported a hit; false for an absent object.
StepResult<bool> falling_damage(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::string_view warhead,
                                ObjectFallingServices& services);

}  // namespace sim::world::object_falling
