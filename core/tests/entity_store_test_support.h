/*
 * Builds small entities for store tests and checks a whole store against itself. The builders set
 * id, owner, category and an optional animation, and leave the hot row at its defaults. The check
 * walks the slots once, rebuilds the expected id lists from the entities alone, and compares them
 * with the store's columns, slot map, id lists and registry.
 */
#pragma once

// Small entities and an invariant check shared by the store's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/entity_store/entity_store.h"

namespace store_test {

using sim::entity_store::EntityCategory;
using sim::entity_store::EntityStore;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;

inline GameEntity entity(std::uint64_t id, std::uint32_t owner = 0, EntityCategory category = EntityCategory::Unit,
                         bool animated = false) {
  GameEntity e;
  e.stable_id = id;
  e.owner = InternedId{owner};
  e.category = category;
  if (animated) e.animation.emplace();
  return e;
}

inline void insert(EntityStore& store, std::uint64_t id, std::uint32_t owner = 0,
                   EntityCategory category = EntityCategory::Unit, bool animated = false) {
  store.insert_with_hot(entity(id, owner, category, animated), HotRow{});
}

inline std::vector<std::uint64_t> stored_ids(const EntityStore& store) { return store.keys_sorted(); }

// Every invariant the store promises, checked from the outside in.
inline void expect_invariants(const EntityStore& store) {
  const auto& c = store.columns();
  const std::size_t slots = c.ids.size();
  // A failed ASSERT leaves this function, so the loop below never indexes a column of the wrong
  // length; the calling test itself still goes on.
  ASSERT_EQ(c.generations.size(), slots);
  ASSERT_EQ(c.entities.size(), slots);
  ASSERT_EQ(c.owners.size(), slots);
  ASSERT_EQ(c.categories.size(), slots);
  ASSERT_EQ(c.animated.size(), slots);
  ASSERT_EQ(c.sleep_cells.size(), slots);
  ASSERT_EQ(c.hot.size(), slots);
  EXPECT_TRUE(std::is_sorted(c.ids.begin(), c.ids.end()) &&
              std::adjacent_find(c.ids.begin(), c.ids.end()) == c.ids.end())
      << "ids strictly ascending";
  std::size_t occupied = 0;
  std::uint64_t animated = 0;
  std::vector<std::uint64_t> all;
  std::vector<std::uint64_t> infantry;
  std::vector<std::uint64_t> mobile;
  std::vector<std::uint64_t> structures;
  for (std::size_t s = 0; s < slots; ++s) {
    // Summed before the empty check, so a flag left set in an empty slot still enters the total
    // compared with animated_count.
    animated += c.animated[s];
    if (!c.entities[s]) {
      // An empty slot keeps its id in the ids column, but has generation 0 and no entry in the
      // slot map.
      EXPECT_EQ(c.generations[s], 0u);
      EXPECT_FALSE(c.slot_map.contains(c.ids[s]));
      continue;
    }
    ++occupied;
    const GameEntity& e = *c.entities[s];
    EXPECT_NE(c.generations[s], 0u);
    EXPECT_EQ(e.stable_id, c.ids[s]);
    ASSERT_TRUE(c.slot_map.contains(c.ids[s]));
    EXPECT_EQ(c.slot_map.at(c.ids[s]),
              (sim::entity_store::EntitySlot{c.generations[s], static_cast<std::uint32_t>(s)}));
    EXPECT_EQ(c.owners[s], e.owner);
    EXPECT_EQ(c.categories[s], e.category);
    EXPECT_EQ(c.animated[s], e.animation ? 1 : 0);
    const auto listed = store.owned_ids(e.owner, e.category);
    EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), c.ids[s]));
    // Slots run in ascending id order, so these lists must match the store's in order as well as
    // content.
    all.push_back(c.ids[s]);
    if (e.category == EntityCategory::Infantry) infantry.push_back(c.ids[s]);
    if (e.category == EntityCategory::Structure) structures.push_back(c.ids[s]);
    if (e.category != EntityCategory::Structure) mobile.push_back(c.ids[s]);
  }
  // Each occupied slot was found in the map, so equal sizes leave no room for a stale key.
  EXPECT_EQ(occupied, c.slot_map.size());
  EXPECT_EQ(animated, c.animated_count);
  EXPECT_EQ(c.all_ids.to_vector(), all);
  EXPECT_EQ(c.infantry_ids.to_vector(), infantry);
  EXPECT_EQ(c.mobile_ids.to_vector(), mobile);
  EXPECT_EQ(c.structure_ids.to_vector(), structures);
  // The loop above found each id in the list for its owner and category; a matching total then
  // rules out extra or repeated entries.
  std::size_t registered = 0;
  for (const auto& [key, ids] : c.class_registry) {
    const auto listed = ids.to_vector();
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    registered += ids.size();
  }
  EXPECT_EQ(registered, occupied) << "each stored id in exactly one registry list";
  // A focus id that is not stored must give the default slot.
  EXPECT_EQ(store.focused_slot(store.focus_id()),
            c.slot_map.contains(store.focus_id()) ? c.slot_map.at(store.focus_id()) : sim::entity_store::EntitySlot{});
}

}  // namespace store_test
