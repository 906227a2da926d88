/*
 * Decodes AV1 packets one at a time through dav1d and copies the result into one frame that the
 * decoder owns and reuses. Creation checks the size, fills the frame with black and opens a
 * single-threaded context. Each decode then alternates between offering the packet and draining
 * pictures until the packet is taken. If a packet yields several pictures, each overwrites the one
 * before, so the caller sees the last.
 */
#include "assets/av1_decode.h"

#include <cerrno>
#include <cstring>

#include <dav1d/dav1d.h>
#include <fmt/format.h>

#include "assets/webm_file.h"

namespace assets::av1_decode {
namespace {

using webm_file::invalid;

constexpr std::uint32_t kMaxWidth = 7680;
constexpr std::uint32_t kMaxHeight = 4800;

// Copies row by row because the source stride may exceed the width through padding; the stride is
// signed, as dav1d declares it.
void copy_plane(const std::uint8_t* source, std::ptrdiff_t stride, std::uint32_t width, std::uint32_t rows,
                std::uint8_t* out, std::uint32_t out_stride) {
  for (std::uint32_t row = 0; row < rows; ++row) {
    std::memcpy(out + static_cast<std::size_t>(row) * out_stride, source + static_cast<std::ptrdiff_t>(row) * stride,
                width);
  }
}

// Unrefs the picture and the data whatever way the call leaves.
struct Held {
  Dav1dPicture picture{};
  bool has_picture = false;
  Dav1dData data{};
  ~Held() {
    if (has_picture) dav1d_picture_unref(&picture);
    // dav1d clears the reference once it has taken the whole packet, so this releases only data
    // that is still unsent.
    if (data.ref != nullptr) dav1d_data_unref(&data);
  }
};

}  // namespace

void Av1Decoder::Closer::operator()(void* context) const {
  // dav1d_close wants the address of the pointer and nulls it, hence the local copy.
  auto* c = static_cast<Dav1dContext*>(context);
  dav1d_close(&c);
}

std::expected<Av1Decoder, AssetError> Av1Decoder::create(std::uint32_t width, std::uint32_t height) {
  if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) {
    return std::unexpected(invalid(fmt::format("unusable picture size {}x{}", width, height)));
  }
  // Black in limited-range YCbCr.
  BinkFrame frame;
  frame.width = width;
  frame.height = height;
  frame.luma_stride = width;
  // Rounded up so that an odd size keeps its last column: a width of 5 gives 3 chroma samples per
  // row.
  frame.chroma_stride = (width + 1) / 2;
  frame.luma.assign(std::size_t{width} * height, 16);
  frame.chroma1.assign(std::size_t{frame.chroma_stride} * ((height + 1) / 2), 128);
  frame.chroma2 = frame.chroma1;
  Dav1dSettings settings;
  dav1d_default_settings(&settings);
  settings.n_threads = 1;
  // With no frame delay a packet's picture comes out in the same call, which decode_frame relies
  // on when it treats a packet without a picture as an error.
  settings.max_frame_delay = 1;
  // Cannot overflow: the limits above allow at most 7680 x 4800 = 36,864,000 pixels.
  settings.frame_size_limit = width * height;
  settings.logger.cookie = nullptr;
  settings.logger.callback = nullptr;
  Dav1dContext* context = nullptr;
  const int result = dav1d_open(&context, &settings);
  if (result != 0 || context == nullptr) {
    if (context != nullptr) dav1d_close(&context);
    return std::unexpected(invalid(fmt::format("AV1 decoder did not open ({})", result)));
  }
  return Av1Decoder(context, std::move(frame));
}

void Av1Decoder::flush() {
  if (context_) dav1d_flush(static_cast<Dav1dContext*>(context_.get()));
}

std::expected<const BinkFrame*, AssetError> Av1Decoder::decode_frame(std::span<const std::uint8_t> packet) {
  if (packet.empty()) return std::unexpected(invalid("empty AV1 packet"));
  auto* context = static_cast<Dav1dContext*>(context_.get());
  Held held;
  std::uint8_t* buffer = dav1d_data_create(&held.data, packet.size());
  if (buffer == nullptr) return std::unexpected(invalid("AV1 packet allocation failed"));
  std::memcpy(buffer, packet.data(), packet.size());

  const int again = DAV1D_ERR(EAGAIN);
  bool drained_in_call = false;
  bool drained_before = true;  // the first round counts as having one before it
  for (;;) {
    const int sent = dav1d_send_data(context, &held.data);
    if (sent != 0 && sent != again) return std::unexpected(invalid(fmt::format("AV1 packet rejected ({})", sent)));
    bool drained_now = false;
    for (;;) {
      // Pictures are drained even after a refused send, because dav1d may take no more data until
      // its output has been collected.
      const int got = dav1d_get_picture(context, &held.picture);
      if (got == again) break;
      if (got < 0) return std::unexpected(invalid(fmt::format("AV1 picture failed ({})", got)));
      held.has_picture = true;
      const Dav1dPicture& p = held.picture;
      if (p.p.bpc != 8 || p.p.layout != DAV1D_PIXEL_LAYOUT_I420) {
        return std::unexpected(invalid("only 8-bit 4:2:0 AV1 is played"));
      }
      // The planes of frame_ were sized at creation, so a picture of another size would make the
      // copies below run past a buffer.
      if (p.p.w != static_cast<int>(frame_.width) || p.p.h != static_cast<int>(frame_.height)) {
        return std::unexpected(invalid(fmt::format("AV1 picture {}x{} differs from the track's {}x{}", p.p.w, p.p.h,
                                                   frame_.width, frame_.height)));
      }
      if (p.data[0] == nullptr || p.data[1] == nullptr || p.data[2] == nullptr) {
        return std::unexpected(invalid("AV1 picture without planes"));
      }
      // A picture without a sequence header keeps the range flag of the one before.
      if (p.seq_hdr != nullptr) frame_.version_k = p.seq_hdr->color_range != 0;
      const std::uint32_t cw = (frame_.width + 1) / 2;
      const std::uint32_t ch = (frame_.height + 1) / 2;
      copy_plane(static_cast<const std::uint8_t*>(p.data[0]), p.stride[0], frame_.width, frame_.height,
                 frame_.luma.data(), frame_.luma_stride);
      copy_plane(static_cast<const std::uint8_t*>(p.data[1]), p.stride[1], cw, ch, frame_.chroma1.data(),
                 frame_.chroma_stride);
      // dav1d gives both chroma planes one shared stride, so index 1 is right here too.
      copy_plane(static_cast<const std::uint8_t*>(p.data[2]), p.stride[1], cw, ch, frame_.chroma2.data(),
                 frame_.chroma_stride);
      dav1d_picture_unref(&held.picture);
      held.has_picture = false;
      drained_now = true;
      drained_in_call = true;
    }
    if (sent == 0) break;  // the whole packet was taken
    // Two refused sends in a row with no picture drained in between mean no progress. If the first
    // round is refused and drains nothing, drained_before lets it pass once; a second such round
    // ends here instead of looping forever.
    if (!(drained_now || drained_before)) return std::unexpected(invalid("AV1 decoder stalled"));
    drained_before = drained_now;
  }
  if (!drained_in_call) return std::unexpected(invalid("AV1 packet produced no picture"));
  return &frame_;
}

}  // namespace assets::av1_decode
