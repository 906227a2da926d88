#pragma once

// Resizes an RGBA8 picture to any size by exact area coverage, in linear
// light with premultiplied alpha. Pure; runs on any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace render::area_scale {

// The weights (source index, weight) of each target pixel on one axis.
struct Weight {
  std::uint32_t source = 0;
  float weight = 0;
};
std::vector<std::vector<Weight>> axis_weights(std::uint32_t source, std::uint32_t target);

// A source with a zero side gives all-zero bytes; the byte count must be
// width x height x 4 (the program stops otherwise).
std::vector<std::uint8_t> scale(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                std::uint32_t source_height, std::uint32_t target_width, std::uint32_t target_height);

}  // namespace render::area_scale
