#pragma once

// The engine's single out-of-map dummy cell, shared by a match's grid and
// every handle taken from it. Every lookup that finds no cell writes the
// requested coordinate into it, so its contents depend on the order of all
// misses and reach the state hash.
//
// Parallel work runs in detached runs: for the length of one computation the
// thread keeps a private copy of the dummy's cell word, the computation's
// stamps go there, and the run reports whether it stamped, so the caller can
// redo that work serially in the engine's order. A run starts and ends on
// one thread.
//
// The cell word, raw_flags, overlay and neighbor_count change by atomic
// read-modify-write; the plain stores (set_overlay_fields,
// write_overlay_identity_state, write_smudge_identity_data, restore, adopt,
// map resize) happen only on the simulation thread while nothing runs in
// parallel.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "map/bridge_facts.h"
#include "map/cell_grid.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace map::resolved_terrain::native_cell {

using cell_grid::NativeCellIdentity;

// Cell word: bits 0-15 x of the last requested coordinate, 16-31 its y,
// 32-39 the dummy's level, 40-47 its slope type, 48-63 zero.
inline constexpr std::uint64_t kCoordBits = 0xFFFFFFFF;
inline constexpr std::uint32_t kLevelShift = 32;
inline constexpr std::uint32_t kSlopeShift = 40;
// Slope types the engine's slope table holds: 0 to 20.
inline constexpr std::uint8_t kMaxSlopeType = 20;
// raw_flags bits that survive a map resize.
inline constexpr std::uint32_t kResizeKeptFlags = 0xFF800000;

struct SharedCellDummyState {
  SharedCellDummyState();
  SharedCellDummyState(const SharedCellDummyState&) = delete;
  SharedCellDummyState& operator=(const SharedCellDummyState&) = delete;

  const std::uint64_t identity;  // tells detached runs which dummy they shadow
  std::atomic<std::uint64_t> cell{0};
  std::atomic<std::uint32_t> land_type{0};
  std::atomic<std::uint32_t> raw_flags{0};
  // 0 none, 1 Dummy, index + 2 for Real(index).
  std::atomic<std::uint64_t> native_anchor{0};
  // Bits 0-31 the overlay type index (-1 none), 32-39 the overlay's data.
  std::atomic<std::uint64_t> overlay{0xFFFFFFFF};
  // Bits 0-31 the smudge identity (-1 none), 32-39 its data.
  std::atomic<std::uint64_t> smudge{0xFFFFFFFF};
  std::atomic<std::int16_t> tube_index{-1};
  std::atomic<std::uint8_t> neighbor_count{0};
};

// The saved state of a dummy.
struct SavedSharedCellDummy {
  std::uint64_t cell = 0;
  std::int32_t land_type = 0;  // saved signed, as the engine's field
  std::uint32_t raw_flags = 0;
  std::optional<NativeCellIdentity> native_anchor;
  std::uint64_t overlay = 0xFFFFFFFF;
  std::uint64_t smudge = 0xFFFFFFFF;
  std::int16_t tube_index = -1;
  std::uint8_t neighbor_count = 0;

  friend bool operator==(const SavedSharedCellDummy&, const SavedSharedCellDummy&) = default;

  static constexpr std::string_view kSavedName = "SavedSharedCellDummy";
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
    v.field("land_type", land_type);
    v.field("raw_flags", raw_flags);
    v.field("native_anchor", native_anchor);
    v.field("overlay", overlay);
    v.field("smudge", smudge);
    v.field("tube_index", tube_index);
    v.field("neighbor_count", neighbor_count);
  }
};

// What a read of the dummy sees at once.
struct DummySnapshot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t bridge_flags = 0;  // raw_flags & 0x1180
  std::int8_t level = 0;
  std::uint8_t slope_type = 0;
  std::uint64_t cell = 0;
  friend bool operator==(const DummySnapshot&, const DummySnapshot&) = default;
};

enum class DummyRestoreError : std::uint8_t { AnchorNotAllocated = 0, InvalidLandType = 1, SlopeOutsideTable = 2 };
std::string_view message(DummyRestoreError error);

