// Air slots, carried bales and the grid folds of the object substrate.

#include "sim/world/substrate.h"

#include <span>
#include <string_view>

#include "sim/world/world_hash.h"
#include "util/panic.h"

namespace sim::world::substrate {
namespace {

using occupancy::CellKey;
using occupancy::HouseMask;
using util::state_hasher::StateHasher;
using world_hash::write_tag;

// Stands for no cell in an entity's record, so the code below tests for it before it looks a
// recorded cell up in the grid.
constexpr AirCell kNoCell{0, 0};
// Selects bits 0 to 31 of a house mask. The reservation fold writes those as one u32 and the bits
// above them only when some are set.
constexpr HouseMask kLowWordMask = 0xFFFFFFFFu;

// Presence as a signed 64-bit 0 or 1, then the id as u32 when present.
void fold_owner(StateHasher& hasher, const std::optional<intern::InternedId>& owner) {
  // The presence word keeps an absent owner apart from a present one whose id is 0.
  hasher.write_i64(owner.has_value());
  if (owner) hasher.write_u32(owner->value);
}

}  // namespace

// The dummy record and the cells are tested apart, so a dummy that is not empty reaches the hash
// even when no cell is stored.
void ObjectSubstrate::fold_raw_cell_occupation(StateHasher& hasher) const {
  const occupancy::RawCellOccupation& dummy = raw_occupation.dummy();
  if (!dummy.is_empty()) {
    write_tag(hasher, "raw-dummy-occupation-v1");
    hasher.write_u8(dummy.ground);
    hasher.write_u8(dummy.deck);
    fold_owner(hasher, dummy.ground_infantry_owner);
    fold_owner(hasher, dummy.deck_infantry_owner);
  }
  const auto& cells = raw_occupation.cells();
  if (cells.empty()) return;
  write_tag(hasher, "raw-cell-occupation-v2");
  hasher.write_u64(cells.size());
  cells.for_each([&hasher](CellKey key, const occupancy::RawCellOccupation& record) {
    // Each record opens with a fixed byte and its key; each layer's bits then follow the layer's
    // number, 0 for ground and 1 for deck. Cell (3, 5) with ground 4 and deck 0 folds as 0xC1, 3,
    // 5, 0, 4, 1, 0, then the two owners.
    hasher.write_u8(0xC1);
    hasher.write_u16(key.x);
    hasher.write_u16(key.y);
    hasher.write_u8(0);
    hasher.write_u8(record.ground);
    hasher.write_u8(1);
    hasher.write_u8(record.deck);
    fold_owner(hasher, record.ground_infantry_owner);
    fold_owner(hasher, record.deck_infantry_owner);
  });
}

void ObjectSubstrate::fold_hidden_occupation(StateHasher& hasher) const {
  const auto& cells = hidden_occupation.cells();
  if (cells.empty()) return;
  write_tag(hasher, "hidden-cell-occupation-v1");
  hasher.write_u64(cells.size());
  cells.for_each([&hasher](CellKey key, std::uint32_t count) {
    hasher.write_u16(key.x);
    hasher.write_u16(key.y);
    hasher.write_u32(count);
  });
}

void ObjectSubstrate::fold_air_slots(StateHasher& hasher) const {
  const auto& cells = air_slots.cells();
  if (cells.empty()) return;
  write_tag(hasher, "cell-air-slots-v1");
  hasher.write_u64(cells.size());
  cells.for_each([&hasher](CellKey key, std::uint64_t holder) {
    hasher.write_u16(key.x);
    hasher.write_u16(key.y);
    hasher.write_u64(holder);
  });
}

void ObjectSubstrate::fold_pending_delete(StateHasher& hasher) const {
  // The count, also when empty; an object ticket is its id, any other the
  // text "AbstractDeferredTicket", its kind and its id.
  static constexpr std::string_view kAbstract = "AbstractDeferredTicket";
  hasher.write_u64(pending_delete.size());
  for (const auto& ticket : pending_delete.tickets()) {
    if (ticket.kind != lifecycle::DeferredDeleteKind::Object) {
      hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(kAbstract.data()), kAbstract.size()));
      // No byte of the ASCII text equals 0xFF, so this marks its end without doubt.
      hasher.write_u8(0xFF);
      hasher.write_i64(static_cast<std::int64_t>(ticket.kind));
    }
    hasher.write_u64(ticket.payload);
  }
}

