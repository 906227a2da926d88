// The tunnel runtime's state-hash fold, its drawing and the cell-diagonal
// test.

#include "sim/locomotion/tunnel_movement.h"

#include <cmath>

#include "sim/locomotion/runtime_fold.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::locomotion::tunnel_movement {
namespace {

// pi / 2 as the nearest single.
constexpr float kHalfPi = 1.5707964f;

// Share of the dig time already elapsed, in double precision for the depth adjust. With a rate of
// 40 and 30 frames left it gives (40 - 30) / 40 = 0.25.
double progress(const TunnelRuntime& t, std::int32_t frame) {
  // A zero rate counts as a finished dig, which also keeps the division below from dividing by
  // zero.
  if (t.dig_timer_rate == 0) return 1.0;
  const double rate = t.dig_timer_rate;
  return (rate - static_cast<double>(t.dig_timer.time_left(frame))) / rate;
}

// The same fraction in single precision, used for the tilt.
float progress_f32(const TunnelRuntime& t, std::int32_t frame) {
  if (t.dig_timer_rate == 0) return 1.0f;
  const float rate = static_cast<float>(t.dig_timer_rate);
  return (rate - static_cast<float>(t.dig_timer.time_left(frame))) / rate;
}

// Truncation toward zero; 0 where the double has no 32-bit integer.
std::int32_t truncated(double v) {
  // The test is negated so that a NaN, which fails both comparisons, also ends up as 0. The lower
  // bound lies one below the 32-bit minimum because -2147483648.5 still truncates to a value that
  // fits.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

void TunnelRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  h.write_i64(static_cast<std::int64_t>(state));
  runtime_fold::fold_coord(h, destination);
  runtime_fold::fold_timer(h, dig_timer);
  h.write_i32(dig_timer_rate);
}

// These three states are also the ones that draw_z_adjust gives the full 45 whatever the timer
// says.
bool TunnelRuntime::has_shadow() const {
  return state != TunnelState::DugIn && state != TunnelState::Digging && state != TunnelState::PreDigOut;
}

std::int32_t TunnelRuntime::draw_z_adjust(std::int32_t frame, std::uint16_t body_facing,
                                          std::int32_t base_adjust) const {
  switch (state) {
    // These states ignore base_adjust as well as the timer.
    case TunnelState::Idle:
    case TunnelState::PreDigIn:
    case TunnelState::DugOut:
      return 0;
    case TunnelState::DugIn:
    case TunnelState::Digging:
    case TunnelState::PreDigOut:
      return util::wrapping::add(base_adjust, 45);
    case TunnelState::DiggingIn: {
      // Rounds the 16-bit facing to the nearest of 256 directions, and the cast wraps 256 back to
      // 0. Facing 18048 gives 141, then 142 >> 1 = 71 and takes the full adjust; 18047 gives 70
      // and takes the ramp.
      const auto d = static_cast<std::uint8_t>(((body_facing >> 7) + 1) >> 1);
      if (d >= 71 && d <= 139) return util::wrapping::add(base_adjust, 45);
      // The base is added before truncation, so its sign matters: p = 0.25 with base -20 gives
      // -8.75 and so -8, while truncating 11.25 first would give -9.
      return truncated(progress(*this, frame) * 45 + base_adjust);
    }
    case TunnelState::DiggingOut:
      // The reverse ramp, from base + 45 at p = 0 down to the base at p = 1.
      return truncated((1 - progress(*this, frame)) * 45 + base_adjust);
  }
  return 0;
}

std::optional<float> TunnelRuntime::draw_tilt(std::int32_t frame) const {
  switch (state) {
    case TunnelState::Idle:
      return std::nullopt;
    case TunnelState::PreDigIn:
    case TunnelState::Digging:
      return 0.0f;
    case TunnelState::DiggingIn:
      // Rises from level at p = 0 to a quarter turn at p = 1, the angle DugIn holds.
      return progress_f32(*this, frame) * kHalfPi;
    case TunnelState::DugIn:
      return kHalfPi;
    case TunnelState::PreDigOut:
      return -kHalfPi;
    case TunnelState::DiggingOut:
      // Starts at the angle of PreDigOut and levels out: at p = 0.75 a quarter of -pi / 2 remains,
      // about -0.39.
      return (1 - progress_f32(*this, frame)) * -kHalfPi;
    case TunnelState::DugOut:
      return (1 - progress_f32(*this, frame)) * kHalfPi;
  }
  return std::nullopt;
}

bool beyond_cell_diagonal(const std::array<std::int32_t, 2>& a, const std::array<std::int32_t, 2>& b) {
  using util::native_x87::X87Chop53;
  // Subtracting as unsigned lets far-apart coordinates wrap instead of overflowing a signed
  // integer.
  const std::array<std::int32_t, 2> delta = {
      static_cast<std::int32_t>(static_cast<std::uint32_t>(a[0]) - static_cast<std::uint32_t>(b[0])),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(a[1]) - static_cast<std::uint32_t>(b[1]))};
  // The length enters as a whole number while the diagonal keeps its fraction. The true root of
  // 131072 is about 362.04, so a length of 362 is within the diagonal and 363 is beyond it.
  const auto length = X87Chop53::load_i32(util::native_x87::sqrt_approx_length(delta));
  const auto root = util::native_x87::sqrt_approx_f32(X87Chop53::load_i32(131072));
  if (!root) util::invariant_failed("Sqrt_Approx of a finite square is finite");
  const auto diagonal = X87Chop53::load_f32(*root);
  if (!diagonal) util::invariant_failed("Sqrt_Approx of a finite square is finite");
  return X87Chop53::compare(*diagonal, length) == std::strong_ordering::less;
}

}  // namespace sim::locomotion::tunnel_movement
