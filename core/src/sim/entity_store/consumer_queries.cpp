/*
 * Answers questions about the whole store, each in one pass over its read-only views, so asking
 * leaves the touch logs and sleep cells alone. The walk is in ascending id order, which also fixes
 * the order of the returned lists and decides which entity wins when several share a key.
 */
#include "sim/entity_store/consumer_queries.h"

namespace sim::entity_store {

std::vector<std::uint64_t> map_entity_creation_order(const EntityStore& store) {
  std::vector<std::uint64_t> ids;
  // len counts stored entities, not vacant slots, which is exactly how many ids are pushed.
  ids.reserve(store.len());
  for (const GameEntity& e : store.values()) ids.push_back(e.stable_id);
  return ids;
}

std::vector<std::pair<intern::InternedId, intern::InternedId>> sprite_entity_pairs(const EntityStore& store) {
  using Pair = std::pair<intern::InternedId, intern::InternedId>;
  std::vector<Pair> pairs;
  // The set only detects repeats; the vector keeps the order of first meeting, which a hashed set
  // would not give.
  util::lookup_hasher::LookupSet<Pair> seen;
  const auto offer = [&](const Pair& pair) {
    if (seen.insert(pair).second) pairs.push_back(pair);
  };
  for (const GameEntity& e : store.values()) {
    if (e.is_voxel) continue;
    offer({e.type_ref, e.owner});
    const auto& disguise = e.seldom->disguise;
    if (disguise && disguise->is_disguised() && disguise->disguise_type) {
      // An entity of type 7 and owner 1, disguised as type 9 without a house, offers (7, 1) and
      // then (9, 1).
      offer({*disguise->disguise_type, disguise->disguised_as_house.value_or(e.owner)});
    }
  }
  return pairs;
}

util::lookup_hasher::LookupMap<std::string, EntityCategory, std::equal_to<>> insert_new_object_keys(
    const EntityStore& store, const intern::StringInterner* interner) {
  util::lookup_hasher::LookupMap<std::string, EntityCategory, std::equal_to<>> keys;
  for (const GameEntity& e : store.values()) {
    if (e.is_voxel) continue;
    const std::string_view name = interner != nullptr ? interner->name(e.type_ref) : std::string_view();
    // try_emplace leaves an existing key alone, so a type name keeps the category of its lowest-id
    // entity.
    keys.try_emplace(std::string(name), e.category);
  }
  return keys;
}

util::lookup_hasher::LookupMap<std::uint64_t, std::uint64_t> parachute_animations(const EntityStore& store) {
  util::lookup_hasher::LookupMap<std::uint64_t, std::uint64_t> looks;
  for (const StoredItem item : store.stored()) {
    // Entities without a parachute animation get no entry, so a failed lookup means none.
    if (const auto parachute = item.entity.parachute_animation()) looks.try_emplace(item.id, *parachute);
  }
  return looks;
}

std::size_t miner_count(const EntityStore& store) {
  std::size_t count = 0;
  for (const GameEntity& e : store.values()) count += e.miner ? 1 : 0;
  return count;
}

std::vector<const GameEntity*> psychic_dominator_candidates(const EntityStore& store) {
  std::vector<const GameEntity*> candidates;
  for (const GameEntity& e : store.values()) {
    // The pointers borrow records the store owns, so they must not be used after an entity is
    // removed and destroyed.
    if (e.category != EntityCategory::Structure) candidates.push_back(&e);
  }
  return candidates;
}

}  // namespace sim::entity_store
