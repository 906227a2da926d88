/*
 * Lays the local player's group choices, kept by object id, over the group each object carries
 * itself; assigning reads through that overlay and stores only what differs.
 */
#include "sim/command/control_groups.h"

#include <set>
#include <utility>
#include <vector>

#include "sim/command/admission.h"
#include "sim/world/simulation.h"

namespace sim::command::control_groups {

std::int32_t ControlGroups::group_of(const world::Simulation& world, std::uint64_t id) const {
  if (const auto local = groups_.find(id); local != groups_.end()) return local->second;
  const auto* e = world.substrate.store.get(id);
  return e != nullptr ? e->object_group() : kNoGroup;
}

bool ControlGroups::assign(const world::Simulation& world, std::int32_t group, std::span<const std::uint64_t> ids) {
  if (group < 0 || group > 9) return false;
  const std::set<std::uint64_t> listed(ids.begin(), ids.end());
  std::vector<std::pair<std::uint64_t, std::int32_t>> changes;
  for (const std::uint64_t id : world.substrate.store.keys_sorted()) {
    const auto* e = world.substrate.store.get(id);
    if (e == nullptr || !admission::local_can_select(world, e->owner.value)) continue;
    const std::int32_t now = group_of(world, id);
    // For group 3, a listed object in 5 moves to 3, an unlisted one in 3 gets -1, and an unlisted
    // one in 5 stays.
    const std::int32_t next = listed.contains(id) ? group : now == group ? kNoGroup : now;
    if (next != now) changes.emplace_back(id, next);
  }
  // Leaving is stored as kNoGroup, not erased, or group_of would fall back to the object's own
  // group.
  for (const auto& [id, next] : changes) groups_[id] = next;
  return true;
}

}  // namespace sim::command::control_groups
