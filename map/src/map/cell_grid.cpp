/*
 * Walks a square ring of cells by turning a step count into an offset from the centre, counts the
 * rings needed to reach across a rectangle, and prints cell identities.
 */
#include "map/cell_grid.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

namespace map::cell_grid {

namespace {

// The low 32 bits of a 64-bit sum, as the engine's 32-bit registers hold it.
std::int32_t wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

std::int64_t SquareRing::size() const {
  if (radius_ < 0) return 0;
  const std::int64_t r = radius_;
  // The first term is the two rows, the second the two columns without the corners: radius 2 gives
  // 10 + 6 = 16, and radius 0 gives 2 because the negative column count is clipped.
  return 2 * (2 * r + 1) + std::max<std::int64_t>(0, 2 * (2 * r - 1));
}

SquareRing::Cell SquareRing::Iterator::operator*() const {
  const std::int64_t r = ring_->radius_;
  const std::int64_t rows = 2 * (2 * r + 1);
  if (step_ < rows) {
    const std::int64_t dx = -r + step_ / 2;
    const std::int64_t dy = step_ % 2 == 0 ? -r : r;
    return {wrap32(ring_->cx_ + dx), wrap32(ring_->cy_ + dy)};
  }
  const std::int64_t column_step = step_ - rows;
  const std::int64_t dy = 1 - r + column_step / 2;
  const std::int64_t dx = column_step % 2 == 0 ? -r : r;
  return {wrap32(ring_->cx_ + dx), wrap32(ring_->cy_ + dy)};
}

std::int64_t square_rings_covering_rect(std::int32_t cx, std::int32_t cy, const util::rect::Rect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return 0;
  const std::int64_t x = rect.x;
  const std::int64_t y = rect.y;
  const std::int64_t reach = std::max({std::llabs(cx - x), std::llabs(x + rect.width - 1 - cx), std::llabs(cy - y),
                                       std::llabs(y + rect.height - 1 - cy)});
  // Radius 0 is a ring too, so a reach of 2 takes 3 rings.
  return 1 + reach;
}

std::string NativeCellIdentity::debug() const {
  if (dummy_) return "Dummy";
  return fmt::format("Real({})", index_);
}

}  // namespace map::cell_grid
