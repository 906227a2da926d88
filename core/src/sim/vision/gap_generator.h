#pragma once

// The fog's side of gap generators: a source shrouds its circle for every
// viewer that is not its owner's ally and marks the circle as friendly gap
// for the owner and its allies. The event applies or withdraws one source
// for one viewer and brings the viewer's plane up to date.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "sim/vision/fog_state.h"

namespace sim::vision::gap_generator {

// The last circle computed, kept for the next call with the same inputs.
class GapGeometry {
 public:
  // The cell indices (y × width + x) of the source's circle: the cells with
  // (x - cx)² + (y - cy)² < (r + 1)² inside the map, rows outer; none for a
  // radius below 1. The centre is read as signed 16-bit values.
  const std::vector<std::uint32_t>& cells(const GapGeneratorSource& source, std::uint16_t width, std::uint16_t height);

 private:
  bool valid_ = false;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::int32_t radius_ = 0;
  std::int16_t cx_ = 0;
  std::int16_t cy_ = 0;
  std::vector<std::uint32_t> cells_;
};

// Whether two houses are allies (a house is its own).
using Allied = std::function<bool(InternedId a, InternedId b)>;

// Applies (add) or withdraws the source for the viewer. `friendly` makes the
// viewer friendly whatever the alliance; withdrawing a hostile gap reopens
// cells only for a viewer in `reopen`.
void publish_gap_generator_event(FogState& fog, GapGeometry& geometry, const Allied& allied, InternedId viewer,
                                 const GapGeneratorSource& source, bool add, bool friendly,
                                 const std::set<InternedId>& reopen);

// The cell lies in a friendly gap for the house (flag 0x08), or is shrouded
// by a hostile one (flag 0x04); false without a plane or outside it.
bool is_cell_gap_fog(const FogState& fog, InternedId house, std::int32_t x, std::int32_t y);
bool is_cell_gap_covered(const FogState& fog, InternedId house, std::int32_t x, std::int32_t y);

}  // namespace sim::vision::gap_generator
