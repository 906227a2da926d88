/*
 * Implements the dummy cell's packed state and the thread's shadow of it. Coordinate, level and
 * slope share one 64-bit word, and read_cell and write_cell_bits divert to the shadow while this
 * thread has a run open on the same dummy. The other fields have no shadow, so writes to them
 * reach the shared state even inside a run. saved_continuation and apply_saved are the copy path
 * beneath forking, restoring and adopting. Methods are const because they change state behind a
 * shared pointer, so copies of a handle act on one dummy. Relaxed ordering keeps each atomic whole
 * but promises no order between fields.
 */
#include "map/resolved_terrain/native_cell.h"

#include <fmt/format.h>

#include "map/resolved_terrain/grid.h"
#include "rules/terrain_rules.h"
#include "util/synced.h"

namespace map::resolved_terrain::native_cell {

namespace {

// One slot per thread, empty outside a run. Nested runs do not stack here; each DetachedRun object
// carries the content it displaced.
constinit thread_local std::optional<DetachedWord> detached_cell;

constexpr auto kRelaxed = std::memory_order_relaxed;

// Packs an optional anchor into one integer so that it can be stored atomically. The offset of 2
// keeps index 0 apart from the two reserved values: Real(0) becomes 2 and Real(5) becomes 7.
// anchor_of is the inverse.
std::uint64_t anchor_word(std::optional<NativeCellIdentity> anchor) {
  if (!anchor) return 0;
  if (const auto index = anchor->real_index()) return *index + 2;
  return 1;
}

std::optional<NativeCellIdentity> anchor_of(std::uint64_t word) {
  if (word == 0) return std::nullopt;
  if (word == 1) return NativeCellIdentity::dummy();
  return NativeCellIdentity::real(word - 2);
}

std::uint32_t low32(std::uint64_t word) { return static_cast<std::uint32_t>(word); }
std::uint8_t byte_at(std::uint64_t word, std::uint32_t shift) { return static_cast<std::uint8_t>(word >> shift); }

// Replaces the masked bits of an atomic word, keeping any other bits another
// thread wrote meanwhile.
template <class T, class F>
void update_bits(std::atomic<T>& word, T mask, F&& next) {
  T current = word.load(kRelaxed);
  // A failed exchange reloads current, so next runs again on the fresh value. It may therefore be
  // called several times and must have no side effects.
  while (!word.compare_exchange_weak(current, static_cast<T>((current & ~mask) | (next(current) & mask)), kRelaxed)) {
  }
}

}  // namespace

// A pure function of the old flags, which lets apply_retained_bridge_flag_slot repeat it when its
// atomic update has to retry.
std::uint32_t retained_slot_flags(std::uint32_t f, bridge_facts::BridgeStampSlot slot, bool set,
                                  std::uint8_t direction) {
  using bridge_facts::BridgeStampSlot;
  // The axis flag is added for direction 0 alone, and the Forward3 and ExtraDir6 cases do not use
  // it.
  const std::uint32_t d = direction == 0 ? bridge_facts::kAxisFlag : 0;
  switch (slot) {
    case BridgeStampSlot::Anchor:
      // From 0 with a nonzero direction, setting gives 0x1180, and clearing that again gives
      // 0x400.
      return set ? ((f | 0x1180) & ~std::uint32_t{0xC00}) | d : (f & ~std::uint32_t{0x1D80}) | 0x400 | d;
    case BridgeStampSlot::Forward1:
    case BridgeStampSlot::Forward2:
      // Unlike the anchor, these slots leave bit 0x80 as it was: clearing 0x1180 with a nonzero
      // direction gives 0x480.
      return set ? ((f | 0x1100) & ~std::uint32_t{0xC00}) | d : (f & ~std::uint32_t{0x1D00}) | 0x400 | d;
    case BridgeStampSlot::Forward3:
      return set ? f | 0x1000 : f & ~std::uint32_t{0x1000};
    case BridgeStampSlot::Opposite:
      // Setting this slot removes 0x1000 where the anchor and the first two forward slots add it:
      // 0x1400 with a nonzero direction becomes 0x100.
      return set ? (((f & ~std::uint32_t{0x1000}) | 0x100) & ~std::uint32_t{0xC00}) | d
                 : (f & ~std::uint32_t{0x1D00}) | 0x400 | d;
    case BridgeStampSlot::ExtraDir6:
      return f;
  }
  return f;
}

SharedCellDummyState::SharedCellDummyState() : identity(util::synced::next_id()) {}

std::string_view message(DummyRestoreError error) {
  switch (error) {
    case DummyRestoreError::AnchorNotAllocated:
      return "fallback Cell anchor is not allocated";
    case DummyRestoreError::InvalidLandType:
      return "fallback Cell LandType is invalid";
    case DummyRestoreError::SlopeOutsideTable:
      return "fallback Cell slope is outside the native table";
  }
  // Reached only by a value outside the enumerators, and then the text is empty.
  return {};
}

// Drops this run's shadow without merging it into the shared word. Nested runs must end in reverse
// order, or the slot would get back the wrong content.
DetachedRun::~DetachedRun() { detached_cell = previous_; }

// Looks at the thread's slot, not at this object, so it has to be asked on the run's own thread
// and while no inner run is open.
bool DetachedRun::stamped() const { return detached_cell && detached_cell->changed; }
bool DetachedRun::touched() const { return detached_cell && detached_cell->touched; }

SharedCellDummy::SharedCellDummy() : state_(std::make_shared<SharedCellDummyState>()) {}

std::uint64_t SharedCellDummy::read_cell() const {
  // The identity check lets other dummies used during the run keep reading their own shared words.
  if (detached_cell && detached_cell->identity == state_->identity) return detached_cell->word;
  return state_->cell.load(kRelaxed);
}

void SharedCellDummy::write_cell_bits(std::uint64_t mask, std::uint64_t bits) const {
  if (detached_cell && detached_cell->identity == state_->identity) {
    const std::uint64_t next = (detached_cell->word & ~mask) | (bits & mask);
    // Set only when the word differs, and never reset, so moving to another coordinate and back
    // still counts as a change. Stamping the coordinate already held sets touched alone.
    if (next != detached_cell->word) detached_cell->changed = true;
    detached_cell->touched = true;
    detached_cell->word = next;
    return;
  }
  update_bits<std::uint64_t>(state_->cell, mask, [bits](std::uint64_t) { return bits; });
}

void SharedCellDummy::stamp_coord(std::int16_t x, std::int16_t y) const {
  // Going through 16-bit unsigned values keeps a negative x from spreading into the y bits: (-1,
  // 2) becomes 0x0002FFFF, and requested_coord turns it back into (-1, 2).
  const std::uint64_t coord = (std::uint64_t{static_cast<std::uint16_t>(y)} << 16) | static_cast<std::uint16_t>(x);
  write_cell_bits(kCoordBits, coord);
}

std::uint64_t SharedCellDummy::cell_word() const { return read_cell(); }

std::pair<std::int32_t, std::int32_t> SharedCellDummy::requested_coord() const {
  const std::uint64_t word = read_cell();
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(word)),
          static_cast<std::int16_t>(static_cast<std::uint16_t>(word >> 16))};
}

