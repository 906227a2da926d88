#pragma once

// Movement components that the object record carries: a navigation target, a
// drive-track point, and for foot objects the queued path, the speed state
// and the path-following runtime.

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/components/timer.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace sim::components {

inline constexpr std::uint64_t kF64One = 0x3FF0000000000000;
inline constexpr std::uint64_t kF64PositiveInfinity = 0x7FF0000000000000;

// A grid that numbers its cells: the optional native index of a cell given
// as signed 16-bit coordinates.
template <class Grid>
concept CellIndexGrid = requires(const Grid& grid, std::int16_t x, std::int16_t y) {
  { grid.native_fixed_cell_index(x, y).has_value() } -> std::convertible_to<bool>;
  *grid.native_fixed_cell_index(x, y) == *grid.native_fixed_cell_index(x, y);
};

// The two kinds of navigation target.
struct NavCell {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  friend bool operator==(const NavCell&, const NavCell&) = default;
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
  }
};
struct NavObject {
  std::uint64_t id = 0;
  friend bool operator==(const NavObject&, const NavObject&) = default;
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};

// A navigation target: a cell or an entity.
struct NavTargetRef {
  using Cell = NavCell;
  using Object = NavObject;
  // The alternative index is the saved variant index.
  using Value = std::variant<Cell, Object>;
  Value value;

  static constexpr NavTargetRef cell(std::uint16_t rx, std::uint16_t ry) { return {Cell{rx, ry}}; }
  static constexpr NavTargetRef object(std::uint64_t id) { return {Object{id}}; }

  // Whether both would be the same object or cell pointer; without a grid
  // cells compare by coordinates.
  constexpr bool same_pointer(const NavTargetRef& other) const { return value == other.value; }
  // With a grid (null for none) two cells are the same when they resolve to
  // one cell index, or when neither resolves (off the map).
  template <CellIndexGrid Grid>
  bool same_pointer(const NavTargetRef& other, const Grid* grid) const {
    const auto* a = std::get_if<Cell>(&value);
    const auto* b = std::get_if<Cell>(&other.value);
    if (grid == nullptr || a == nullptr || b == nullptr) return same_pointer(other);
    const auto ia = grid->native_fixed_cell_index(static_cast<std::int16_t>(a->rx), static_cast<std::int16_t>(a->ry));
    const auto ib = grid->native_fixed_cell_index(static_cast<std::int16_t>(b->rx), static_cast<std::int16_t>(b->ry));
    if (ia.has_value() != ib.has_value()) return false;
    return !ia.has_value() || *ia == *ib;
  }

  friend bool operator==(const NavTargetRef&, const NavTargetRef&) = default;
};

// A drive-track point in leptons (256 per cell).
struct DriveCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  // The centre of the cell at height z.
  static constexpr DriveCoord cell(std::uint16_t rx, std::uint16_t ry, std::int32_t z) {
    return {static_cast<std::int32_t>(rx) * 256 + 128, static_cast<std::int32_t>(ry) * 256 + 128, z};
  }

  friend bool operator==(const DriveCoord&, const DriveCoord&) = default;

  static constexpr std::string_view kSavedName = "DriveCoord";
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
    v.field("z", z);
  }
};