// The calling thread's shadow of one dummy's cell word during a detached run.
struct DetachedWord {
  std::uint64_t identity = 0;
  std::uint64_t word = 0;
  bool changed = false;  // a write produced a different word
  bool touched = false;  // any write
};

// A detached run of this thread; ending it (its destruction, also when the
// computation unwinds) puts back the slot's previous content, so an inner
// run leaves the outer run's shadow as it was.
class DetachedRun {
 public:
  explicit DetachedRun(std::optional<DetachedWord> previous) : previous_(previous) {}
  DetachedRun(const DetachedRun&) = delete;
  DetachedRun& operator=(const DetachedRun&) = delete;
  ~DetachedRun();

  bool stamped() const;
  bool touched() const;

 private:
  std::optional<DetachedWord> previous_;
};

template <class T>
struct DetachedOutcome {
  T value;
  bool stamped = false;
  bool touched = false;
};

// The engine's cell array lookup over a row-major list of `count` cells of
// a width x height map: the fast path y * width + x inside the rectangle
// (on maps up to 1024 a side), else the engine's numbering folds (x, y) (a
// row overrun lands in a later row); the candidate must be a stored cell the
// allocation mask, when given, marks. The grid's lookups and the build's
// plain cell list both resolve through it.
inline std::optional<std::size_t> native_fixed_cell_index(std::uint16_t width, std::uint16_t height, std::size_t count,
                                                          const std::vector<bool>* mask, std::int16_t x,
                                                          std::int16_t y) {
  // Past this side the fast path is off: the numbering folds every coordinate.
  constexpr std::int32_t kFastPathSide = 1024;
  std::uint64_t candidate = 0;
  if (x >= 0 && y >= 0 && x < width && y < height && width <= kFastPathSide && height <= kFastPathSide) {
    candidate = std::uint64_t(y) * width + std::uint64_t(x);
  } else {
    const auto folded = cell_grid::CellGrid::for_extent(width, height).canonical_coord(x, y);
    if (!folded || folded->first >= width || folded->second >= height) return std::nullopt;
    candidate = std::uint64_t{folded->second} * width + folded->first;
  }
  if (candidate >= count) return std::nullopt;
  if (mask != nullptr && (candidate >= mask->size() || !(*mask)[candidate])) return std::nullopt;
  return static_cast<std::size_t>(candidate);
}

// The engine's native bridge flag change of one stamp slot: only the bits of
// 0x1D80 take new values, ExtraDir6 changes nothing.
std::uint32_t retained_slot_flags(std::uint32_t flags, bridge_facts::BridgeStampSlot slot, bool set,
                                  std::uint8_t direction);

class SharedCellDummy {
 public:
  // A new dummy in its default state.
  SharedCellDummy();

  // Cell word bits 0-31 := (y << 16) | x; level and slope stay.
  void stamp_coord(std::int16_t x, std::int16_t y) const;
  std::uint64_t cell_word() const;
  // The requested coordinate, each component sign-extended from 16 bits.
  std::pair<std::int32_t, std::int32_t> requested_coord() const;
  DummySnapshot snapshot() const;

  std::uint32_t land_type() const { return state_->land_type.load(std::memory_order_relaxed); }
  std::uint32_t raw_flags() const { return state_->raw_flags.load(std::memory_order_relaxed); }
  std::uint8_t neighbor_count() const { return state_->neighbor_count.load(std::memory_order_relaxed); }
  std::int16_t raw_tube_index() const { return state_->tube_index.load(std::memory_order_relaxed); }
  std::uint32_t bridge_flags_0x1180() const { return raw_flags() & bridge_facts::kRealCellBridgeFlags; }
  std::uint32_t retained_bridge_flags() const { return raw_flags() & bridge_facts::kRetainedBridgeFlags; }
  std::optional<NativeCellIdentity> native_anchor() const;
  std::pair<std::int32_t, std::uint8_t> overlay_identity_state() const;
  std::uint64_t overlay_word() const { return state_->overlay.load(std::memory_order_relaxed); }
  // None for an identity below 0 or from 256.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> overlay_fields() const;
  std::pair<std::int32_t, std::uint8_t> smudge_identity_data() const;
  bool same_identity(const SharedCellDummy& other) const { return state_ == other.state_; }

