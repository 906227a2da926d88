#pragma once

// The records of the urban areas phase and the output in which the urban,
// embellishment and slider-object phases hand over what they place.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "map/entities.h"
#include "map/rmg/tech_buildings.h"
#include "map/rmg/urban_catalog.h"
#include "map/rmg_construction_trace.h"

namespace map::rmg::urban_records {

struct UrbanParams {
  std::uint32_t tilm_mode = 0;  // 1: the system's own catalog drives the phase
  std::int32_t presence_percent = 0;
  std::int32_t presence_level = 0;
  std::int32_t map_width = 0;
  std::int32_t map_height = 0;
  std::int32_t side = 0;
  std::int32_t civilian_level = 0;
};

// One word per call.
using PickWord = std::function<std::uint32_t()>;

struct UrbanInputs {
  const urban_catalog::UrbanCatalog& catalog;
  PickWord pick;
};

struct UrbanObject {
  std::string name;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint8_t spare = 0;  // bit 0: a derelict building
  entities::EntityCategory kind = entities::EntityCategory::Structure;
  std::uint8_t facing = 0;  // 0, 32, ... 224
  friend bool operator==(const UrbanObject&, const UrbanObject&) = default;
};

struct ObjectOutput {
  std::vector<UrbanObject>& objects;
  rmg_construction_trace::RmgConstructionTrace& trace;
  std::vector<tech_buildings::TechPlacement>& terrain;
  std::uint64_t placement_base = 0;
};

// Direction d as (dx, dy); d ^ 4 is its opposite.
inline constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kDirections = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

}  // namespace map::rmg::urban_records
