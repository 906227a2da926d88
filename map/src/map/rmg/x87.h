#pragma once

// The generator's shared numeric helpers over the 53-bit chopped x87
// emulation: normal deviates, the table square root, signed unit draws, the
// jittered distance key, the natural logarithm and table sines of an angle.

#include <cstdint>
#include <optional>

#include "map/rmg/forward.h"
#include "util/native_x87.h"

namespace map::rmg::x87 {

using util::native_x87::X87Value;

// A binary64 value loaded exactly; a value that is not finite loads as 0.
X87Value load_f64(double value);
// A 32-bit word, exact.
X87Value load_word(std::uint32_t word);
// The draws' scale constant, 1 / (2^32 - 1) cut to binary64.
X87Value unit_scale();
// The binary64 value; one that does not fit stops the program.
double store_f64(const X87Value& value);

// Normal deviates by the polar method, two per round: the second waits in
// the cache for the next call, whatever generator that call passes.
struct Gaussian {
  std::optional<X87Value> cached;
  double next(rng::RmgRng& rng);
  friend bool operator==(const Gaussian&, const Gaussian&) = default;
};

// The retail table root of |x|; 0 for 0.
X87Value approx_sqrt(const X87Value& x);
// 2u - one for a fresh unit draw u.
X87Value unit_to_signed(rng::RmgRng& rng, const X87Value& one);
// The root of a squared distance plus a jitter in [0, 5) from a raw word,
// cut to single precision (its bits).
std::uint32_t jittered_distance_key(std::int32_t dist_sq, std::uint32_t word);
// The natural logarithm in native binary64 by the fdlibm reduction, never the
// platform's own; a result that is not finite loads as 0.
X87Value ln(const X87Value& x);

// An angle in radians read through the retail sine table.
struct TruncF64 {
  double radians = 0.0;
  X87Value sin() const;
  X87Value cos() const;
};

}  // namespace map::rmg::x87
