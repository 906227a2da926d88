#pragma once

// Bink video: one YCbCr 4:2:0 picture per video packet, each decoded against
// the picture before it. Planes are cut into 8 by 8 blocks of ten kinds fed
// by the value streams of `bink_bundles`. Every buffer is allocated when the
// decoder is made; decoding a packet allocates nothing but an error text.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/bink_bits.h"
#include "assets/bink_bundles.h"
#include "assets/bink_file.h"
#include "assets/error.h"

namespace assets::bink_decode {

using bink_bits::BitReader;

struct BinkFrame {
  std::vector<std::uint8_t> luma;     // luma_stride × rows
  std::vector<std::uint8_t> chroma1;  // Cb, chroma_stride × chroma rows
  std::vector<std::uint8_t> chroma2;  // Cr
  std::uint32_t luma_stride = 0;      // width rounded up to a multiple of 16
  std::uint32_t chroma_stride = 0;    // the largest multiple of 16 not above (width + 31) / 2
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool version_k = false;  // full-range ("BIKk") rather than studio-range colours

  // Zero-filled planes for a picture of the given size.
  static BinkFrame alloc(std::uint32_t width, std::uint32_t height, bool version_k);

  std::uint32_t luma_rows() const {
    return luma_stride == 0 ? 0 : static_cast<std::uint32_t>(luma.size() / luma_stride);
  }
  std::uint32_t chroma_rows() const {
    return chroma_stride == 0 ? 0 : static_cast<std::uint32_t>(chroma1.size() / chroma_stride);
  }
};

enum class BlockType : std::uint8_t { Skip, Scaled, Motion, Run, Residue, Intra, Fill, Inter, Pattern, Raw };

class BinkDecoder {
 public:
  static std::expected<BinkDecoder, AssetError> create(const bink_file::BinkHeader& header);

  // The picture of one video packet, valid until the next call.
  std::expected<const BinkFrame*, AssetError> decode_frame(std::span<const std::uint8_t> packet);
  // Restarts the count of decoded frames; both pictures are kept.
  void flush() {
    frames_decoded_ = 0;
    has_frame_ = false;
  }

  std::uint32_t frames_decoded() const { return frames_decoded_; }
  bool has_frame() const { return has_frame_; }
  const BinkFrame& current() const { return current_; }

 private:
  BinkDecoder(const bink_file::BinkHeader& header, bink_bits::VlcTables tables);

  // Plane 0 is luma, 1 chroma slot 1 (Cb), 2 chroma slot 2 (Cr).
  std::expected<void, AssetError> decode_plane(BitReader& reader, unsigned plane);

  bink_bundles::ValueStreams streams_;
  BinkFrame current_;
  BinkFrame previous_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t frames_decoded_ = 0;
  bool version_k_ = false;
  bool alpha_ = false;
  bool has_frame_ = false;
};

}  // namespace assets::bink_decode