// A foot object's queued path: one direction byte (0 to 7) per step, 255
// marking the end of the live path.
struct FootPathQueue {
  using CellXY = std::pair<std::int16_t, std::int16_t>;
  static constexpr std::uint8_t kEnd = 255;
  static constexpr std::size_t kMaxSteps = 24;
  // Cell offsets (x, y) by direction.
  static constexpr std::array<CellXY, 8> kDirectionOffsets = {
      {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

  std::vector<std::uint8_t> directions;
  // The index of the live head, the next step to take.
  std::uint16_t cursor = 0;
  std::optional<CellXY> reference_cell;

  // Replaces the queue with the first steps of a new path (each stored as its
  // low byte): 24, or the old live head (255 past the end) and 23.
  void install_directions(std::span<const std::int32_t> steps, bool keep_live_head);
  // Ends the live path at the cursor.
  void clear_live_head();
  // The cells the live path reaches from the start, without the start.
  std::vector<CellXY> remaining_cells_from(std::int16_t rx, std::int16_t ry) const;
  // Steps from the start through the words until one above 7, with 16-bit
  // wrapping, listing each cell reached.
  static std::vector<CellXY> walk_words(std::span<const std::uint8_t> words, std::int16_t rx, std::int16_t ry);

  friend bool operator==(const FootPathQueue&, const FootPathQueue&) = default;

  static constexpr std::string_view kSavedName = "FootPathQueue";
  template <class V>
  void fields(V& v) {
    v.field("directions", directions);
    v.field("cursor", cursor);
    v.field("reference_cell", reference_cell);
  }
};

// A foot object's speed: the applied fraction (0.0 to 1.0, a double kept as
// its bits), the crate multiplier and the speed modifiers.
class FootSpeedState {
 public:
  // 65536 at exactly 1.0, else floor(fraction × 65536) worked on the bits.
  std::uint32_t applied_fraction() const;
  // n ≤ 0 stores 0.0, otherwise min(n, 65536) / 65536 exactly.
  void set_speed_fraction(std::int32_t n);
  std::uint64_t native_applied_fraction() const { return applied_fraction_.bits(); }
  // A positive double's bits store the smaller of them and 1.0's; zero,
  // negatives and NaN store 0.0.
  void set_speed_fraction_native_bits(std::uint64_t bits);
  std::uint64_t crate_multiplier() const { return crate_multiplier_.bits(); }
  void set_crate_multiplier(util::native_x87::NativeF64Bits multiplier) { crate_multiplier_ = multiplier; }

  bool crush_slowdown = false;
  // While attached effects change the speed.
  bool attached = false;
  bool limpeted = false;

  friend bool operator==(const FootSpeedState&, const FootSpeedState&) = default;

  static constexpr std::string_view kSavedName = "FootSpeedState";
  template <class V>
  void fields(V& v) {
    v.field("applied_fraction", applied_fraction_);
    v.field("crate_multiplier", crate_multiplier_);
    v.field("crush_slowdown", crush_slowdown);
    v.field("attached", attached);
    v.field("limpeted", limpeted);
  }

 private:
  util::native_x87::NativeF64Bits applied_fraction_;
  util::native_x87::NativeF64Bits crate_multiplier_ = util::native_x87::NativeF64Bits::from_bits(kF64One);
};

// A foot object's path-following timers and counters.
struct FootPathRuntime {
  timer::CdTimer movement_timer;
  timer::CdTimer blocked_timer;
  bool path_blocked = false;
  std::uint32_t retries_left = 0;
  std::uint8_t scold_latch = 0;
  friend bool operator==(const FootPathRuntime&, const FootPathRuntime&) = default;

  static constexpr std::string_view kSavedName = "FootPathRuntime";
  template <class V>
  void fields(V& v) {
    v.field("movement_timer", movement_timer);
    v.field("blocked_timer", blocked_timer);
    v.field("path_blocked", path_blocked);
    v.field("retries_left", retries_left);
    v.field("scold_latch", scold_latch);
  }
};

}  // namespace sim::components

template <>
struct util::save_codec::VariantForm<sim::components::NavTargetRef::Value> {
  static constexpr std::string_view kName = "NavTargetRef";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Cell", VariantKind::Struct}, {"Object", VariantKind::Struct}}};
};

template <>
struct util::save_codec::ProxyForm<sim::components::NavTargetRef> {
  using Proxy = sim::components::NavTargetRef::Value;
  static const Proxy& to_proxy(const sim::components::NavTargetRef& target) { return target.value; }
  static void from_proxy(sim::components::NavTargetRef& target, Proxy&& value) { target.value = std::move(value); }
};
