#pragma once

// One land mass grown out of a water map: cells taken one at a time from a
// bounded priority queue around a drifting centre, inside the ellipse of a
// rectangle, then kept when the new coast can be given shores and turned
// back into water otherwise.

#include <cstdint>
#include <utility>

#include "map/rmg/forward.h"
#include "map/rmg/x87.h"
#include "map/rmg/zones.h"

namespace map::rmg::water_context {
struct WaterContext;
}

namespace map::rmg::blob {

struct BlobParams {
  zones::LocalRect rect;
  std::pair<std::int32_t, std::int32_t> seed{0, 0};  // (0, 0): a random water cell
  std::pair<std::int32_t, std::int32_t> centre{0, 0};
  double jitter = 0.0;
  std::int32_t target = 0;
  bool shaped = false;  // the key follows the rectangle's proportions
};

// An index in 0..n-1 by the arithmetic of the range draw.
std::int32_t seed_draw(rng::RmgRng& rng, std::int32_t n);

// Inside the ellipse inscribed in the local rectangle.
bool ellipse_pass(std::int32_t map_width, std::int32_t x, std::int32_t y, const zones::LocalRect& rect,
                  const x87::X87Value& inv_w2, const x87::X87Value& inv_h2);

// The cells taken (0 without a seed or when the land mass was reverted);
// `blob_id` marks the attempt and advances by one on success.
std::int32_t carve(water_context::WaterContext& ctx, std::int32_t& blob_id, const BlobParams& params);

}  // namespace map::rmg::blob
