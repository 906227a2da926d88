/*
 * Computes the density and credit worth of tiberium overlays from a cell's surroundings or its
 * data byte. Both public functions first resolve the overlay through type_of_overlay, which
 * separates a lookup error from an overlay that is no tiberium, and both price the result with
 * worth. A cell whose data byte is the density from the spread function therefore gets the same
 * worth from tiberium_value.
 */
#include "map/tiberium_cell.h"

#include <array>
#include <utility>

#include "rules/overlay_types.h"

namespace map::tiberium_cell {

namespace {

using rules::tiberium_type::TiberiumImageError;

// Indexed by the neighbour count reduced modulo the density levels.
constexpr std::array<std::uint8_t, 12> kDensityTable = {0, 1, 3, 4, 6, 7, 8, 10, 11, 7, 0, 1};

// The order does not affect the count, but it decides which neighbour's lookup error is returned
// first.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Value * (steps + 1), wrapping in 32 bits.
std::int32_t worth(std::int32_t value, std::uint32_t steps) {
  // The arithmetic is unsigned because signed overflow is undefined. Value 25 with density 3 gives
  // 25 * 4 = 100.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * (steps + 1));
}

// Has three outcomes: an error, a null pointer for an overlay that is no tiberium, or the type.
// Callers must test the error before looking at the pointer.
TiberiumResult<const TiberiumTypes::Type*> type_of_overlay(const TiberiumTypes& types,
                                                           const OverlayTypeRegistry& registry, std::uint8_t overlay) {
  const auto slot = registry.tiberium_type_for_overlay(types.images(), overlay);
  if (!slot) return std::unexpected(slot.error());
  if (!*slot) return nullptr;
  const TiberiumTypes::Type* type = types.get(**slot);
  // The registry named a slot that no type carries, which is reported as an error and not as "no
  // tiberium".
  if (type == nullptr) return std::unexpected(TiberiumImageError(TiberiumImageError::MissingType{**slot}));
  return type;
}

}  // namespace

TiberiumTypes::TiberiumTypes(std::vector<Type> types) : types_(std::move(types)) {
  // Copies the images from the member, since the parameter has been moved from, and keeps their
  // order because the overlay lookups take them as one span.
  images_.reserve(types_.size());
  for (const Type& type : types_) images_.push_back(type.image);
}

// Searches by image id, not by position, and the first match wins. The pointer refers into this
// object's own storage.
const TiberiumTypes::Type* TiberiumTypes::get(TiberiumTypeId slot) const {
  for (const Type& type : types_) {
    if (type.image.id == slot) return &type;
  }
  return nullptr;
}

TiberiumResult<std::optional<SpreadResult>> spread_cell_germinate_without_randomization(
    const TiberiumTypes& types, const OverlayTypeRegistry& registry, bool overlay_valid, std::uint8_t overlay,
    std::uint16_t column, std::uint16_t row, const NeighbourReader& neighbour) {
  if (!overlay_valid) return std::nullopt;
  const auto type = type_of_overlay(types, registry, overlay);
  if (!type) return std::unexpected(type.error());
  if (*type == nullptr) return std::nullopt;
  const TiberiumTypeId slot = (*type)->image.id;
  std::uint32_t count = 0;
  for (const auto& [dx, dy] : kNeighbours) {
    // The casts wrap at the map edge: column 0 with dx -1 asks the reader for column 65535, so the
    // reader has to cope with such coordinates.
    const auto found = neighbour(static_cast<std::uint16_t>(column + dx), static_cast<std::uint16_t>(row + dy));
    // An overlay index has to fit a byte; anything else counts as no neighbour instead of being
    // truncated to another overlay.
    if (!found || *found < 0 || *found > 255) continue;
    const auto other = registry.tiberium_type_for_overlay(types.images(), static_cast<std::uint8_t>(*found));
    if (!other) return std::unexpected(other.error());
    if (*other == slot) ++count;
  }
  const std::uint32_t levels = (*type)->image.image.density_levels;
  // Checked before the modulo, which would otherwise divide by zero.
  if (levels == 0) return std::unexpected(TiberiumImageError(TiberiumImageError::InvalidDivisor{slot, "density", 0}));
  // The count is at most 8, so the index stays inside the twelve entries whatever the level count.
  // With 6 levels, 8 neighbours use index 2.
  const std::uint8_t density = kDensityTable[count % levels];
  return SpreadResult{worth((*type)->value, density), density};
}

TiberiumResult<std::int32_t> tiberium_value(bool overlay_valid, std::uint8_t overlay, std::uint8_t data,
                                            const OverlayTypeRegistry& registry, const TiberiumTypes& types) {
  if (!overlay_valid) return 0;
  const auto type = type_of_overlay(types, registry, overlay);
  if (!type) return std::unexpected(type.error());
  if (*type == nullptr) return 0;
  return worth((*type)->value, data);
}

}  // namespace map::tiberium_cell
