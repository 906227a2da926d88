#pragma once

// The infantry firing sequence: an infantryman starts its fire animation,
// latches the shot and lets it leave at the animation's fire frame. This
// module holds the latch, the fire frames and actions of a posture and
// weapon, the jump-jet flight test for FireFly, and the actions the
// sequence asks of the infantry.

#include <cstdint>

#include "sim/movement/scatter_cell.h"

namespace rules::animation_sequence {
struct SequenceSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::movement::infantry_action {
class InfantryActionHost;
}
namespace sim::world::world_scatter {
class ScatterServices;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}

namespace sim::combat::infantry_fire {

// The animation stage at which the shot of the posture and weapon slot
// leaves: FireProne or FireUp, the secondary frame instead when a set is
// given, the slot is not 0 and the set's secondary sequence of that posture
// has frames.
std::int32_t infantry_fire_frame(const rules::object_type::ObjectType& type,
                                 const rules::animation_sequence::SequenceSet* set, std::uint32_t slot, bool prone);

// The action that starts the shot: DeployedFire when deployed, the primary
// posture action for slot 0, else the secondary one the set defines.
std::int32_t infantry_fire_action(const rules::animation_sequence::SequenceSet* set, std::uint32_t slot, bool prone,
                                  bool deployed);

// A jump-jet infantry in flight fires with FireFly: its locomotor is the
// jump-jet kind running the jump-jet runtime.
bool flying_for_fire(const game_entity::GameEntity& infantry);

// The foot firing-sequence latch of the mission leaf (false for a leaf
// without one).
bool foot_firing_sequence_latch(const game_entity::GameEntity& object);
// Writes the latch; a building's leaf reaching it is a broken invariant.
void set_foot_firing_sequence(game_entity::GameEntity& object, bool latched);

// What the sequence asks of the infantry's actions. Each call applies the
// world's pending follow-ups after it; failures are logged, never fatal.
class InfantryFireActions {
 public:
  virtual ~InfantryFireActions() = default;
  // Starts the action (not forced).
  virtual void do_action(std::uint64_t id, std::int32_t doing) = 0;
  // The resting action after a refused shot (it clears the latch).
  virtual void refused(std::uint64_t id) = 0;
  // Stops the infantry's driver.
  virtual void stop_driver(std::uint64_t id) = 0;
  // Whether the infantry takes part in an airstrike.
  virtual bool airstrike(std::uint64_t id) const = 0;
  // Scatters whoever stands in the cell of `target` away from `firer`
  // (forced, layer 0), as the infantry's slow shot leaves.
  virtual void scatter_target_cell(const movement::scatter_cell::ScatterSource& firer,
                                   const movement::scatter_cell::ScatterSource& target) = 0;
};

// The actions over the world's infantry action host.
class WorldInfantryFireActions final : public InfantryFireActions {
 public:
  // Without scatter services a slow shot scatters nobody.
  WorldInfantryFireActions(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                           movement::infantry_action::InfantryActionHost& host,
                           world::world_scatter::ScatterServices* scatter = nullptr)
      : world_(world), inputs_(inputs), host_(host), scatter_(scatter) {}
  void do_action(std::uint64_t id, std::int32_t doing) override;
  void refused(std::uint64_t id) override;
  void stop_driver(std::uint64_t id) override;
  bool airstrike(std::uint64_t id) const override;
  void scatter_target_cell(const movement::scatter_cell::ScatterSource& firer,
                           const movement::scatter_cell::ScatterSource& target) override;

 private:
  void follow_ups(std::uint64_t id);

  world::Simulation& world_;
  world::frame_inputs::FrameInputs& inputs_;
  movement::infantry_action::InfantryActionHost& host_;
  world::world_scatter::ScatterServices* scatter_;
};

}  // namespace sim::combat::infantry_fire