DummySnapshot SharedCellDummy::snapshot() const {
  const std::uint64_t word = read_cell();
  const auto [x, y] = requested_coord();
  return DummySnapshot{
      x,   y, bridge_flags_0x1180(), static_cast<std::int8_t>(byte_at(word, kLevelShift)), byte_at(word, kSlopeShift),
      word};
}

std::optional<NativeCellIdentity> SharedCellDummy::native_anchor() const {
  return anchor_of(state_->native_anchor.load(kRelaxed));
}

std::pair<std::int32_t, std::uint8_t> SharedCellDummy::overlay_identity_state() const {
  const std::uint64_t word = state_->overlay.load(kRelaxed);
  // The signed cast turns the stored 0xFFFFFFFF into -1, which stands for no overlay.
  return {static_cast<std::int32_t>(low32(word)), byte_at(word, 32)};
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> SharedCellDummy::overlay_fields() const {
  const auto [identity, state] = overlay_identity_state();
  if (identity < 0 || identity >= 256) return std::nullopt;
  return std::pair{static_cast<std::uint8_t>(identity), state};
}

std::pair<std::int32_t, std::uint8_t> SharedCellDummy::smudge_identity_data() const {
  const std::uint64_t word = state_->smudge.load(kRelaxed);
  return {static_cast<std::int32_t>(low32(word)), byte_at(word, 32)};
}

void SharedCellDummy::set_overlay_fields(bool present, std::uint8_t identity, std::uint8_t state) const {
  // The state byte is stored even when no overlay is present.
  write_overlay_identity_state(present ? identity : 0xFFFFFFFF, state);
}

void SharedCellDummy::write_overlay_identity_state(std::uint32_t identity, std::uint8_t state) const {
  // Replaces the whole word, so a single-field update made by another thread at the same moment
  // could be lost. The two writers below change one part and keep the other.
  state_->overlay.store((std::uint64_t{state} << 32) | identity, kRelaxed);
}

void SharedCellDummy::write_overlay_identity(std::uint32_t identity) const {
  update_bits<std::uint64_t>(state_->overlay, 0xFFFFFFFF, [identity](std::uint64_t) { return identity; });
}

void SharedCellDummy::write_overlay_state(std::uint8_t state) const {
  update_bits<std::uint64_t>(state_->overlay, std::uint64_t{0xFF} << 32,
                             [state](std::uint64_t) { return std::uint64_t{state} << 32; });
}

void SharedCellDummy::write_smudge_identity_data(std::uint32_t identity, std::uint8_t data) const {
  state_->smudge.store((std::uint64_t{data} << 32) | identity, kRelaxed);
}

void SharedCellDummy::adjust_neighbor_count(bool increment) const {
  if (increment) {
    state_->neighbor_count.fetch_add(1, kRelaxed);
  } else {
    state_->neighbor_count.fetch_sub(1, kRelaxed);
  }
}

void SharedCellDummy::apply_retained_bridge_flag_slot(bridge_facts::BridgeStampSlot slot, bool set,
                                                      std::uint8_t direction) const {
  // The new flags are worked out from the value being replaced on every attempt, so a concurrent
  // flag change is not overwritten with a stale result.
  update_bits<std::uint32_t>(state_->raw_flags, bridge_facts::kRetainedBridgeFlags,
                             [&](std::uint32_t flags) { return retained_slot_flags(flags, slot, set, direction); });
}

std::uint32_t SharedCellDummy::write_bridge_gap(bool gap) const {
  std::uint32_t current = state_->raw_flags.load(kRelaxed);
  std::uint32_t next = 0;
  do {
    // Opening turns 0x1180 into 0x1D80, and closing turns that into 0x1580: 0x800 goes and 0x400
    // stays.
    next = gap ? current | 0xC00 : (current & ~std::uint32_t{0xC00}) | 0x400;
  } while (!state_->raw_flags.compare_exchange_weak(current, next, kRelaxed));
  // Returns the value this call installed. A fresh load could already contain another thread's
  // change.
  return next;
}

void SharedCellDummy::set_land_type(std::uint32_t land_type) const { state_->land_type.store(land_type, kRelaxed); }

void SharedCellDummy::set_level_and_slope(std::int8_t level, std::uint8_t slope_type) const {
  const std::uint64_t bits =
      (std::uint64_t{static_cast<std::uint8_t>(level)} << kLevelShift) | (std::uint64_t{slope_type} << kSlopeShift);
  write_cell_bits((std::uint64_t{0xFF} << kLevelShift) | (std::uint64_t{0xFF} << kSlopeShift), bits);
}

void SharedCellDummy::set_level(std::int8_t level) const {
  write_cell_bits(std::uint64_t{0xFF} << kLevelShift, std::uint64_t{static_cast<std::uint8_t>(level)} << kLevelShift);
}

void SharedCellDummy::set_raw_flags(std::uint32_t flags) const { state_->raw_flags.store(flags, kRelaxed); }

void SharedCellDummy::set_native_anchor(std::optional<NativeCellIdentity> anchor) const {
  state_->native_anchor.store(anchor_word(anchor), kRelaxed);
}

void SharedCellDummy::set_tube_index(std::int16_t tube_index) const { state_->tube_index.store(tube_index, kRelaxed); }

SharedCellDummy SharedCellDummy::fork_query_identity() const {
  SharedCellDummy fork(std::make_shared<SharedCellDummyState>());
  // The copy is read by the cell word rule, so a fork made during a run starts from the shadow.
  // The fork has its own identity, so its later writes bypass that shadow.
  fork.apply_saved(saved_continuation());
  return fork;
}

DetachedRun SharedCellDummy::detach() const {
  std::optional<DetachedWord> previous = detached_cell;
  // Starts from the shared word with both flags off, so a nested run neither sees the outer run's
  // stamps nor adds to its report.
  detached_cell = DetachedWord{state_->identity, state_->cell.load(kRelaxed), false, false};
  return DetachedRun(previous);
}

std::string SharedCellDummy::debug() const {
  const SavedSharedCellDummy s = saved_continuation();
  return fmt::format(
      "SharedCellDummy {{ state: SharedCellDummyState {{ cell: {}, land_type: {}, raw_flags: {}, native_anchor: {}, "
      "overlay: {}, smudge: {}, tube_index: {}, neighbor_count: {} }} }}",
      s.cell, s.land_type, s.raw_flags, s.native_anchor ? "Some(" + s.native_anchor->debug() + ")" : "None", s.overlay,
      s.smudge, s.tube_index, s.neighbor_count);
}

SavedSharedCellDummy SharedCellDummy::saved_continuation() const {
  // The fields are loaded one by one, so they belong to one moment only while no other thread is
  // writing.
  return SavedSharedCellDummy{read_cell(),
                              static_cast<std::int32_t>(land_type()),
                              raw_flags(),
                              native_anchor(),
                              state_->overlay.load(kRelaxed),
                              state_->smudge.load(kRelaxed),
                              raw_tube_index(),
                              neighbor_count()};
}

void SharedCellDummy::apply_saved(const SavedSharedCellDummy& saved) const {
  state_->land_type.store(static_cast<std::uint32_t>(saved.land_type), kRelaxed);
  // The full mask replaces all 64 bits, and during a run of this dummy they land in the shadow.
  write_cell_bits(~std::uint64_t{0}, saved.cell);
  state_->overlay.store(saved.overlay, kRelaxed);
  state_->smudge.store(saved.smudge, kRelaxed);
  state_->raw_flags.store(saved.raw_flags, kRelaxed);
  set_native_anchor(saved.native_anchor);
  state_->neighbor_count.store(saved.neighbor_count, kRelaxed);
  state_->tube_index.store(saved.tube_index, kRelaxed);
}

std::expected<void, DummyRestoreError> SharedCellDummy::restore_saved_continuation(
    const SavedSharedCellDummy& saved, const grid::ResolvedTerrainGrid& grid) const {
  // Only a real anchor needs the grid; no anchor and the dummy anchor pass unchecked.
  if (saved.native_anchor) {
    if (const auto index = saved.native_anchor->real_index()) {
      const auto* cell = *index < grid.cells.len() ? grid.cells.before_recalc(*index) : nullptr;
      // The position is rebuilt from the cell's own coordinates, not taken from the index, and the
      // 64-bit product cannot overflow. The bounds are tested first so that a bad rx cannot land
      // on another row.
      const bool allocated = cell != nullptr && cell->rx < grid.width && cell->ry < grid.height &&
                             grid.native_candidate_is_cell(std::uint64_t{cell->ry} * grid.width + cell->rx);
      if (!allocated) return std::unexpected(DummyRestoreError::AnchorNotAllocated);
    }
  }
  // The range is tested before narrowing, since 256 would otherwise turn into 0 and be looked up
  // as a different land type.
  if (saved.land_type < 0 || saved.land_type > 255 ||
      !rules::terrain_rules::land_type_from_index(static_cast<std::uint8_t>(saved.land_type))) {
    return std::unexpected(DummyRestoreError::InvalidLandType);
  }
  // Slope 20 is the last one accepted; 21 is refused.
  if (byte_at(saved.cell, kSlopeShift) > kMaxSlopeType) return std::unexpected(DummyRestoreError::SlopeOutsideTable);
  apply_saved(saved);
  return {};
}

void SharedCellDummy::adopt_prepared_load_state(const SharedCellDummy& other) const {
  // Two handles to one state have nothing to copy.
  if (same_identity(other)) return;
  apply_saved(other.saved_continuation());
}

void SharedCellDummy::reconstruct_for_map_resize() const {
  write_cell_bits(~std::uint64_t{0}, 0);
  state_->land_type.store(0, kRelaxed);
  // Masks the existing flags instead of storing a constant: 0x00801180 becomes 0x00800000.
  state_->raw_flags.fetch_and(kResizeKeptFlags, kRelaxed);
  state_->native_anchor.store(0, kRelaxed);
  state_->tube_index.store(-1, kRelaxed);
  state_->neighbor_count.store(0, kRelaxed);
  // The low half reads back as -1, for none, and the data byte above it becomes 0. The smudge word
  // follows the same pattern.
  state_->overlay.store(0xFFFFFFFF, kRelaxed);
  state_->smudge.store(0xFFFFFFFF, kRelaxed);
}

}  // namespace map::resolved_terrain::native_cell
