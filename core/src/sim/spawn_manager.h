#pragma once

// The spawner (carrier) manager and the owner link of a spawned object.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::spawn_manager {

struct SpawnManagerState {
  friend bool operator==(const SpawnManagerState&, const SpawnManagerState&) = default;

  static constexpr std::string_view kSavedName = "SpawnManagerState";
  template <class V>
  void fields(V&) {}
};

struct SpawnOwner {
  std::optional<std::uint64_t> id;
  friend bool operator==(const SpawnOwner&, const SpawnOwner&) = default;

  static constexpr std::string_view kSavedName = "SpawnOwner";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};

}  // namespace sim::spawn_manager
