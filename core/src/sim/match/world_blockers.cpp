/*
 * Serves the overlay grid's wall-neighbour counts from a private copy, and reads the blocker facts
 * of objects and terrain objects straight from the world. Size, plane, position and changes go
 * through refresh, which compares the grid with the one last copied and copies again when they
 * differ. A reader keeps the position it read at and hands it to changes_since to learn whether
 * its own copy still holds. The object and terrain answers are not cached.
 */
#include "sim/match/world_blockers.h"

#include <atomic>
#include <variant>

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::match::world_blockers {

namespace {

using movement::bump_crush::TerrainObjectFact;
using movement::bump_crush::WallNeighborChange;

// Identities are only compared for equality; no answer depends on their
// values.
std::uint64_t next_identity() {
  // fetch_add returns the value before the addition, so the first identity handed out is 1.
  // Relaxed order is enough, since the number guards no other data.
  static std::atomic<std::uint64_t> issued{0};
  return issued.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

WorldWallNeighbors::WorldWallNeighbors(const world::Simulation& world) : world_(world), identity_(next_identity()) {}

bool WorldWallNeighbors::present() const { return world_.overlay_grid() != nullptr; }

void WorldWallNeighbors::refresh() const {
  const overlay_grid::OverlayGrid* grid = world_.overlay_grid();
  // copied_ forces the first copy even without a grid, when grid and grid_ are both null. The null
  // test must come before the epoch and the sizes are read.
  if (copied_ && grid == grid_ &&
      (grid == nullptr || (grid->neighbor_plane_epoch == epoch_ && grid->width == width_ && grid->height == height_))) {
    return;
  }
  copied_ = true;
  grid_ = grid;
  epoch_ = grid != nullptr ? grid->neighbor_plane_epoch : 0;
  width_ = grid != nullptr ? grid->width : 0;
  height_ = grid != nullptr ? grid->height : 0;
  plane_.clear();
  if (grid != nullptr) {
    plane_.reserve(grid->retained_neighbor_counts.size());
    for (const std::uint8_t count : grid->retained_neighbor_counts) plane_.push_back(count);
  }
  // The first copy moves the position from 0 to 1, so a reader that starts at 0 is behind from the
  // outset.
  ++position_;
}

std::uint16_t WorldWallNeighbors::width() const {
  refresh();
  return width_;
}

std::uint16_t WorldWallNeighbors::height() const {
  refresh();
  return height_;
}

std::span<const std::uint8_t> WorldWallNeighbors::plane() const {
  // A later refresh may refill plane_ and move its storage, so the span holds only until the grid
  // changes and is read again.
  refresh();
  return plane_;
}

std::uint64_t WorldWallNeighbors::position() const {
  refresh();
  return position_;
}

std::optional<std::vector<WallNeighborChange>> WorldWallNeighbors::changes_since(std::uint64_t position) const {
  refresh();
  if (position != position_) return std::nullopt;
  return std::vector<WallNeighborChange>{};
}

bool WorldBlockerSources::passenger_role_admits(const game_entity::GameEntity& object) const {
  return !object.passenger_role->is_inside_transport();
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> WorldBlockerSources::foundation(
    const game_entity::GameEntity& object) const {
  const auto* type = world::world_reads::object_type_of(world_, rules_, object);
  if (type == nullptr) return std::nullopt;
  return rules::foundation::dimensions(type->projected.foundation);
}

std::vector<TerrainObjectFact> WorldBlockerSources::terrain_objects() const {
  const auto& objects = world_.terrain_objects().objects.get();
  std::vector<TerrainObjectFact> facts;
  facts.reserve(objects.size());
  for (const auto& [id, object] : objects) {
    TerrainObjectFact fact;
    // An object that is not live is still listed, flagged as in limbo, so the list is as long as
    // terrain_object_count says.
    fact.in_limbo = object.lifecycle != terrain_object::TerrainObjectLifecycle::Live;
    if (const auto* at = std::get_if<terrain_object::CenteredLocation>(&object.location)) {
      fact.cell = std::pair{static_cast<std::int16_t>(at->cell.first), static_cast<std::int16_t>(at->cell.second)};
    }
    facts.push_back(fact);
  }
  return facts;
}

std::size_t WorldBlockerSources::terrain_object_count() const { return world_.terrain_objects().objects.get().size(); }

}  // namespace sim::match::world_blockers
