#include "sim/game_entity/type_conversion.h"

#include <algorithm>

namespace sim::game_entity::type_conversion {

std::optional<Surface> conversion_surface(bool on_bridge, std::optional<std::uint8_t> land_type) {
  if (on_bridge) return Surface::Land;
  if (!land_type) return std::nullopt;
  return *land_type == 2 || *land_type == 6 ? Surface::Water : Surface::Land;
}

void carry_ammo(GameEntity& entity, std::int32_t new_ammo) {
  auto& ammo = entity.seldom->ammo;
  if (!ammo) return;
  ammo->current = std::min(ammo->current, new_ammo);
  ammo->max = new_ammo;
}

void refit_barrel(GameEntity& entity, bool new_type_turret, std::int32_t secondary_turn_rate) {
  const bool keeps =
      entity.category == EntityCategory::Aircraft || (map::entities::is_foot(entity.category) && new_type_turret);
  if (!keeps) {
    entity.barrel_facing.reset();
    return;
  }
  if (!entity.barrel_facing) {
    movement::facing_class::FacingClass barrel;
    barrel.current = entity.body_facing.current;
    barrel.prev = entity.body_facing.current;
    entity.barrel_facing = barrel;
  }
  entity.barrel_facing->rot_per_frame = static_cast<std::uint16_t>(std::min(secondary_turn_rate, 127) * 256);
}

}  // namespace sim::game_entity::type_conversion
