#pragma once

// The flash an object shows when it is hit or ordered.

#include <cstdint>
#include <optional>

#include "sim/world/substrate.h"

namespace sim::flashing {

// What a flash reads of the session, the houses and the extension's
// airstrike tint. Implemented by the world; answers never change the world.
class FlashHost {
 public:
  virtual ~FlashHost() = default;
  // The house whose view the session draws, none without a local viewer.
  virtual std::optional<intern::InternedId> local_viewer() const = 0;
  // The session's tint setting, recorded as the tint sample's frame.
  virtual std::uint32_t tint_frame() const = 0;
  virtual bool airstrike_tint_active(std::uint64_t id) const = 0;
  // Whether the entity is disguised to the viewer.
  virtual bool is_disguised_to(const game_entity::GameEntity& entity, intern::InternedId viewer) const = 0;
  // Whether the entity's disguise state shows the entity itself.
  virtual bool disguise_shows_itself(const game_entity::GameEntity& entity) const = 0;
};

// Structures and aircraft flash through the store's base flash (structures
// also sample their tint); units and infantry count down their own frames.
void flash_object(const FlashHost& host, world::substrate::ObjectSubstrate& substrate, std::uint64_t id,
                  std::int32_t frames);

}  // namespace sim::flashing
