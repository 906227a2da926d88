// Flashing an object by its category.

#include "sim/object_pass/flash_object.h"

namespace sim::flashing {

// Routes a flash by category: structures and aircraft go through the store's flash_base, while
// units and infantry have their frame count overwritten directly. An unknown id does nothing.
void flash_object(const FlashHost& host, world::substrate::ObjectSubstrate& substrate, std::uint64_t id,
                  std::int32_t frames) {
  auto& store = substrate.store;
  const game_entity::GameEntity* entity = store.get(id);
  if (!entity) return;
  switch (entity->category) {
    case map::entities::EntityCategory::Structure:
      store.flash_base(id, frames);
      store.capture_building_tint_sample(id, host.tint_frame(), host.airstrike_tint_active(id));
      return;
    case map::entities::EntityCategory::Aircraft:
      store.flash_base(id, frames);
      return;
    case map::entities::EntityCategory::Unit:
      // A unit disguised to the local viewer is not flashed unless its disguise shows itself;
      // without a local viewer it flashes.
      if (const auto viewer = host.local_viewer();
          viewer && host.is_disguised_to(*entity, *viewer) && !host.disguise_shows_itself(*entity)) {
        return;
      }
      break;
    case map::entities::EntityCategory::Infantry:
      break;
  }
  if (Flashing* flashing = store.flashing_mut(id)) flashing->frames_ = frames;
}

}  // namespace sim::flashing
