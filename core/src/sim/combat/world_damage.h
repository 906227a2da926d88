#pragma once

// The world's area damage for the frame roles: one run over the frame's
// rules, with the houses' alliances; the dead leave through the object
// removal in use (uninit, pointer expiry, the deferred delete), other
// tickets through the lifecycle's deferred deletion.

#include <cstdint>
#include <optional>

#include "sim/combat/damage_area.h"
#include "sim/roles/forward.h"

namespace sim::roles {
struct FrameRoles;
class ObjectLifecycle;
}  // namespace sim::roles

namespace sim::combat::world_damage {

class WorldAreaDamage final : public damage_area::AreaDamageNeighbours {
 public:
  // The roles must outlive this; they are read at every call.
  explicit WorldAreaDamage(const roles::FrameRoles& roles) : roles_(roles) {}

  // The removal that uninits the dead; without one, or outside a bound
  // run, they are only queued.
  void set_removal(roles::ObjectLifecycle* removal) { removal_ = removal; }

  // Binds the inputs of a run to its calls until the guard goes.
  class Bound {
   public:
    Bound(WorldAreaDamage& owner, roles::FrameInputs& inputs) : owner_(owner), outer_(owner.inputs_) {
      owner_.inputs_ = &inputs;
    }
    ~Bound() { owner_.inputs_ = outer_; }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

   private:
    WorldAreaDamage& owner_;
    roles::FrameInputs* outer_;
  };
  [[nodiscard]] Bound bind(roles::FrameInputs& inputs) { return Bound(*this, inputs); }

  bool allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) override;
  void queue_deletion(world::Simulation& world, std::uint8_t ticket, std::uint64_t id) override;

  // The blast of the named warhead at the point. A warhead the rules do not
  // hold deals nothing; an attacker that no longer exists counts as no
  // attacker. True when a bridge changed.
  bool apply(world::Simulation& world, roles::FrameInputs& inputs, const roles::Coord& at, std::int32_t damage,
             intern::InternedId warhead, std::optional<std::uint64_t> attacker);

 private:
  const roles::FrameRoles& roles_;
  roles::ObjectLifecycle* removal_ = nullptr;
  // The inputs of the run in progress.
  roles::FrameInputs* inputs_ = nullptr;
};

}  // namespace sim::combat::world_damage
