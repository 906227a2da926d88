#pragma once

// The store's slot columns, kept in ascending id order, and the registries
// derived from the stored entities.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "map/entities.h"
#include "sim/entity_store/components.h"
#include "sim/entity_store/sleep_cell.h"
#include "sim/entity_store/slot.h"
#include "sim/entity_store/sorted_ids.h"
#include "sim/game_entity/game_entity.h"
#include "sim/intern/intern.h"
#include "util/lookup_hasher.h"

namespace sim::entity_store {

using game_entity::GameEntity;
using intern::InternedId;
using map::entities::EntityCategory;

// The key of one class registry list.
struct ClassKey {
  InternedId owner;
  EntityCategory category = EntityCategory::Unit;

  friend constexpr bool operator==(const ClassKey&, const ClassKey&) = default;

  // The owner's four bytes, then the category widened to eight.
  template <class H>
  void hash_state(H& h) const {
    const std::uint32_t owner_bits = owner.value;
    const std::uint8_t owner_bytes[4] = {
        static_cast<std::uint8_t>(owner_bits), static_cast<std::uint8_t>(owner_bits >> 8),
        static_cast<std::uint8_t>(owner_bits >> 16), static_cast<std::uint8_t>(owner_bits >> 24)};
    h.write(std::span<const std::uint8_t>(owner_bytes));
    const std::uint8_t category_bytes[8] = {static_cast<std::uint8_t>(category)};
    h.write(std::span<const std::uint8_t>(category_bytes));
  }
};

// (air bucket, air entry order, entity id), ordered in that order.
using AirborneEntry = std::tuple<std::uint16_t, std::uint64_t, std::uint64_t>;
// (animation id, holder entity id).
using AnimHolder = std::pair<std::uint64_t, std::uint64_t>;

struct Columns {
  // Strictly ascending, vacant slots included.
  std::vector<std::uint64_t> ids;
  // 0 for a vacant slot.
  std::vector<std::uint32_t> generations;
  // Absent for a vacant slot.
  std::vector<std::unique_ptr<GameEntity>> entities;
  // Exactly the stored ids.
  util::lookup_hasher::LookupMap<std::uint64_t, EntitySlot> slot_map;
  std::vector<InternedId> owners;
  std::vector<EntityCategory> categories;
  std::vector<std::uint8_t> animated;
  std::vector<SleepCell> sleep_cells;
  HotComponents hot;
  util::lookup_hasher::LookupMap<ClassKey, SortedIds> class_registry;
  SortedIds infantry_ids;
  // Every category but Structure.
  SortedIds mobile_ids;
  SortedIds all_ids;
  SortedIds structure_ids;
  std::set<AirborneEntry> airborne;
  std::set<AnimHolder> anim_holders;
  std::uint64_t animated_count = 0;
  std::uint32_t next_generation = 1;

  std::size_t slot_count() const { return ids.size(); }
  std::size_t stored_count() const { return slot_map.size(); }
};

}  // namespace sim::entity_store