  void set_overlay_fields(bool present, std::uint8_t identity, std::uint8_t state) const;
  void write_overlay_identity_state(std::uint32_t identity, std::uint8_t state) const;
  void write_overlay_identity(std::uint32_t identity) const;
  void write_overlay_state(std::uint8_t state) const;
  void write_smudge_identity_data(std::uint32_t identity, std::uint8_t data) const;
  // Adds or subtracts 1, wrapping at 8 bits.
  void adjust_neighbor_count(bool increment) const;
  // The dummy's side of a native bridge flag stamp: one atomic update in
  // which only the bits of 0x1D80 take new values.
  void apply_retained_bridge_flag_slot(bridge_facts::BridgeStampSlot slot, bool set, std::uint8_t direction) const;
  // A bridge gap opening (0xC00 set) or closing (0xC00 cleared, 0x400 set)
  // as one atomic update; the new flag word.
  std::uint32_t write_bridge_gap(bool gap) const;
  // Plain stores of the land type, level and slope (the level and slope by
  // the cell word rule) and the anchor, for the writers of the dummy.
  void set_land_type(std::uint32_t land_type) const;
  void set_level_and_slope(std::int8_t level, std::uint8_t slope_type) const;
  // The level byte of the cell word alone, by the cell word rule.
  void set_level(std::int8_t level) const;
  void set_raw_flags(std::uint32_t flags) const;
  void set_native_anchor(std::optional<NativeCellIdentity> anchor) const;
  void set_tube_index(std::int16_t tube_index) const;

  // A new dummy whose state copies this one's.
  SharedCellDummy fork_query_identity() const;

  // Starts a detached run on this thread.
  [[nodiscard]] DetachedRun detach() const;
  template <class F>
  auto detached(F&& computation) const {
    const DetachedRun run = detach();
    return computation();
  }
  // As detached, with whether the run changed the shadow.
  template <class F>
  auto detached_stamps(F&& computation) const {
    auto outcome = detached_touches(std::forward<F>(computation));
    return std::pair{std::move(outcome.value), outcome.stamped};
  }
  // As detached, with whether the run changed the shadow and whether any
  // write reached it.
  template <class F>
  auto detached_touches(F&& computation) const {
    using Result = std::invoke_result_t<F&>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    const DetachedRun run = detach();
    if constexpr (std::is_void_v<Result>) {
      computation();
      return DetachedOutcome<Value>{std::monostate{}, run.stamped(), run.touched()};
    } else {
      Value value = computation();
      return DetachedOutcome<Value>{std::move(value), run.stamped(), run.touched()};
    }
  }

  // "SharedCellDummy { state: SharedCellDummyState { cell: 0, ... } }", the
  // cell word read by the cell word rule.
  std::string debug() const;

  SavedSharedCellDummy saved_continuation() const;
  // Checks the anchor against the grid, the land type and the slope byte;
  // applies nothing unless every check passes.
  std::expected<void, DummyRestoreError> restore_saved_continuation(const SavedSharedCellDummy& saved,
                                                                    const grid::ResolvedTerrainGrid& grid) const;
  // Every field of the other dummy's state, this dummy's identity kept.
  void adopt_prepared_load_state(const SharedCellDummy& other) const;
  // The state for a new map: the upper nine flag bits survive.
  void reconstruct_for_map_resize() const;

 private:
  explicit SharedCellDummy(std::shared_ptr<SharedCellDummyState> state) : state_(std::move(state)) {}
  // The cell word rule: the thread's shadow during a detached run of this
  // dummy, else the shared word.
  std::uint64_t read_cell() const;
  void write_cell_bits(std::uint64_t mask, std::uint64_t bits) const;
  void apply_saved(const SavedSharedCellDummy& saved) const;

  std::shared_ptr<SharedCellDummyState> state_;
};

}  // namespace map::resolved_terrain::native_cell
