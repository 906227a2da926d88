/*
 * Turns a live unit, infantry or aircraft into another type without giving it a new id.
 * convert_techno_type checks first, then takes the object out of its house's books under the old
 * type, swaps the record, and enters it again under the new one. Ammunition, barrel and locomotor
 * are adapted last, on the swapped record. The host does the work that reaches beyond the entity,
 * so the order of its calls matters.
 */
#include "sim/game_entity/type_conversion.h"

#include <algorithm>

#include "sim/components/conversion_health.h"
#include "util/panic.h"

namespace sim::game_entity::type_conversion {

std::optional<Surface> conversion_surface(bool on_bridge, std::optional<std::uint8_t> land_type) {
  // Tested before the land type, so a bridge over water counts as land.
  if (on_bridge) return Surface::Land;
  if (!land_type) return std::nullopt;
  return *land_type == 2 || *land_type == 6 ? Surface::Water : Surface::Land;
}

void carry_ammo(GameEntity& entity, std::int32_t new_ammo) {
  auto& ammo = entity.seldom->ammo;
  if (!ammo) return;
  // Never refills: 5 of 5 with a new limit of 3 becomes 3 of 3, while 2 of 5 with a limit of 10
  // becomes 2 of 10.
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
    // Both facings start at the body's, so the new barrel has no turn in progress.
    barrel.current = entity.body_facing.current;
    barrel.prev = entity.body_facing.current;
    entity.barrel_facing = barrel;
  }
  // The cap keeps the product within 16 bits: 127 × 256 is 32512. A barrel that was kept gets the
  // new rate too.
  entity.barrel_facing->rot_per_frame = static_cast<std::uint16_t>(std::min(secondary_turn_rate, 127) * 256);
}

namespace {

using rules::object_type::ObjectCategory;

bool same_category(EntityCategory entity, ObjectCategory target) {
  switch (entity) {
    case EntityCategory::Unit:
      return target == ObjectCategory::Vehicle;
    case EntityCategory::Infantry:
      return target == ObjectCategory::Infantry;
    case EntityCategory::Aircraft:
      return target == ObjectCategory::Aircraft;
    default:
      return false;
  }
}

bool runs(const timer::CdTimer& timer) { return timer.start_frame != timer::CdTimer::kStopped; }

}  // namespace

bool convert_techno_type(entity_store::EntityStore& store, std::uint64_t id, const ConversionTarget& target,
                         ConversionHost& host) {
  const GameEntity* entity = store.get(id);
  if (entity == nullptr || entity->category == EntityCategory::Structure ||
      !same_category(entity->category, target.category)) {
    return false;
  }
  const auto new_type = host.target_type(target);
  const auto old_type = host.current_type(*entity);
  if (!new_type || !old_type) return false;
  // Type, owner and limbo state are copied now, because the later steps need the values from
  // before the swap.
  const intern::InternedId previous_type = entity->type_ref;
  const intern::InternedId owner = entity->owner;
  const bool in_limbo = entity->in_limbo();

  if (entity->temporal->head) {
    host.temporal_clear_linked_list(id);
    host.run_follow_ups();
  }
  if (!in_limbo && host.begin_house_removed_from_game(id)) {
    host.run_follow_ups();
    host.finish_house_removed_from_game(id);
  }
  // Must come before the swap, while the object still counts as its old type;
  // register_house_tracking adds it back afterwards.
  host.track_house(id, -1);
  // Taken from both strengths before the swap, and stored only by apply_in_store after it.
  const std::int32_t health =
      conversion_health::ConversionHealth::capture_in_place(*store.get(id), old_type->strength, new_type->strength);
  if (!host.replace_live_type(id, target) || store.get(id) == nullptr) {
    // Too late to return false: the object has already left its house's tracking.
    util::invariant_failed("retained conversion actor");
  }

  Seldom& seldom = *store.get_mut(id)->seldom;
  if (runs(seldom.auto_death_timer) && new_type->auto_death_delay < 1) seldom.auto_death_timer = {};
  if (old_type->auto_death && !new_type->auto_death) host.remove_from_auto_death(id);
  // A new type without a rate leaves a running timer alone; only a rate below 1 resets it.
  if (runs(seldom.passenger_deletion_timer) && new_type->passenger_deletion_rate &&
      *new_type->passenger_deletion_rate < 1) {
    seldom.passenger_deletion_timer = {};
  }
  host.change_miner_type(id, target);
  conversion_health::ConversionHealth::apply_in_store(health, store, id);
  host.register_house_tracking(id);
  if (!in_limbo) host.house_added_to_game(id);
  host.set_tech_recheck(owner);
  host.reset_attach_effects_for_type_change(id, previous_type);
  host.rebuild_spotlight(id);
  host.set_body_rot(id, new_type->turn_rate);

  GameEntity& converted = *store.get_mut(id);
  carry_ammo(converted, new_type->ammo);
  refit_barrel(converted, new_type->turret, new_type->secondary_turn_rate);
  if (converted.locomotor) {
    // The old kind is passed along because the entity already carries the new type.
    host.rebind_locomotor(id, old_type->locomotor_kind, target);
  } else {
    host.create_locomotor(id, target);
  }
  if (new_type->balloon_hover && new_type->deploy_to_land && !old_type->jump_jet && new_type->jump_jet) {
    host.jumpjet_move_to_own_coords(id);
  }
  return true;
}

}  // namespace sim::game_entity::type_conversion
