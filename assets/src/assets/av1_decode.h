#pragma once

// AV1 frame packets of WebM movies decoded one at a time, on the caller's
// thread, into an 8-bit planar 4:2:0 frame of the track's size: the
// record the Bink decoder fills, with luma stride = width, chroma stride =
// ceil(width / 2), and `version_k` as the full-range flag.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "assets/bink_decode.h"
#include "assets/error.h"

namespace assets::av1_decode {

using bink_decode::BinkFrame;

class Av1Decoder {
 public:
  static std::expected<Av1Decoder, AssetError> create(std::uint32_t width, std::uint32_t height);

  // The frame after the packet, valid until the next call. A failed call
  // leaves the last good picture in the frame; the decoder stays usable.
  std::expected<const BinkFrame*, AssetError> decode_frame(std::span<const std::uint8_t> packet);
  // Discards what the decoder holds; the next packet starts a new sequence.
  void flush();

  const BinkFrame& frame() const { return frame_; }

 private:
  struct Closer {
    void operator()(void* context) const;
  };
  Av1Decoder(void* context, BinkFrame frame) : context_(context), frame_(std::move(frame)) {}

  std::unique_ptr<void, Closer> context_;
  BinkFrame frame_;
};

}  // namespace assets::av1_decode
