/*
 * Reads building foundations from INI sections and answers questions about their size, cells and
 * placement. The stock reader yields a table index, and the custom pass can then replace a stock
 * value with a custom or an invalid one. Cell bounds and cursor placement build on the cell walk,
 * while lepton sizes and the bib height build on the dimensions. The custom pass leaves cells
 * sorted and unique, which the membership search relies on. Size and cell queries stop with a
 * broken invariant on an invalid custom foundation, so it has to be rejected before they run.
 */
#include "rules/foundation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::foundation {

namespace {

const StockFoundation& stock_entry(std::uint8_t index) {
  if (index >= kStockFoundationCount) util::invariant_failed("stock foundation index is within its table");
  return kStockFoundations[index];
}

constexpr std::int32_t kMaxSide = 65535;
constexpr std::int32_t kMaxOutline = 1048576;
// Slots an outline has at least before its closing marker, hence the minimum of 11 entries in
// valid().
constexpr std::int32_t kMinOutline = 10;

// The pair of a present key cut to 16 bits; nothing for an absent or empty key.
std::optional<FoundationPoint> read_point(const ini_parser::IniSection& section, std::string_view prefix,
                                          std::int64_t n) {
  const std::string key = std::string(prefix) + std::to_string(n);
  const auto [present, fields] = section.read_int_fields_present<2>(key, 2048, {0, 0});
  if (!present) return std::nullopt;
  // The cut wraps instead of clamping: 65537 becomes 1 and 65535 becomes -1.
  return FoundationPoint{static_cast<std::int16_t>(fields[0]), static_cast<std::int16_t>(fields[1])};
}

}  // namespace

void read_custom_pass(Foundation& foundation, const ini_parser::IniSection& section) {
  // A value that is already custom or invalid stays as it is, so a second pass does not reread it.
  if (!std::holds_alternative<std::uint8_t>(foundation)) return;
  onyx_switch::OnyxReads onyx;
  if (!util::ascii::equals_ignore_case(section.read_string("Foundation", "", 2048), "Custom")) return;
  const std::int32_t width = section.read_int("Foundation.X", 0);
  const std::int32_t height = section.read_int("Foundation.Y", 0);
  const std::int32_t outline_length = section.read_int("FoundationOutline.Length", 0);
  // Multiplied in 64 bits because the sides are not checked yet, and even two allowed ones can
  // exceed 32 bits: 65535 × 65535 is 4294836225.
  const std::int64_t area = static_cast<std::int64_t>(width) * height;
  // The area has its own limit: 65535 × 32768 (2147450880) passes, 65535 × 32769 (2147516415) does
  // not. A negative outline length is accepted here and raised to the minimum below.
  if (width < 0 || width > kMaxSide || height < 0 || height > kMaxSide || area > INT32_MAX ||
      outline_length > kMaxOutline) {
    foundation = InvalidCustomFoundation{};
    return;
  }
  CustomFoundation custom{.width = width, .height = height, .cells = {}, .outline = {}};
  // The area caps how many keys are tried, and the first gap ends the list: with keys 0, 1 and 3,
  // only two cells are read.
  for (std::int64_t n = 0; n < area; ++n) {
    const std::optional<FoundationPoint> cell = read_point(section, "Foundation.", n);
    if (!cell) break;
    custom.cells.push_back(*cell);
  }
  // Pairs order by x, then y. contains_cell_offset() searches by this order, and valid() demands
  // it without duplicates.
  std::ranges::sort(custom.cells);
  custom.cells.erase(std::unique(custom.cells.begin(), custom.cells.end()), custom.cells.end());
  // The marker is the greatest possible pair, so after sorting it can only be last and erasing to
  // the end removes nothing else.
  if (auto end = std::ranges::find(custom.cells, kOutlineEnd); end != custom.cells.end())
    custom.cells.erase(end, custom.cells.end());
  const std::int32_t slots = std::max(outline_length, kMinOutline);
  for (std::int32_t n = 0; n < slots; ++n) {
    const std::optional<FoundationPoint> point = read_point(section, "FoundationOutline.", n);
    if (!point) break;
    custom.outline.push_back(*point);
  }
  // Three points read become three points and seven markers, eleven entries with the closing one;
  // fifteen points need no padding and end as sixteen entries.
  if (custom.outline.size() < static_cast<std::size_t>(kMinOutline)) custom.outline.resize(kMinOutline, kOutlineEnd);
  custom.outline.push_back(kOutlineEnd);
  foundation = std::move(custom);
}

std::uint8_t foundation_def(std::string_view name) {
  for (std::size_t i = 0; i < kStockFoundationNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(kStockFoundationNames[i], name)) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

CellOffsets cell_offsets(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) {
    const StockFoundation& entry = stock_entry(*stock);
    // The refinery has a hole at (2, 1), so it is passed as a list with an empty rectangle.
    if (*stock == kRefineryFoundation) return CellOffsets(0, 0, kRefineryCells);
    return CellOffsets(entry.width, entry.height, {});
  }
  // The span borrows the custom cell vector; the foundation must outlive the returned offsets and
  // keep its cells unchanged.
  if (const auto* custom = std::get_if<CustomFoundation>(&foundation)) return CellOffsets(0, 0, custom->cells);
  util::invariant_failed("invalid foundation rejected before projection");
}

