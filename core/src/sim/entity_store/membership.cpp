// Entities entering and leaving the store, owner changes and the class
// registries.

#include <algorithm>
#include <utility>

#include "sim/entity_store/entity_parts.h"
#include "sim/entity_store/entity_store.h"
#include "sim/entity_store/write_witness.h"

namespace sim::entity_store {

namespace {

// Moves entities into and out of parallel columns, where one slot index addresses one entity and
// the slots stand in ascending id order. Leaving empties a slot but keeps its place, so a later
// insert refills that slot, appends a new one or shifts the slots behind it; compaction drops the
// vacant places. The slot map and the orders by class, category, air bucket and animation sit
// beside the columns and have to change with them. All but the slot map can be rebuilt from the
// stored entities.
void keep_in(SortedIds& list, std::uint64_t id, bool member) {
  if (member) {
    list.insert(id);
  } else {
    list.erase(id);
  }
}

}  // namespace

// Hands out 1 again after UINT32_MAX, skipping 0, because generation 0 marks a vacant slot and a
// handle that names nothing.
std::uint32_t EntityStore::draw_generation() {
  const std::uint32_t generation = columns_.next_generation;
  columns_.next_generation = generation == UINT32_MAX ? 1 : generation + 1;
  return generation;
}

void EntityStore::add_to_registry(std::uint64_t id, ClassKey key) { columns_.class_registry[key].insert(id); }

// Looks the key up with find rather than operator[], so that a miss does not create an empty list.
// A list that loses its last id stays in the registry.
void EntityStore::remove_from_registry(std::uint64_t id, ClassKey key) {
  if (columns_.class_registry.empty()) return;
  const auto found = columns_.class_registry.find(key);
  if (found != columns_.class_registry.end()) found->second.erase(id);
}

std::uint64_t EntityStore::insert_with_hot(GameEntity entity, const HotRow& hot) {
  // These values are copied out first because the entity is moved into its column before the last
  // of them is used.
  const std::uint64_t id = entity.stable_id;
  const InternedId owner = entity.owner;
  const EntityCategory category = entity.category;
  const std::uint8_t animated = entity.animation.has_value() ? 1 : 0;

  entity.names_unread = true;
  touch_logs_.note(id, len());
  write_witness::note(id);
  look_log_.note(id, len());

  // A live entity under the same id is being replaced. Its registry and airborne entries are keyed
  // by its old owner, category and air state, so they must go while the old entity can still be
  // read.
  const auto stored = find_index(id);
  if (stored) {
    const GameEntity& old = *columns_.entities[*stored];
    remove_from_registry(id, ClassKey{old.owner, old.category});
    if (const auto entry = airborne_entry(old)) columns_.airborne.erase(*entry);
  }
  add_to_registry(id, ClassKey{owner, category});
  if (const auto entry = airborne_entry(entity)) columns_.airborne.insert(*entry);
  walk_anim_holders(entity, [&](std::uint64_t animation) { columns_.anim_holders.emplace(animation, id); });

  std::uint32_t generation = draw_generation();
  // The new entity starts awake and owes no visits. The stamp makes it count as written in the
  // current pass.
  const SleepCell fresh_cell{.write_stamp = pass_epoch_};
  // Overwrites a slot in place, whether it is live or vacant, so no other slot moves. The
  // generation is captured by reference, so a redraw made after this point is the one stored.
  auto refill = [&](std::size_t slot) {
    columns_.generations[slot] = generation;
    columns_.entities[slot] = std::make_unique<GameEntity>(std::move(entity));
    columns_.owners[slot] = owner;
    columns_.categories[slot] = category;
    // Takes the previous occupant's flag out of the count before adding the new one. A vacated
    // slot has flag 0, so refilling it subtracts nothing.
    columns_.animated_count -= columns_.animated[slot];
    columns_.animated[slot] = animated;
    columns_.animated_count += animated;
    columns_.sleep_cells[slot] = fresh_cell;
    columns_.hot.write_row(slot, hot);
    columns_.slot_map.insert_or_assign(id, EntitySlot{generation, static_cast<std::uint32_t>(slot)});
  };

  if (stored) {
    // After the counter has wrapped, the draw could equal the generation of the entity being
    // replaced, and old handles would then match the new one. A second draw gives a different
    // number.
    if (generation == columns_.generations[*stored]) generation = draw_generation();
    refill(*stored);
  } else if (columns_.ids.empty() || id > columns_.ids.back()) {
    // An id above the last slot's id goes at the end, which keeps the order without moving
    // anything.
    const std::size_t slot = columns_.ids.size();
    columns_.ids.push_back(id);
    columns_.generations.push_back(generation);
    columns_.entities.push_back(std::make_unique<GameEntity>(std::move(entity)));
    columns_.owners.push_back(owner);
    columns_.categories.push_back(category);
    columns_.animated.push_back(animated);
    columns_.animated_count += animated;
    columns_.sleep_cells.push_back(fresh_cell);
    columns_.hot.push(hot);
    columns_.slot_map.insert_or_assign(id, EntitySlot{generation, static_cast<std::uint32_t>(slot)});
  } else {
    // The id is not above the last one here, so the search ends on an existing slot.
    const std::size_t p = lower_bound(id);
    // remove leaves the id standing in its vacated slot, so an entity that returns before a
    // compaction finds its old place and needs no shift.
    if (columns_.ids[p] == id) {
      refill(p);
    } else {
      const auto at = [p](auto& column) { return column.begin() + static_cast<std::ptrdiff_t>(p); };
      columns_.ids.insert(at(columns_.ids), id);
      columns_.generations.insert(at(columns_.generations), generation);
      columns_.entities.insert(at(columns_.entities), std::make_unique<GameEntity>(std::move(entity)));
      columns_.owners.insert(at(columns_.owners), owner);
      columns_.categories.insert(at(columns_.categories), category);
      columns_.animated.insert(at(columns_.animated), animated);
      columns_.animated_count += animated;
      columns_.sleep_cells.insert(at(columns_.sleep_cells), fresh_cell);
      columns_.hot.insert(p, hot);
      // Entities behind the new one have moved up one index, so their map entries are stale. With
      // ids 3, 7, 9, inserting 5 gives p = 1 and moves 7 and 9 to slots 2 and 3. This also writes
      // the map entry of the new id.
      reindex_from(p);
    }
  }
  refresh_focus();

  columns_.all_ids.insert(id);
  // A replaced entity may have changed category, so each list either gains the id or drops it.
  keep_in(columns_.structure_ids, id, category == EntityCategory::Structure);
  keep_in(columns_.infantry_ids, id, category == EntityCategory::Infantry);
  keep_in(columns_.mobile_ids, id, map::entities::is_foot(category));
  return id;
}

// Hands ownership of the entity to the caller, or null when the id has no slot. Slots may be
// compacted before it returns, so slot indexes taken earlier must not be used afterwards.
std::unique_ptr<GameEntity> EntityStore::remove(std::uint64_t id) {
  const EntitySlot found = map_slot(id);
  if (found.generation == 0) return nullptr;
  const std::size_t slot = checked_slot(found.index);
  wake_step(slot);
  columns_.slot_map.erase(id);
  // Generation 0 makes the slot vacant: older handles stop matching and reindex_from passes over
  // it.
  columns_.generations[slot] = 0;
  if (columns_.animated[slot] != 0) {
    columns_.animated[slot] = 0;
    --columns_.animated_count;
  }
  refresh_focus();

  // The move leaves null in the column, which is how compact recognises a vacant slot. The entries
  // below are found from the entity's own fields, so they are withdrawn before it is handed out.
  std::unique_ptr<GameEntity> entity = std::move(columns_.entities[slot]);
  remove_from_registry(id, ClassKey{entity->owner, entity->category});
  if (const auto entry = airborne_entry(*entity)) columns_.airborne.erase(*entry);
  walk_anim_holders(*entity, [&](std::uint64_t animation) { columns_.anim_holders.erase(AnimHolder{animation, id}); });
  touch_logs_.note(id, len());
  write_witness::note(id);

  columns_.infantry_ids.erase(id);
  columns_.mobile_ids.erase(id);
  columns_.all_ids.erase(id);
  columns_.structure_ids.erase(id);

  const std::size_t slots = columns_.slot_count();
  const std::size_t vacant = slots - len();
  // Compacts once at least 64 slots and at least a quarter of all are vacant, so the cost is
  // spread over many removals. With 200 slots, 50 vacant ones reach the quarter but not the 64;
  // with 300 slots, 75 meet both.
  if (4 * vacant >= slots && vacant > 63) compact();
  return entity;
}

// Closes the gaps in one pass while keeping the live slots in order, since lower_bound relies on
// ascending ids. With 5 vacant in 3, 5, 7, 9, slot 2 swaps with 1 and slot 3 with 2, giving 3, 7,
// 9, 5 and a cut at 3. Every column has to take part in both the swaps and the cut.
void EntityStore::compact() {
  std::size_t write = 0;
  for (std::size_t read = 0; read < columns_.slot_count(); ++read) {
    if (!columns_.entities[read]) continue;
    if (read != write) {
      std::swap(columns_.ids[read], columns_.ids[write]);
      std::swap(columns_.generations[read], columns_.generations[write]);
      std::swap(columns_.entities[read], columns_.entities[write]);
      std::swap(columns_.owners[read], columns_.owners[write]);
      std::swap(columns_.categories[read], columns_.categories[write]);
      std::swap(columns_.animated[read], columns_.animated[write]);
      std::swap(columns_.sleep_cells[read], columns_.sleep_cells[write]);
      columns_.hot.swap(read, write);
    }
    ++write;
  }
  columns_.ids.resize(write);
  columns_.generations.resize(write);
  columns_.entities.resize(write);
  columns_.owners.resize(write);
  columns_.categories.resize(write);
  columns_.animated.resize(write);
  columns_.sleep_cells.resize(write);
  columns_.hot.truncate(write);
  reindex_from(0);
}

// Rewrites the map entries of live slots from `first` on; call it once all columns line up again.
void EntityStore::reindex_from(std::size_t first) {
  for (std::size_t slot = first; slot < columns_.slot_count(); ++slot) {
    const std::uint32_t generation = columns_.generations[slot];
    if (generation != 0) {
      columns_.slot_map.insert_or_assign(columns_.ids[slot], EntitySlot{generation, static_cast<std::uint32_t>(slot)});
    }
  }
  refresh_focus();
}

void EntityStore::change_owner(std::uint64_t id, InternedId owner) {
  // Noted before the checks, so an unknown id or an unchanged owner still counts as touched,
  // though not as a change of look or of owner.
  touch_logs_.note(id, len());
  write_witness::note(id);
  const auto slot = find_index(id);
  if (!slot) return;
  wake_step(*slot);
  GameEntity* entity = columns_.entities[*slot].get();
  if (entity == nullptr || entity->owner == owner) return;
  const InternedId old_owner = entity->owner;
  entity->owner = owner;
  // Owner queries test this column without reading the entity, so both copies must change
  // together.
  columns_.owners[*slot] = owner;
  remove_from_registry(id, ClassKey{old_owner, entity->category});
  add_to_registry(id, ClassKey{owner, entity->category});
  look_log_.note(id, len());
  ++owner_changes_;
}

// Builds into fresh containers and swaps them in at the end, so entries that no stored entity
// backs disappear.
void EntityStore::rebuild_class_registries() {
  decltype(columns_.class_registry) registry;
  SortedIds infantry;
  SortedIds mobile;
  SortedIds all;
  SortedIds structures;
  for (const StoredItem item : stored()) {
    registry[ClassKey{item.entity.owner, item.entity.category}].insert(item.id);
    all.insert(item.id);
    if (item.entity.category == EntityCategory::Infantry) infantry.insert(item.id);
    if (item.entity.category == EntityCategory::Structure) {
      structures.insert(item.id);
    } else {
      mobile.insert(item.id);
    }
  }
  columns_.class_registry = std::move(registry);
  columns_.infantry_ids = std::move(infantry);
  columns_.mobile_ids = std::move(mobile);
  columns_.all_ids = std::move(all);
  columns_.structure_ids = std::move(structures);
}

void EntityStore::set_air_membership(std::uint64_t id, std::optional<std::uint16_t> bucket, std::uint64_t enter_order) {
  const auto slot = find_index(id);
  if (!slot) return;
  touch_logs_.note(id, len());
  write_witness::note(id);
  wake_step(*slot);
  GameEntity* entity = columns_.entities[*slot].get();
  if (entity == nullptr) return;
  // The airborne entry is computed from the current bucket and order, so it has to be erased
  // before they are overwritten.
  if (const auto entry = airborne_entry(*entity)) columns_.airborne.erase(*entry);
  if (!entity->foot_air) {
    // No bucket and an enter order equal to the id are what an entity without this state stands
    // for, so none is created.
    if (!bucket && enter_order == id) return;
    entity->foot_air.emplace(game_entity::foot_air::FootAirState::absent_for(id));
  }
  entity->foot_air->air_spatial_bucket = bucket;
  entity->foot_air->air_spatial_enter_order = enter_order;
  if (bucket) columns_.airborne.insert(AirborneEntry{*bucket, enter_order, id});
}

// Adds entries without withdrawing any; the slot must hold an entity, and entries already present
// are left alone.
void EntityStore::hold_anims_of(std::size_t slot) {
  const std::uint64_t id = columns_.ids[slot];
  walk_anim_holders(*columns_.entities[slot],
                    [&](std::uint64_t animation) { columns_.anim_holders.emplace(animation, id); });
}

void EntityStore::hold_emp_sparkle(std::uint64_t id, std::uint64_t sparkle) {
  write_held_anim(id, [sparkle](GameEntity& entity) {
    entity.emp.write().sparkle = sparkle;
    return true;
  });
}

void EntityStore::hold_parachute_animation(std::uint64_t id, std::uint64_t parachute) {
  write_held_anim(id, [parachute](GameEntity& entity) {
    entity.fall.write().parachute_animation = parachute;
    return true;
  });
}

// The callback answers false, with nothing written, when the entity has no parasite state.
// Otherwise the grapple restarts at phase 1 with stage and delay at 0.
std::optional<bool> EntityStore::begin_parasite_grapple(std::uint64_t id, std::uint64_t anim) {
  return write_held_anim(id, [anim](GameEntity& entity) {
    auto& parasite = entity.parasite.class_;
    if (!parasite) return false;
    parasite->grapple.anim = anim;
    parasite->grapple.phase = 1;
    parasite->grapple.stage = 0;
    parasite->grapple.delay = 0;
    return true;
  });
}

// The inner optional is the entity's own answer; the outer one is added by write_held_anim.
std::optional<std::optional<std::uint64_t>> EntityStore::hold_attached_effect_anim(std::uint64_t id, std::size_t index,
                                                                                   std::uint64_t anim) {
  return write_held_anim(id,
                         [index, anim](GameEntity& entity) { return entity.hold_attached_effect_anim(index, anim); });
}

void EntityStore::rebuild_derived_orders() {
  rebuild_class_registries();
  std::vector<AirborneEntry> airborne;
  std::vector<AnimHolder> holders;
  for (const StoredItem item : stored()) {
    if (const auto entry = airborne_entry(item.entity)) airborne.push_back(*entry);
    walk_anim_holders(item.entity, [&](std::uint64_t animation) { holders.emplace_back(animation, item.id); });
  }
  // Slot order is not the order of these entries. Sorting first lets each set be built from its
  // range in linear time.
  std::sort(airborne.begin(), airborne.end());
  std::sort(holders.begin(), holders.end());
  columns_.airborne = std::set<AirborneEntry>(airborne.begin(), airborne.end());
  columns_.anim_holders = std::set<AnimHolder>(holders.begin(), holders.end());
}

}  // namespace sim::entity_store
