/*
 * Builds the 64-entry variant table and turns a cell's position into a variant number. A selection
 * context fills the shared slot on its first selection, drawing from the generator it was given;
 * later selections reuse that table. Plain selectors read the slot and never fill it. Detaching
 * copies the table into a new slot, and adopting compares or fills, so a table once set is never
 * replaced.
 */
#include "map/tile_variant_selector.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace map::tile_variant_selector {

namespace {

// Steps in the flat index, wrapping modulo 64 and not per row: the right neighbour of entry 7 is
// entry 8.
constexpr std::array<int, 8> kNeighbourSteps = {-9, -8, -7, -1, 1, 7, 8, 9};
constexpr int kMaxRedraws = 63;

}  // namespace

VariantTable generate_table(const std::function<std::uint32_t()>& draw) {
  std::array<int, 64> entries;
  // Marks entries not yet drawn; -1 can never equal a value of 0 to 7.
  entries.fill(-1);
  const auto conflicts = [&entries](int index, int value) {
    for (const int step : kNeighbourSteps) {
      // Adding 64 keeps the remainder non-negative: index 0 with step -9 gives 55.
      if (entries[static_cast<std::size_t>((index + step + 64) % 64)] == value) return true;
    }
    return false;
  };
  for (int i = 0; i < 64; ++i) {
    int value = static_cast<int>(draw() & 7);
    // Eight neighbours can hold all eight values, so the limit is what ends the loop; the last
    // draw is then kept despite the conflict. An entry uses 1 to 64 draws, and their number
    // decides where the generator stands afterwards.
    for (int redraws = 0; redraws < kMaxRedraws && conflicts(i, value); ++redraws) {
      value = static_cast<int>(draw() & 7);
    }
    entries[static_cast<std::size_t>(i)] = value;
  }
  VariantTable table;
  for (std::size_t i = 0; i < 64; ++i) table[i] = static_cast<std::uint8_t>(entries[i]);
  return table;
}

// Sub-tile 0 uses its own coordinates undivided; other sub-tiles step back to the template's
// origin and divide by its size. At (9, 5), sub-tile 3 of a 2 x 2 template has origin (8, 4) and
// gives (4, 2); with 3 variants that reads fallback entry 8, value 2, so variant 2.
std::uint8_t select_from_table(const VariantTable& table, std::int16_t x, std::int16_t y, std::uint8_t sub_tile,
                               std::int32_t template_width, std::int32_t template_height, std::uint8_t variant_count) {
  if (template_width <= 0 || template_height <= 0 || variant_count == 0) return 0;
  std::int32_t cx = x;
  std::int32_t cy = y;
  if (sub_tile != 0) {
    // The offsets are taken as 16-bit values; the divisions truncate.
    const auto column =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(x) - sub_tile % template_width));
    const auto row =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(y) - sub_tile / template_width));
    cx = column / template_width;
    cy = row / template_height;
  }
  // Unsigned conversion makes the masks wrap negative positions into the table: -1 & 7 is 7.
  const auto ux = static_cast<std::uint32_t>(cx);
  const auto uy = static_cast<std::uint32_t>(cy);
  const std::uint8_t value =
      variant_count >= 5 ? table[(ux & 7) + 8 * (uy & 7)] : kFallbackTable[(ux & 3) + 4 * (uy & 3)];
  return static_cast<std::uint8_t>(value % variant_count);
}

std::optional<VariantTable> TableSlot::table() const {
  // Pairs with the release store in fill_once, so a reader that sees the flag also sees the whole
  // table.
  if (!filled_.load(std::memory_order_acquire)) return std::nullopt;
  return table_;
}

std::optional<std::uint8_t> TileVariantSelector::select_initialized_variant(std::int16_t x, std::int16_t y,
                                                                            std::uint8_t sub_tile,
                                                                            std::int32_t template_width,
                                                                            std::int32_t template_height,
                                                                            std::uint8_t variant_count) const {
  const auto table = slot_->table();
  if (!table) return std::nullopt;
  return select_from_table(*table, x, y, sub_tile, template_width, template_height, variant_count);
}

std::string TileVariantSelector::debug() const {
  const auto table = slot_->table();
  if (!table) return "TileVariantSelector { table8: None }";
  return fmt::format("TileVariantSelector {{ table8: Some([{}]) }}", fmt::join(*table, ", "));
}

std::uint8_t TileVariantSelectionContext::select_variant(std::int16_t x, std::int16_t y, std::uint8_t sub_tile,
                                                         std::int32_t template_width, std::int32_t template_height,
                                                         std::uint8_t variant_count) {
  TableSlot& slot = *slot_;
  // The draws run under the slot's lock, so the draw function must not fill the same slot. If
  // another context filled it first, nothing is drawn and generated_table_ stays false. Either way
  // the slot is full afterwards, which makes the dereference below valid.
  if (slot.fill_once([this] {
        return generate_table([this] {
          ++raw_draw_count_;
          return draw_();
        });
      })) {
    generated_table_ = true;
  }
  return select_from_table(*slot.table(), x, y, sub_tile, template_width, template_height, variant_count);
}

std::string_view SelectorCommitError::message() const {
  switch (kind_) {
    case Kind::Diverged:
      return "terrain selector diverged after saved-load preparation";
    case Kind::ChangedDuringCommit:
      return "terrain selector changed during saved-load commit";
  }
  return {};
}

TileVariantSelectorCache TileVariantSelectorCache::detached() const {
  TileVariantSelectorCache copy;
  // The copy has a slot of its own, so filling either one later does not affect the other.
  if (const auto table = slot_->table()) copy.slot_->fill_once([&] { return *table; });
  return copy;
}

// Succeeds when both slots are empty, when both tables are equal, or when the empty live slot
// takes the prepared table. Selectors already handed out see the adopted table, since the slot
// itself stays.
std::expected<void, SelectorCommitError> TileVariantSelectorCache::adopt_prepared(
    const TileVariantSelectorCache& prepared) {
  const auto prepared_table = prepared.slot_->table();
  const auto live_table = slot_->table();
  if (!prepared_table) {
    if (!live_table) return {};
    return std::unexpected(SelectorCommitError(SelectorCommitError::Kind::Diverged));
  }
  if (!live_table) {
    // Fails if another thread filled the slot after live_table was read; that table is kept.
    if (slot_->fill_once([&] { return *prepared_table; })) return {};
    return std::unexpected(SelectorCommitError(SelectorCommitError::Kind::ChangedDuringCommit));
  }
  if (*live_table == *prepared_table) return {};
  return std::unexpected(SelectorCommitError(SelectorCommitError::Kind::Diverged));
}

}  // namespace map::tile_variant_selector
