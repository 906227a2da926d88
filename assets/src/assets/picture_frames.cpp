/*
 * Decodes PNG, APNG and WebP pictures into full RGBA canvases. FrameStream::open copies the bytes,
 * picks the decoder by signature and checks the sizes against the storage limit before it
 * allocates a transparent canvas. Each next_frame call then decodes one frame, carries out the
 * disposal left pending by the frame before and draws onto the shared canvas, so frames can only
 * be produced in order. PictureFrames::decode runs such a stream to its end and copies each
 * canvas.
 */
#include "assets/picture_frames.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "assets/picture_warmup.h"
#include "util/log.h"

namespace assets::picture_frames {
namespace {

using picture_file::kPictureStorageLimit;

constexpr std::string_view kLogTarget = "tilmark_assets::assets::picture_frames";
// Stands for a product or sum that does not fit 64 bits. It lies far above the storage limit, so
// an overflowing size fails the limit checks instead of wrapping to a small value that would pass.
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
// Every APNG frame takes at least its 38-byte frame control chunk.
constexpr std::size_t kMinApngFrameBytes = 38;

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? kSaturated : r;
}
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? kSaturated : r;
}

std::unexpected<PictureError> png_error(const util::Error& cause) {
  return std::unexpected(PictureError(PictureError::Png{cause.message()}));
}

template <class E>
std::unexpected<PictureError> fail(E e) {
  return std::unexpected(PictureError(std::move(e)));
}

// A source pixel of the reader's output format as RGBA.
inline void to_rgba(const std::uint8_t* src, std::uint32_t channels, std::uint8_t* out) {
  // One and two channels are grey, spread over red, green and blue. Formats with one or three
  // channels carry no alpha and become opaque.
  switch (channels) {
    case 1:
      out[0] = out[1] = out[2] = src[0];
      out[3] = 255;
      break;
    case 2:
      out[0] = out[1] = out[2] = src[0];
      out[3] = src[1];
      break;
    case 3:
      out[0] = src[0];
      out[1] = src[1];
      out[2] = src[2];
      out[3] = 255;
      break;
    default:
      std::memcpy(out, src, 4);
      break;
  }
}

// Opaque pixels replace the canvas pixel and fully transparent ones leave it alone, so blend_over
// is called only with alpha 1 to 254 and its divisor cannot be zero.
inline void composite(std::uint8_t* dst, const std::uint8_t* src) {
  const std::uint8_t a = src[3];
  if (a == 255) {
    std::memcpy(dst, src, 4);
  } else if (a != 0) {
    blend_over(dst, src);
  }
}

std::once_flag kWarm;

bool decodes(std::span<const std::uint8_t> picture) {
  int width = 0;
  int height = 0;
  // The buffer below fits exactly 16 × 16 pixels of 4 bytes, 1024 in all with 64 to a row, so a
  // picture of another size must not reach the decoder.
  if (WebPGetInfo(picture.data(), picture.size(), &width, &height) == 0 || width != 16 || height != 16) return false;
  std::vector<std::uint8_t> out(1024, 0);
  return WebPDecodeRGBAInto(picture.data(), picture.size(), out.data(), out.size(), 64) != nullptr;
}

}  // namespace

void blend_over(std::uint8_t* canvas_pixel, const std::uint8_t* source_rgba) {
  // The largest product in the weight formula below, 255 × 255 × 32897, is about 2.14 billion and
  // still fits 32 unsigned bits.
  const std::uint32_t sa = source_rgba[3];
  const std::uint32_t da = canvas_pixel[3];
  // floor(da × (255 − sa) / 255), exact for every input.
  const std::uint32_t dw = (da * (255 - sa) * 32897u) >> 23;
  // The weight dw is what the source leaves of the canvas pixel, and oa is the resulting alpha.
  // Each colour is the weighted mean, with oa / 2 added to round to nearest. Source 200 at alpha
  // 128 over canvas 100 at alpha 255 gives dw = 127, oa = 255 and (25600 + 12700 + 127) / 255 =
  // 150.
  const std::uint32_t oa = sa + dw;
  for (int c = 0; c < 3; ++c) {
    canvas_pixel[c] = static_cast<std::uint8_t>((sa * source_rgba[c] + dw * canvas_pixel[c] + oa / 2) / oa);
  }
  canvas_pixel[3] = static_cast<std::uint8_t>(oa);
}

