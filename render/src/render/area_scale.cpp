/*
 * Resizes a picture in two passes, first across each source row and then down each target column.
 * Pixels are decoded to linear light and multiplied by their alpha before any averaging, and both
 * steps are undone after the second pass. axis_weights supplies the coverage for both passes, so
 * the two axes follow the same rule.
 */
#include "render/area_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "util/panic.h"

namespace render::area_scale {
namespace {

const std::array<float, 256>& linear_table() {
  // The local static is built on the first call, and the language guards that against several
  // threads arriving at once.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v) {
      float c = static_cast<float>(v) / 255.0f;
      t[v] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return t;
  }();
  return table;
}

std::uint8_t to_byte(float value) {
  float scaled = std::round(value * 255.0f);
  // Clamping comes before the cast because converting a float outside the byte range is undefined.
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

float encode(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

}  // namespace

std::vector<std::vector<Weight>> axis_weights(std::uint32_t source, std::uint32_t target) {
  std::vector<std::vector<Weight>> weights(target);
  // Going from 3 pixels to 2 the ratio is 1.5, so target 0 covers 0 to 1.5 and takes source 0 with
  // 1 / 1.5 = 0.667 and source 1 with 0.333.
  float ratio = static_cast<float>(source) / static_cast<float>(target);
  for (std::uint32_t d = 0; d < target; ++d) {
    float lo = ratio * static_cast<float>(d);
    float hi = ratio * static_cast<float>(d + 1);
    auto first = static_cast<std::uint32_t>(std::floor(lo));
    // Rounding may push hi just past the last source pixel, and the limit keeps the index in
    // range.
    auto end = std::min(static_cast<std::uint32_t>(std::ceil(hi)), source);
    for (std::uint32_t s = first; s < end; ++s) {
      // Dividing by the ratio makes the weights of one target pixel add up to about 1.
      float w = (std::min(hi, static_cast<float>(s + 1)) - std::max(lo, static_cast<float>(s))) / ratio;
      if (w > 0) weights[d].push_back({s, w});
    }
  }
  return weights;
}

std::vector<std::uint8_t> scale(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                std::uint32_t source_height, std::uint32_t target_width, std::uint32_t target_height) {
  // The size check comes before the early return, so a picture with a zero side must have no
  // bytes.
  util::check_invariant(pixels.size() == std::size_t{source_width} * source_height * 4,
                        "the area scaler's input holds width x height RGBA8 pixels");
  std::vector<std::uint8_t> out(std::size_t{target_width} * target_height * 4, 0);
  if (source_width == 0 || source_height == 0 || target_width == 0 || target_height == 0) return out;
  const auto& table = linear_table();
  using Linear = std::array<float, 4>;
  std::vector<Linear> linear(std::size_t{source_width} * source_height);
  for (std::size_t i = 0; i < linear.size(); ++i) {
    float a = static_cast<float>(pixels[i * 4 + 3]) / 255.0f;
    // Weighting colour by alpha keeps the hidden colour of clear pixels from bleeding into their
    // neighbours.
    linear[i] = {table[pixels[i * 4]] * a, table[pixels[i * 4 + 1]] * a, table[pixels[i * 4 + 2]] * a, a};
  }
  auto across = axis_weights(source_width, target_width);
  auto down = axis_weights(source_height, target_height);
  std::vector<Linear> rows(std::size_t{target_width} * source_height, Linear{});
  for (std::uint32_t y = 0; y < source_height; ++y) {
    for (std::uint32_t x = 0; x < target_width; ++x) {
      Linear& sum = rows[std::size_t{y} * target_width + x];
      for (const Weight& w : across[x]) {
        const Linear& p = linear[std::size_t{y} * source_width + w.source];
        for (int c = 0; c < 4; ++c) sum[c] += w.weight * p[c];
      }
    }
  }
  for (std::uint32_t y = 0; y < target_height; ++y) {
    for (std::uint32_t x = 0; x < target_width; ++x) {
      Linear sum{};
      for (const Weight& w : down[y]) {
        const Linear& p = rows[std::size_t{w.source} * target_width + x];
        for (int c = 0; c < 4; ++c) sum[c] += w.weight * p[c];
      }
      std::size_t at = (std::size_t{y} * target_width + x) * 4;
      // Clear pixels keep the zero bytes they started with, which also avoids dividing by zero.
      if (sum[3] <= 0) continue;
      // Opaque white averaged with a clear pixel sums to 0.5 in all channels: the colour is 0.5 /
      // 0.5 = 1, or 255, and the alpha is 127.5, rounded to 128.
      for (int c = 0; c < 3; ++c) out[at + c] = to_byte(encode(sum[c] / sum[3]));
      out[at + 3] = to_byte(sum[3]);
    }
  }
  return out;
}

}  // namespace render::area_scale
