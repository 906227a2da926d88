/*
 * Expands 4-bit IMA ADPCM codes into 16-bit samples. Both the plain nibble stream and the block
 * decoder run each code through step, which updates one channel's predictor and step index. The
 * block decoder reloads that state from the headers of every block and remembers only its offset,
 * so each decode_next call must be given the same data from its start. decode_blocks repeats the
 * call until it returns false.
 */
#include "assets/ima_adpcm.h"

#include <algorithm>
#include <array>

namespace assets::ima_adpcm {
namespace {

constexpr std::array<std::int32_t, 89> kStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three bits: magnitudes 0 to 3 shrink the step slowly, 4 to 7 grow it fast.
constexpr std::array<std::int32_t, 8> kIndexAdjust = {-1, -1, -1, -1, 2, 4, 6, 8};

// Bit 3 is the sign, the lower bits the magnitude. From predictor 0 and index 0, nibble 7 gives 0
// + 7 + 3 + 1 = 11 and index 8. Each shift truncates separately; one multiplication, 15 × 7 / 8,
// would give 13 and drift from the encoder.
inline std::int16_t step(ImaChannelState& state, unsigned nibble) {
  const std::int32_t s = kStepTable[static_cast<std::size_t>(state.step_index)];
  std::int32_t diff = s >> 3;
  if (nibble & 4) diff += s;
  if (nibble & 2) diff += s >> 1;
  if (nibble & 1) diff += s >> 2;
  state.predictor = std::clamp((nibble & 8) ? state.predictor - diff : state.predictor + diff, -32768, 32767);
  state.step_index = std::clamp(state.step_index + kIndexAdjust[nibble & 7], 0, 88);
  return static_cast<std::int16_t>(state.predictor);
}

}  // namespace

// The state carries over between calls, so a stream may be decoded in pieces.
void decode_nibbles(std::span<const std::uint8_t> coded, ImaChannelState& state, std::vector<std::int16_t>& out) {
  for (const std::uint8_t byte : coded) {
    out.push_back(step(state, byte & 0x0F));
    out.push_back(step(state, byte >> 4));
  }
}

ImaBlockDecoder::ImaBlockDecoder(std::size_t channels, std::size_t block_align)
    : states_(std::max<std::size_t>(channels, 1)),
      channels_(std::max<std::size_t>(channels, 1)),
      block_align_(block_align),
      done_(block_align < 4 * std::max<std::size_t>(channels, 1)) {}

bool ImaBlockDecoder::decode_next(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out) {
  if (done_ || offset_ >= data.size()) return false;
  const std::size_t c = channels_;
  const std::size_t h = 4 * c;
  std::span<const std::uint8_t> block;
  const std::size_t available = data.size() - offset_;
  if (available >= block_align_) {
    block = data.subspan(offset_, block_align_);
  } else if (offset_ < block_align_) {
    // A short first block is cut to its headers and whole groups.
    if (available < h) {
      done_ = true;
      return false;
    }
    // For mono with 11 bytes left, h is 4 and the block becomes 4 + 7 / 4 * 4 = 8 bytes.
    block = data.subspan(offset_, h + (available - h) / h * h);
  } else {
    // A short later block reads as if into the buffer that still held the
    // previous block: its missing tail is the previous block's bytes.
    rebuilt_.assign(data.begin() + static_cast<std::ptrdiff_t>(offset_), data.end());
    // With 36-byte blocks and 10 bytes left at offset 36, the tail is the 26 bytes from offset 10.
    const auto tail = data.subspan(offset_ - block_align_ + available, block_align_ - available);
    rebuilt_.insert(rebuilt_.end(), tail.begin(), tail.end());
    block = rebuilt_;
  }

  const std::size_t data_bytes = block.size() - h;
  bool valid = data_bytes % h == 0;
  // All headers are checked before any sample is appended, so a refused block adds nothing. An
  // index above 88 would read past the step table.
  for (std::size_t ch = 0; valid && ch < c; ++ch) {
    if (block[4 * ch + 2] > 88 || block[4 * ch + 3] != 0) valid = false;
  }
  if (!valid) {
    done_ = true;
    return false;
  }
  for (std::size_t ch = 0; ch < c; ++ch) {
    states_[ch].predictor = static_cast<std::int16_t>(block[4 * ch] | (block[4 * ch + 1] << 8));
    states_[ch].step_index = block[4 * ch + 2];
    // The header's predictor is itself the channel's first sample.
    out.push_back(static_cast<std::int16_t>(states_[ch].predictor));
  }
  const auto body = block.subspan(h);
  if (c == 1) {
    decode_nibbles(body, states_[0], out);
  } else {
    // A group holds 4 bytes per channel, hence 8 samples each, spread out to interleaved order: in
    // stereo, channel 1 fills base + 1, base + 3 and so on.
    for (std::size_t group = 0; group < body.size(); group += h) {
      const std::size_t base = out.size();
      out.resize(base + 8 * c);
      for (std::size_t ch = 0; ch < c; ++ch) {
        std::size_t position = base + ch;
        for (std::size_t k = 0; k < 4; ++k) {
          const std::uint8_t byte = body[group + 4 * ch + k];
          out[position] = step(states_[ch], byte & 0x0F);
          position += c;
          out[position] = step(states_[ch], byte >> 4);
          position += c;
        }
      }
    }
  }
  // Advances a full block even after a short one, which puts the offset past the end and stops the
  // next call.
  offset_ += block_align_;
  return true;
}

std::vector<std::int16_t> decode_blocks(std::span<const std::uint8_t> coded, std::uint16_t channels,
                                        std::uint32_t block_align) {
  const std::size_t c = std::max<std::size_t>(channels, 1);
  std::vector<std::int16_t> out;
  out.reserve(c + 2 * coded.size());
  ImaBlockDecoder decoder(c, block_align);
  while (decoder.decode_next(coded, out)) {
  }
  return out;
}

}  // namespace assets::ima_adpcm
