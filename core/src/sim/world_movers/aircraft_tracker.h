#pragma once

// Airborne entities sorted into a 20 x 20 grid of spatial buckets over the
// map, with an enter order that breaks ties.

#include <cstdint>

#include "sim/world/substrate.h"

namespace sim::world::aircraft_tracker {

using substrate::AirCell;
using substrate::ObjectSubstrate;

struct MapSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// row × 20 + column, both clamped to 19.
std::uint16_t air_bucket_of(AirCell cell, MapSize map);

void aircraft_tracker_add(ObjectSubstrate& substrate, MapSize map, std::uint64_t id);
void aircraft_tracker_update_cell(ObjectSubstrate& substrate, MapSize map, std::uint64_t id, AirCell cell);

}  // namespace sim::world::aircraft_tracker
