/*
 * Carries an object through an EMP: `enable_onyx_emp` switches it off, `tick_onyx_emp` counts its
 * frames, and `disable_onyx_emp` brings it back. The recovery ends in `finish_onyx_emp_recovery`,
 * called at once or queued behind other follow-ups. A building that is not operational when its
 * frames run out stays off until `update_onyx_emp_operability` finds it working again. Since host
 * calls can change the world, the functions look the entity up again by id instead of holding a
 * pointer across them.
 */
#include "sim/game_entity/emp_switch.h"

#include "sim/game_entity/emp_receiver.h"

namespace sim::game_entity::emp_switch {

namespace {

bool radar_provider(const EmpTypeFacts& type) { return type.spy_sat || type.radar; }

bool is_structure(const GameEntity& entity) { return entity.category == EntityCategory::Structure; }

}  // namespace

void announce_onyx_emp_attack(const GameEntity& entity, EmpSwitchHost& host) {
  if (!host.is_human(entity.owner)) return;
  const EmpTypeFacts type = host.type_facts(entity);
  // Tested before the plain building case, so a resource-gathering building gets the cell warning
  // whatever its other flags say. Other units, infantry and aircraft are not announced.
  if ((entity.category == EntityCategory::Unit && (type.harvester || type.resource_gatherer)) ||
      (is_structure(entity) && type.resource_gatherer)) {
    host.submit_under_attack_warning(entity.owner, entity.position.rx, entity.position.ry, 2);
  } else if (is_structure(entity)) {
    if (type.insignificant || !type.base_normal || type.small_undeployer) return;
    host.notify_house_under_attack(entity.stable_id, entity.owner, 0);
  }
}

bool enable_onyx_emp(entity_store::EntityStore& store, std::uint64_t id, std::optional<std::uint64_t> firer,
                     EmpSwitchHost& host) {
  const GameEntity* entity = store.get(id);
  if (entity == nullptr) return false;
  // This must precede the first write or host call, since a true result promises that nothing has
  // changed.
  if (entity->category == EntityCategory::Aircraft && host.current_fly_height(*entity) >= 1 && !entity->lift->may_end &&
      !entity->lift->swap_active) {
    return true;
  }
  const intern::InternedId owner = entity->owner;
  const bool building = is_structure(*entity);
  if (building) {
    host.set_tech_recheck(owner);
    host.mark_power_dirty(owner);
    host.set_building_stuff_enabled(id, false);
    host.run_follow_ups();
    if (radar_provider(host.type_facts(*store.get(id)))) host.mark_radar_dirty(owner);
  }
  // Saved before the host calls below, which may alter the mission; the recovery of a harvester
  // reads it.
  if (GameEntity* e = store.get_mut(id)) e->emp.write().last_mission = e->mission.current;
  host.temporal_release_if_warping(id);
  host.release_lifted_target(id);
  if (!building) {
    host.leave_team(id);
    host.run_follow_ups();
  }
  if (const GameEntity* e = store.get(id);
      e != nullptr && !e->deactivated.is_offline() && e->onyx_deactivation_advisable()) {
    host.deactivate_with_reselection(id);
  }
  if (const GameEntity* e = store.get(id); e != nullptr && e->capture_manager) host.free_all_captures(id);
  host.update_spawn_manager(id, firer);
  host.run_follow_ups();
  host.suspend_slaves(id);
  if (const GameEntity* e = store.get(id)) announce_onyx_emp_attack(*e, host);
  host.run_follow_ups();
  return false;
}

void disable_onyx_emp(entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host) {
  const GameEntity* entity = store.get(id);
  if (entity == nullptr) return;
  const intern::InternedId owner = entity->owner;
  const bool building = is_structure(*entity);
  bool operational = false;
  if (building) {
    // Only the low bit counts: states 1 and 3 are operational, 0 and 2 are not.
    operational = (host.building_operational_state(id) & 1) != 0;
    const EmpTypeFacts type = host.type_facts(*entity);
    host.set_tech_recheck(owner);
    host.invalidate_house_power(owner);
    // A laser fence post gets its building functions back even when it is not operational.
    if (type.laser_fence_post || operational) host.set_building_stuff_enabled(id, true);
    if (radar_provider(type)) host.mark_radar_dirty(owner);
  }
  const std::int32_t mission = host.ai_recover_mission().value_or(kMissionHunt);
  std::optional<combat::base_defense_response::BaseDefenseResponseState> stash;
  entity = store.get(id);
  if (entity != nullptr && (!building || operational) && entity->deactivated.is_offline()) {
    // Copied before the reactivation, so that the finishing step can put back the defence response
    // as it was.
    if (building) stash = entity->seldom->base_defense_response;
    // When reactivating queued follow-ups, the rest of the recovery is queued as well, rather than
    // running ahead of them.
    if (host.techno_reactivate(id)) {
      host.queue_finish_recovery(std::move(stash), id, mission, true);
      return;
    }
  }
  // Also reached when nothing was reactivated, for example for a building still without operation:
  // its sparkle is retired and its slaves resume all the same.
  finish_onyx_emp_recovery(store, id, std::move(stash), true, mission, host);
}

void finish_onyx_emp_recovery(entity_store::EntityStore& store, std::uint64_t id,
                              std::optional<combat::base_defense_response::BaseDefenseResponseState> stash, bool retire,
                              std::int32_t mission, EmpSwitchHost& host) {
  if (stash) {
    if (GameEntity* e = store.get_mut(id)) e->seldom->base_defense_response = std::move(*stash);
  }
  host.update_spawn_manager(id, std::nullopt);
  host.resume_slaves(id);
  if (retire) retire_onyx_emp_sparkle(store, id, host);
  const GameEntity* entity = store.get(id);
  if (entity == nullptr || is_structure(*entity)) return;
  const EmpTypeFacts type = host.type_facts(*entity);
  // The order decides: a killed driver overrides everything, then harvesters resume their own
  // mission whoever owns them, and only then do the remaining non-human objects get the recovery
  // mission. Other human-owned objects receive no order.
  if (entity->driver_killed()) {
    host.mission_queue_exact(id, kMissionHarmless, true);
  } else if (entity->category == EntityCategory::Unit && (type.harvester || type.resource_gatherer)) {
    const std::int32_t last = entity->emp->last_mission;
    // A harvester that was on guard (5) is sent to enter (7) instead; any other saved mission is
    // queued as it was.
    host.mission_queue_exact(id, last == kMissionGuard ? kMissionEnter : last, true);
  } else if (!host.counts_as_human(entity->owner)) {
    // The value 255 stands for no mission and is passed on as an empty optional.
    host.mission_queue_exact(id, mission == 255 ? std::nullopt : std::optional(mission), false);
  }
}

void tick_onyx_emp(entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host) {
  const GameEntity* entity = store.get(id);
  // Guards the count-down, which would take a 0 to −1 and then never meet the zero that triggers
  // the recovery.
  if (entity == nullptr || entity->emp->remaining == 0) return;
  switch (emp::receiver::count_down(*store.get_mut(id))) {
    case emp::receiver::CountDown::Wait:
      return;
    case emp::receiver::CountDown::Deactivate:
      host.techno_deactivate(id);
      return;
    case emp::receiver::CountDown::Disable:
      disable_onyx_emp(store, id, host);
      host.run_follow_ups();
      return;
  }
}

void update_onyx_emp_operability(const entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host) {
  const GameEntity* entity = store.get(id);
  if (entity == nullptr || !is_structure(*entity) || !entity->deactivated.is_offline() || entity->emp->remaining > 0) {
    return;
  }
  const std::int32_t state = host.building_operational_state(id);
  // Both rejected states have the low bit clear, the bit `disable_onyx_emp` tests.
  if (state == 0 || state == 2) return;
  host.queue_reactivate(id);
  host.queue_tech_recheck(entity->owner);
}

void retire_onyx_emp_sparkle(entity_store::EntityStore& store, std::uint64_t id, EmpSwitchHost& host) {
  GameEntity* entity = store.get_mut_if(id, [](const GameEntity& e) { return e.emp->sparkle.has_value(); });
  if (entity == nullptr) return;
  const std::uint64_t sparkle = *entity->emp->sparkle;
  // The reference is cleared before the release, so the object no longer holds the sparkle when
  // the host handles it.
  entity->emp.write().sparkle.reset();
  host.release_sparkle(sparkle);
}

}  // namespace sim::game_entity::emp_switch
