/*
 * Keeps two sparse per-cell tables: occupation bits with an infantry owner for ground and deck,
 * and a count of the buildings hiding each cell. An absent entry reads as zero, so clears and
 * decrements drop entries that become empty. Writes for the off-map cell go to one shared dummy
 * record outside the map. Building entry and exit turn a foundation and a profile into cells, clip
 * them to the 16-bit key range and the bounds, and then adjust the counts.
 */
#include "sim/occupancy/raw_occupation.h"

#include <algorithm>
#include <array>
#include <limits>

#include "util/native_x87/sqrt_approx.h"

namespace sim::occupancy {

namespace {

constexpr std::int64_t kLastCell = 65535;

bool is_word_layer(MovementLayer layer) { return layer == MovementLayer::Ground || layer == MovementLayer::Bridge; }

// Every layer but Ground selects the deck, here and in owner_of, so callers must rule out air and
// underground with is_word_layer first.
std::uint8_t& word_of(RawCellOccupation& record, MovementLayer layer) {
  return layer == MovementLayer::Ground ? record.ground : record.deck;
}
std::optional<InternedId>& owner_of(RawCellOccupation& record, MovementLayer layer) {
  return layer == MovementLayer::Ground ? record.ground_infantry_owner : record.deck_infantry_owner;
}

// Clears the bits and, without a quadrant bit left, the owner.
void clear_word(RawCellOccupation& record, MovementLayer layer, std::uint8_t mask) {
  std::uint8_t& word = word_of(record, layer);
  word = static_cast<std::uint8_t>(word & ~mask);
  // The centre bit does not hold the owner: clearing 0x04 from 0x05 leaves 0x01, which has no bit
  // of 0x1C, so the owner goes.
  if ((word & kQuadrantSpotBits) == 0) owner_of(record, layer).reset();
}

// The cell (x, y) when both coordinates lie in 0..65535 and inside the
// bounds when given.
std::optional<CellKey> kept_cell(std::int64_t x, std::int64_t y, const std::optional<CellBounds>& bounds) {
  // The test must precede the narrowing cast below, which would turn 65536 into cell 0.
  if (x < 0 || y < 0 || x > kLastCell || y > kLastCell) return std::nullopt;
  if (bounds && bounds->width != 0 && bounds->height != 0 && (x >= bounds->width || y >= bounds->height)) {
    return std::nullopt;
  }
  return CellKey{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
}

// Visits the filled slots in order, adding in 64 bits so an origin near the 32-bit limit cannot
// overflow. A repeated offset is visited, and so counted, twice.
template <class Visit>
void for_each_offset_cell(
    std::int32_t x, std::int32_t y,
    const std::array<std::optional<rules::object_type::OccupyOffset>, rules::object_type::kOccupySlots>& offsets,
    const std::optional<CellBounds>& bounds, Visit&& visit) {
  for (const auto& offset : offsets) {
    if (!offset) continue;
    if (const auto cell = kept_cell(std::int64_t{x} + offset->first, std::int64_t{y} + offset->second, bounds)) {
      visit(*cell);
    }
  }
}

}  // namespace

RawOccupant RawCellOccupationGrid::occupant_at(RawCell cell, MovementLayer layer) const {
  if (!is_word_layer(layer)) return {};
  const RawCellOccupation* record = cell.dummy ? &dummy_ : cells_.get(cell.x, cell.y);
  if (record == nullptr) return {};
  if (layer == MovementLayer::Ground) return {record->ground, record->ground_infantry_owner};
  return {record->deck, record->deck_infantry_owner};
}

void RawCellOccupationGrid::write_occupant(RawCell cell, MovementLayer layer, std::uint8_t mask,
                                           std::optional<InternedId> owner, bool set) {
  if (cell.dummy) {
    ++revision_;
    if (!is_word_layer(layer)) return;
    if (set) {
      word_of(dummy_, layer) |= mask;
      owner_of(dummy_, layer) = owner;
    } else {
      clear_word(dummy_, layer, mask);
    }
    return;
  }
  if (set) {
    // Returning here keeps a set without bits from creating an empty record or raising the
    // revision. A clear, by contrast, raises it even when the cell has no record.
    if (mask == 0 || !is_word_layer(layer)) return;
    ++revision_;
    RawCellOccupation& record = cells_.get_or_insert_with(cell.x, cell.y, [] { return RawCellOccupation{}; });
    word_of(record, layer) |= mask;
    // The last writer wins: a set without an owner also erases the one stored before.
    owner_of(record, layer) = owner;
    return;
  }
  ++revision_;
  clear_and_prune(cell.x, cell.y, layer, mask, true);
}

void RawCellOccupationGrid::clear_ground_at(std::uint16_t x, std::uint16_t y, std::uint8_t mask) {
  ++revision_;
  clear_and_prune(x, y, MovementLayer::Ground, mask, false);
}

void RawCellOccupationGrid::clear_deck(std::uint16_t x, std::uint16_t y, std::uint8_t mask) {
  ++revision_;
  clear_and_prune(x, y, MovementLayer::Bridge, mask, false);
}

void RawCellOccupationGrid::clear_and_prune(std::uint16_t x, std::uint16_t y, MovementLayer layer, std::uint8_t mask,
                                            bool owners) {
  RawCellOccupation* record = cells_.find_for_update(x, y);
  if (record == nullptr) return;
  if (is_word_layer(layer)) {
    if (owners) {
      clear_word(*record, layer, mask);
    } else {
      std::uint8_t& word = word_of(*record, layer);
      word = static_cast<std::uint8_t>(word & ~mask);
    }
  }
  // A record with both words zero stays while it still names an owner, which can happen after
  // clear_ground_at or clear_deck.
  if (record->is_empty()) cells_.remove(x, y);
}

// The revision is not carried over; the target keeps its own counter.
void RawCellOccupationGrid::sync_into(RawCellOccupationGrid& target) {
  cells_.sync_into(target.cells_);
  target.dummy_ = dummy_;
}

std::int32_t HiddenOccupationGrid::count(std::uint16_t x, std::uint16_t y) const {
  const std::uint32_t* stored = cells_.get(x, y);
  // Stored unsigned but read as signed, so 0xFFFFFFFF comes back as -1.
  return stored == nullptr ? 0 : static_cast<std::int32_t>(*stored);
}

void HiddenOccupationGrid::increment(std::uint16_t x, std::uint16_t y) {
  std::uint32_t* stored = cells_.find_for_update(x, y);
  if (stored == nullptr) {
    cells_.insert(x, y, 1);
    return;
  }
  *stored += 1;  // wraps like the stored 32-bit count
  if (*stored == 0) cells_.remove(x, y);
}

void HiddenOccupationGrid::decrement_guarded(std::uint16_t x, std::uint16_t y, bool guard) {
  const std::uint32_t* present = cells_.get(x, y);
  // Even without the guard an absent cell stays absent, so a decrement never creates an entry
  // below zero.
  if (present == nullptr) return;
  if (guard && static_cast<std::int32_t>(*present) <= 0) return;
  std::uint32_t* stored = cells_.find_for_update(x, y);
  *stored -= 1;
  if (*stored == 0) cells_.remove(x, y);
}

// The set makes a cell reached from several foundation cells count once per building. With height
// 4, n is 3 and foundation cell (5, 5) yields (5, 5), (4, 4) and (3, 3).
std::set<CellKey> hidden_diagonal_cells(std::int32_t x, std::int32_t y, const rules::foundation::Foundation& foundation,
                                        std::uint32_t occupy_height, std::optional<CellBounds> bounds) {
  // Height 0 must not wrap on the subtraction. Heights 0, 1 and 2 all end with n = 1, as does -1
  // passed in as unsigned, because the cast makes it negative again.
  const std::uint32_t less = occupy_height == 0 ? 0 : occupy_height - 1;
  const std::int64_t n = std::max<std::int64_t>(1, static_cast<std::int32_t>(less));
  std::set<CellKey> cells;
  for (const auto [dx, dy] : rules::foundation::cell_offsets(foundation)) {
    const std::int64_t cx = std::int64_t{x} + dx;
    const std::int64_t cy = std::int64_t{y} + dy;
    // Past this step both coordinates would have left 0..65535 below zero.
    const std::int64_t steps = std::min(n, std::max<std::int64_t>(0, std::min(cx, cy) + 1));
    for (std::int64_t i = 0; i < steps; ++i) {
      // A rejected cell does not end the walk, since a diagonal that starts beyond the far bounds
      // can still enter them.
      if (const auto cell = kept_cell(cx - i, cy - i, bounds)) cells.insert(*cell);
    }
  }
  return cells;
}

// The removed cells come last so that they can cancel counts this same call has just added. On an
// unhidden cell, +1 then -1 leaves nothing, while the reverse order would ignore the decrement and
// leave 1.
bool HiddenOccupationGrid::enter_building(std::int32_t x, std::int32_t y,
                                          const rules::foundation::Foundation& foundation,
                                          const rules::object_type::BuildingHiddenOccupancyProfile& profile,
                                          std::optional<CellBounds> bounds, bool guard) {
  if (!profile.can_hide_things) return false;
  for (const CellKey cell :
       hidden_diagonal_cells(x, y, foundation, static_cast<std::uint32_t>(profile.occupy_height), bounds)) {
    increment(cell.x, cell.y);
  }
  for_each_offset_cell(x, y, profile.add_occupy, bounds, [this](CellKey cell) { increment(cell.x, cell.y); });
  for_each_offset_cell(x, y, profile.remove_occupy, bounds,
                       [this, guard](CellKey cell) { decrement_guarded(cell.x, cell.y, guard); });
  return true;
}

// Needs the same origin, foundation, profile and bounds as the entry, or other cells are
// decremented. True means the profile hides things, not that a count changed.
bool HiddenOccupationGrid::exit_building(std::int32_t x, std::int32_t y,
                                         const rules::foundation::Foundation& foundation,
                                         const rules::object_type::BuildingHiddenOccupancyProfile& profile,
                                         std::optional<CellBounds> bounds, bool guard) {
  if (!profile.can_hide_things) return false;
  for (const CellKey cell :
       hidden_diagonal_cells(x, y, foundation, static_cast<std::uint32_t>(profile.occupy_height), bounds)) {
    decrement_guarded(cell.x, cell.y, guard);
  }
  for_each_offset_cell(x, y, profile.add_occupy, bounds,
                       [this, guard](CellKey cell) { decrement_guarded(cell.x, cell.y, guard); });
  return true;
}

std::vector<CellKey> entity_occupancy_cells(bool is_structure, std::int32_t x, std::int32_t y,
                                            const rules::foundation::Foundation& foundation) {
  std::vector<CellKey> cells;
  if (!is_structure) {
    if (const auto cell = kept_cell(x, y, std::nullopt)) cells.push_back(*cell);
    return cells;
  }
  for (const auto [dx, dy] : rules::foundation::cell_offsets(foundation)) {
    if (const auto cell = kept_cell(std::int64_t{x} + dx, std::int64_t{y} + dy, std::nullopt)) cells.push_back(*cell);
  }
  return cells;
}

bool footprint_contains_cell(bool is_structure, std::int32_t x, std::int32_t y,
                             const rules::foundation::Foundation& foundation, std::int32_t cx, std::int32_t cy) {
  const auto cells = entity_occupancy_cells(is_structure, x, y, foundation);
  // The keys widen to int for the comparison, so a cx of 65541 matches nothing instead of wrapping
  // to 5.
  return std::ranges::any_of(cells, [cx, cy](CellKey cell) { return cell.x == cx && cell.y == cy; });
}

std::uint8_t infantry_raw_occupation_mask(std::int32_t sx, std::int32_t sy) {
  // Masking as unsigned brings negative offsets into 0..255 too: -1 becomes 255.
  const std::int32_t ox = static_cast<std::int32_t>(static_cast<std::uint32_t>(sx) & 0xFF);
  const std::int32_t oy = static_cast<std::int32_t>(static_cast<std::uint32_t>(sy) & 0xFF);
  const std::array<std::int32_t, 2> from_centre = {ox - 128, oy - 128};
  if (util::native_x87::sqrt_approx_length(from_centre) < 60) return kCentreSpotBit;
  static constexpr std::array<std::uint8_t, 4> kQuadrant = {0x01, 0x04, 0x08, 0x10};
  // Offset 128 itself falls on the low side of either axis. For (200, 60) the distance from the
  // centre is about 99, x is high and y low, so index 1 gives 0x04.
  return kQuadrant[(oy > 128 ? 2 : 0) + (ox > 128 ? 1 : 0)];
}

}  // namespace sim::occupancy
