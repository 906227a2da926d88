#include "sim/terrain/terrain_object.h"

#include <fmt/format.h>

#include "util/save_codec/layout.h"

namespace sim::terrain_object {

std::optional<std::string> check_store(const TerrainObjectStoreFields& store) {
  const TerrainObjects& objects = store.objects.get();
  for (const auto& [key, object] : objects) {
    if (object.stable_id != key) return fmt::format("terrain object {} is kept under the id {}", object.stable_id, key);
  }
  // Each object is passed by at most one walk: a walk stops at an object an
  // earlier walk finished, and a walk that meets an object of its own has a
  // cycle. A next id that names no object ends the list.
  enum class Mark : std::uint8_t { Unseen, OnWalk, Done };
  std::map<std::uint64_t, Mark> marks;
  for (const auto& [start, object] : objects) {
    if (marks[start] == Mark::Done) continue;
    std::vector<std::uint64_t> walk;
    std::optional<std::uint64_t> at = start;
    while (at) {
      const auto found = objects.find(*at);
      if (found == objects.end()) break;
      Mark& mark = marks[*at];
      if (mark == Mark::Done) break;
      if (mark == Mark::OnWalk)
        return fmt::format("the cell list of terrain object {} comes back to object {}", start, *at);
      mark = Mark::OnWalk;
      walk.push_back(*at);
      at = found->second.next_in_cell;
    }
    for (const std::uint64_t id : walk) marks[id] = Mark::Done;
  }
  return std::nullopt;
}

}  // namespace sim::terrain_object

std::expected<void, sim::terrain_object::TerrainObjectRefusal>
util::save_codec::ProxyForm<sim::terrain_object::TerrainObjectStore>::from_proxy(
    sim::terrain_object::TerrainObjectStore& store, Proxy&& fields) {
  if (!layout::describing()) {
    if (auto fault = sim::terrain_object::check_store(fields)) {
      return std::unexpected(sim::terrain_object::TerrainObjectRefusal{std::move(*fault)});
    }
  }
  store = sim::terrain_object::TerrainObjectStore{};
  static_cast<Proxy&>(store) = std::move(fields);
  // What the presentation had of the objects before the load is gone.
  store.changed.overflowed = true;
  store.removed.overflowed = true;
  return {};
}
