#pragma once

// The retail sine table: 8,192 steps a turn, then the first quarter turn
// and one entry more, so that a cosine is the sine 2,048 entries on. Entry k
// is sin(2 pi k / 8192) in double precision cut toward zero to a single,
// except entries 4096 and 8192, the x87 sines of the doubles nearest pi and
// 2 pi.

#include <array>
#include <cstdint>

namespace util::retail_trig {

inline constexpr std::size_t kSineTableSize = 10241;

extern const std::array<std::uint32_t, kSineTableSize> kSineTableBits;

}  // namespace util::retail_trig
