/*
 * Turns node and clip names into model parts, grows bounding boxes, and supplies the arithmetic
 * for posing nodes. A node's translation, rotation and scale become a matrix through trs_matrix,
 * and mul_matrix chains such matrices from parent to child. slerp blends two rotation keys before
 * that step. The functions keep no shared state; only BoundsBuilder carries data from call to
 * call.
 */
#include "assets/model_parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "util/ascii.h"

namespace assets::model_parts {
namespace {

// An empty suffix means 0 and leading zeros are accepted, so "007" gives 7. Any non-digit, or a
// value past 32 bits such as "4294967296", gives nothing.
std::optional<std::uint32_t> numbered(std::string_view rest) {
  if (rest.empty()) return 0;
  if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ModelPart> ModelPart::from_name(std::string_view name) {
  const std::string lower = util::ascii::lowercase(name);
  const std::string_view n = lower;
  if (n == "body") return body();
  if (n == "shadow") return shadow();
  if (n.starts_with("turret")) {
    if (auto number = numbered(n.substr(6))) return turret(*number);
    return std::nullopt;
  }
  if (n.starts_with("barrel")) {
    if (auto number = numbered(n.substr(6))) return barrel(*number);
  }
  return std::nullopt;
}

void BoundsBuilder::add(const std::array<float, 3>& p) {
  if (!bounds_) {
    bounds_ = ModelBounds{p, p};
    return;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    // fmin and fmax return the other operand when one is NaN, so even a NaN from the first point
    // gives way to a later number.
    bounds_->min[i] = std::fmin(bounds_->min[i], p[i]);
    bounds_->max[i] = std::fmax(bounds_->max[i], p[i]);
  }
}

// The product applies b first and then a, so a parent's matrix belongs on the left.
Matrix mul_matrix(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t r = 0; r < 4; ++r) {
      float sum = 0;
      for (std::size_t k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = sum;
    }
  }
  return out;
}

Quaternion slerp(const Quaternion& a, const Quaternion& b_in, float t) {
  Quaternion b = b_in;
  float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // A quaternion and its negation are the same rotation. Flipping b when the dot product is
  // negative picks the shorter way round.
  if (d < 0) {
    for (float& v : b) v = -v;
    d = -d;
  }
  Quaternion r{};
  // For nearly equal rotations sin(theta) approaches zero and the division below would lose
  // precision, so a linear blend is used and normalised afterwards.
  if (d > 0.9995f) {
    for (std::size_t i = 0; i < 4; ++i) r[i] = a[i] * (1 - t) + b[i] * t;
  } else {
    const float theta = std::acos(std::min(d, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1 - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    for (std::size_t i = 0; i < 4; ++i) r[i] = a[i] * wa + b[i] * wb;
  }
  const float n = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
  // Written as a negation so that a NaN length is caught as well as zero; both return a unchanged.
  if (!(n > 0)) return a;
  for (float& v : r) v /= n;
  return r;
}

// Scale acts first, then rotation, then translation. With q = (0, 0, 0, 1) the scale lands on the
// diagonal, at indices 0, 5 and 10, and the translation at 12 to 14.
Matrix trs_matrix(const std::array<float, 3>& t, const Quaternion& q, const std::array<float, 3>& s) {
  const auto [x, y, z, w] = q;
  // One row of this table per column of the matrix.
  // clang-format off
  return {
      (1 - 2 * (y * y + z * z)) * s[0], 2 * (x * y + w * z) * s[0],       2 * (x * z - w * y) * s[0],       0,
      2 * (x * y - w * z) * s[1],       (1 - 2 * (x * x + z * z)) * s[1], 2 * (y * z + w * x) * s[1],       0,
      2 * (x * z + w * y) * s[2],       2 * (y * z - w * x) * s[2],       (1 - 2 * (x * x + y * y)) * s[2], 0,
      t[0],                             t[1],                             t[2],                             1,
  };
  // clang-format on
}

}  // namespace assets::model_parts
