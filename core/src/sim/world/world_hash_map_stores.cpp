/*
 * Feeds the contents of the map stores, field by field, into a StateHasher that the caller
 * supplies. Each public fold stands alone and keeps nothing between calls, so the sequence of
 * writes is its whole result: reordering, widening or dropping one changes what the same world
 * feeds the hash. The helpers in the unnamed namespace fix the layout of parts that recur, such as
 * cells, timers and queues. Optional data either follows a presence value or, for some sections,
 * is written behind a tag only when there is something to write.
 */
#include "sim/world/world_hash_map_stores.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "sim/world/map_stores.h"
#include "util/panic.h"

namespace sim::world::world_hash {

using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

namespace {

// Must stay a multiple of 8. The overlay fold flushes only when the fill level equals the block
// size exactly, which 4,096 reaches after 512 records; another size would let a copy run past the
// end of the block.
constexpr std::size_t kRecordBlock = 4096;
static_assert(std::endian::native == std::endian::little, "overlay records are stored as little-endian words");

void write_coord(StateHasher& h, const projectile::ProjectileCoord& c) {
  h.write_i32(c.x);
  h.write_i32(c.y);
  h.write_i32(c.z);
}

void write_cell(StateHasher& h, const std::pair<std::uint16_t, std::uint16_t>& cell) {
  h.write_u16(cell.first);
  h.write_u16(cell.second);
}

void write_timer(StateHasher& h, const timer::CdTimer& t) {
  h.write_i32(t.start_frame);
  h.write_i32(t.duration);
}

// The count goes first to mark where the set ends. A std::set iterates in ascending order, so the
// order of insertion never reaches the hash.
void write_cell_set(StateHasher& h, const std::set<ore_growth::Cell>& cells) {
  h.write_u64(cells.size());
  for (const auto& cell : cells) write_cell(h, cell);
}

void write_queue(StateHasher& h, const ore_growth::NativeTiberiumQueue& queue) {
  // The size is narrowed to 32 bits below. Stopping here keeps a larger value from wrapping, as
  // 2^32 would otherwise be hashed as 0.
  if (queue.heap.size > UINT32_MAX) util::invariant_failed("the store capacity is a native dword");
  h.write_u32(static_cast<std::uint32_t>(queue.heap.size));
  h.write_u64(queue.entries.size());
  for (const auto& entry : queue.entries) {
    h.write_u16(entry.rx);
    h.write_u16(entry.ry);
    h.write_u32(entry.priority_bits);
  }
  // This counts slots, not bytes: three slots write the number 3 and then 12 bytes in a single
  // call.
  h.write_u64(queue.heap.slots.size());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(queue.heap.slots.size() * 4);
  for (const std::uint32_t slot : queue.heap.slots) {
    // Shifting takes the low byte first whatever the host's byte order, so slot 0x01020304 becomes
    // 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(slot >> shift));
  }
  h.write(bytes);
}

}  // namespace

void hash_overlay_grid(StateHasher& h, const overlay_grid::OverlayGrid* grid) {
  if (grid == nullptr) {
    h.write_u8(0);
    return;
  }
  h.write_u8(1);
  h.write_u16(grid->width);
  h.write_u16(grid->height);
  h.write_u64(grid->cells.size());
  std::array<std::uint8_t, kRecordBlock> block{};
  std::size_t filled = 0;
  for (const overlay_grid::OverlayCell& cell : grid->cells) {
    // The eight bytes of the record as one little-endian word: presence,
    // id, data, owner presence, then the owner's four bytes.
    const std::uint64_t owner = cell.wall_owner ? cell.wall_owner->value : 0;
    // The presence bytes keep an id or owner of 0 apart from an absent one, since both put 0 in
    // the value's place. With id 5, data 3 and owner 7 the word is 0x0000000701030501, stored as
    // 01 05 03 01 07 00 00 00.
    const std::uint64_t record =
        std::uint64_t{cell.overlay_id.has_value()} | std::uint64_t{cell.overlay_id.value_or(0)} << 8 |
        std::uint64_t{cell.overlay_data} << 16 | std::uint64_t{cell.wall_owner.has_value()} << 24 | owner << 32;
    std::memcpy(block.data() + filled, &record, sizeof record);
    filled += 8;
    if (filled == block.size()) {
      h.write(block);
      filled = 0;
    }
  }
  // Writes the records left after the last full block. For 600 cells that is 88 records, or 704
  // bytes; nothing is written when the cells end on a block boundary or there are none.
  if (filled != 0) h.write(std::span(block.data(), filled));
  write_tag(h, "retained-wall-neighbor-counts-v1");
  h.write_u8(1);
  const std::vector<std::uint8_t> counts = grid->retained_neighbor_counts.to_vec();
  h.write_u64(counts.size());
  h.write(counts);
}

void hash_smudge_grid(StateHasher& h, const smudge_grid::SmudgeGrid* grid) {
  if (grid == nullptr) {
    h.write_u8(0);
    return;
  }
  h.write_u8(1);
  using Entry = std::tuple<std::uint16_t, std::uint16_t, std::optional<std::uint16_t>, std::uint8_t>;
  std::vector<Entry> smudges;
  std::size_t index = 0;
  for (const smudge_grid::SmudgeCell& cell : grid->cells) {
    // The width test guards the division below. Cells lie row by row, so with a width of 10 index
    // 23 gives x 3 and y 2.
    if (cell.type_id && grid->width != 0) {
      smudges.emplace_back(static_cast<std::uint16_t>(index % grid->width),
                           static_cast<std::uint16_t>(index / grid->width), cell.type_id, cell.frame_offset);
    }
    ++index;
  }
  // The scan collects row by row, while the tuples sort by x first: (0, 1) comes before (1, 0).
  // The hashed order is this one, not the storage order.
  std::sort(smudges.begin(), smudges.end());
  h.write_u64(smudges.size());
  for (const auto& [x, y, type, offset] : smudges) {
    h.write_u16(x);
    h.write_u16(y);
    // Every entry collected above has a type, so this presence word is 1 each time; it is still
    // part of the hashed layout.
    h.write_u64(type.has_value());
    if (type) h.write_u16(*type);
    h.write_u8(offset);
  }
  // The object table is dereferenced without a test, so a grid passed here must have one, even if
  // it is empty.
  const smudge_grid::SmudgeObjects& objects = *grid->objects;
  // With no placed objects neither the tag nor a zero count is written, so the fold ends after the
  // smudge cells.
  if (objects.empty()) return;
  write_tag(h, "runtime-smudge-objects-v1");
  h.write_u64(objects.size());
  for (const auto& [id, object] : objects) {
    h.write_u64(id);
    h.write_u64(object.stable_id);
    h.write_i32(object.native_unique_id);
    h.write_u16(object.type_id);
    h.write_i32(object.location.x);
    h.write_i32(object.location.y);
    h.write_i32(object.location.z);
    h.write_u8(object.object_alive);
    h.write_u8(object.in_limbo);
  }
}

void hash_waves(StateHasher& h, const std::map<std::uint64_t, std::uint64_t>& links, const wave::WaveStore& store) {
  h.write_u64(links.size());
  for (const auto& [from, to] : links) {
    h.write_u64(from);
    h.write_u64(to);
  }
  h.write_u64(store.waves.size());
  for (const auto& [key, wave] : store.waves) {
    h.write_u64(key);
    h.write_u64(wave.id);
    h.write_u8(wave.wave_type);
    h.write_u64(wave.owner_id.has_value());
    if (wave.owner_id) h.write_u64(*wave.owner_id);
    h.write_u64(wave.target_ref.has_value());
    if (wave.target_ref) {
      // The index of the alternative comes before its value, so an entity id and a cell cannot be
      // mistaken for each other. Anything that is not an EntityTarget is read as a CellTarget; a
      // further alternative would need its own branch, as std::get throws on a mismatch.
      h.write_u64(wave.target_ref->index());
      if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*wave.target_ref)) {
        h.write_u64(entity->id);
      } else {
        const auto& cell = std::get<combat::attack_target::CellTarget>(*wave.target_ref);
        h.write_u16(cell.x);
        h.write_u16(cell.y);
      }
    }
    write_coord(h, wave.source);
    write_coord(h, wave.target);
    write_coord(h, wave.edge_geometry.firer_a);
    write_coord(h, wave.edge_geometry.firer_b);
    write_coord(h, wave.edge_geometry.target_a);
    write_coord(h, wave.edge_geometry.target_b);
    h.write_u8(wave.active_geometry);
    h.write_u8(wave.decaying);
    h.write_i32(wave.lifetime);
    h.write_i32(wave.type3_cycle_count);
    h.write_f64_bits(wave.fade_in);
    h.write_f64_bits(wave.fade_out);
    h.write_i32(wave.direction_octant);
    h.write_i32(wave.intensity);
    h.write_u64(wave.recorded_cells.size());
    for (const wave::WaveRecordedCell& recorded : wave.recorded_cells) {
      // The alternative's index is written for each recorded cell, but coordinates follow only for
      // a RealCell.
      h.write_u64(recorded.identity.index());
      if (const auto* real = std::get_if<wave::RealCell>(&recorded.identity)) write_cell(h, real->cell);
    }
    // Unlike the owner and target above, an absent weapon or emitting index leaves no presence
    // value. The tag alone announces the field.
    if (wave.onyx_weapon) {
      write_tag(h, "onyx-wave-weapon-v1");
      h.write_u32(wave.onyx_weapon->value);
    }
    if (wave.emitting_weapon_index) {
      write_tag(h, "npatch-wave-emitting-slot-v1");
      h.write_i32(*wave.emitting_weapon_index);
    }
  }
}

