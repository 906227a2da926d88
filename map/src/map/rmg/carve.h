#pragma once

// Ramps cut from a plateau down to a lower neighbour: which of the eight
// 5 x 5 blocks around a border cell hold the plateau picks among three
// corner ramps and four straight ramps. Each variant tests its rectangle,
// refills the levels and regions on both sides, stamps the theater's slope
// pieces and lays rows of single-cell ramp tiles four levels down.

#include <cstdint>

#include "map/rmg/connector.h"

namespace map::rmg::carve {

using connector::CarveContext;
using connector::RampRequest;

// True when some variant cut a ramp at (x, y), a border cell of the upper
// region; `leniency_bits` is the attempt's leniency as single bits.
bool try_carve_connector_at_cell(CarveContext& context, const RampRequest& request, std::int32_t x, std::int32_t y,
                                 std::uint32_t leniency_bits);

// The variants: false, with nothing written or drawn, when the size or
// length test or the rectangle test fails.
bool carve_corner_ramp_north_east(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                  std::int32_t x2, std::int32_t y2);
bool carve_corner_ramp_reflected(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                 std::int32_t x2, std::int32_t y2);
bool carve_corner_ramp(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                       std::int32_t x2, std::int32_t y2);
bool carve_straight_ramp_clear_west(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                    std::int32_t x2, std::int32_t y2);
bool carve_straight_ramp_clear_east(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                    std::int32_t x2, std::int32_t y2);
bool carve_straight_ramp_clear_north(CarveContext& context, const RampRequest& request, std::int32_t x1,
                                     std::int32_t y1, std::int32_t x2, std::int32_t y2);
bool carve_straight_ramp_clear_south(CarveContext& context, const RampRequest& request, std::int32_t x1,
                                     std::int32_t y1, std::int32_t x2, std::int32_t y2);

}  // namespace map::rmg::carve
