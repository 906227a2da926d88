/*
 * Holds the parts of the snapshot load that do not depend on the world type, kept out of the
 * templates. Each check stops at the first problem and hands back its text or error, and the
 * templates turn a text into a SnapshotError.
 */
#include "sim/snapshot/game_snapshot.h"

#include <string>

namespace sim::snapshot::game_snapshot::detail {

SnapshotError trailing_bytes() {
  return SnapshotError::deserialize_failed(util::save_codec::Error::custom("unexpected bytes after the saved world"));
}

std::optional<std::string> unknown_saved_id(const manager_stores::ManagerStores& stores, std::size_t name_count) {
  auto walked = saved_ids::walk(stores, name_count);
  if (walked) return std::nullopt;
  return walked.error().message();
}

std::optional<std::string> broken_spawn_manager(const manager_stores::ManagerStores& stores) {
  for (const auto& [owner, manager] : stores.spawn_managers) {
    for (std::size_t i = 0; i < manager.slots.size(); ++i) {
      const spawn_manager::SpawnSlot& slot = manager.slots[i];
      const std::string where = "spawn manager of " + std::to_string(owner) + ", slot " + std::to_string(i);
      // Equal sides mean a broken slot: a spawn held while regenerating (true == true), or no
      // spawn in another state (false == false).
      if (slot.spawn.has_value() == (slot.state == spawn_manager::SpawnSlotState::Regenerating)) {
        return where + ": a slot has no spawn exactly while it regenerates";
      }
      // An empty slot never equals the owner, so only a held spawn can fail here.
      if (slot.spawn == owner) return where + ": a spawn manager's owner is not its own spawn";
    }
  }
  return std::nullopt;
}

SnapshotResult<void> check_resources_and_view(
    std::uint64_t map_hash, const std::optional<scenario_resources::SavedScenarioResources>& resources,
    bool local_view_present) {
  if (!resources) return std::unexpected(SnapshotError::missing_scenario_resources());
  // The snapshot's own hash is reported as the found one and the resources' hash as the active
  // one.
  if (resources->map.map_hash != map_hash) {
    return std::unexpected(SnapshotError::map_mismatch(map_hash, resources->map.map_hash));
  }
  if (!local_view_present) return std::unexpected(SnapshotError::missing_local_view());
  return {};
}

}  // namespace sim::snapshot::game_snapshot::detail
