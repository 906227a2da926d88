#pragma once

// What an object's flash reads of the world: the session's local viewer.
// The tint setting, the airstrike marks and the disguise queries are not
// kept yet; their answers are the neutral ones below.

#include <cstdint>
#include <optional>

#include "sim/object_pass/flash_object.h"

namespace sim::world {
class Simulation;
}

namespace sim::match::world_flash {

// Borrows the world for as long as it lives.
class WorldFlash final : public flashing::FlashHost {
 public:
  explicit WorldFlash(const world::Simulation& world) : world_(world) {}

  // The local view's current house.
  std::optional<intern::InternedId> local_viewer() const override;
  // Scenario session: the building tint setting is not kept; 0.
  std::uint32_t tint_frame() const override { return 0; }
  // Airstrikes: no structure carries a target mark or link yet.
  bool airstrike_tint_active(std::uint64_t) const override { return false; }
  // Disguises: the deception queries are not built; nothing deceives.
  bool is_disguised_to(const game_entity::GameEntity&, intern::InternedId) const override { return false; }
  bool disguise_shows_itself(const game_entity::GameEntity&) const override { return false; }

 private:
  const world::Simulation& world_;
};

}  // namespace sim::match::world_flash