void hash_ore_growth(StateHasher& h, const ore_growth::OreGrowthConfig& config,
                     const ore_growth::OreGrowthState& state) {
  // Growth being off writes nothing at all, not a 0, so the fold then begins directly with the
  // cell total.
  if (config.grows) {
    write_tag(h, "ore-growth-enabled-v1");
    h.write_u8(1);
  }
  h.write_u64(state.total_cells);
  h.write_u16(state.map_width);
  // A height of 0 is replaced by one derived from the total when the width is known: 6,000 cells
  // at width 100 give 60. With a width of 0 as well, the height stays 0 and no division takes
  // place.
  const std::uint64_t height =
      state.map_height == 0 && state.map_width != 0 ? state.total_cells / state.map_width : state.map_height;
  h.write_u16(static_cast<std::uint16_t>(height));
  write_cell(h, state.native_rect);
  h.write_u64(state.native_tiberium.classes.size());
  for (const ore_growth::NativeTiberiumClassState& each : state.native_tiberium.classes) {
    write_timer(h, each.growth_timer);
    write_timer(h, each.spread_timer);
    write_queue(h, each.growth);
    write_queue(h, each.spread);
    write_cell_set(h, each.growth_bitmap);
    write_cell_set(h, each.spread_bitmap);
  }
}

