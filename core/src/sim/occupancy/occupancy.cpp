/*
 * Turns a cell and a radius into the list of coarse map buckets to visit, in visiting order. The
 * straight runs from the centre are pushed first, and their lengths then decide how far each
 * corner reaches.
 */
#include "sim/occupancy/occupancy.h"

#include <algorithm>

#include "util/panic.h"

namespace sim::occupancy {

std::vector<std::uint16_t> air_spatial_query_bucket_order(std::uint32_t x, std::uint32_t y, std::uint32_t radius,
                                                          std::uint32_t width, std::uint32_t height) {
  static constexpr std::int64_t kLast = kAirBucketsPerSide - 1;
  constexpr std::int64_t kLastCell = 65535;
  // A map narrower than 20 cells would give a bucket size of 0 and a division by zero. The
  // remainder goes to the last bucket: width 128 gives size 6, and x = 125 falls in 20, cut to 19.
  const std::int64_t bw = std::max<std::int64_t>(1, width / kAirBucketsPerSide);
  const std::int64_t bh = std::max<std::int64_t>(1, height / kAirBucketsPerSide);
  const std::int64_t cx = std::min<std::int64_t>(kLast, x / bw);
  const std::int64_t cy = std::min<std::int64_t>(kLast, y / bh);
  const std::int64_t r = std::max<std::int64_t>(1, radius);

  std::vector<std::uint16_t> order;
  order.reserve(kMostAirQueryBuckets);
  auto push = [&order](std::int64_t column, std::int64_t row) {
    if (order.size() == kMostAirQueryBuckets) util::invariant_failed("the air query visits at most 161 buckets");
    order.push_back(static_cast<std::uint16_t>(row * kAirBucketsPerSide + column));
  };
  push(cx, cy);

  // Each run starts at its far end and moves towards the centre. With bucket size 10, x = 55 and
  // radius 20, the centre is column 5 and the run pushes 7, then 6, so east is 2.
  const std::int64_t ec = std::min(kLast, std::min<std::int64_t>(x + r, kLastCell) / bw);
  std::int64_t east = 0;
  for (std::int64_t c = ec; ec != cx && c > cx; --c, ++east) push(c, cy);
  const std::int64_t nr = std::min(kLast, std::max<std::int64_t>(y - r, 0) / bh);
  std::int64_t north = 0;
  for (std::int64_t row = nr; nr != cy && row < cy; ++row, ++north) push(cx, row);
  const std::int64_t sr = std::min(kLast, std::min<std::int64_t>(y + r, kLastCell) / bh);
  std::int64_t south = 0;
  for (std::int64_t row = sr; sr != cy && row > cy; --row, ++south) push(cx, row);
  const std::int64_t wc = std::min(kLast, std::max<std::int64_t>(x - r, 0) / bw);
  std::int64_t west = 0;
  for (std::int64_t c = wc; wc != cx && c < cx; ++c, ++west) push(c, cy);

  auto clamp = [](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, kLast); };
  struct Corner {
    std::int64_t h;
    std::int64_t v;
    std::int64_t dx;
    std::int64_t dy;
  };
  for (const Corner corner : {Corner{west, north, -1, -1}, Corner{west, south, -1, 1}, Corner{east, north, 1, -1},
                              Corner{east, south, 1, 1}}) {
    if (corner.h == 0 || corner.v == 0) continue;
    std::int64_t column = cx;
    std::int64_t row = cy;
    // The diagonal goes only as far as the shorter of its two runs. With both at 3, a corner
    // visits (1, 1), (2, 2), (3, 3), then (2, 1) and (1, 2), not its whole square.
    for (std::int64_t k = std::min(corner.h, corner.v); k > 0; --k) {
      column = clamp(column + corner.dx);
      row = clamp(row + corner.dy);
      push(column, row);
    }
    if (corner.h >= 2 && corner.v >= 2) {
      push(clamp(cx + 2 * corner.dx), clamp(cy + corner.dy));
      push(clamp(cx + corner.dx), clamp(cy + 2 * corner.dy));
    }
  }
  return order;
}

}  // namespace sim::occupancy
