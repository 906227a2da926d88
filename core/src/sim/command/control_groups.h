#pragma once

// The local player's numbered control groups (0 to 9). They belong to the
// local view alone: no peer's world, state hash or saved game holds them.

#include <cstdint>
#include <map>
#include <span>

namespace sim::world {
class Simulation;
}

namespace sim::command::control_groups {

inline constexpr std::int32_t kNoGroup = -1;

class ControlGroups {
 public:
  // The object's group in the local view, else the one it was given on the
  // map; kNoGroup when it has none.
  std::int32_t group_of(const world::Simulation& world, std::uint64_t id) const;
  // The listed objects the local player may select join the group and every
  // other selectable member leaves it; false, nothing changed, for a group
  // outside 0 to 9.
  bool assign(const world::Simulation& world, std::int32_t group, std::span<const std::uint64_t> ids);
  const std::map<std::uint64_t, std::int32_t>& groups() const { return groups_; }

 private:
  std::map<std::uint64_t, std::int32_t> groups_;
};

}  // namespace sim::command::control_groups
