#pragma once

// The disk-laser step of a frame: every shot of the world's DiskLasers
// store counts down, draws its ring and strikes, in ascending shot id.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "sim/roles/frame_roles.h"
#include "sim/strikes/disk_laser.h"
#include "sim/strikes/strike_services.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_inputs.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::disk_laser_step {

// The ring around the fire point, (x, y) in leptons, clockwise from north.
// Entries 14 and 15 are the retail ring's own, not mirrors of 2 and 3.
extern const std::array<std::array<std::int32_t, 2>, 16> kRingOffsets;

// The factors of the ring's segments and of the final beam.
inline constexpr std::uint64_t kRingFactorBits = 0x3FE0000000000000ull;  // 0.5
inline constexpr std::uint64_t kStrikeFactorBits = 0;                    // 0.0

// Advances every shot once. After each shot the walk goes on with the first
// id above it, so shots the services add with larger ids act this frame.
// Sets the completion's bridge flag when a strike changed a bridge, and
// appends the frame event of kind 20 with the binary frame.
void advance_disk_lasers(Simulation& world, frame_inputs::FrameInputs& inputs,
                         frame_completion::FrameCompletion& completion, const roles::FrameRoles& services);

// What arming a shot asks, over the world: the weapons' target coordinate
// (none when the target is gone) and the foundation of the stored object's
// type (1 by 1 for an object or type not known).
class WorldDiskTargets final : public disk_laser::DiskTargetHost {
 public:
  WorldDiskTargets(const Simulation& world, const frame_inputs::FrameInputs& inputs, roles::WeaponsDamage& weapons)
      : world_(world), inputs_(inputs), weapons_(weapons) {}
  std::optional<std::pair<std::int32_t, std::int32_t>> target_coords(
      const combat::attack_target::TargetKind& target) const override;
  std::pair<std::int32_t, std::int32_t> foundation(std::uint64_t id) const override;

 private:
  const Simulation& world_;
  const frame_inputs::FrameInputs& inputs_;
  roles::WeaponsDamage& weapons_;
};

}  // namespace sim::world::disk_laser_step
