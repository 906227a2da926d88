#pragma once

// Bink audio: a transform code over blocks of 2^n samples per channel, in an
// inverse-DCT and an inverse-real-DFT flavour, decoded to interleaved 32-bit
// float samples in the range -1 to 32767/32768. Presentation only: the
// samples never reach the simulation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/bink_bits.h"
#include "assets/error.h"

namespace assets::bink_audio {

inline constexpr std::uint16_t kStereoFlag = 0x2000;
inline constexpr std::uint16_t kDctFlag = 0x1000;

struct Complex32 {
  float re = 0;
  float im = 0;
};

// A radix-2 FFT of a fixed power-of-two length.
class Fft {
 public:
  explicit Fft(std::size_t n);
  void forward_inplace(std::span<Complex32> x) const;
  std::size_t len() const { return len_; }

 private:
  std::vector<Complex32> twiddles_;
  std::vector<std::uint32_t> bitrev_;
  std::size_t len_ = 0;
};

class BinkAudioDecoder {
 public:
  static std::expected<BinkAudioDecoder, AssetError> create(std::uint16_t sample_rate, std::uint16_t flags);

  std::expected<std::vector<float>, AssetError> decode_packet(std::span<const std::uint8_t> packet);
  // The same into `out`, whose storage is reused from packet to packet.
  std::expected<void, AssetError> decode_packet_into(std::span<const std::uint8_t> packet, std::vector<float>& out);

  std::uint16_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }
  bool use_dct() const { return use_dct_; }
  std::size_t frame_len() const { return frame_len_; }
  std::size_t overlap_len() const { return overlap_len_; }
  std::size_t block_channels() const { return block_channels_; }
  std::size_t num_bands() const { return num_bands_; }
  std::span<const std::uint32_t> bands() const { return {bands_.data(), num_bands_ + 1}; }
  float root() const { return root_; }
  const std::array<float, 96>& quant_table() const { return quant_table_; }

  static std::expected<float, AssetError> get_float(bink_bits::BitReader& reader);

 private:
  BinkAudioDecoder(std::uint16_t sample_rate, std::uint16_t flags);

  std::expected<void, AssetError> decode_block(bink_bits::BitReader& reader, std::size_t total,
                                               std::vector<float>& out);
  void transform_dct(std::span<float> out);
  void transform_rdft(std::span<float> out);

  std::uint16_t sample_rate_ = 0;
  std::uint16_t channels_ = 1;
  bool use_dct_ = false;
  bool first_ = true;
  std::size_t frame_len_ = 0;
  std::size_t overlap_len_ = 0;
  std::size_t block_channels_ = 1;
  std::size_t num_bands_ = 0;
  std::array<std::uint32_t, 26> bands_{};
  float root_ = 0;
  std::array<float, 96> quant_table_{};
  std::vector<float> coeffs_;
  std::vector<std::vector<float>> previous_;
  std::vector<std::vector<float>> block_out_;
  std::vector<Complex32> work_;                     // the transform's buffer, sized once
  std::vector<float> rotation_cos_, rotation_sin_;  // per-coefficient angles of the flavour's pre-rotation
  Fft fft_;
};

}  // namespace assets::bink_audio
