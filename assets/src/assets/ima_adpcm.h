#pragma once

// IMA ADPCM: the continuous nibble stream of AUD files and the block layout
// (a 4-byte header per channel, then interleaved nibbles) of the audio bag
// and WAV files. Everything decodes to signed 16-bit samples.

#include <cstdint>
#include <span>
#include <vector>

namespace assets::ima_adpcm {

struct ImaChannelState {
  std::int32_t step_index = 0;  // 0..88
  std::int32_t predictor = 0;   // -32,768..32,767
};

// Appends two samples per byte, low nibble first.
void decode_nibbles(std::span<const std::uint8_t> coded, ImaChannelState& state, std::vector<std::int16_t>& out);

// Decodes one block at a time; a malformed block ends decoding and keeps the
// samples of the blocks before it.
class ImaBlockDecoder {
 public:
  ImaBlockDecoder(std::size_t channels, std::size_t block_align);

  // Appends the samples of the block at `offset()`; false when nothing more
  // can be decoded.
  bool decode_next(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out);

  std::size_t channels() const { return channels_; }
  std::size_t block_align() const { return block_align_; }
  std::size_t offset() const { return offset_; }
  bool done() const { return done_; }

 private:
  std::vector<ImaChannelState> states_;
  std::vector<std::uint8_t> rebuilt_;  // a short last block padded from the one before
  std::size_t channels_;
  std::size_t block_align_;
  std::size_t offset_ = 0;
  bool done_;
};

// Every block of `coded`; a channel count of 0 counts as 1.
std::vector<std::int16_t> decode_blocks(std::span<const std::uint8_t> coded, std::uint16_t channels,
                                        std::uint32_t block_align);

}  // namespace assets::ima_adpcm
