// Gathering and installing the manager stores.

#include "sim/snapshot/manager_stores.h"

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::snapshot::manager_stores {
namespace {

// An empty cache adds no entry, so an id missing from the map means the object had no such state,
// which is how hand_back reads it.
template <class T>
void gather(std::map<std::uint64_t, T>& into, std::uint64_t id, const game_entity::Boxed<T>& cached) {
  if (cached) into.emplace(id, *cached);
}

template <class T>
void hand_back(const std::map<std::uint64_t, T>& from, std::uint64_t id, game_entity::Boxed<T>& cached) {
  if (const auto it = from.find(id); it != from.end()) {
    cached.emplace(it->second);
  } else {
    // Resetting matters: an object whose id has no entry would otherwise keep the state it held
    // before the install.
    cached.reset();
  }
}

}  // namespace

ManagerStores ManagerStores::capture(const entity_store::EntityStore& store, const bomb::BombList& bombs) {
  ManagerStores stores;
  stores.bombs = bombs;
  for (const game_entity::GameEntity& e : store.values()) {
    gather(stores.miners, e.stable_id, e.miner);
    gather(stores.capture_managers, e.stable_id, e.capture_manager);
    gather(stores.spawn_managers, e.stable_id, e.spawn_manager);
    gather(stores.slave_managers, e.stable_id, e.slave_manager);
    gather(stores.cloaks, e.stable_id, e.cloak);
  }
  return stores;
}

ManagerStores ManagerStores::from_entity_caches(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                                const bomb::BombList& decoded) {
  ManagerStores stores = capture(store, bombs);
  // The decoded bombs go in second and overwrite: world bombs {4: A} with decoded {4: B, 9: C}
  // give {4: B, 9: C}.
  for (const auto& [id, bomb] : decoded) stores.bombs.insert_or_assign(id, bomb);
  return stores;
}

void ManagerStores::install(entity_store::EntityStore& store, bomb::BombList& world_bombs) const {
  // The ids come from the store itself, so the result of get_mut is dereferenced without a check.
  for (const std::uint64_t id : store.keys_sorted()) {
    game_entity::GameEntity& e = *store.get_mut(id);
    hand_back(miners, id, e.miner);
    hand_back(capture_managers, id, e.capture_manager);
    hand_back(spawn_managers, id, e.spawn_manager);
    hand_back(slave_managers, id, e.slave_manager);
    hand_back(cloaks, id, e.cloak);
  }
  // The list passed in must not be this object's own bombs, since clearing it would empty the
  // source before the loop copies from it.
  world_bombs.clear();
  for (const auto& [id, bomb] : bombs) {
    if (store.contains(id)) world_bombs.emplace(id, bomb);
  }
}

}  // namespace sim::snapshot::manager_stores
