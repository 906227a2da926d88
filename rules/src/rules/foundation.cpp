#include "rules/foundation.h"

#include <algorithm>

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::foundation {

namespace {

// The selector of every custom foundation in the comparison.
constexpr std::uint8_t kCustomSelector = 127;

std::uint8_t selector(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) return *stock;
  return kCustomSelector;
}

const StockFoundation& stock_entry(std::uint8_t index) {
  if (index >= kStockFoundationCount) util::invariant_failed("stock foundation index is within its table");
  return kStockFoundations[index];
}

}  // namespace

std::uint8_t foundation_def(std::string_view name) {
  for (std::size_t i = 0; i < kStockFoundationNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(kStockFoundationNames[i], name)) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

CellOffsets cell_offsets(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) {
    const StockFoundation& entry = stock_entry(*stock);
    if (*stock == kRefineryFoundation) return CellOffsets(0, 0, kRefineryCells);
    return CellOffsets(entry.width, entry.height, {});
  }
  if (const auto* custom = std::get_if<CustomFoundation>(&foundation)) return CellOffsets(0, 0, custom->cells);
  util::invariant_failed("invalid foundation rejected before projection");
}

std::pair<std::uint16_t, std::uint16_t> dimensions(const Foundation& foundation) {
  if (const auto* stock = std::get_if<std::uint8_t>(&foundation)) {
    const StockFoundation& entry = stock_entry(*stock);
    return {entry.width, entry.height};
  }
  if (const auto* custom = std::get_if<CustomFoundation>(&foundation)) {
    return {static_cast<std::uint16_t>(custom->width), static_cast<std::uint16_t>(custom->height)};
  }
  util::invariant_failed("invalid foundation rejected before projection");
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
  if (left == nullptr || right == nullptr) return true;
  return left->width == right->width && left->height == right->height && std::ranges::equal(left->cells, right->cells);
}

}  // namespace rules::foundation
