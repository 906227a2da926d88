#pragma once

// The retail sight pattern: the cells a sight radius covers, ring by ring in
// their visiting order, and for height blocking the step from each covered
// cell back towards the viewer. Radius r covers the first count[r] offsets;
// a radius above 10 counts as 10. The last ring (entries 309 to 368) serves
// the sight border only.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim::vision::sight_pattern {

struct Offset {
  std::int8_t dx = 0;
  std::int8_t dy = 0;
  friend constexpr bool operator==(const Offset&, const Offset&) = default;
};

inline constexpr std::size_t kOffsets = 369;
inline constexpr std::size_t kBlockedOffsets = 309;

// count[r] for r from 0 to 11.
extern const std::array<std::uint16_t, 12> kCount;
extern const std::array<Offset, kOffsets> kOffset;
// The blocking step of each of the first 309 offsets.
extern const std::array<Offset, kBlockedOffsets> kStep;

// The offsets a radius covers: none for 0 or less, count[min(r, 10)] else.
std::size_t covered(std::int32_t radius);

}  // namespace sim::vision::sight_pattern
