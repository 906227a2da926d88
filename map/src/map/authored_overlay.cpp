/*
 * Turns the overlay identity and state packs of a map into final per-cell overlays and wall
 * counts, calling out to a host for every effect on the world. The run first recovers high-bridge
 * decks, then constructs and marks overlays one at a time, overlays the state pack, drains
 * deferred work and recalculates the playable diamond. Marks reach the cells through
 * FinalizerMarkHost, and all of them share one LiveOverlayCells, so a later mark sees what earlier
 * ones wrote. The terrain grid is changed in place as well, and the first error ends the run with
 * those changes left standing.
 */
#include "map/authored_overlay.h"

#include <fmt/format.h>

#include <array>

#include "map/bridge_facts.h"
#include "map/cell_grid.h"
#include "map/resolved_terrain/bridge_cells.h"
#include "map/resolved_terrain/bridge_flags.h"
#include "rules/overlay_types.h"

namespace map::authored_overlay {

namespace {

using resolved_terrain::recalc::LoadCellRecalcError;
using Error = AuthoredOverlayFinalizeError;

// Overlay word of the dummy: bits 0-31 the identity, 32-39 the state.
FinalizedOverlayCell dummy_overlay(const resolved_terrain::native_cell::SharedCellDummy& dummy) {
  const auto [identity, state] = dummy.overlay_identity_state();
  return {identity, state};
}

}  // namespace

// --- The map shape -----------------------------------------------------------

bool NativeOverlayMapShape::admits(std::int16_t x, std::int16_t y) const {
  // Widening to signed 64 bits keeps 2 * h from overflowing and lets negative coordinates compare
  // correctly against the unsigned sides. For a 4x3 map x + y must lie in 5 to 10: (1,4) is
  // admitted, while (0,5) fails because y - x is 5.
  const std::int64_t w = width;
  const std::int64_t h = height;
  const std::int64_t sum = std::int64_t{x} + y;
  return w < sum && sum <= w + 2 * h && std::int64_t{x} - y < w && std::int64_t{y} - x < w;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> NativeOverlayMapShape::recalc_cells() const {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> cells;
  // The bounds keep the casts to 16 bits below lossless: the largest x or y is width + height - 1,
  // at most 2047.
  if (width == 0 || height == 0 || width > 1024 || height > 1024) return cells;
  const std::int64_t w = width;
  // The 2 * height diagonals alternate between w and w - 1 cells, which gives height * (2w - 1)
  // exactly. With w = 2, sum 3 holds (1,2) and (2,1), and sum 4 holds only (2,2).
  cells.reserve(static_cast<std::size_t>(height) * (2 * w - 1));
  for (std::int64_t s = w + 1; s <= w + 2 * std::int64_t{height}; ++s) {
    // y - x < w gives x > (s - w) / 2; x - y < w gives x < (s + w) / 2.
    const std::int64_t first = (s - w) / 2 + 1;
    // The bound is strict, so 1 is taken off before halving: with w = 2 and s = 4, x must be below
    // 3 and the last one is 2.
    const std::int64_t last = (s + w - 1) / 2;
    for (std::int64_t x = first; x <= last; ++x) {
      cells.emplace_back(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(s - x));
    }
  }
  return cells;
}

// --- The live cells ----------------------------------------------------------

LiveOverlayCells LiveOverlayCells::empty_for_terrain(const ResolvedTerrainGrid& grid) {
  // Real cells start with default overlays and zero counts, whatever the grid holds. Only the
  // size, the allocation map and the dummy come from the grid.
  LiveOverlayCells live;
  live.width_ = grid.width;
  live.height_ = grid.height;
  const std::size_t count = std::size_t{grid.width} * grid.height;
  live.cells_.assign(count, FinalizedOverlayCell{});
  live.wall_counts_.assign(count, 0);
  if (grid.native_allocated) live.allocated_ = grid.native_allocated->get();
  live.dummy_ = grid.shared_cell_dummy;
  return live;
}

LiveCellHandle LiveOverlayCells::target(std::int16_t x, std::int16_t y) const {
  // Cells are numbered with a fixed stride of 512 or 1024, not with the grid's width. Both sides
  // must be at most 512 for the smaller stride.
  const std::int32_t k = width_ <= 512 && height_ <= 512 ? 9 : 10;
  // An x outside the stride carries into another row instead of being refused. With stride 512,
  // (600,2) has number 1624, which is column 88 of row 3, and (-1,3) has number 1535, column 511
  // of row 2.
  const std::int64_t number = std::int64_t{y} * (std::int64_t{1} << k) + x;
  if (number >= 0 && number < (std::int64_t{1} << (2 * k))) {
    const std::int64_t column = number & ((std::int64_t{1} << k) - 1);
    const std::int64_t row = number >> k;
    if (column < width_ && row < height_) {
      const auto index = static_cast<std::size_t>(row * width_ + column);
      // Without an allocation map every cell inside the grid is real; with one, an index past its
      // end counts as unallocated.
      if (!allocated_ || (index < allocated_->size() && (*allocated_)[index])) return {index};
    }
  }
  // This happens even though the method is const. A detached handle carries no coordinate, so the
  // stamp is what lets coord_of answer for it, and the next failed lookup replaces it.
  dummy_.stamp_coord(x, y);
  return {};
}

// For a real cell the result comes from the index and can differ from the coordinate asked for:
// the cell found for (600,2) at stride 512 reports (88,3). Read a detached cell's coordinate
// before making further lookups. The width test also prevents a division by zero.
std::pair<std::int16_t, std::int16_t> LiveOverlayCells::coord_of(LiveCellHandle cell) const {
  if (cell.detached() || width_ == 0) {
    const auto [x, y] = dummy_.requested_coord();
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  }
  return {static_cast<std::int16_t>(*cell.index % width_), static_cast<std::int16_t>(*cell.index / width_)};
}

FinalizedOverlayCell LiveOverlayCells::read(LiveCellHandle cell) const {
  if (cell.detached()) return dummy_overlay(dummy_);
  return cells_[*cell.index];
}

// Writes to a detached handle are not dropped. They change the one dummy, so later reads through
// any other detached handle see them.
void LiveOverlayCells::write(LiveCellHandle cell, FinalizedOverlayCell value) {
  if (cell.detached()) {
    dummy_.write_overlay_identity_state(static_cast<std::uint32_t>(value.identity), value.state);
    return;
  }
  cells_[*cell.index] = value;
}

void LiveOverlayCells::write_identity(LiveCellHandle cell, std::int32_t identity) {
  if (cell.detached()) {
    // The cast keeps the bit pattern, so a negative identity is stored as its 32-bit two's
    // complement value.
    dummy_.write_overlay_identity(static_cast<std::uint32_t>(identity));
    return;
  }
  cells_[*cell.index].identity = identity;
}

void LiveOverlayCells::write_state(LiveCellHandle cell, std::uint8_t state) {
  if (cell.detached()) {
    dummy_.write_overlay_state(state);
    return;
  }
  cells_[*cell.index].state = state;
}

void LiveOverlayCells::increment_authored_wall_count(LiveCellHandle cell) {
  if (cell.detached()) {
    dummy_.adjust_neighbor_count(true);
    return;
  }
  ++wall_counts_[*cell.index];
}

std::uint8_t LiveOverlayCells::authored_wall_count(LiveCellHandle cell) const {
  if (cell.detached()) return dummy_.neighbor_count();
  return wall_counts_[*cell.index];
}

// Moves both arrays out, so the object must not be used as a cell array afterwards; the rvalue
// qualifier makes callers spell that out with std::move.
FinalizedOverlayPayload LiveOverlayCells::finish() && {
  return {std::move(cells_), std::move(wall_counts_), width_, height_};
}

// --- Errors ------------------------------------------------------------------

Error Error::host(util::Error error) {
  // The text is taken before the error is moved into the result. This is the one factory that
  // fills host_error(); the others leave it empty.
  std::string text = error.message();
  return {Kind::Host, std::move(text), std::move(error)};
}
Error Error::tiberium(const rules::tiberium_type::TiberiumImageError& error) {
  return {Kind::Tiberium, std::string(error.message())};
}
Error Error::invalid_map_shape(std::uint32_t width, std::uint32_t height) {
  return {Kind::InvalidMapShape, fmt::format("invalid authored overlay map shape {}x{}", width, height)};
}
Error Error::malformed_overlay_type(std::uint8_t overlay) {
  return {Kind::MalformedOverlayType, fmt::format("authored overlay type {} is unresolved", overlay)};
}
Error Error::constructed_unallocated_anchor(std::uint8_t overlay, std::uint16_t x, std::uint16_t y) {
  return {Kind::ConstructedUnallocatedAnchor,
          fmt::format("authored overlay {} constructed at unallocated cell ({},{})", overlay, x, y)};
}
Error Error::wall_refused(std::uint8_t overlay, std::uint16_t x, std::uint16_t y) {
  return {Kind::WallRefused, fmt::format("authored wall {} refused at ({},{}) during ScenarioInit", overlay, x, y)};
}
Error Error::unhosted_mark_callback(std::string_view callback) {
  return {Kind::UnhostedMarkCallback, fmt::format("authored Mark reached unhosted callback {}", callback)};
}
Error Error::recalc_malformed_overlay_identity(std::int64_t identity) {
  return {Kind::RecalcMalformedOverlayIdentity,
          fmt::format("authored Recalc observed malformed overlay identity {}", identity)};
}
Error Error::recalc_missing_overlay_type(std::int64_t overlay) {
  return {Kind::RecalcMissingOverlayType, fmt::format("authored Recalc cannot resolve overlay type {}", overlay)};
}
Error Error::recalc_cell_index_out_of_bounds(std::int64_t index) {
  return {Kind::RecalcCellIndexOutOfBounds, fmt::format("authored Recalc cell index {} is out of bounds", index)};
}
Error Error::recalc_resident_input(std::string reason) {
  return {Kind::RecalcResidentInput, "authored Recalc received invalid resident inputs: " + reason};
}

// --- One cell's recalculation --------------------------------------------------

FinalizeResult<std::optional<RecalculatedTarget>> recalc_target(ResolvedTerrainGrid& terrain,
                                                                LoadCellRecalcState& state, LiveOverlayCells& live,
                                                                AuthoredOverlayLoadHost& host, LiveCellHandle cell) {
  // A detached cell is a success without a value, so callers can pass any handle and need to test
  // the optional before using the outcome.
  if (cell.detached()) return std::optional<RecalculatedTarget>{};
  TerrainAnimHostAdapter adapter(host);
  // The recalculation gets a copy of the overlay as it stands now, so identity and state must be
  // written to the live array before this call.
  auto outcome =
      resolved_terrain::recalc::recalc_authored_load_cell(terrain, state, *cell.index, live.read(cell), adapter);
  if (!outcome) {
    const LoadCellRecalcError& e = outcome.error();
    // Two kinds share RecalcResidentInput and differ only in the reason text. A host failure comes
    // back as the Host kind, rebuilt from its message alone.
    switch (e.kind()) {
      case LoadCellRecalcError::Kind::MissingResidentInputs:
        return std::unexpected(Error::recalc_resident_input("missing resident catalog"));
      case LoadCellRecalcError::Kind::BridgeCatalog:
        return std::unexpected(Error::recalc_resident_input(e.message()));
      case LoadCellRecalcError::Kind::NonNativeOverlayIdentity:
        return std::unexpected(Error::recalc_malformed_overlay_identity(e.value()));
      case LoadCellRecalcError::Kind::UnresolvedOverlayType:
        return std::unexpected(Error::recalc_missing_overlay_type(e.value()));
      case LoadCellRecalcError::Kind::CellIndexOutOfRange:
        return std::unexpected(Error::recalc_cell_index_out_of_bounds(e.value()));
      case LoadCellRecalcError::Kind::Host:
        return std::unexpected(Error::host(util::Error(e.message())));
    }
  }
  // Marks that follow must see the recalculated overlay, so it replaces the live one. The error
  // paths above return before this write.
  live.write(cell, outcome->overlay);
  return std::optional<RecalculatedTarget>{RecalculatedTarget{outcome->overlay, *outcome}};
}

// --- The mark host -------------------------------------------------------------

namespace {

// The overlay mark's host for one authored overlay.
struct FinalizerMarkHost {
  using Cell = LiveCellHandle;
  using Error = AuthoredOverlayFinalizeError;
  using Anim = CellAnimHandle;

  // The references are borrowed from the run, and a new host is built for each overlay because
  // token and deck belong to that overlay alone.
  ResolvedTerrainGrid& terrain;
  LoadCellRecalcState& state;
  LiveOverlayCells& live;
  const OverlayTypeRegistry& registry;
  AuthoredOverlayLoadHost& host;
  OverlayToken token;
  NativeOverlayMapShape shape;
  std::optional<std::int16_t> deck;  // the high-bridge deck found for the marked cell

  static std::expected<void, Error> lift(util::Result<void> done) {
    if (!done) return std::unexpected(Error::host(std::move(done).error()));
    return {};
  }
  std::expected<void, Error> recalc_cell(Cell cell) {
    // The outcome is discarded here, so a changed zone type has no further effect; only
    // wall_cleanup compares the zones.
    auto done = recalc_target(terrain, state, live, host, cell);
    if (!done) return std::unexpected(std::move(done).error());
    return {};
  }

  Cell cell(std::uint16_t x, std::uint16_t y) {
    // The unsigned coordinate is reread as signed, so 65535 becomes -1 before the numbering in
    // target is applied.
    return live.target(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  std::pair<std::uint16_t, std::uint16_t> coord(Cell c) {
    const auto [x, y] = live.coord_of(c);
    return {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
  }
  bool in_bounds(std::uint16_t x, std::uint16_t y) {
    // This tests the diamond, not the grid. cell() still returns a handle for a coordinate refused
    // here, real or detached.
    return shape.admits(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  std::uint8_t slope(Cell c) {
    // The dummy's slope is the byte at bits 40 to 47 of its cell word: the shift drops the lower
    // 40 bits and the cast keeps the next eight.
    if (c.detached()) return static_cast<std::uint8_t>(terrain.shared_cell_dummy.cell_word() >> 40);
    return terrain.cells[*c.index].slope_type;
  }
  std::int32_t identity(Cell c) { return live.read(c).identity; }
  std::uint8_t data(Cell c) { return live.read(c).state; }
  std::expected<void, Error> write_identity(Cell c, std::int32_t v) {
    live.write_identity(c, v);
    return {};
  }
  std::expected<void, Error> write_data(Cell c, std::uint8_t v) {
    live.write_state(c, v);
    return {};
  }
  std::expected<void, Error> recalc(Cell c) { return recalc_cell(c); }
  std::expected<void, Error> recalc_ordinary(Cell c) { return recalc_cell(c); }
  std::uint32_t scenario_init() { return 1; }
  // The argument is ignored because the deck was looked up for the cell being marked. A bridge
  // whose deck was not recovered is therefore not admitted.
  bool admits_authored_bridge_grade(Cell) { return deck.has_value(); }

  std::expected<void, Error> set_bridge_direction(Cell c, bridge_facts::BridgeStampFamily family,
                                                  std::uint8_t direction) {
    const auto identity =
        c.detached() ? cell_grid::NativeCellIdentity::dummy() : cell_grid::NativeCellIdentity::real(*c.index);
    // The deck goes into the terrain before any flag slot is applied, and it is recorded even when
    // the stamp below yields no slots.
    if (deck) {
      resolved_terrain::bridge_cells::set_authored_high_bridge_deck(terrain, identity,
                                                                    static_cast<std::uint16_t>(*deck));
    }
    const auto [x, y] = coord(c);
    const auto stamp = bridge_facts::BridgeFlagStamp::make(x, y, direction, true);
    const auto slots = stamp.slots();
    if (!slots) return {};
    using Slot = bridge_facts::BridgeStampSlot;
    // The slots run parallel to kBridgeStampSlots, so both must keep the same order. A slot
    // without a coordinate is still handed to the flag code, but gets no state.
    for (std::size_t s = 0; s < slots->size(); ++s) {
      const Slot slot = bridge_facts::kBridgeStampSlots[s];
      std::optional<std::pair<std::int32_t, std::int32_t>> at;
      if ((*slots)[s]) at.emplace((*slots)[s]->first, (*slots)[s]->second);
      const auto [real, index] =
          resolved_terrain::bridge_flags::apply_authored_bridge_flag_slot(terrain, identity, stamp, family, slot, at);
      if (!at) continue;
      if (slot == Slot::Anchor || slot == Slot::Forward1 || slot == Slot::Forward2 || slot == Slot::Opposite) {
        // The state goes to the cell the flag code resolved, or to the dummy if that was not a
        // real one. For a high bridge, the run later restores the state of the marked cell itself.
        live.write_state(real ? LiveCellHandle{index} : LiveCellHandle{}, bridge_facts::bridge_setter_state(direction));
      }
    }
    return {};
  }

  std::expected<bool, Error> wall_clear_to_build(Cell) { return true; }

  std::expected<void, Error> wall_cleanup(Cell c) {
    // The coordinate is fetched once, up front: the lookups below can stamp the dummy, which would
    // shift the centre if c were detached.
    const auto [x, y] = live.coord_of(c);
    const auto at = [&](std::int32_t dx, std::int32_t dy) {
      return live.cell_ref(static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy));
    };
    // The four neighbours come first and the cell itself last, which also fixes the order of the
    // dirty notices, recalculations and merges the host sees.
    static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 5> kVisit = {
        {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}}};
    for (const auto& [dx, dy] : kVisit) {
      const LiveCellRef ref = at(dx, dy);
      // Both notices go out before the wall test, so cells without a wall are published too.
      if (auto done = lift(host.publish_dirty(1, ref)); !done) return done;
      if (auto done = lift(host.publish_dirty(2, ref)); !done) return done;
      const FinalizedOverlayCell value = live.read(ref.handle);
      const auto overlay = value.overlay_id();
      const auto* flags = overlay ? registry.flags(*overlay) : nullptr;
      if (flags == nullptr || !flags->wall) continue;
      const auto same = [&](std::int32_t ndx, std::int32_t ndy) {
        // Walls connect only to the same overlay identity, not to other wall types. A neighbour
        // with no real cell is compared through the dummy's identity.
        return live.read(at(dx + ndx, dy + ndy).handle).identity == value.identity;
      };
      std::uint8_t mask = 0;
      if (same(0, -1)) mask |= 1;
      if (same(1, 0)) mask |= 2;
      if (same(0, 1)) mask |= 4;
      if (same(-1, 0)) mask |= 8;
      // The low four bits hold the connections and the high four are kept. A state of 0x20 with
      // matching neighbours at (1,0) and (0,1) gets mask 2 + 4 = 6 and becomes 0x26. It must be
      // stored before the recalculation, which reads it back.
      live.write_state(ref.handle, static_cast<std::uint8_t>((value.state & 0xF0) | mask));
      auto done = recalc_target(terrain, state, live, host, ref.handle);
      if (!done) return std::unexpected(std::move(done).error());
      // A detached cell has no outcome and so never asks for a merge.
      if (*done && (*done)->outcome.previous_zone_type != (*done)->outcome.zone_type) {
        if (auto merged = lift(host.merge_wall_zone(ref)); !merged) return merged;
      }
    }
    return {};
  }

  std::expected<void, Error> increment_wall_neighbor_count(Cell c) {
    // The count is raised before the host is told, and stays raised if the host fails.
    live.increment_authored_wall_count(c);
    return lift(host.observe_blocker_count_increment(live.cell_ref_of(c)));
  }
  std::expected<bool, Error> passable(Cell, std::uint8_t, bool) {
    // Returns an error naming the callback instead of an invented answer; the run passes on an
    // error that the mark returns.
    return std::unexpected(Error::unhosted_mark_callback("passable"));
  }
  std::expected<void, Error> merge_wall_zones(Cell) {
    return std::unexpected(Error::unhosted_mark_callback("merge_wall_zones"));
  }
  std::expected<Anim, Error> spawn_cell_anim(Cell c, std::string_view name, overlay_mark::MarkCoord at,
                                             overlay_mark::MarkCoord from) {
    // The name is only a view, so a host that needs it after the call has to copy the text.
    auto anim = host.spawn_cell_anim(token, CellAnimRequest{live.cell_ref_of(c), name, at, from}, terrain);
    if (!anim) return std::unexpected(Error::host(std::move(anim).error()));
    return *anim;
  }
  void tint_cell_anim(Anim anim, rules::tiberium_type::TiberiumTypeId type) { host.tint_cell_anim(anim, type); }
  Error tiberium_error(const rules::tiberium_type::TiberiumImageError& e) { return Error::tiberium(e); }
  std::uint32_t next_scenario_raw() { return host.next_scenario_raw(); }
};

std::uint32_t side_for(const NativeOverlayMapShape& shape) {
  // The largest playable coordinate is width + height - 1, so a sum of 512 still fits a 512 scan
  // with 511 as its last index. The 64-bit sum cannot wrap.
  return std::uint64_t{shape.width} + shape.height > 512 ? 1024 : 512;
}

}  // namespace

// --- The run -------------------------------------------------------------------

FinalizeResult<FinalizedOverlayPayload> AuthoredOverlayFinalizer::run(map_file::AuthoredOverlayPackReceipt receipt) && {
  const NativeOverlayMapShape shape = map_shape;
  // These are the limits recalc_cells uses. Without the check, a bad shape would get an empty cell
  // list and the final recalculation would be skipped silently.
  if (shape.width == 0 || shape.height == 0 || shape.width > 1024 || shape.height > 1024) {
    return std::unexpected(Error::invalid_map_shape(shape.width, shape.height));
  }
  auto [identities, data] = std::move(receipt).into_parts();
  LiveOverlayCells live = LiveOverlayCells::empty_for_terrain(terrain);
  const std::uint32_t side = side_for(shape);
  const auto lift = [](util::Result<void> done) -> FinalizeResult<void> {
    if (!done) return std::unexpected(Error::host(std::move(done).error()));
    return {};
  };

  // Whether the overlay of (x, y) takes part; none for an empty cell.
  const auto considered = [&](std::uint32_t x, std::uint32_t y) -> FinalizeResult<std::optional<std::uint8_t>> {
    const auto overlay = identities.read_byte(x, y);
    if (!overlay || *overlay == packed_overlay::kNoOverlay) return std::optional<std::uint8_t>{};
    const auto* flags = overlay_registry.flags(*overlay);
    // The type is resolved before the art, crate and diamond tests, so an unknown type ends the
    // run even outside the playable area.
    if (flags == nullptr) return std::unexpected(Error::malformed_overlay_type(*overlay));
    // An overlay without resolved art still takes part if it has a cell animation.
    if (!drawable_overlays.test(*overlay) && !flags->cell_anim) return std::optional<std::uint8_t>{};
    if (flags->crate && crates_by_rule) return std::optional<std::uint8_t>{};
    if (!shape.admits(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))) {
      return std::optional<std::uint8_t>{};
    }
    return overlay;
  };

  if (map_format >= 2 && identities.has_positive_length()) {
    // All high bridges are gathered before the first mark, so deck recovery sees the complete set
    // and the terrain as it was before marking.
    std::vector<resolved_terrain::bridge_cells::HighBridgeDeckStamp> stamps;
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        const auto overlay = identities.read_byte(x, y);
        if (!overlay || *overlay == packed_overlay::kNoOverlay) continue;
        const auto stamp = bridge_facts::high_bridge_stamp_for_overlay(*overlay);
        if (!stamp) continue;
        const auto taken = considered(x, y);
        // An error is passed over here because the marking pass asks the same question about the
        // same cell and returns it there.
        if (!taken || !*taken) continue;
        stamps.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), stamp->first, stamp->second});
      }
    }
    const auto resident = resolved_terrain::bridge_cells::resident_cell_lookup(terrain);
    const auto decks = resolved_terrain::bridge_cells::recover_authored_high_bridge_decks(
        terrain, stamps, [&](std::uint16_t x, std::uint16_t y) {
          // Cells outside the diamond are hidden from the recovery by answering null.
          return shape.admits(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) ? resident(x, y) : nullptr;
        });

    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        auto taken = considered(x, y);
        if (!taken) return std::unexpected(std::move(taken).error());
        if (!*taken) continue;
        const std::uint8_t overlay = **taken;
        const auto sx = static_cast<std::int16_t>(x);
        const auto sy = static_cast<std::int16_t>(y);
        const auto found = decks.find({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
        const std::optional<std::int16_t> deck =
            found == decks.end() ? std::nullopt : std::optional<std::int16_t>(found->second);
        const LiveCellRef ref = live.cell_ref(sx, sy);
        const bool high_bridge = bridge_facts::high_bridge_stamp_for_overlay(overlay).has_value();
        // A high bridge's own cell keeps the state it had before its mark.
        const std::uint8_t remembered = live.read(ref.handle).state;

        auto constructed =
            host.try_construct_overlay(overlay, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        if (!constructed) return std::unexpected(Error::host(std::move(constructed).error()));
        // An overlay the host declines is skipped without an error. This precedes the detached
        // test, so a missing cell is fatal only once an object exists for it.
        if (!*constructed) {
          if (high_bridge) live.write_state(live.target(sx, sy), remembered);
          continue;
        }
        const OverlayToken token = **constructed;
        if (ref.handle.detached()) {
          return std::unexpected(Error::constructed_unallocated_anchor(overlay, static_cast<std::uint16_t>(x),
                                                                       static_cast<std::uint16_t>(y)));
        }
        // The order is begin_mark, dirty notice 0, the mark, then one of the two finish calls.
        if (auto done = lift(host.begin_mark(token)); !done) return std::unexpected(std::move(done).error());
        if (auto done = lift(host.publish_dirty(0, ref)); !done) return std::unexpected(std::move(done).error());

        FinalizerMarkHost mark_host{terrain, recalc_state, live, overlay_registry, host, token, shape, deck};
        // The flags can be dereferenced because considered has already refused unregistered types.
        // The coordinate is the cell's centre at 256 units per cell: x = 3 gives 896.
        const overlay_mark::MarkRequest request{
            .tiberium_types = tiberium_types,
            .flags = *overlay_registry.flags(overlay),
            .registry = overlay_registry,
            .rx = static_cast<std::uint16_t>(x),
            .ry = static_cast<std::uint16_t>(y),
            .coord = {static_cast<std::int32_t>(x * 256 + 128), static_cast<std::int32_t>(y * 256 + 128), 0},
            .overlay_id = overlay,
        };
        auto marked = overlay_mark::mark_overlay(mark_host, request);
        if (!marked) return std::unexpected(std::move(marked).error());
        // A refused slope still completes its object and the run goes on, whereas a refused wall
        // ends the whole load.
        switch (*marked) {
          case overlay_mark::MarkOutcome::SlopeRefused:
            if (auto done = lift(host.finish_slope_survivor(token)); !done) {
              return std::unexpected(std::move(done).error());
            }
            break;
          case overlay_mark::MarkOutcome::Marked:
            if (auto done = lift(host.finish_common(token)); !done) return std::unexpected(std::move(done).error());
            break;
          case overlay_mark::MarkOutcome::WallRefused:
            return std::unexpected(
                Error::wall_refused(overlay, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)));
        }
        if (high_bridge) live.write_state(live.target(sx, sy), remembered);
      }
    }
  }

  // This must follow all marks: the pack's byte replaces whatever state they left, including wall
  // connections and bridge states, while identities stay. Detached cells are skipped so that the
  // shared dummy is not overwritten.
  if (map_format >= 2 && data.is_present()) {
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        const auto sx = static_cast<std::int16_t>(x);
        const auto sy = static_cast<std::int16_t>(y);
        if (!shape.admits(sx, sy)) continue;
        const LiveCellHandle cell = live.target(sx, sy);
        if (!cell.detached()) live.write_state(cell, data.byte_at(x, y));
      }
    }
  }

  // Deferred work runs after the state pack and before the final recalculation, and also when the
  // packs were not applied.
  if (auto done = lift(host.drain_deferred()); !done) return std::unexpected(std::move(done).error());

  // The diagonal order matters because each recalculation works on the same terrain and recalc
  // state as those before it. Unallocated cells pass through without effect.
  for (const auto& [x, y] : shape.recalc_cells()) {
    const LiveCellRef ref = live.cell_ref(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    auto done = recalc_target(terrain, recalc_state, live, host, ref.handle);
    if (!done) return std::unexpected(std::move(done).error());
  }
  return std::move(live).finish();
}

}  // namespace map::authored_overlay