void warm_libwebp() {
  // A thread that arrives during the first run waits for it to end, so no frame decode behind this
  // call overlaps the warm-up.
  std::call_once(kWarm, [] {
    if (!decodes(picture_warmup::kLossyAlphaWebp) || !decodes(picture_warmup::kLosslessWebp)) {
      util::log::warn(kLogTarget, "libwebp could not decode its warm-up picture");
    }
  });
}

FrameStream::FrameStream(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                         std::uint64_t frame_count, std::variant<PngFrames, WebpFrames> decoder)
    : bytes_(std::move(bytes)),
      decoder_(std::move(decoder)),
      frame_count_(frame_count),
      width_(width),
      height_(height) {}

std::expected<FrameStream, PictureError> FrameStream::open(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> owned(bytes.begin(), bytes.end());
  return picture_file::is_webp(bytes) ? open_webp(std::move(owned)) : open_png(std::move(owned));
}

std::expected<FrameStream, PictureError> FrameStream::open_png(std::vector<std::uint8_t> bytes) {
  auto reader = picture_png::PngFrameReader::open(bytes);
  if (!reader) return png_error(reader.error());
  const picture_png::PngHeaderInfo info = reader->info();
  // A PNG without animation data is a stream of one frame; an animation that declares zero frames
  // is refused.
  const std::uint64_t frame_count = info.animation_frames.value_or(1);
  if (frame_count == 0) return fail(PictureError::NoFrames{});
  const bool skip_default = info.animation_frames && !reader->default_image_is_frame();

  const std::uint64_t canvas = mul_sat(mul_sat(info.width, info.height), 4);
  const std::uint64_t frame_buffer = mul_sat(reader->line_size(), info.height);
  if (frame_buffer == kSaturated) return fail(PictureError::CanvasTooLarge{});
  // Counts the decoded frame and two canvases: the one shown, and room for the rows a "previous"
  // disposal saves, which are at most one canvas. With 1000 × 1000 pixels and 4000-byte lines the
  // total is 12,000,000 bytes.
  const std::uint64_t total = add_sat(frame_buffer, mul_sat(canvas, 2));
  if (total > kPictureStorageLimit) return fail(PictureError::StorageLimit{total});
  if (auto checked = reader->check_image_data(); !checked) return png_error(checked.error());

  PngFrames png{std::move(*reader), {}, {}, {}, 0};
  // An allocation within the limit can still fail; that failure is returned as an error value, not
  // thrown to the caller.
  try {
    png.frame.assign(static_cast<std::size_t>(frame_buffer), 0);
  } catch (const std::bad_alloc&) {
    return fail(PictureError::CanvasTooLarge{});
  }
  if (skip_default) {
    // The IDAT image of an animation without a leading fcTL is not a frame.
    auto position = png.reader.next_position();
    if (!position) return png_error(position.error());
    // The pixels are dropped. The calls are made to move the reader past this image, so that
    // next_png starts at the first animation frame; png.frame is simply overwritten then.
    if (auto decoded = png.reader.decode(png.frame); !decoded) return png_error(decoded.error());
  }
  // The bytes must be moved, not copied: a copy would sit in another buffer and leave the reader's
  // span pointing at memory freed on return.
  FrameStream stream(std::move(bytes), info.width, info.height, frame_count, std::move(png));
  try {
    // All zero is transparent black, the backdrop the first frame is drawn on.
    stream.canvas_.assign(static_cast<std::size_t>(canvas), 0);
  } catch (const std::bad_alloc&) {
    return fail(PictureError::CanvasTooLarge{});
  }
  return stream;
}

std::expected<FrameStream, PictureError> FrameStream::open_webp(std::vector<std::uint8_t> bytes) {
  auto info = picture_webp::read_header(bytes);
  if (!info) return fail(PictureError::Webp{info.error().message()});
  WebpFrames webp;
  std::uint64_t frame_count = 1;
  if (info->animated) {
    if (bytes.size() < 20) return fail(PictureError::NoFrames{});
    auto frames = picture_webp::scan_anmf_frames(bytes);
    if (!frames) return fail(PictureError::Webp{frames.error().message()});
    if (frames->empty()) return fail(PictureError::NoFrames{});
    for (const auto& f : *frames) {
      // Widened to 64 bits so the sum cannot wrap: x = 4294967295 with width 2 would give 1 in 32
      // bits and pass. Checking all frames here lets next_webp write its rows without another
      // bounds test.
      if (static_cast<std::uint64_t>(f.x) + f.width > info->width ||
          static_cast<std::uint64_t>(f.y) + f.height > info->height) {
        return fail(PictureError::FrameOutsideCanvas{});
      }
    }
    // The count is the number of frames found by the scan, so any produced_ below it is a valid
    // index into webp.frames.
    frame_count = frames->size();
    webp.frames = std::move(*frames);
  }
  const std::uint64_t canvas = mul_sat(mul_sat(info->width, info->height), 4);
  // One canvas is shown; the other accounts for the scratch picture, which is never larger than
  // the canvas.
  const std::uint64_t twice = mul_sat(canvas, 2);
  if (twice > kPictureStorageLimit) return fail(PictureError::StorageLimit{twice});
  FrameStream stream(std::move(bytes), info->width, info->height, frame_count, std::move(webp));
  try {
    stream.canvas_.assign(static_cast<std::size_t>(canvas), 0);
  } catch (const std::bad_alloc&) {
    return fail(PictureError::CanvasTooLarge{});
  }
  return stream;
}

