#pragma once

// What the simulation tells the presentation about its lights: the point
// lights of lit structures and the queue of lighting events raised since the
// application last took them. Neither is saved; the building lights are
// rebuilt after a load.

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "map/lighting.h"
#include "sim/vision/radiation.h"

namespace sim::light_sources {

using map::lighting::PointLight;

// A structure's light as it now stands (active or not).
struct BuildingLight {
  std::uint64_t structure = 0;
  PointLight light;
  friend bool operator==(const BuildingLight&, const BuildingLight&) = default;
};

// An animation keeps its object's cell light (none: the light it kept goes).
struct AnimCellLight {
  std::uint64_t anim = 0;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  friend bool operator==(const AnimCellLight&, const AnimCellLight&) = default;
};

// Cells whose height level changed: (x, y, level).
struct CellLevels {
  std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint8_t>> cells;
  friend bool operator==(const CellLevels&, const CellLevels&) = default;
};

using LightingEvent = std::variant<BuildingLight, AnimCellLight, CellLevels, vision::radiation::RadSiteLight>;

class LightingSources {
 public:
  // The events since the last hand-over, in the order raised.
  std::vector<LightingEvent> pending;
  // Structure identity → its light.
  std::map<std::uint64_t, PointLight> buildings;

  // Lights the structure with the light its type makes (none: nothing). A
  // structure already lit is switched back on when it is off.
  void light(std::uint64_t structure, const std::optional<PointLight>& made);
  // Sets the light's active flag and raises it when the structure has a
  // light whose flag differs; nothing otherwise.
  void set_building_light_active(std::uint64_t structure, bool active);
  // The pending events, leaving none.
  std::vector<LightingEvent> take();
  // Empties both the lights and the events.
  void clear();

  friend bool operator==(const LightingSources&, const LightingSources&) = default;
};

// An animation takes over its object's cell light.
void retain_anim_cell_light(std::vector<LightingEvent>& events, std::uint64_t anim,
                            std::optional<std::pair<std::uint16_t, std::uint16_t>> cell);

}  // namespace sim::light_sources
