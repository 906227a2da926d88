// Ammunition, reload and drop pod of the entity record.

#include <algorithm>

#include "sim/game_entity/game_entity.h"

namespace sim::game_entity {

// True when a round is due at this frame: the type's maximum is not -1, the held count is below it
// and the timer has run out.
bool GameEntity::techno_ammo_reloads(const ammo::AmmoType& type, std::int32_t frame) const {
  const auto& held = seldom->ammo;
  return type.ammo != -1 && held && held->current < type.ammo && seldom->ammo_reload_timer.time_left(frame) == 0;
}

void GameEntity::reload_techno_ammo(const ammo::AmmoType& type, std::int32_t frame, bool onyx) {
  if (!techno_ammo_reloads(type, frame)) return;
  auto& held = *seldom->ammo;
  if (onyx) {
    // The sum is taken in 64 bits so it cannot overflow before the clamp. With 3 held, an amount
    // of 5 and a maximum of 6, the sum 8 becomes 6.
    const std::int64_t next = static_cast<std::int64_t>(held.current) + type.onyx_reload_amount(held.current);
    held.current = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 0, type.ammo));
  } else {
    held.current += 1;
  }
  // The next delay is looked up from the new count; a full load starts no timer.
  if (held.current < type.ammo) {
    seldom->ammo_reload_timer = timer::CdTimer::started(frame, type.reload_delay(held.current));
  }
}

std::expected<void, ammo::ReloadWithoutLocomotor> GameEntity::reload_unit_ammo(const ammo::AmmoType& type,
                                                                               std::int32_t frame, bool onyx,
                                                                               std::optional<bool> moving) {
  if (!type.reload_while_moving) {
    // The error comes before any change to the timer or the count.
    if (!moving) return std::unexpected(ammo::ReloadWithoutLocomotor{});
    auto& reload = seldom->ammo_reload_timer;
    // A moving unit's reload does not progress.
    if (const std::int32_t left = reload.time_left(frame); *moving && left >= 1) {
      // The extra frame makes up for the one that passes until the next call: 5 left restarts as
      // 6, and one frame later 5 are left again. With time still left, the reload below adds
      // nothing.
      reload = timer::CdTimer::started(frame, left + 1);
    }
  }
  reload_techno_ammo(type, frame, onyx);
  return {};
}

// Foretells whether reload_unit_ammo has anything to do, without changing the record. It must
// follow the same conditions; a missing `moving` answers true although that call then returns an
// error.
bool GameEntity::reload_unit_ammo_writes(const ammo::AmmoType& type, std::int32_t frame,
                                         std::optional<bool> moving) const {
  if (!type.reload_while_moving) {
    if (!moving) return true;
    if (*moving && seldom->ammo_reload_timer.time_left(frame) > 0) return true;
  }
  return techno_ammo_reloads(type, frame);
}

void GameEntity::start_reloading_ammo(const ammo::AmmoType& type, std::int32_t frame) {
  const auto& held = seldom->ammo;
  if (!held || held->current >= type.ammo) return;
  seldom->ammo_reload_timer = timer::CdTimer::started(frame, type.reload_delay(held->current));
}

void GameEntity::reduce_ammo_for_damage(const ammo::AmmoType& type, std::int32_t damage, std::int32_t frame) {
  auto& held = seldom->ammo;
  if (!type.damage_reduces_readiness || !held) return;
  held->reduce_readiness(damage, type.strength, type.ammo, type.readiness_factor);
  // The delay follows the count after the damage, and a timer already running starts over.
  if (held->current < type.ammo) {
    seldom->ammo_reload_timer = timer::CdTimer::started(frame, type.reload_delay(held->current));
  }
}

superweapon::drop_pod::DropPodFlight* GameEntity::onyx_drop_pod_mut() {
  auto& flight = seldom->onyx.write().onyx_drop_pod;
  return flight ? &*flight : nullptr;
}

void GameEntity::begin_onyx_drop_pod() { seldom->onyx.write().onyx_drop_pod = superweapon::drop_pod::DropPodFlight{}; }

}  // namespace sim::game_entity