bool FrameStream::on_canvas(const Region& r) const {
  return static_cast<std::uint64_t>(r.x) + r.width <= width_ && static_cast<std::uint64_t>(r.y) + r.height <= height_;
}

void FrameStream::clear_region(const Region& r) {
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  // The right and bottom edges are clamped to the canvas. The return for an x beyond the canvas is
  // needed too, since right - r.x would otherwise wrap to a huge length.
  const std::uint64_t right = std::min<std::uint64_t>(static_cast<std::uint64_t>(r.x) + r.width, width_);
  if (r.x >= width_) return;
  for (std::uint64_t y = r.y; y < static_cast<std::uint64_t>(r.y) + r.height && y < height_; ++y) {
    std::memset(canvas_.data() + y * stride + static_cast<std::size_t>(r.x) * 4, 0,
                static_cast<std::size_t>(right - r.x) * 4);
  }
}

std::optional<std::expected<std::span<const std::uint8_t>, PictureError>> FrameStream::next_frame() {
  if (produced_ >= frame_count_) return std::nullopt;
  auto result = std::visit(
      [this](auto& decoder) {
        if constexpr (std::is_same_v<std::decay_t<decltype(decoder)>, PngFrames>) {
          return next_png(decoder);
        } else {
          return next_webp(decoder);
        }
      },
      decoder_);
  if (!result) {
    // A failed frame may leave the canvas and the disposal state half changed, so the stream is
    // marked as finished and no later frame is built on them.
    produced_ = frame_count_;
    return std::unexpected(std::move(result.error()));
  }
  ++produced_;
  return std::span<const std::uint8_t>(canvas_);
}