// Folds four sections in a fixed order with no counts between them. The order within each comes
// straight from iterating its container, as nothing is sorted here.
void hash_terrain_objects(StateHasher& h, const terrain_object::TerrainObjectStore& store) {
  for (const auto& [key, animation] : store.animations) {
    h.write_usize(key);
    h.write_u32(animation.type_ref.value);
    h.write_f32_bits(animation.animation_probability);
    h.write_i32(animation.animation_rate_ticks);
    h.write_i16(animation.frame_count);
    h.write_i32(animation.current_frame);
    h.write_i32(animation.rate);
    write_timer(h, animation.timer);
  }
  for (const auto& [key, object] : *store.objects) {
    h.write_usize(key);
    h.write_usize(object.stable_id);
    h.write_isize(object.native_unique_id.has_value());
    if (object.native_unique_id) h.write_i32(*object.native_unique_id);
    h.write_u32(object.type_ref.value);
    // The index is written for every location, but a cell and height follow only for a
    // CenteredLocation.
    h.write_isize(static_cast<std::ptrdiff_t>(object.location.index()));
    if (const auto* centred = std::get_if<terrain_object::CenteredLocation>(&object.location)) {
      write_cell(h, centred->cell);
      h.write_i32(centred->z_leptons);
    }
    h.write_isize(object.next_in_cell.has_value());
    if (object.next_in_cell) h.write_usize(*object.next_in_cell);
    h.write_i32(object.health);
    h.write_i32(object.max_health);
    h.write_i32(object.occupation_bits);
    h.write_u8(object.spawns_tiberium);
    h.write_isize(static_cast<std::ptrdiff_t>(object.lifecycle));
    // Only a burning object adds this tag; one that is not on fire writes nothing in its place.
    if (object.on_fire) write_tag(h, "onyx-terrain-on-fire-v1");
  }
  for (const auto& [cell, id] : *store.cells) {
    write_cell(h, cell);
    h.write_usize(id);
  }
  for (const auto& cell : store.tiberium_spawning_cells) write_cell(h, cell);
}

}  // namespace sim::world::world_hash
