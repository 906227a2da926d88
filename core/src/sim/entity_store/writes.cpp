// Store writes that need the record and its hot columns together.

#include "sim/entity_store.h"

namespace sim::entity_store {

void EntityStore::capture_building_tint_sample(std::uint64_t id, std::uint32_t frame, bool airstrike_active) {
  const auto slot = find_index(id);
  if (!slot) return;
  GameEntity* entity = columns_.entities[*slot].get();
  if (!entity || entity->category != EntityCategory::Structure) return;
  const auto& tint = columns_.hot.airstrike_tint[*slot];
  const bool flashed = columns_.hot.flashing[*slot].flashed();
  if (!airstrike_active && !entity->invulnerability) {
    const auto& sample = entity->building_art->tint_sample;
    if (sample && !sample->airstrike_active && !sample->invulnerability && sample->flashed == flashed &&
        sample->airstrike == tint) {
      return;
    }
  }
  wake_step(*slot);
  entity->building_art.write().tint_sample = building_art::BuildingTintSample{
      .frame = frame,
      .flashed = flashed,
      .invulnerability = entity->invulnerability,
      .airstrike = tint,
      .airstrike_active = airstrike_active,
  };
}

void EntityStore::flash_base(std::uint64_t id, std::int32_t value) {
  const auto slot = find_index(id);
  if (!slot) return;
  const GameEntity* entity = columns_.entities[*slot].get();
  if (!entity) return;
  if (const auto& disguise = entity->seldom->disguise; disguise && disguise->is_disguised()) return;
  wake_step(*slot);
  columns_.hot.flashing[*slot] = Flashing{value};
}

}  // namespace sim::entity_store