std::pair<std::uint16_t, std::uint16_t> dimensions(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) {
    const StockFoundation& entry = stock_entry(*stock);
    return {entry.width, entry.height};
  }
  if (const auto* custom = std::get_if<CustomFoundation>(&foundation)) {
    // The casts lose nothing while the sides keep to the 65535 limit that valid() checks.
    return {static_cast<std::uint16_t>(custom->width), static_cast<std::uint16_t>(custom->height)};
  }
  util::invariant_failed("invalid foundation rejected before projection");
}

std::pair<std::int32_t, std::int32_t> dimensions_leptons(const Foundation& foundation) {
  const auto [width, height] = dimensions(foundation);
  return {std::int32_t{width} * 256, std::int32_t{height} * 256};
}

std::int32_t height_with_bib(const Foundation& foundation, bool first, bool second) {
  return std::int32_t{dimensions(foundation).second} + (first && second ? 1 : 0);
}

bool contains_cell_offset(const Foundation& foundation, std::int16_t x, std::int16_t y) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) {
    const StockFoundation& entry = stock_entry(*stock);
    // A linear search, because the refinery's cells are listed row by row and not in the pair
    // order a binary search needs.
    if (*stock == kRefineryFoundation)
      return std::ranges::find(kRefineryCells, FoundationPoint{x, y}) != kRefineryCells.end();
    return x >= 0 && y >= 0 && x < entry.width && y < entry.height;
  }
  if (const auto* custom = std::get_if<CustomFoundation>(&foundation)) {
    return std::ranges::binary_search(custom->cells, FoundationPoint{x, y});
  }
  util::invariant_failed("invalid foundation rejected before projection");
}

CellBounds cell_bounds(const Foundation& foundation) {
  const CellOffsets cells = cell_offsets(foundation);
  // Without this return an empty foundation would yield the starting extremes, with minimum 512
  // above maximum -512.
  if (cells.empty()) return {};
  CellBounds bounds{512, 512, -512, -512};
  for (const auto [x, y] : cells) {
    bounds.min_x = std::min(bounds.min_x, x);
    bounds.min_y = std::min(bounds.min_y, y);
    bounds.max_x = std::max(bounds.max_x, x);
    bounds.max_y = std::max(bounds.max_y, y);
  }
  return bounds;
}

FoundationPoint placement_origin_at_cursor(const Foundation& foundation, std::int16_t cursor_x, std::int16_t cursor_y) {
  const CellBounds bounds = cell_bounds(foundation);
  // Spans and differences wrap at 16 bits, as the retail short arithmetic.
  const auto wrap = [](std::int32_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); };
  // A span past 32767 wraps to a negative number and is then raised to 0. For a 2x3 foundation the
  // spans are 1 and 2, so a cursor at (10, 10) gives (10, 9).
  const std::int16_t span_x = std::max<std::int16_t>(wrap(bounds.max_x - bounds.min_x), 0);
  const std::int16_t span_y = std::max<std::int16_t>(wrap(bounds.max_y - bounds.min_y), 0);
  return {wrap(cursor_x - span_x / 2), wrap(cursor_y - span_y / 2)};
}

std::uint8_t selector(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) return *stock;
  return kCustomSelector;
}

bool valid(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) return *stock < kStockFoundationCount;
  const auto* custom = std::get_if<CustomFoundation>(&foundation);
  if (custom == nullptr) return false;
  // As unsigned, a negative side becomes a huge number, so the one upper-limit test below rejects
  // it too.
  const auto width = static_cast<std::uint32_t>(custom->width);
  const auto height = static_cast<std::uint32_t>(custom->height);
  if (width >= 65536 || height >= 65536) return false;
  if (std::uint64_t{width} * height > static_cast<std::uint64_t>(INT32_MAX)) return false;
  if (custom->outline.size() < 11 || custom->outline.back() != kOutlineEnd) return false;
  for (std::size_t i = 0; i < custom->cells.size(); ++i) {
    if (custom->cells[i] == kOutlineEnd) return false;
    // Strictly ascending neighbours rule out both disorder and duplicates.
    if (i > 0 && !(custom->cells[i - 1] < custom->cells[i])) return false;
  }
  return true;
}

std::uint8_t read_foundation(const ini_parser::IniSection& section, std::uint8_t default_index) {
  // The default goes in as a name and comes back through the table lookup; a default index past
  // the table is a broken invariant.
  return foundation_def(section.read_string("Foundation", stock_entry(default_index).name, 32));
}

std::span<const FoundationPoint> custom_outline(const Foundation& foundation) {
  if (const auto* custom = std::get_if<CustomFoundation>(&foundation)) return custom->outline;
  return {};
}

std::string_view name(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) return stock_entry(*stock).name;
  return "Custom";
}

bool foundation_equal(const Foundation& a, const Foundation& b) {
  if (selector(a) != selector(b)) return false;
  const auto* left = std::get_if<CustomFoundation>(&a);
  const auto* right = std::get_if<CustomFoundation>(&b);
  // Here the selectors agree but at least one side holds no custom data: either the stock indices
  // are equal, or an invalid custom foundation is involved, which matches any other custom one.
  if (left == nullptr || right == nullptr) return true;
  return left->width == right->width && left->height == right->height && std::ranges::equal(left->cells, right->cells);
}

}  // namespace rules::foundation
