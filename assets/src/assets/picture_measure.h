#pragma once

// Measurements on decoded RGBA frames (rows top to bottom, straight alpha)
// in the terms of the coarser retail pixel grid: the mean colour of the
// opaque pixels, a region shrunk by an integer factor, the drawn size of a
// frame and the animation frame whose drawn part is largest. A pixel is
// opaque when its alpha is at least 128. Every function answers nothing
// instead of failing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/picture_frames.h"

namespace assets::picture_measure {

using Rgb = std::array<std::uint8_t, 3>;
using DrawnSize = std::pair<std::uint32_t, std::uint32_t>;  // width, height in shrunk pixels

// The animations visited at most by largest_drawn_frame.
inline constexpr std::uint64_t kMaxVisitedFrames = 32'767;

// The rounded mean of the opaque pixels; nothing without one.
std::optional<Rgb> mean_color(std::span<const std::uint8_t> rgba);
std::optional<Rgb> mean_color(const picture_frames::PictureFrames& frames, std::size_t frame);

// The top-left cols x rows region shrunk by n: each n x n block becomes its
// opaque pixels' rounded mean with alpha 255 when at least half of it is
// opaque, else (0, 0, 0, 0).
std::optional<std::vector<std::uint8_t>> shrunk_region(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                       std::uint32_t height, std::uint32_t n, std::uint32_t cols,
                                                       std::uint32_t rows);
std::optional<std::vector<std::uint8_t>> shrunk_region(const picture_frames::PictureFrames& frames, std::size_t frame,
                                                       std::uint32_t n, std::uint32_t cols, std::uint32_t rows);

// The bounding box of the opaque shrunk pixels; (0, 0) for none.
std::optional<DrawnSize> frame_drawn_size(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t cols, std::uint32_t rows, std::uint32_t n);

// For a picture file whose canvas is an exact multiple of the target size.
std::optional<DrawnSize> drawn_size(std::span<const std::uint8_t> file, std::uint64_t frame, std::int32_t target_width,
                                    std::int32_t target_height);
// The first frame of largest drawn area; stops at one that fills the target.
std::optional<std::uint64_t> largest_drawn_frame(std::span<const std::uint8_t> file, std::int32_t target_width,
                                                 std::int32_t target_height);

}  // namespace assets::picture_measure
