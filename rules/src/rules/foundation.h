#pragma once

// A building's foundation: a stock size, a custom cell list, or a custom
// foundation that the rules rejected.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::foundation {

// Cell offsets (x, y).
using FoundationPoint = std::pair<std::int16_t, std::int16_t>;

// The outline's end marker.
inline constexpr FoundationPoint kOutlineEnd{32767, 32767};
// Stock foundation numbers are 0 to 21.
inline constexpr std::uint8_t kStockFoundationCount = 22;

// One row of the stock foundation table.
struct StockFoundation {
  std::string_view name;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t index = 0;
};

// By index; "0x0" (21) is chosen by no name.
inline constexpr std::array<StockFoundation, kStockFoundationCount> kStockFoundations{{
    {"1x1", 1, 1, 0},  {"2x1", 2, 1, 1},  {"1x2", 1, 2, 2},  {"2x2", 2, 2, 3},  {"2x3", 2, 3, 4},
    {"3x2", 3, 2, 5},  {"3x3", 3, 3, 6},  {"3x5", 3, 5, 7},  {"4x2", 4, 2, 8},  {"3x3Refinery", 3, 3, 9},
    {"1x3", 1, 3, 10}, {"3x1", 3, 1, 11}, {"4x3", 4, 3, 12}, {"1x4", 1, 4, 13}, {"1x5", 1, 5, 14},
    {"2x6", 2, 6, 15}, {"2x5", 2, 5, 16}, {"5x3", 5, 3, 17}, {"4x4", 4, 4, 18}, {"3x4", 3, 4, 19},
    {"6x4", 6, 4, 20}, {"0x0", 0, 0, 21},
}};

// The stock sizes' names by number.
inline constexpr std::array<std::string_view, kStockFoundationCount> kStockFoundationNames = [] {
  std::array<std::string_view, kStockFoundationCount> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kStockFoundations[i].name;
  return names;
}();

// The number of the stock size whose name equals the text ignoring ASCII
// case; 0 ("1x1") for any other text.
std::uint8_t foundation_def(std::string_view name);

struct CustomFoundation {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<FoundationPoint> cells;
  std::vector<FoundationPoint> outline;

  static constexpr std::string_view kSavedName = "CustomFoundation";
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
    v.field("cells", cells);
    v.field("outline", outline);
  }
  friend bool operator==(const CustomFoundation&, const CustomFoundation&) = default;
};

struct InvalidCustomFoundation {
  friend bool operator==(const InvalidCustomFoundation&, const InvalidCustomFoundation&) = default;
};

// Alternative 0: the stock foundation number; 1: a custom foundation;
// 2: a custom foundation out of range. The default is stock foundation 0.
using Foundation = std::variant<std::uint8_t, CustomFoundation, InvalidCustomFoundation>;

// The refinery's cells: its 3 by 3 square without (2, 1).
inline constexpr std::uint8_t kRefineryFoundation = 9;
inline constexpr std::array<FoundationPoint, 8> kRefineryCells{
    {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}}};

// The cells of a foundation as offsets from its anchor, computed as they are
// walked: a stock rectangle row by row (y, then x), then a list (the
// refinery's cells or a custom foundation's). Borrows the foundation.
class CellOffsets {
 public:
  class iterator {
   public:
    using value_type = FoundationPoint;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    iterator() = default;
    FoundationPoint operator*() const {
      if (at_ < rect_cells_) {
        return {static_cast<std::int16_t>(at_ % width_), static_cast<std::int16_t>(at_ / width_)};
      }
      return list_[at_ - rect_cells_];
    }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    friend class CellOffsets;
    iterator(std::uint32_t width, std::uint32_t rect_cells, std::span<const FoundationPoint> list, std::size_t at)
        : width_(width), rect_cells_(rect_cells), list_(list), at_(at) {}
    std::uint32_t width_ = 1;
    std::uint32_t rect_cells_ = 0;
    std::span<const FoundationPoint> list_;
    std::size_t at_ = 0;
  };

