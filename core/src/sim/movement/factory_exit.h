#pragma once

// Where a unit leaves a factory: the exit cell that the factory's foundation
// outline carries in its entry 10.

#include <cstdint>
#include <span>

#include "rules/foundation.h"
#include "sim/components/components.h"

namespace rules::object_type {
struct ObjectType;
}

namespace sim::movement::factory_exit {

using components::DriveCoord;
using rules::foundation::FoundationPoint;

// The index of the exit cell offset in a foundation outline.
inline constexpr std::size_t kExitEntry = 10;

// The outlines of the standard foundations. Contract: each row holds the
// retained pair slots of its table row, at least kExitEntry + 1 entries,
// ended by (32767, 32767); it only reads and answers the same for the same
// selector.
class StandardOutlineHost {
 public:
  virtual ~StandardOutlineHost() = default;
  // The outline of standard foundation `selector` (0 to 21).
  virtual std::span<const FoundationPoint> standard_outline(std::uint8_t selector) const = 0;
};

// The centre of the exit cell at z = 0: the factory's cell (its coordinate
// divided by 256, truncated toward zero) plus the exit offset, less one in
// x. The offset comes from the type's custom outline, else from the
// standard outline of its foundation. An outline too short to hold the exit
// entry is a broken invariant (the rules refuse one when they load), as is
// an invalid custom foundation. The cell and its centre are computed in
// wrapping signed 32-bit arithmetic.
DriveCoord factory_exit_track_coordinate(DriveCoord factory, const rules::object_type::ObjectType& type,
                                         const StandardOutlineHost& standard);

}  // namespace sim::movement::factory_exit
