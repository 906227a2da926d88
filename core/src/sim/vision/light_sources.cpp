/*
 * Keeps the building lights and queues an event with a copy of the light whenever one is added or
 * switched, so a later change does not alter events already waiting.
 */
#include "sim/vision/light_sources.h"

namespace sim::light_sources {

void LightingSources::light(std::uint64_t structure, const std::optional<PointLight>& made) {
  // A light already held wins over `made`, which is then ignored; a new one is stored only after
  // clear().
  if (const auto held = buildings.find(structure); held != buildings.end()) {
    if (!held->second.active) {
      held->second.active = true;
      pending.emplace_back(BuildingLight{structure, held->second});
    }
    return;
  }
  if (!made) return;
  buildings.emplace(structure, *made);
  pending.emplace_back(BuildingLight{structure, *made});
}

void LightingSources::set_building_light_active(std::uint64_t structure, bool active) {
  const auto held = buildings.find(structure);
  if (held == buildings.end() || held->second.active == active) return;
  held->second.active = active;
  pending.emplace_back(BuildingLight{structure, held->second});
}

std::vector<LightingEvent> LightingSources::take() { return std::exchange(pending, {}); }

void LightingSources::clear() {
  // Events not yet taken are dropped, not handed over.
  pending.clear();
  buildings.clear();
}

void retain_anim_cell_light(std::vector<LightingEvent>& events, std::uint64_t anim,
                            std::optional<std::pair<std::uint16_t, std::uint16_t>> cell) {
  events.emplace_back(AnimCellLight{anim, cell});
}

}  // namespace sim::light_sources
