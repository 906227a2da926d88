// Air slots and carried bales of the object substrate.

#include "sim/world/substrate.h"

#include "util/panic.h"

namespace sim::world::substrate {
namespace {

constexpr AirCell kNoCell{0, 0};

}  // namespace

bool ObjectSubstrate::set_cell_air_slot(AirCell cell, bool occupy, std::uint64_t id) {
  const auto [x, y] = cell;
  const auto holder = air_slots.holder(x, y);
  if (holder && occupy && *holder != id) return false;
  if (occupy) {
    air_slots.set_holder(x, y, id);
    notify_foot_air_slot(id, cell);
    return true;
  }
  if (holder) notify_foot_air_slot(*holder, kNoCell);
  air_slots.set_holder(x, y, std::nullopt);
  return true;
}

void ObjectSubstrate::notify_foot_air_slot(std::uint64_t id, AirCell cell) {
  const game_entity::GameEntity* entity = store.get(id);
  if (!entity || entity->category == map::entities::EntityCategory::Structure) return;
  const AirCell recorded = entity->air_slot_cell();
  // The slot held before is released only for another cell, so that a
  // holder claiming its own cell again keeps it.
  if (cell != kNoCell && recorded != kNoCell && recorded != cell &&
      air_slots.holder(recorded.first, recorded.second) == id) {
    air_slots.set_holder(recorded.first, recorded.second, std::nullopt);
  }
  if (cell == recorded) return;
  game_entity::GameEntity* writable = store.get_mut(id);
  if (!writable) util::invariant_failed("an air-slot entity was just read");
  if (!writable->foot_air) writable->foot_air.emplace(game_entity::foot_air::FootAirState::absent_for(id));
  writable->foot_air->air_slot_cell = cell;
}

void ObjectSubstrate::clear_foot_air_slot_at_destruction(std::uint64_t id) {
  const game_entity::GameEntity* entity = store.get(id);
  if (!entity || entity->category == map::entities::EntityCategory::Structure) return;
  const AirCell recorded = entity->air_slot_cell();
  if (recorded == kNoCell) return;
  if (air_slots.holder(recorded.first, recorded.second) == id) {
    air_slots.set_holder(recorded.first, recorded.second, std::nullopt);
  }
}

void ObjectSubstrate::aircraft_tracker_remove(std::uint64_t id) {
  const game_entity::GameEntity* entity = store.get(id);
  if (!entity) return;
  if (entity->foot_air) store.get_mut(id)->foot_air->air_tracker_cell = kNoCell;
  store.set_air_membership(id, std::nullopt, entity->air_spatial_enter_order());
}

void ObjectSubstrate::add_storage_bales(std::uint64_t id, std::optional<miner::CargoBale> bale, std::uint32_t count) {
  if (count == 0) bale.reset();
  const game_entity::GameEntity* entity = store.get(id);
  if (entity && (miners.contains(id) || entity->miner)) {
    update_miner(id, bale, count);
    return;
  }
  game_entity::GameEntity* writable = store.get_mut(id);
  if (!writable) return;
  auto& cargo = writable->seldom->slave.write().cargo;
  if (bale) cargo.insert(cargo.end(), count, *bale);
}

void ObjectSubstrate::update_miner(std::uint64_t, std::optional<miner::CargoBale>, std::uint32_t) {
  util::invariant_failed("ObjectSubstrate::update_miner is not built yet");
}

}  // namespace sim::world::substrate
