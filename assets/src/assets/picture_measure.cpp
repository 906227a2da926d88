/*
 * Measures decoded pictures: their mean colour, a copy shrunk by a whole factor, and the size of
 * the box around what is drawn. The functions that take a file open a FrameStream, require its
 * canvas to be n times the target size and pass canvases to frame_drawn_size, which measures the
 * result of shrunk_region. Pixels count as drawn from alpha 128 up. Unreadable files and sizes
 * that do not fit give an empty optional, whereas a readable frame with nothing drawn measures 0 ×
 * 0.
 */
#include "assets/picture_measure.h"

#include <algorithm>
#include <limits>

namespace assets::picture_measure {
namespace {

using picture_frames::FrameStream;

constexpr std::uint8_t kOpaque = 0x80;

// Adding half the count rounds to nearest: a sum of 11 over 4 pixels gives (11 + 2) / 4 = 3. The
// count must not be zero.
std::uint8_t rounded_mean(std::uint64_t sum, std::uint64_t count) {
  return static_cast<std::uint8_t>((sum + count / 2) / count);
}

struct Target {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t n = 0;
};

// The canvas must be n times the target in both directions.
std::optional<Target> target_factor(const FrameStream& stream, std::int32_t target_width, std::int32_t target_height) {
  const auto [cw, ch] = stream.size();
  // Negative sizes become 0. A zero width is refused below, before it could be a divisor.
  const auto tw = static_cast<std::uint32_t>(std::max(target_width, 0));
  const auto th = static_cast<std::uint32_t>(std::max(target_height, 0));
  if (tw < 1 || tw > cw) return std::nullopt;
  const std::uint32_t n = cw / tw;
  // The factor comes from the width alone and must then fit both sides exactly: a 96 × 64 canvas
  // with target 48 × 32 gives n = 2, while 48 × 30 is refused because 60 is not 64.
  if (static_cast<std::uint64_t>(n) * tw != cw || static_cast<std::uint64_t>(n) * th != ch) return std::nullopt;
  return Target{tw, th, n};
}

std::optional<FrameStream> open_stream(std::span<const std::uint8_t> file) {
  auto stream = FrameStream::open(file);
  if (!stream) return std::nullopt;
  return std::move(*stream);
}

std::optional<std::span<const std::uint8_t>> next_canvas(FrameStream& stream) {
  auto frame = stream.next_frame();
  // The end of the stream and a decoding error both come back as nothing, so callers cannot tell
  // them apart.
  if (!frame || !*frame) return std::nullopt;
  return **frame;
}

}  // namespace

std::optional<Rgb> mean_color(std::span<const std::uint8_t> rgba) {
  std::uint64_t sums[3] = {0, 0, 0};
  std::uint64_t count = 0;
  for (std::size_t at = 0; at + 4 <= rgba.size(); at += 4) {
    // Alpha only decides whether a pixel counts; those that do all weigh the same, at alpha 128 as
    // at 255.
    if ((rgba[at + 3] & kOpaque) == 0) continue;
    for (int c = 0; c < 3; ++c) sums[c] += rgba[at + c];
    ++count;
  }
  if (count == 0) return std::nullopt;
  return Rgb{rounded_mean(sums[0], count), rounded_mean(sums[1], count), rounded_mean(sums[2], count)};
}

std::optional<Rgb> mean_color(const picture_frames::PictureFrames& frames, std::size_t frame) {
  if (frame >= frames.frames.size()) return std::nullopt;
  return mean_color(frames.frames[frame]);
}

// Each output pixel is the mean of the opaque pixels in one n × n block, counted from the top left
// corner. Canvas beyond cols × n and rows × n is ignored.
std::optional<std::vector<std::uint8_t>> shrunk_region(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                       std::uint32_t height, std::uint32_t n, std::uint32_t cols,
                                                       std::uint32_t rows) {
  const std::uint64_t n64 = n;
  if (n == 0 || n64 * rows > height || n64 * cols > width) return std::nullopt;
  const std::uint64_t stride = static_cast<std::uint64_t>(width) * 4;
  // Dividing the buffer size avoids a product of width, height and 4 that could overflow; the max
  // keeps a zero width from being the divisor.
  if (rgba.size() / 4 / std::max<std::uint64_t>(width, 1) < height && width != 0) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(cols) * rows * 4, 0);
  const std::uint64_t half = n64 * n64;
  for (std::uint32_t i = 0; i < rows; ++i) {
    for (std::uint32_t j = 0; j < cols; ++j) {
      std::uint64_t sums[3] = {0, 0, 0};
      std::uint64_t opaque = 0;
      for (std::uint64_t y = i * n64; y < i * n64 + n64; ++y) {
        const std::uint8_t* row = rgba.data() + y * stride;
        for (std::uint64_t x = j * n64; x < j * n64 + n64; ++x) {
          const std::uint8_t* p = row + x * 4;
          if ((p[3] & kOpaque) == 0) continue;
          for (int c = 0; c < 3; ++c) sums[c] += p[c];
          ++opaque;
        }
      }
      // The name half holds the whole block, n × n, so at least half of its pixels must be opaque.
      // For n = 3, 4 opaque pixels give 8 < 9 and the output stays transparent, while 5 pass.
      // Blocks that pass have at least one opaque pixel, so the mean never divides by zero.
      if (2 * opaque < half) continue;
      std::uint8_t* o = out.data() + (static_cast<std::size_t>(i) * cols + j) * 4;
      for (int c = 0; c < 3; ++c) o[c] = rounded_mean(sums[c], opaque);
      o[3] = 255;
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> shrunk_region(const picture_frames::PictureFrames& frames, std::size_t frame,
                                                       std::uint32_t n, std::uint32_t cols, std::uint32_t rows) {
  if (frame >= frames.frames.size()) return std::nullopt;
  return shrunk_region(frames.frames[frame], frames.width, frames.height, n, cols, rows);
}

std::optional<DrawnSize> frame_drawn_size(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t cols, std::uint32_t rows, std::uint32_t n) {
  const auto shrunk = shrunk_region(rgba, width, height, n, cols, rows);
  if (!shrunk) return std::nullopt;
  std::uint32_t min_col = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t min_row = min_col;
  std::uint32_t max_col = 0;
  std::uint32_t max_row = 0;
  bool any = false;
  for (std::size_t k = 0; k < shrunk->size() / 4; ++k) {
    if ((*shrunk)[k * 4 + 3] == 0) continue;
    // Pixels lie row by row: with 10 columns, k = 23 is column 3 of row 2.
    const auto col = static_cast<std::uint32_t>(k % cols);
    const auto row = static_cast<std::uint32_t>(k / cols);
    min_col = std::min(min_col, col);
    max_col = std::max(max_col, col);
    min_row = std::min(min_row, row);
    max_row = std::max(max_row, row);
    any = true;
  }
  if (!any) return DrawnSize{0, 0};
  // Both end columns and rows belong to the box, hence the + 1: columns 3 to 7 are 5 wide.
  return DrawnSize{max_col - min_col + 1, max_row - min_row + 1};
}

std::optional<DrawnSize> drawn_size(std::span<const std::uint8_t> file, std::uint64_t frame, std::int32_t target_width,
                                    std::int32_t target_height) {
  auto stream = open_stream(file);
  if (!stream) return std::nullopt;
  const auto target = target_factor(*stream, target_width, target_height);
  if (!target) return std::nullopt;
  // A frame past the declared count ends the stream before it.
  if (frame >= stream->frame_count()) return std::nullopt;
  // Frames build on one canvas, so the earlier ones must be decoded even though their pictures are
  // not used.
  for (std::uint64_t skipped = 0; skipped < frame; ++skipped) {
    if (!next_canvas(*stream)) return std::nullopt;
  }
  const auto canvas = next_canvas(*stream);
  if (!canvas) return std::nullopt;
  const auto [cw, ch] = stream->size();
  return frame_drawn_size(*canvas, cw, ch, target->width, target->height, target->n);
}

std::optional<std::uint64_t> largest_drawn_frame(std::span<const std::uint8_t> file, std::int32_t target_width,
                                                 std::int32_t target_height) {
  auto stream = open_stream(file);
  if (!stream) return std::nullopt;
  const auto target = target_factor(*stream, target_width, target_height);
  if (!target) return std::nullopt;
  // Frames past kMaxVisitedFrames are not examined, even if one of them draws more.
  const std::uint64_t count = std::min(stream->frame_count(), kMaxVisitedFrames);
  const auto [cw, ch] = stream->size();
  std::uint64_t best = 0;
  std::uint64_t best_area = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    const auto canvas = next_canvas(*stream);
    if (!canvas) return std::nullopt;
    const auto drawn = frame_drawn_size(*canvas, cw, ch, target->width, target->height, target->n);
    if (!drawn) return std::nullopt;
    const std::uint64_t area = static_cast<std::uint64_t>(drawn->first) * drawn->second;
    // A tie keeps the earlier frame, and an animation that draws nothing at all ends with index 0.
    if (area <= best_area) continue;
    best = index;
    best_area = area;
    // No later frame can beat a box that fills the target, so the search ends here and the
    // remaining frames are never decoded.
    if (drawn->first == target->width && drawn->second == target->height) return index;
  }
  return best;
}

}  // namespace assets::picture_measure
