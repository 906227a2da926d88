/*
 * Copies the saved fields between a grid cell and a recorded state, applies recorded states to a
 * grid, and folds them into the simulation hash. Copying and hashing share one field list through
 * zip_fields, so a field added to that list is copied and hashed in the same order. A recording is
 * keyed by the cell's own coordinates, and apply_to later writes it back to that position through
 * apply_dynamic_cell_state. The std::map keeps entries in key order, which makes both the hash and
 * the order of application independent of recording order.
 */
#include "map/resolved_terrain/dynamic_cells.h"

#include <algorithm>
#include <span>

#include "map/resolved_terrain/grid.h"
#include "util/panic.h"

namespace map::resolved_terrain::dynamic_cells {

namespace {

using util::state_hasher::StateHasher;

// Calls f(a.field, b.field) for each of the state's fields in saved order.
template <class A, class B, class F>
void zip_fields(A& a, B& b, F&& f) {
  terrain_cell::cell_fields<false>([&f](std::string_view, auto& x, auto& y) { f(x, y); }, a, b);
}

// These overloads must be declared before the templates below. Otherwise the optional template
// would not find them by ordinary lookup, and a present BridgeLayer would go to the generic
// hash_value version.
void fold(StateHasher& h, const bridge_layer::BridgeLayer& layer);
void fold(StateHasher& h, const bridge_facts::BridgeAnchorRelation& relation);
void fold(StateHasher& h, const cell_grid::NativeCellIdentity& identity);
void fold(StateHasher& h, const bridge_facts::BridgeCellFacts& facts);
template <class T>
void fold(StateHasher& h, const std::optional<T>& value);

template <class T>
void fold(StateHasher& h, const T& value) {
  util::state_hasher::hash_value(h, value);
}

template <class T>
void fold(StateHasher& h, const std::optional<T>& value) {
  // The presence flag keeps an empty value apart from a present zero: empty folds 0 alone, while a
  // present 0 folds 1 and then 0.
  h.write_i64(value ? 1 : 0);
  if (value) fold(h, *value);
}

void fold(StateHasher& h, const bridge_layer::BridgeLayer& layer) {
  fold(h, layer.deck_level);
  fold(h, layer.direction);
}

void fold(StateHasher& h, const bridge_facts::BridgeAnchorRelation& relation) {
  fold(h, relation.anchor);
  fold(h, relation.slot);
  fold(h, relation.family);
  fold(h, relation.direction);
}

// Real (variant 0) with its index as a u64, or Dummy (variant 1).
void fold(StateHasher& h, const cell_grid::NativeCellIdentity& identity) {
  const auto index = identity.real_index();
  h.write_i64(index ? 0 : 1);
  if (index) h.write_u64(*index);
}

// The order of these folds is part of the hash, so swapping two lines changes the result for the
// same facts.
void fold(StateHasher& h, const bridge_facts::BridgeCellFacts& facts) {
  fold(h, facts.raw_flags);
  fold(h, facts.family);
  fold(h, facts.direction);
  fold(h, facts.anchor);
  fold(h, facts.native_anchor);
  fold(h, facts.fixed_deck_level);
}

}  // namespace

DynamicTerrainCellState DynamicTerrainCellState::of(const ResolvedTerrainCell& cell) {
  DynamicTerrainCellState state;
  zip_fields(state, cell, [](auto& to, const auto& from) { to = from; });
  return state;
}

void DynamicTerrainCellState::write_into_except_level(ResolvedTerrainCell& cell) const {
  const std::uint8_t level = cell.level;
  zip_fields(cell, *this, [](auto& to, const auto& from) { to = from; });
  cell.level = level;
}

void DynamicTerrainCells::record(const ResolvedTerrainCell& cell) {
  entries_.insert_or_assign(CellKey{cell.rx, cell.ry}, DynamicTerrainCellState::of(cell));
}

std::optional<CellKey> DynamicTerrainCells::apply_to(grid::ResolvedTerrainGrid& grid) const {
  for (const auto& [key, state] : entries_) {
    // A refusal does not roll back. With keys (1,5), (2,0) and (3,1), a refusal at (2,0) leaves
    // (1,5) written and (3,1) untouched.
    if (!apply_dynamic_cell_state(grid, key.first, key.second, state)) return key;
  }
  return std::nullopt;
}

void DynamicTerrainCells::hash_simulation(StateHasher& hasher) const {
  hasher.write_u64(entries_.size());
  for (const auto& [key, state] : entries_) {
    hasher.write_u16(key.first);
    hasher.write_u16(key.second);
    // The zeroing works on a copy, so the stored entry keeps its real values, and two states that
    // differ just in these five fields hash alike.
    DynamicTerrainCellState hashed = state;
    hashed.render_offset_x = 0;
    hashed.render_offset_y = 0;
    hashed.variant = 0;
    hashed.radar_left = {};
    hashed.radar_right = {};
    zip_fields(hashed, hashed, [&hasher](const auto& field, const auto&) { fold(hasher, field); });
  }
}

void hash_section_tag(StateHasher& hasher) {
  hasher.write_u64(kHashSection.size());
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(kHashSection.data()), kHashSection.size()));
}

bool apply_dynamic_cell_state(grid::ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                              const DynamicTerrainCellState& state) {
  if (x >= grid.width || y >= grid.height) return false;
  // Cells lie row by row: with width 100, (7, 3) is at 307.
  const std::size_t pos = std::size_t{grid.width} * y + x;
  if (grid.native_allocated && !grid.is_allocated(pos)) return false;
  const ResolvedTerrainCell* current = grid.cells.get(pos);
  if (current == nullptr) util::invariant_failed("terrain cell index in range");
  // Compared before the write, since afterwards the cell and the state would hold the same tile.
  const bool tile_unchanged = current->final_tile_index == state.final_tile_index &&
                              current->final_sub_tile == state.final_sub_tile && current->variant == state.variant;
  // The level is held back from the bulk copy so that set_cell_level still finds the old level in
  // the cell.
  state.write_into_except_level(grid.cells.at_mut(pos));
  grid.set_cell_level(pos, state.level);
  // The span also covers the level four below a fixed deck, so a deck at 6 widens it to include 2.
  // Results that do not fit a signed byte are skipped.
  if (const auto deck = grid.cells[pos].bridge_facts.fixed_deck_level) {
    const std::int32_t base = std::int32_t{*deck} - 4;
    if (base >= -128 && base <= 127) {
      grid.level_span.min = std::min(grid.level_span.min, static_cast<std::int8_t>(base));
      grid.level_span.max = std::max(grid.level_span.max, static_cast<std::int8_t>(base));
    }
  }
  if (!tile_unchanged) {
    auto& valid = grid.radar_color_valid.write();
    if (pos < valid.size()) valid[pos] = true;
  }
  grid.refresh_hot_cells();
  return true;
}

}  // namespace map::resolved_terrain::dynamic_cells
