// The entity's saved record: the writer's view and the reader's record.

// g++ 12 sees the saved-id walk's error slot as maybe uninitialized once the
// whole record is inlined into one function; it is written before it is read.
// (clang has no such warning.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "sim/game_entity/wire.h"

namespace sim::game_entity::wire {

// Borrows the entity by pointer, so the entity must outlive the view and stay in place while the
// record is written. The values that may need adjusting are copied, and the stored entity is left
// unchanged.
GameEntityWireRef GameEntityWireRef::from_parts(const GameEntity& entity, const HotRow& hot,
                                                std::uint32_t owed_visits) {
  GameEntityWireRef view;
  view.entity = &entity;
  view.hot = hot;
  // An entity without a foot-air box is saved with the default state for its id, so the record
  // carries this element either way; into_parts turns that default back into an empty box.
  view.foot_air = entity.foot_air ? *entity.foot_air : foot_air::FootAirState::absent_for(entity.stable_id);
  view.mission = entity.mission;
  // Added to the view's copy: a counter of 5 with 3 visits owed is saved as 8, while the stored
  // mission still reads 5.
  view.mission.ai_counter += owed_visits;
  return view;
}

// Consumes the record: the larger parts are moved out rather than copied, so the record must not
// be read again afterwards.
std::pair<GameEntity, HotRow> GameEntityWire::into_parts() && {
  GameEntity e;
  e.stable_id = stable_id;
  e.emp = std::move(emp);
  e.position = position;
  e.body_facing = body_facing;
  e.owner = owner;
  e.health = std::move(health);
  e.type_ref = type_ref;
  e.category = category;
  e.veterancy = veterancy;
  e.is_voxel = is_voxel;
  e.deactivated = deactivated;
  e.lifecycle = lifecycle;
  e.in_playfield = in_playfield;
  // Only a state that differs from this id's default gets a box. A box that held exactly the
  // default therefore comes back empty, and both forms save the same foot-air element.
  if (foot_air != foot_air::FootAirState::absent_for(stable_id)) e.foot_air.emplace(foot_air);
  e.locomotor = std::move(locomotor);
  e.navigation = std::move(navigation);
  e.foot_speed = foot_speed;
  e.flight_attitude = flight_attitude;
  e.lift = std::move(lift);
  e.attack_target = attack_target;
  e.barrel_facing = barrel_facing;
  e.gattling = std::move(gattling);
  e.voxel_recoil = std::move(voxel_recoil);
  e.building = std::move(building);
  e.building_art = std::move(building_art);
  e.unit_delivery_no_base = unit_delivery_no_base;
  // The record holds the three links as separate elements, two together and behind_anim further
  // on; here they are joined into the one part the entity keeps.
  e.rare_links = Sparse<RareEntityLinks>::from_value(
      RareEntityLinks{std::move(onyx_super_weapon), onyx_super_target, behind_anim});
  e.damage_fires = std::move(damage_fires);
  e.on_bridge = on_bridge;
  e.animation = std::move(animation);
  e.miner = std::move(miner);
  e.slave_manager = std::move(slave_manager);
  e.cloak = std::move(cloak);
  e.stealth_ability = stealth_ability;
  e.low_bridge_tube_state = std::move(low_bridge_tube_state);
  e.capture_manager = std::move(capture_manager);
  e.spawn_manager = std::move(spawn_manager);
  e.fall = std::move(fall);
  e.invulnerability = std::move(invulnerability);
  e.temporal = std::move(temporal);
  e.being_warped_out = being_warped_out;
  e.berserk = berserk;
  e.pending_entry = std::move(pending_entry);
  e.death = death;
  e.crash = crash;
  e.sinking = sinking;
  e.passenger_role = std::move(passenger_role);
  e.bunker = std::move(bunker);
  e.door = door;
  e.infantry = std::move(infantry);
  e.rocking = std::move(rocking);
  // Taken as saved: the visits owed at that time are already in ai_counter, so adding them again
  // would count them twice.
  e.mission = mission;
  e.mission_leaf = std::move(mission_leaf);
  e.drain = std::move(drain);
  e.parasite = std::move(parasite);
  e.seldom = Boxed<Seldom>(std::move(seldom));
  e.names_unread = true;

  // The hot row lives outside the entity, so its values are gathered separately and handed back
  // beside it.
  HotRow row;
  row.body_frame_counter = body_frame_counter;
  row.unit_firing_counter = unit_firing_counter;
  row.unit_death_counter = unit_death_counter;
  row.estimated_health = estimated_health;
  row.turret_rotation_latch = turret_rotation_latch;
  row.last_fire_frame = last_fire_frame;
  row.turret_rotate_latch = turret_rotate_latch;
  row.airstrike_tint = airstrike_tint;
  row.mover_facts = mover_facts;
  row.move_sound = move_sound;
  row.passive_scan = passive_scan;
  row.produce_cash = produce_cash;
  row.turret_anim_frame = turret_anim_frame;
  row.cached_spatial_threat = cached_spatial_threat;
  row.foot_occupation_enabled = foot_occupation_enabled;
  row.ion_blast_lift = ion_blast_lift;
  row.flashing = flashing;
  row.stage = stage;
  return {std::move(e), row};
}

snapshot::saved_ids::Result walk_saved_ids(const GameEntityWireRef& view, std::size_t name_count) {
  return snapshot::saved_ids::walk(view, name_count);
}

}  // namespace sim::game_entity::wire