void ObjectSubstrate::fold_base_reservations(StateHasher& hasher) const {
  const auto& cells = base_reservations.masks().cells;
  write_tag(hasher, "building-base-reservation-v1");
  hasher.write_u64(cells.size());
  for (const auto& [key, mask] : cells) {
    hasher.write_u16(key.x);
    hasher.write_u16(key.y);
    hasher.write_u32(static_cast<std::uint32_t>(mask & kLowWordMask));
    // The high part is folded only when it is not zero, behind a 0xFFFF mark. A mask with bit 3
    // alone folds as 8; with bits 3 and 33 it folds as 8, 0xFFFF, then 2 as a u128.
    if ((mask >> 32) != 0) {
      hasher.write_u16(0xFFFF);
      hasher.write_u128(mask >> 32);
    }
  }
  // The mask for places off the map uses the same split, but a text tag announces its high part.
  // Its low word is written even when it is 0.
  const HouseMask dummy = base_reservations.off_map_mask();
  hasher.write_u32(static_cast<std::uint32_t>(dummy & kLowWordMask));
  if ((dummy >> 32) != 0) {
    write_tag(hasher, "extended-reservation-dummy");
    hasher.write_u128(dummy >> 32);
  }
}

// A claim fails only when another entity holds the cell, and then nothing changes. A release takes
// the holder from the grid instead of using the id, and succeeds on an empty cell too.
bool ObjectSubstrate::set_cell_air_slot(AirCell cell, bool occupy, std::uint64_t id) {
  const auto [x, y] = cell;
  const auto holder = air_slots.holder(x, y);
  if (holder && occupy && *holder != id) return false;
  if (occupy) {
    air_slots.set_holder(x, y, id);
    // The grid names the new holder first; this call then frees the cell it held before. Entity 7
    // going from (4, 4) to (4, 5) is set at (4, 5), released at (4, 4), and then records (4, 5).
    notify_foot_air_slot(id, cell);
    return true;
  }
  // With no cell given, the call clears the holder's record but leaves the grid alone, so the next
  // line must empty the slot.
  if (holder) notify_foot_air_slot(*holder, kNoCell);
  air_slots.set_holder(x, y, std::nullopt);
  return true;
}

// Unknown ids and structures are passed over: a slot claimed by a structure stands in the grid
// alone, with no record on the entity.
void ObjectSubstrate::notify_foot_air_slot(std::uint64_t id, AirCell cell) {
  const game_entity::GameEntity* entity = store.get(id);
  if (!entity || entity->category == map::entities::EntityCategory::Structure) return;
  const AirCell recorded = entity->air_slot_cell();
  // The slot held before is released only for another cell, so that a
  // holder claiming its own cell again keeps it.
  if (cell != kNoCell && recorded != kNoCell && recorded != cell &&
      air_slots.holder(recorded.first, recorded.second) == id) {
    // Reached only while the grid still names this entity at the old cell, so a cell that another
    // entity has taken since keeps its holder.
    air_slots.set_holder(recorded.first, recorded.second, std::nullopt);
  }
  if (cell == recorded) return;
  game_entity::GameEntity* writable = store.get_mut(id);
  if (!writable) util::invariant_failed("an air-slot entity was just read");
  if (!writable->foot_air) writable->foot_air.emplace(game_entity::foot_air::FootAirState::absent_for(id));
  writable->foot_air->air_slot_cell = cell;
}

// Must run while the entity is still in the store, since an unknown id returns at once and its
// slot would stay held. The entity's own record of the cell is left as it was.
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
  // Membership becomes none, while the enter order is handed back as it stood.
  store.set_air_membership(id, std::nullopt, entity->air_spatial_enter_order());
}

// An id that is in the miner index or has a miner record goes to update_miner and never falls
// through to the slave cargo. A count of 0 drops the bale, yet update_miner still runs and indexes
// the miner.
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

// The object's boxed record is the one copy of its miner record; the id
// joins the miner index at its first edit. Appending does not check the
// hold size: the harvest cycle stops cutting at it.
void ObjectSubstrate::update_miner(std::uint64_t id, std::optional<miner::CargoBale> bale, std::uint32_t count) {
  const game_entity::GameEntity* entity = store.get(id);
  if (entity == nullptr || !entity->miner) return;
  // Done before the test for a bale, so that an edit with nothing to add still puts the miner in
  // the index.
  miners.insert(id);
  if (!bale) return;
  auto& cargo = store.get_mut(id)->miner->cargo;
  cargo.insert(cargo.end(), count, *bale);
}

}  // namespace sim::world::substrate
