#pragma once

// The per-object manager states a saved game carries as six stores keyed by
// entity id: harvesters, bombs, mind-control managers, spawners, slave
// managers and cloaks. The world keeps the bombs in its bomb list and the
// others on their objects, so capturing gathers them and installing hands
// them back.

#include <cstdint>
#include <map>
#include <string_view>

#include "sim/subsystem_records/bomb.h"
#include "sim/subsystem_records/capture_manager.h"
#include "sim/subsystem_records/cloak_disguise.h"
#include "sim/subsystem_records/miner.h"
#include "sim/subsystem_records/slave_manager.h"
#include "sim/subsystem_records/spawn_manager.h"
#include "util/save_codec/instances.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::snapshot::manager_stores {

struct ManagerStores {
  std::map<std::uint64_t, miner::Miner> miners;
  bomb::BombList bombs;
  std::map<std::uint64_t, capture_manager::CaptureManagerState> capture_managers;
  std::map<std::uint64_t, spawn_manager::SpawnManagerState> spawn_managers;
  std::map<std::uint64_t, slave_manager::SlaveManager> slave_managers;
  std::map<std::uint64_t, cloak_disguise::CloakRuntime> cloaks;

  // The world's stores: its bomb list and every object's own manager states.
  static ManagerStores capture(const entity_store::EntityStore& store, const bomb::BombList& bombs);
  // The stores of an older save read with the caches in its object records:
  // the world's bombs with every decoded bomb added (a decoded bomb replaces
  // one of the same id), and each object's cached states.
  static ManagerStores from_entity_caches(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                          const bomb::BombList& decoded);
  // Replaces the world's stores: every object gets the states filed under
  // its id, or none, and the bomb list the bombs; entries of ids that name
  // no stored object are dropped.
  void install(entity_store::EntityStore& store, bomb::BombList& bombs) const;

  friend bool operator==(const ManagerStores&, const ManagerStores&) = default;

  static constexpr std::string_view kSavedName = "ManagerStores";
  template <class V>
  void fields(V& v) {
    v.field("miners", miners);
    v.field("bombs", bombs);
    v.field("capture_managers", capture_managers);
    v.field("spawn_managers", spawn_managers);
    v.field("slave_managers", slave_managers);
    v.field("cloaks", cloaks);
  }
};

}  // namespace sim::snapshot::manager_stores

// The record's codec, compiled once per family (snapshot_parts_saved_<family>.cpp).
TILMARK_SAVE_CODEC_EXTERN(sim::snapshot::manager_stores::ManagerStores);
