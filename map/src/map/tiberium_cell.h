#pragma once

// Ore cells without a random component: the density a tiberium overlay
// takes from how many of its eight neighbours hold tiberium of its type,
// and the credits a tiberium cell is worth. One home for these numbers, so
// the overlay mark, the generated ore and the cell views agree.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "rules/overlay_types.h"
#include "rules/tiberium_type.h"

namespace map::tiberium_cell {

using rules::overlay_types::OverlayTypeRegistry;
using rules::overlay_types::TiberiumResult;
using rules::overlay_types::TiberiumTypeImage;
using rules::tiberium_type::TiberiumTypeId;

// The tiberium types of a rule set as these rules read them: each type's
// image (in the order the overlay lookups walk them) and its Value, credits
// per density step.
class TiberiumTypes {
 public:
  struct Type {
    TiberiumTypeImage image;
    std::int32_t value = 0;
  };
  TiberiumTypes() = default;
  explicit TiberiumTypes(std::vector<Type> types);

  std::span<const TiberiumTypeImage> images() const { return images_; }
  // The type of that slot, or none.
  const Type* get(TiberiumTypeId slot) const;

 private:
  std::vector<Type> types_;
  std::vector<TiberiumTypeImage> images_;
};

struct SpreadResult {
  std::int32_t worth = 0;    // credits
  std::uint8_t density = 0;  // the overlay's data byte
  friend bool operator==(SpreadResult, SpreadResult) = default;
};

// The overlay index of the cell at (column, row), if any.
using NeighbourReader = std::function<std::optional<std::int32_t>(std::uint16_t column, std::uint16_t row)>;

// None for an invalid overlay index and for an overlay that is no tiberium.
// Neighbours are read clockwise from north, coordinates wrapping at 16 bits.
TiberiumResult<std::optional<SpreadResult>> spread_cell_germinate_without_randomization(
    const TiberiumTypes& types, const OverlayTypeRegistry& registry, bool overlay_valid, std::uint8_t overlay,
    std::uint16_t column, std::uint16_t row, const NeighbourReader& neighbour);

// Value * (data + 1) for a tiberium overlay; 0 for an invalid index or any
// other overlay.
TiberiumResult<std::int32_t> tiberium_value(bool overlay_valid, std::uint8_t overlay, std::uint8_t data,
                                            const OverlayTypeRegistry& registry, const TiberiumTypes& types);

}  // namespace map::tiberium_cell
