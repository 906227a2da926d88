#pragma once

// The record-level steps of changing a live entity's type in place.

#include <cstdint>
#include <optional>

#include "sim/game_entity.h"

namespace sim::game_entity::type_conversion {

enum class Surface : std::uint8_t { Water, Land };

// The surface a conversion looks at: land on a bridge; otherwise water for
// the land types 2 (water) and 6 (beach), and none without a cell to read.
std::optional<Surface> conversion_surface(bool on_bridge, std::optional<std::uint8_t> land_type);

// Ammunition after the change: `current` capped by and `max` set to the new
// type's `Ammo`; nothing without ammunition.
void carry_ammo(GameEntity& entity, std::int32_t new_ammo);

// The barrel after the change: an Aircraft, or a foot object whose new type
// has `Turret`, keeps its barrel or gets one from the body facing, turning at
// min(secondary turn rate, 127) × 256; every other entity loses it.
void refit_barrel(GameEntity& entity, bool new_type_turret, std::int32_t secondary_turn_rate);

}  // namespace sim::game_entity::type_conversion