// The order of steps matters: undo the previous frame, decode, check the region, save what this
// frame will cover if it must come back, then draw.
std::expected<void, PictureError> FrameStream::next_png(PngFrames& png) {
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  const Region previous = png.disposal_region;
  // Value 1 clears the previous region to transparent and 2 puts back the rows saved before that
  // frame was drawn. This waits until now because the caller had to see the frame first.
  if (png.disposal_op != 0 && previous.height != 0 && previous.width != 0) {
    if (png.disposal_op == 1) {
      clear_region(previous);
    } else {
      const std::size_t row_bytes = static_cast<std::size_t>(previous.width) * 4;
      for (std::uint32_t r = 0; r < previous.height; ++r) {
        std::memcpy(canvas_.data() + (static_cast<std::size_t>(previous.y) + r) * stride +
                        static_cast<std::size_t>(previous.x) * 4,
                    png.saved.data() + r * row_bytes, row_bytes);
      }
    }
  }
  png.disposal_op = 0;
  png.disposal_region = {};

  auto position = png.reader.next_position();
  if (!position) return png_error(position.error());
  // A frame larger than the canvas cannot be decoded into the frame buffer;
  // its region lies outside the canvas and is refused below.
  if (position->width <= width_ && position->height <= height_) {
    if (auto decoded = png.reader.decode(png.frame); !decoded) return png_error(decoded.error());
  }

  // These defaults serve an image without frame control: it covers the whole canvas, replaces what
  // is there and has no delay.
  Region region{0, 0, width_, height_};
  std::uint8_t dispose = 0;
  bool over = false;
  delay_ms_.reset();
  if (const auto& fc = position->control) {
    region = Region{fc->x, fc->y, fc->width, fc->height};
    // In APNG a zero denominator means hundredths of a second: 5 / 0 becomes 5 × 1000 / 100 = 50
    // ms. The division rounds down, and a 16-bit numerator times 1000 fits 32 bits.
    const std::uint32_t den = fc->delay_den == 0 ? 100 : fc->delay_den;
    delay_ms_ = static_cast<std::uint32_t>(fc->delay_num) * 1000 / den;
    dispose = fc->dispose_op;
    over = fc->blend_op == 1;
  }
  // Must come before the region is stored or used: the save, draw and restore loops compute canvas
  // addresses from it without clamping.
  if (!on_canvas(region)) return fail(PictureError::FrameOutsideCanvas{});

  // "Previous" on the first frame disposes to the background.
  png.disposal_region = region;
  // While this frame is being built, produced_ counts the frames before it, and a skipped default
  // image is not counted, so 0 marks the first animation frame.
  png.disposal_op = dispose == 2 && produced_ == 0 ? 1 : dispose;
  const std::size_t region_row = static_cast<std::size_t>(region.width) * 4;
  // Copied before the drawing below, which would destroy these pixels. The rows are packed without
  // the canvas stride, so a region 10 pixels wide takes 40 bytes a row.
  if (png.disposal_op == 2 && region_row != 0 && region.height != 0) {
    png.saved.resize(region_row * region.height);
    for (std::uint32_t r = 0; r < region.height; ++r) {
      std::memcpy(
          png.saved.data() + r * region_row,
          canvas_.data() + (static_cast<std::size_t>(region.y) + r) * stride + static_cast<std::size_t>(region.x) * 4,
          region_row);
    }
  }
  // An empty region draws nothing but still counts as a frame, with the delay set above.
  if (region.height == 0 || region.width == 0) return {};

  const std::uint32_t channels = png.reader.info().channels;
  // The decoded frame is packed at the region's width, not the canvas width: 10 pixels of 3
  // channels advance 30 bytes a row.
  const std::size_t source_row = static_cast<std::size_t>(region.width) * channels;
  for (std::uint32_t r = 0; r < region.height; ++r) {
    const std::uint8_t* src = png.frame.data() + r * source_row;
    std::uint8_t* dst =
        canvas_.data() + (static_cast<std::size_t>(region.y) + r) * stride + static_cast<std::size_t>(region.x) * 4;
    // RGBA rows that replace the canvas already have its layout and are copied whole; other rows
    // are converted pixel by pixel.
    if (channels == 4 && !over) {
      std::memcpy(dst, src, region_row);
      continue;
    }
    for (std::uint32_t x = 0; x < region.width; ++x, src += channels, dst += 4) {
      std::uint8_t rgba[4];
      to_rgba(src, channels, rgba);
      if (over) {
        composite(dst, rgba);
      } else {
        // Without blending the source replaces the canvas pixel even where it is transparent.
        std::memcpy(dst, rgba, 4);
      }
    }
  }
  return {};
}