  CellOffsets(std::uint16_t width, std::uint16_t height, std::span<const FoundationPoint> list)
      : width_(width == 0 ? 1 : width), rect_cells_(static_cast<std::uint32_t>(width) * height), list_(list) {}

  iterator begin() const { return iterator(width_, rect_cells_, list_, 0); }
  iterator end() const { return iterator(width_, rect_cells_, list_, size()); }
  std::size_t size() const { return rect_cells_ + list_.size(); }
  bool empty() const { return size() == 0; }

 private:
  std::uint32_t width_;
  std::uint32_t rect_cells_;
  std::span<const FoundationPoint> list_;
};

// The cells the foundation covers, in the order every consumer walks them.
// A stock index past the table or an invalid custom foundation is a broken
// invariant: both are rejected before the rules are projected.
CellOffsets cell_offsets(const Foundation& foundation);

// (width, height) in cells: the stock table's or the custom ones. A broken
// invariant for an invalid custom foundation.
std::pair<std::uint16_t, std::uint16_t> dimensions(const Foundation& foundation);
// (width × 256, height × 256): the dimensions in leptons.
std::pair<std::int32_t, std::int32_t> dimensions_leptons(const Foundation& foundation);
// The height, one more when both flags are set; in 32 bits, so a custom
// height of 65535 gives 65536.
std::int32_t height_with_bib(const Foundation& foundation, bool first, bool second);
// Whether the foundation covers the offset: the rectangle of a stock size,
// the refinery's eight cells, or a search of a custom foundation's cells.
bool contains_cell_offset(const Foundation& foundation, std::int16_t x, std::int16_t y);

// The extremes of the covered cells; all zero when no cell is covered.
struct CellBounds {
  std::int16_t min_x = 0;
  std::int16_t min_y = 0;
  std::int16_t max_x = 0;
  std::int16_t max_y = 0;
  friend bool operator==(const CellBounds&, const CellBounds&) = default;
};
CellBounds cell_bounds(const Foundation& foundation);
// The top-left cell that centres the building on the cursor cell: the
// cursor less half of each span of the bounds (halves toward zero), in
// wrapping 16-bit arithmetic.
FoundationPoint placement_origin_at_cursor(const Foundation& foundation, std::int16_t cursor_x, std::int16_t cursor_y);

// The outline of a custom foundation; empty for the others.
std::span<const FoundationPoint> custom_outline(const Foundation& foundation);

// The text form: the stock name, or "Custom" for both custom variants.
std::string_view name(const Foundation& foundation);
// The stock index, or 127 for both custom variants.
inline constexpr std::uint8_t kCustomSelector = 127;
std::uint8_t selector(const Foundation& foundation);
// Whether the value keeps its invariants: a stock index inside the table;
// a custom size of 0 to 65535 each whose area fits 31 bits, cells strictly
// ascending without the end marker, and an outline of at least eleven
// entries ending with the end marker. An invalid custom foundation never is.
bool valid(const Foundation& foundation);

// The stock index named by the section's Foundation key (31 characters,
// trimmed); the default index's name when the key is absent, and "1x1" for a
// name outside the table.
std::uint8_t read_foundation(const ini_parser::IniSection& section, std::uint8_t default_index);

// The extension rules' comparison: the same selector (the stock index, or
// one for every custom foundation), and for two custom ones the same size
// and cells; the outlines take no part.
bool foundation_equal(const Foundation& a, const Foundation& b);

// A stock foundation becomes custom (or invalid custom when its size is out
// of range) where the art section declares Foundation=Custom. Cells and
// outline entries are read up to the first absent key; the outline keeps at
// least ten slots, empty ones marked with the end marker, and then the end
// marker. Run only when rules are read the Onyx way; records Onyx keys.
void read_custom_pass(Foundation& foundation, const ini_parser::IniSection& section);

}  // namespace rules::foundation

template <>
struct util::save_codec::VariantForm<rules::foundation::Foundation> {
  static constexpr std::string_view kName = "Foundation";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Stock", VariantKind::Newtype}, {"Custom", VariantKind::Newtype}, {"InvalidCustom", VariantKind::Unit}}};
};
