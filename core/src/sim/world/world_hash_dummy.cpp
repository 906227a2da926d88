/*
 * Folds the state of the shared dummy cell into a running hash and searches the world for anything
 * that still refers to that cell. The fold writes tagged sections in a fixed order and skips
 * several of them when their value is zero, absent or the no-tube value. The coordinate goes last,
 * and only if the caller's search result or the fold's own look at the anchor and the projectiles
 * finds a reference. The full test puts the walks over cells and objects, which need a terrain
 * grid, in front of that same look.
 */
#include "sim/world/world_hash_dummy.h"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/parallel/operations.h"
#include "sim/world/world_hash.h"

namespace sim::world::world_hash {

using util::state_hasher::StateHasher;

namespace {

// Flags that the dummy's bridge publication leaves out.
constexpr std::uint32_t kUnpublishedBridgeFlags = 0x1D80;
// Both bits also lie in kUnpublishedBridgeFlags, so the publication section drops them and they
// get a section of their own.
constexpr std::uint32_t kGapFlags = 0xC00;

// Returns a reference to one of its arguments, not a copy, so the result lives only as long as the
// terrain or the stored dummy.
const SharedCellDummy& dummy_in_use(const ResolvedTerrainGrid* terrain, const SharedCellDummy& stored) {
  return terrain != nullptr ? terrain->shared_cell_dummy : stored;
}

bool off_the_cells(const ResolvedTerrainGrid& terrain, std::uint16_t x, std::uint16_t y) {
  // The casts reinterpret the unsigned coordinates as signed: 65535 is looked up as -1.
  return !terrain.native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)).has_value();
}

}  // namespace

void hash_shared_cell_dummy(const projectile::ProjectileStore& projectiles, const ResolvedTerrainGrid* terrain,
                            const SharedCellDummy& stored, bool retained, StateHasher& h) {
  const SharedCellDummy& dummy = dummy_in_use(terrain, stored);
  // Raw flags of 0xD01 publish as 0x001, since 0x800, 0x400 and 0x100 are masked out.
  const std::uint32_t published = dummy.raw_flags() & ~kUnpublishedBridgeFlags;
  const std::optional<::map::cell_grid::NativeCellIdentity> anchor = dummy.native_anchor();
  if (anchor || published != 0) {
    write_tag(h, "shared-cell-dummy-bridge-publication-v1");
    h.write_u32(published);
    // Presence goes first as 0 or 1, because nonzero flags can open this section without an
    // anchor.
    h.write_u64(anchor.has_value());
    if (anchor) {
      // Variant 0 carries the anchor's index, variant 1 is the dummy itself.
      h.write_u64(anchor->is_dummy() ? 1 : 0);
      if (const auto index = anchor->real_index()) h.write_u64(*index);
    }
  }
  if (const std::uint32_t gap = dummy.retained_bridge_flags() & kGapFlags; gap != 0) {
    write_tag(h, "shared-cell-dummy-gap-v1");
    h.write_u32(gap);
  }
  write_tag(h, "shared-cell-dummy-land-v1");
  h.write_i32(static_cast<std::int32_t>(dummy.land_type()));
  if (dummy.neighbor_count() != 0) {
    write_tag(h, "shared-cell-dummy-neighbor-count-v1");
    h.write_u8(dummy.neighbor_count());
  }
  // A raw index of -1 becomes 0xFFFF in the cast and writes no section.
  if (const auto tube = static_cast<std::uint16_t>(dummy.raw_tube_index()); tube != 0xFFFF) {
    write_tag(h, "shared-cell-dummy-tube-v1");
    h.write_u16(tube);
  }
  const auto snapshot = dummy.snapshot();
  write_tag(h, "shared-cell-dummy-spark-v4");
  h.write_u32(snapshot.bridge_flags);
  h.write_i8(snapshot.level);
  h.write_u8(snapshot.slope_type);
  const auto [overlay_type, overlay_data] = dummy.overlay_identity_state();
  write_tag(h, "shared-cell-dummy-overlay-v1");
  h.write_i32(overlay_type);
  h.write_u8(overlay_data);
  // The projectile search runs only when the caller's searches found nothing.
  if (retained || dummy_retained_beyond_cells_and_entities(projectiles, terrain, stored)) {
    write_tag(h, "shared-cell-dummy-target-v3");
    h.write_i32(snapshot.x);
    h.write_i32(snapshot.y);
  }
}

bool dummy_retained_beyond_cells_and_entities(const projectile::ProjectileStore& projectiles,
                                              const ResolvedTerrainGrid* terrain, const SharedCellDummy& stored) {
  // An anchor on a real cell does not count here.
  if (const auto anchor = dummy_in_use(terrain, stored).native_anchor(); anchor && anchor->is_dummy()) return true;
  return std::ranges::any_of(projectiles.iter(), [](const auto& entry) {
    return std::holds_alternative<projectile::DummyCellTarget>(entry.second.target);
  });
}

bool shared_cell_dummy_retained(const entity_store::EntityStore& store, const projectile::ProjectileStore& projectiles,
                                const ResolvedTerrainGrid* terrain, const SharedCellDummy& stored) {
  if (terrain != nullptr && (cells_anchor_dummy(*terrain) || entities_target_dummy(store, *terrain))) return true;
  return dummy_retained_beyond_cells_and_entities(projectiles, terrain, stored);
}

bool cells_anchor_dummy(const ResolvedTerrainGrid& terrain) {
  // One serial walk over the stored cells: a few loads a cell, far below
  // what a dispatch to helpers costs. The shadow's copy answers for its
  // index, as the store's reads give it.
  const std::vector<bool>* mask = terrain.native_allocated ? &terrain.native_allocated->get() : nullptr;
  const std::optional<std::size_t> shadow = terrain.cells.shadow_index();
  // Counts skipped cells too, so that it stays in step with the mask and the shadow index.
  std::size_t index = 0;
  for (const ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell& stored : terrain.cells.chunks()) {
    const std::size_t at = index++;
    // Without a mask every cell is examined; with one, a cell past its end counts as unallocated.
    // The size test must come first, as it guards the read.
    if (mask != nullptr && (at >= mask->size() || !(*mask)[at])) continue;
    // An empty shadow index equals no position, so the stored cell is then used throughout.
    const auto& anchor = (shadow == at ? terrain.cells[at] : stored).bridge_facts.native_anchor;
    if (anchor && anchor->is_dummy()) return true;
  }
  return false;
}

bool entities_target_dummy(const entity_store::EntityStore& store, const ResolvedTerrainGrid& terrain) {
  // Gathers pointers so that the search can reach objects by index; the store must not change
  // until it ends.
  std::vector<const game_entity::GameEntity*> objects;
  objects.reserve(store.len());
  for (const game_entity::GameEntity& object : store.values()) objects.push_back(&object);
  return parallel::any_index(objects.size(), [&](std::size_t index) {
    const game_entity::GameEntity& object = *objects[index];
    if (off_the_cells(terrain, object.position.rx, object.position.ry)) return true;
    return object.navigation.off_map_cell(terrain).has_value();
  });
}

}  // namespace sim::world::world_hash
