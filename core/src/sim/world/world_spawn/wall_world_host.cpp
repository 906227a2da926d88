/*
 * Answers the wall steps' questions from the live Simulation and writes their changes back into
 * it. Overlay lookups go through one bounds-checked index and give an empty answer when the grid
 * is absent or the cell lies outside it. Marking takes flags and crate images from the overlay
 * registry, hands one request to the overlay mark host with this object as its services, and turns
 * the outcome into an answer before the transient overlay is ended. Both navigation methods lead
 * to the same repair call and differ in the flags they pass.
 */
#include "sim/world/world_spawn/wall_world_host.h"

#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/world/map_stores.h"
#include "sim/world/navigation_caches.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::world_spawn::wall_world_host {

namespace {

// Row-major index, or none outside the grid. With width 10, cell (3, 2) gives 2 * 10 + 3 = 23. The
// bounds test must come before the casts, since a negative coordinate would turn into a huge
// unsigned value.
std::optional<std::size_t> grid_index(const overlay_grid::OverlayGrid& grid, wall_unlimbo::Cell cell) {
  if (cell.x < 0 || cell.y < 0 || cell.x >= grid.width || cell.y >= grid.height) return std::nullopt;
  return static_cast<std::size_t>(cell.y) * grid.width + static_cast<std::size_t>(cell.x);
}

}  // namespace

bool WorldWalls::terrain_object_at(const Simulation& world, Cell cell) const {
  // The lookup key holds 16-bit coordinates. Without this test x = 65536 would be cut to 0 and
  // could match an object in column 0.
  if (cell.x < 0 || cell.y < 0 || cell.x > 0xFFFF || cell.y > 0xFFFF) return false;
  return world.terrain_objects().cells->contains(
      {static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)});
}

bool WorldWalls::cell_in_playfield(const Simulation& world, Cell cell) const {
  return occupancy::cell_is_in_playfield_height_aware(cell.x, cell.y, world.playfield_bounds,
                                                      world.resolved_terrain_grid());
}

bool WorldWalls::has_overlay_grid(const Simulation& world) const { return world.overlay_grid() != nullptr; }

// None means either no grid or a cell outside it; has_overlay_grid tells the two apart.
std::optional<wall_unlimbo::OverlayCellFacts> WorldWalls::overlay_cell(const Simulation& world, Cell cell) const {
  const auto* grid = world.overlay_grid();
  if (grid == nullptr) return std::nullopt;
  const auto index = grid_index(*grid, cell);
  if (!index) return std::nullopt;
  const auto& record = grid->cells[*index];
  return wall_unlimbo::OverlayCellFacts{record.wall_owner, record.overlay_id};
}

// Changes the owner alone and leaves the cell's overlay id as it is. Without a grid, or for a cell
// outside it, the call does nothing.
void WorldWalls::set_wall_owner(Simulation& world, Cell cell, intern::InternedId owner) {
  auto& grid = world.map_stores->overlay_grid;
  if (!grid) return;
  if (const auto index = grid_index(*grid, cell)) grid->cells.write(*index).wall_owner = owner;
}

void WorldWalls::refresh_wall_connections(Simulation& world, Cell cell) {
  // A missing registry makes this a quiet no-op, whereas mark_overlay treats it as a broken
  // invariant.
  if (overlays_ == nullptr) return;
  overlay_mark_host::refresh_wall_connections_on_world(world, rules_, *overlays_, *this, cell.x, cell.y);
}

wall_unlimbo::MarkResult WorldWalls::mark_overlay(Simulation& world, std::optional<std::uint64_t> overlay,
                                                  std::uint8_t index, Cell cell, movement::ground_pose::WorldCoord at) {
  using wall_unlimbo::MarkAnswer;
  // The dereferences below rely on these two checks: the registry must be present and must know
  // the type index.
  if (overlays_ == nullptr) util::invariant_failed("a wall Overlay is marked with the rules' overlay types");
  const auto* flags = overlays_->flags(index);
  if (flags == nullptr) util::invariant_failed("linked wall Overlay has a registered type");
  const auto images = map::overlay_mark::MarkCrateImages{rules_.crates.wood_crate_img, rules_.crates.crate_img,
                                                         rules_.crates.water_crate_img}
                          .resolve(*overlays_);
  // The cell is narrowed to 16 bits here without a range check, so callers must pass coordinates
  // from 0 to 65535.
  const map::overlay_mark::MarkRequest request{.tiberium_types = nullptr,
                                               .flags = *flags,
                                               .registry = *overlays_,
                                               .rx = static_cast<std::uint16_t>(cell.x),
                                               .ry = static_cast<std::uint16_t>(cell.y),
                                               .coord = {at.x, at.y, at.z},
                                               .overlay_id = index,
                                               .water_crate_image = images.water_crate_image,
                                               .crate_image = images.crate_image,
                                               .wood_crate_image = images.wood_crate_image};
  const auto marked = overlay_mark_host::mark_on_world(world, rules_, *overlays_, *this, request);
  // The default answer stands for any outcome other than an error or the two refusals tested
  // below.
  wall_unlimbo::MarkResult result;
  if (!marked) {
    result = {MarkAnswer::Failed, marked.error().message()};
  } else if (*marked == map::overlay_mark::MarkOutcome::SlopeRefused) {
    result.answer = MarkAnswer::SlopeRefused;
  } else if (*marked == map::overlay_mark::MarkOutcome::WallRefused) {
    result.answer = MarkAnswer::TrackRefused;
  }
  // Runs after failures and refusals too, so the transient overlay is ended whatever the mark
  // answered.
  finish_marked_overlay(world, overlay, result.answer);
  return result;
}

void WorldWalls::merge_wall_zones(Simulation& world, std::int32_t x, std::int32_t y) {
  // The flags say that passability did not change and the wall is kept, the same as
  // navigation_step with false and true.
  navigation_caches::repair_wall_damage_navigation_authorities(world, static_cast<std::uint16_t>(x),
                                                               static_cast<std::uint16_t>(y),
                                                               navigation_caches::wall_navigation_flags(false, true));
}

void WorldWalls::navigation_step(Simulation& world, std::uint16_t x, std::uint16_t y, bool passability_changed,
                                 bool wall_kept) {
  navigation_caches::repair_wall_damage_navigation_authorities(
      world, x, y, navigation_caches::wall_navigation_flags(passability_changed, wall_kept));
}

}  // namespace sim::world::world_spawn::wall_world_host
