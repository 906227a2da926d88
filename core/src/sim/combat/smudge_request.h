#pragma once

// A request for a crater or scorch mark that an explosion or a destruction
// leaves: at a point, over a footprint of cells, or in one cell.

#include <cstdint>
#include <variant>

namespace sim::combat::smudge_request {

// What an explosion animation whose art has Scorch or Crater asks for; the
// two limits are handed to the placement as the frame size.
struct PointSmudge {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::uint32_t limit_a = 0;
  std::uint32_t limit_b = 0;
  bool scorch = false;
  bool crater = false;
  bool force_big_craters = false;
  friend bool operator==(const PointSmudge&, const PointSmudge&) = default;
};

struct FootprintSmudge {
  std::int32_t z = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const FootprintSmudge&, const FootprintSmudge&) = default;
};

struct CellSmudge {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const CellSmudge&, const CellSmudge&) = default;
};

using SmudgeRequest = std::variant<PointSmudge, FootprintSmudge, CellSmudge>;

}  // namespace sim::combat::smudge_request
