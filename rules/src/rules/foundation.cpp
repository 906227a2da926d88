#include "rules/foundation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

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

constexpr std::int32_t kMaxSide = 65535;
constexpr std::int32_t kMaxOutline = 1048576;
constexpr std::int32_t kMinOutline = 10;

// The pair of a present key cut to 16 bits; nothing for an absent or empty key.
std::optional<FoundationPoint> read_point(const ini_parser::IniSection& section, std::string_view prefix,
                                          std::int64_t n) {
  const std::string key = std::string(prefix) + std::to_string(n);
  const auto [present, fields] = section.read_int_fields_present<2>(key, 2048, {0, 0});
  if (!present) return std::nullopt;
  return FoundationPoint{static_cast<std::int16_t>(fields[0]), static_cast<std::int16_t>(fields[1])};
}

}  // namespace

void read_custom_pass(Foundation& foundation, const ini_parser::IniSection& section) {
  if (!std::holds_alternative<std::uint8_t>(foundation)) return;
  onyx_switch::OnyxReads onyx;
  if (!util::ascii::equals_ignore_case(section.read_string("Foundation", "", 2048), "Custom")) return;
  const std::int32_t width = section.read_int("Foundation.X", 0);
  const std::int32_t height = section.read_int("Foundation.Y", 0);
  const std::int32_t outline_length = section.read_int("FoundationOutline.Length", 0);
  const std::int64_t area = static_cast<std::int64_t>(width) * height;
  if (width < 0 || width > kMaxSide || height < 0 || height > kMaxSide || area > INT32_MAX ||
      outline_length > kMaxOutline) {
    foundation = InvalidCustomFoundation{};
    return;
  }
  CustomFoundation custom{.width = width, .height = height, .cells = {}, .outline = {}};
  for (std::int64_t n = 0; n < area; ++n) {
    const std::optional<FoundationPoint> cell = read_point(section, "Foundation.", n);
    if (!cell) break;
    custom.cells.push_back(*cell);
  }
  std::ranges::sort(custom.cells);
  custom.cells.erase(std::unique(custom.cells.begin(), custom.cells.end()), custom.cells.end());
  if (auto end = std::ranges::find(custom.cells, kOutlineEnd); end != custom.cells.end())
    custom.cells.erase(end, custom.cells.end());
  const std::int32_t slots = std::max(outline_length, kMinOutline);
  for (std::int32_t n = 0; n < slots; ++n) {
    const std::optional<FoundationPoint> point = read_point(section, "FoundationOutline.", n);
    if (!point) break;
    custom.outline.push_back(*point);
  }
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
