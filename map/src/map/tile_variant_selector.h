#pragma once

// Which lettered variant of a tile a cell shows. The engine draws a table of
// 64 numbers (8 rows of 8, each 0 to 7) once per match load from the world's
// random generator and picks a cell's variant from the cell's position in
// its template; tiles with fewer than five variants use a fixed 4 x 4 table.
//
// The table lives in a slot shared by the cache and every selector taken
// from it. A slot is filled at most once, even under concurrent use, and
// never changes after; readers of a filled slot take no lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace map::tile_variant_selector {

using VariantTable = std::array<std::uint8_t, 64>;

inline constexpr std::array<std::uint8_t, 16> kFallbackTable = {0, 1, 2, 3, 3, 2, 1, 0, 2, 3, 0, 1, 1, 0, 3, 2};

// The retail generation: each entry drawn mod 8 and redrawn (at most 63
// times) while one of its eight wrapped neighbours already holds the value.
VariantTable generate_table(const std::function<std::uint32_t()>& draw);

// The variant a cell shows once the table is known.
std::uint8_t select_from_table(const VariantTable& table, std::int16_t x, std::int16_t y, std::uint8_t sub_tile,
                               std::int32_t template_width, std::int32_t template_height, std::uint8_t variant_count);

class TableSlot {
 public:
  std::optional<VariantTable> table() const;
  // Fills an empty slot from make(); true when this call filled it.
  template <class Make>
  bool fill_once(Make&& make) {
    if (filled_.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(fill_lock_);
    if (filled_.load(std::memory_order_relaxed)) return false;
    table_ = make();
    filled_.store(true, std::memory_order_release);
    return true;
  }

 private:
  std::atomic<bool> filled_{false};
  std::mutex fill_lock_;
  VariantTable table_{};
};

class TileVariantSelector {
 public:
  explicit TileVariantSelector(std::shared_ptr<const TableSlot> slot) : slot_(std::move(slot)) {}

  // None while the slot is empty (no draws are made).
  std::optional<std::uint8_t> select_initialized_variant(std::int16_t x, std::int16_t y, std::uint8_t sub_tile,
                                                         std::int32_t template_width, std::int32_t template_height,
                                                         std::uint8_t variant_count) const;
  // "TileVariantSelector { table8: ... }"
  std::string debug() const;

 private:
  std::shared_ptr<const TableSlot> slot_;
};

class TileVariantSelectorCache;

// One map load's selections; the draw is the world's random generator.
class TileVariantSelectionContext {
 public:
  // Fills the slot if it is empty, then selects.
  std::uint8_t select_variant(std::int16_t x, std::int16_t y, std::uint8_t sub_tile, std::int32_t template_width,
                              std::int32_t template_height, std::uint8_t variant_count);

  std::uint64_t raw_draw_count() const { return raw_draw_count_; }
  bool generated_table() const { return generated_table_; }
  std::uint64_t map_fill_scenario_advance_count() const { return map_fill_scenario_advance_count_; }
  // A water-filled map cell drawn from the scenario fill generator.
  void count_map_fill_scenario_advance() { ++map_fill_scenario_advance_count_; }

 private:
  friend class TileVariantSelectorCache;
  TileVariantSelectionContext(std::shared_ptr<TableSlot> slot, std::function<std::uint32_t()> draw)
      : slot_(std::move(slot)), draw_(std::move(draw)) {}

  std::shared_ptr<TableSlot> slot_;  // the cache's slot
  std::function<std::uint32_t()> draw_;
  std::uint64_t map_fill_scenario_advance_count_ = 0;
  std::uint64_t raw_draw_count_ = 0;
  bool generated_table_ = false;
};

class SelectorCommitError {
 public:
  enum class Kind : std::uint8_t { Diverged, ChangedDuringCommit };
  explicit SelectorCommitError(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  std::string_view message() const;
  friend bool operator==(const SelectorCommitError&, const SelectorCommitError&) = default;

 private:
  Kind kind_;
};

// The owner of one match load's slot.
class TileVariantSelectorCache {
 public:
  TileVariantSelectorCache() : slot_(std::make_shared<TableSlot>()) {}

  TileVariantSelectionContext begin_load(std::function<std::uint32_t()> draw) {
    return TileVariantSelectionContext(slot_, std::move(draw));
  }
  bool is_initialized() const { return slot_->table().has_value(); }
  TileVariantSelector selector() const { return TileVariantSelector(slot_); }
  // A cache of its own slot: empty, or filled with a copy of this table.
  TileVariantSelectorCache detached() const;
  // Takes the table of a saved game's prepared slot into this one.
  std::expected<void, SelectorCommitError> adopt_prepared(const TileVariantSelectorCache& prepared);

 private:
  std::shared_ptr<TableSlot> slot_;
};

}  // namespace map::tile_variant_selector