// A still file is decoded as it stands. An animation frame is first wrapped into a small WebP file
// of its own, because WebPDecodeRGBAInto expects a complete file and not the payload of an ANMF
// chunk.
std::expected<void, PictureError> FrameStream::next_webp(WebpFrames& webp) {
  std::span<const std::uint8_t> file = bytes_;
  const std::span<const std::uint8_t> all = bytes_;
  Region region{0, 0, width_, height_};
  bool blend = false;
  bool dispose = false;
  if (!webp.frames.empty()) {
    const picture_webp::AnmfFrame& frame = webp.frames[static_cast<std::size_t>(produced_)];
    const auto data = all.subspan(frame.data_start, frame.data_end - frame.data_start);
    std::vector<std::uint8_t>& out = webp.frame_file;
    out.clear();
    auto put32 = [&out](std::uint32_t v) {
      // RIFF numbers are stored lowest byte first, so 10 becomes 0A 00 00 00.
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The format allows an ALPH chunk only in a file with a VP8X header, so one is written for
    // such frames; other frame data can directly follow "WEBP".
    const bool alpha = data.size() >= 4 && std::memcmp(data.data(), "ALPH", 4) == 0;
    // The RIFF size counts what comes after it: 4 bytes of "WEBP", 18 of VP8X (an 8-byte chunk
    // head and 10 bytes of content) and the frame data. With alpha and 100 data bytes that is 122.
    const std::uint32_t body = 4 + (alpha ? 18 : 0) + static_cast<std::uint32_t>(data.size());
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(body);
    out.insert(out.end(), {'W', 'E', 'B', 'P'});
    if (alpha) {
      out.insert(out.end(), {'V', 'P', '8', 'X'});
      put32(10);
      put32(16);  // flags byte 0x10: alpha present
      // VP8X stores each side minus one in 24 bits: width 400 is written as 399, the bytes 8F 01
      // 00.
      const std::uint32_t w = frame.width - 1;
      const std::uint32_t h = frame.height - 1;
      out.insert(out.end(),
                 {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
                  static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16)});
    }
    out.insert(out.end(), data.begin(), data.end());
    file = out;
    region = Region{frame.x, frame.y, frame.width, frame.height};
    blend = frame.blend;
    dispose = frame.dispose_to_background;
  }

  warm_libwebp();
  if (file.empty()) return fail(PictureError::LibwebpFailed{});
  int w = 0;
  int h = 0;
  if (WebPGetInfo(file.data(), file.size(), &w, &h) == 0) return fail(PictureError::LibwebpFailed{});
  // The drawing loop reads scratch by the region's measures, and the region is what was checked
  // against the canvas, so the picture must have exactly that size.
  if (w < 1 || h < 1 || static_cast<std::uint32_t>(w) != region.width ||
      static_cast<std::uint32_t>(h) != region.height) {
    return fail(PictureError::AnmfSizeMismatch{});
  }
  // Keeps the row length below 2^31, so the cast to int for the stride cannot overflow: 2^29
  // pixels × 4 bytes would be the first to do so.
  if (static_cast<std::uint64_t>(w) >= (std::uint64_t{1} << 29)) return fail(PictureError::CanvasTooLarge{});
  const std::uint64_t row = static_cast<std::uint64_t>(w) * 4;
  const std::uint64_t size = mul_sat(row, static_cast<std::uint64_t>(h));
  if (size == kSaturated || size > std::numeric_limits<std::size_t>::max()) return fail(PictureError::CanvasTooLarge{});
  webp.scratch.resize(static_cast<std::size_t>(size));
  if (WebPDecodeRGBAInto(file.data(), file.size(), webp.scratch.data(), webp.scratch.size(), static_cast<int>(row)) ==
      nullptr) {
    return fail(PictureError::LibwebpFailed{});
  }

  // The previous region is cleared before this frame is drawn, as the two may overlap and a later
  // clear would erase new pixels.
  if (webp.disposal_pending) {
    clear_region(webp.disposal_region);
    webp.disposal_pending = false;
  }
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  for (std::uint32_t r = 0; r < region.height; ++r) {
    const std::uint8_t* src = webp.scratch.data() + r * row;
    std::uint8_t* dst =
        canvas_.data() + (static_cast<std::size_t>(region.y) + r) * stride + static_cast<std::size_t>(region.x) * 4;
    if (!blend) {
      std::memcpy(dst, src, static_cast<std::size_t>(row));
      continue;
    }
    for (std::uint32_t x = 0; x < region.width; ++x, src += 4, dst += 4) composite(dst, src);
  }
  // Only noted here, since the caller must still see this frame; the next call clears it. The
  // background is transparent, not a colour taken from the file.
  if (dispose) {
    webp.disposal_pending = true;
    webp.disposal_region = region;
  }
  if (!webp.frames.empty()) delay_ms_ = webp.frames[static_cast<std::size_t>(produced_)].duration;
  return {};
}

std::expected<PictureFrames, PictureError> PictureFrames::decode(std::span<const std::uint8_t> bytes) {
  auto stream = FrameStream::open(bytes);
  if (!stream) return std::unexpected(std::move(stream.error()));
  const auto [width, height] = stream->size();
  // Each frame is charged a full canvas plus 24 bytes before any is decoded. At 1000 × 1000 that
  // is 4,000,024 bytes, so 134 frames stay within the limit and 135 are refused.
  const std::uint64_t per_frame = add_sat(mul_sat(mul_sat(width, height), 4), 24);
  const std::uint64_t total = mul_sat(stream->frame_count(), per_frame);
  if (total > kPictureStorageLimit) return fail(PictureError::StorageLimit{total});
  PictureFrames out;
  out.width = width;
  out.height = height;
  // The declared count is the file's word; no more frames than its bytes can hold are reserved.
  out.frames.reserve(
      static_cast<std::size_t>(std::min<std::uint64_t>(stream->frame_count(), bytes.size() / kMinApngFrameBytes + 1)));
  while (auto frame = stream->next_frame()) {
    // One failing frame discards those already decoded; the result is all frames or an error.
    if (!*frame) return std::unexpected(std::move(frame->error()));
    // The span shows the stream's own canvas, which the next call draws over, so each frame needs
    // its own copy.
    out.frames.emplace_back((*frame)->begin(), (*frame)->end());
  }
  return out;
}

}  // namespace assets::picture_frames
