#pragma once

// The spawner (carrier) manager and the owner link of a spawned object.

#include <cstdint>
#include <optional>

namespace sim::spawn_manager {

struct SpawnManagerState {
  friend bool operator==(const SpawnManagerState&, const SpawnManagerState&) = default;
};

struct SpawnOwner {
  std::optional<std::uint64_t> id;
  friend bool operator==(const SpawnOwner&, const SpawnOwner&) = default;
};

}  // namespace sim::spawn_manager
