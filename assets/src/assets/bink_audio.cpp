/*
 * Decodes Bink audio packets into interleaved float samples. The constructor derives the block
 * sizes, band edges and tables from the sample rate and flags. A packet starts with its PCM
 * length, and blocks are decoded until that many samples are out. Each block passes from packed
 * coefficients through scaling, one of two inverse transforms over a shared FFT, and clamping to a
 * crossfade with the previous block's tail. That tail outlives the packet, so one decoder must get
 * a stream's packets in order.
 */
#include "assets/bink_audio.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "util/error.h"

#include "util/panic.h"

namespace assets::bink_audio {
namespace {

using bink_bits::BitReader;

// Band edges in Hz, ascending; the constructor scales them to coefficient positions.
constexpr std::array<std::uint32_t, 25> kCriticalFrequencies{100,  200,  300,  400,  510,   630,   770,  920,  1080,
                                                             1270, 1480, 1720, 2000, 2320,  2700,  3150, 3700, 4400,
                                                             5300, 6400, 7700, 9500, 12000, 15500, 24500};
// Run lengths in units of 8 coefficients, picked by a 4-bit field.
constexpr std::array<std::uint8_t, 16> kRunLengths{2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};
constexpr float kPi = 3.1415927f;
constexpr float kClampLow = -1.0f;
constexpr float kClampHigh = 32767.0f / 32768.0f;

std::unexpected<AssetError> audio_error(std::string text) {
  return std::unexpected(AssetError(AssetError::BinkAudioError{std::move(text)}));
}

// Single bits are read as 1-bit fields, so a short packet names the count.
std::expected<std::uint32_t, AssetError> bits(BitReader& reader, unsigned n) { return reader.read_bits(n); }

Complex32 conj(Complex32 v) { return {v.re, -v.im}; }

}  // namespace

Fft::Fft(std::size_t n) : len_(n) {
  if (n == 0 || !std::has_single_bit(n)) util::invariant_failed("an FFT length is a power of two");
  twiddles_.resize(n / 2);
  const auto nf = static_cast<float>(n);
  for (std::size_t k = 0; k < n / 2; ++k) {
    const float phi = (static_cast<float>(k) * -6.2831855f) / nf;
    twiddles_[k] = {std::cos(phi), std::sin(phi)};
  }
  const unsigned log2n = static_cast<unsigned>(std::countr_zero(n));
  bitrev_.resize(n);
  // Reverses the log2n low bits of each index: for n = 8, 1 (001) maps to 4 (100).
  for (std::size_t j = 0; j < n; ++j) {
    std::uint32_t r = 0;
    for (unsigned b = 0; b < log2n; ++b) r |= static_cast<std::uint32_t>((j >> b) & 1) << (log2n - 1 - b);
    bitrev_[j] = r;
  }
}

void Fft::forward_inplace(std::span<Complex32> x) const {
  if (x.size() != len_) util::invariant_failed("an FFT transforms exactly its planned length");
  const std::size_t n = len_;
  for (std::size_t i = 0; i < n; ++i) {
    // The comparison swaps each pair once; without it the second visit would undo the first.
    if (i < bitrev_[i]) std::swap(x[i], x[bitrev_[i]]);
  }
  for (std::size_t m = 2; m <= n; m *= 2) {
    // The stride lets all stages share one twiddle table: for n = 8 and m = 4 it is 2, so entries
    // 0 and 2 are used.
    const std::size_t half = m / 2, stride = n / m;
    for (std::size_t s = 0; s < n; s += m) {
      for (std::size_t j = 0; j < half; ++j) {
        const Complex32 w = twiddles_[j * stride];
        const Complex32 v = x[s + j + half];
        const Complex32 t{w.re * v.re - w.im * v.im, w.im * v.re + w.re * v.im};
        const Complex32 u = x[s + j];
        x[s + j + half] = {u.re - t.re, u.im - t.im};
        x[s + j] = {u.re + t.re, u.im + t.im};
      }
    }
  }
}

BinkAudioDecoder::BinkAudioDecoder(std::uint16_t sample_rate, std::uint16_t flags)
    : sample_rate_(sample_rate),
      channels_((flags & kStereoFlag) != 0 ? 2 : 1),
      use_dct_((flags & kDctFlag) != 0),
      fft_([&] {
        // Repeats the size choice of the constructor body, since the FFT is built before that body
        // runs; the two must stay in step. At 44100 Hz in stereo, the DCT flavour gets 2048
        // points, while the other has a 4096-sample block and a 2048-point complex FFT.
        const unsigned b = sample_rate < 22050 ? 9 : sample_rate >= 44100 ? 11 : 10;
        const bool stereo = (flags & kStereoFlag) != 0;
        const std::size_t n = (flags & kDctFlag) != 0 ? std::size_t{1} << b : std::size_t{1} << (b + (stereo ? 1 : 0));
        return (flags & kDctFlag) != 0 ? n : n / 2;
      }()) {
  const unsigned b = sample_rate < 22050 ? 9 : sample_rate >= 44100 ? 11 : 10;
  std::uint32_t half = 0;
  if (use_dct_) {
    frame_len_ = std::size_t{1} << b;
    block_channels_ = channels_;
    // Half the rate rounded up, so 11025 gives 5513. It is at least 1 for any nonzero rate, which
    // keeps the band division below from dividing by zero.
    half = sample_rate - sample_rate / 2u;
    const auto nf = static_cast<float>(frame_len_);
    root_ = nf / (std::sqrt(nf) * 32768.0f);
  } else {
    frame_len_ = std::size_t{1} << (b + (channels_ == 2 ? 1 : 0));
    block_channels_ = 1;
    // This flavour codes interleaved stereo as one signal, so the rate counts both channels.
    half = (std::uint32_t{sample_rate} * channels_ + 1) / 2;
    root_ = 2.0f / (std::sqrt(static_cast<float>(frame_len_)) * 32768.0f);
  }
  overlap_len_ = frame_len_ / 16;
  for (std::size_t i = 0; i < quant_table_.size(); ++i) {
    // Each step is about 16.5 percent larger than the one before.
    quant_table_[i] = root_ * std::exp(static_cast<float>(i) * 0.15289165f);
  }
  num_bands_ = 1;
  for (const std::uint32_t f : kCriticalFrequencies) {
    if (f < half) ++num_bands_;
  }
  // The count can reach 26 when every edge lies below half, as with 44100 Hz stereo in the
  // real-DFT flavour; quant in decode_block has room for 25.
  num_bands_ = std::min<std::size_t>(num_bands_, 25);
  bands_[0] = 2;
  for (std::size_t i = 1; i < num_bands_; ++i) {
    // Edges are rounded down to even positions: with 2048 coefficients and half = 22050, 100 Hz
    // gives 9 and then 8.
    bands_[i] = static_cast<std::uint32_t>(std::uint64_t{frame_len_} * kCriticalFrequencies[i - 1] / half) & ~1u;
  }
  bands_[num_bands_] = static_cast<std::uint32_t>(frame_len_);

  // The two extra slots hold the last frequency bin that transform_rdft unpacks.
  coeffs_.assign(frame_len_ + 2, 0.0f);
  previous_.assign(block_channels_, std::vector<float>(overlap_len_, 0.0f));
  block_out_.assign(block_channels_, std::vector<float>(frame_len_, 0.0f));
  work_.assign(fft_.len(), Complex32{});
  const std::size_t angles = use_dct_ ? frame_len_ : frame_len_ / 2;
  rotation_cos_.resize(angles);
  rotation_sin_.resize(angles);
  const float denominator = use_dct_ ? 2.0f * static_cast<float>(frame_len_) : static_cast<float>(frame_len_ / 2);
  for (std::size_t k = 0; k < angles; ++k) {
    const float theta = (static_cast<float>(k) * kPi) / denominator;
    rotation_cos_[k] = std::cos(theta);
    rotation_sin_[k] = std::sin(theta);
  }
}

std::expected<BinkAudioDecoder, AssetError> BinkAudioDecoder::create(std::uint16_t sample_rate, std::uint16_t flags) {
  if (sample_rate == 0) return audio_error("zero sample rate");
  return BinkAudioDecoder(sample_rate, flags);
}

std::expected<float, AssetError> BinkAudioDecoder::get_float(BitReader& reader) {
  TILMARK_TRY(auto e, bits(reader, 5));
  TILMARK_TRY(auto m, bits(reader, 23));
  TILMARK_TRY(auto s, bits(reader, 1));
  // The value is m * 2^(e - 23), so e = 24 and m = 3 give 6. The three fields take 29 bits and
  // must be read in this order.
  const float v = std::ldexp(1.0f, static_cast<int>(e) - 23) * static_cast<float>(m);
  return s != 0 ? -v : v;
}

std::expected<std::vector<float>, AssetError> BinkAudioDecoder::decode_packet(std::span<const std::uint8_t> packet) {
  std::vector<float> out;
  TILMARK_TRY_VOID(decode_packet_into(packet, out));
  return out;
}

std::expected<void, AssetError> BinkAudioDecoder::decode_packet_into(std::span<const std::uint8_t> packet,
                                                                     std::vector<float>& out) {
  out.clear();
  if (packet.size() < 4) return audio_error(fmt::format("audio packet too small: {} bytes", packet.size()));
  BitReader reader(packet);
  // The size check above guarantees these 32 bits, so the result is used without a test.
  const std::uint32_t declared = *reader.read_bits(32);
  // The length counts bytes of 16-bit PCM, so a stereo frame takes 4 and 4096 bytes mean 2048
  // output floats. A length of zero passes and yields no samples.
  if (declared % (2u * channels_) != 0) return audio_error("audio packet declares an incomplete PCM frame");
  const std::size_t total = declared / 2;
  // A block takes at least 64 bits, so the packet bounds what it can yield.
  const std::size_t most = (packet.size() / 8 + 1) * (frame_len_ - overlap_len_) * block_channels_;
  out.reserve(std::min(total, most));
  // Ends because each successful block adds at least one frame: what remains is a multiple of the
  // block's channel count.
  while (out.size() < total) {
    auto block = decode_block(reader, total, out);
    if (!block) {
      out.clear();
      return std::unexpected(std::move(block.error()));
    }
  }
  return {};
}

std::expected<void, AssetError> BinkAudioDecoder::decode_block(BitReader& reader, std::size_t total,
                                                               std::vector<float>& out) {
  const std::size_t n = frame_len_;
  const std::size_t c = block_channels_;
  if (use_dct_) reader.skip_bits(2);
  std::array<float, 25> quant{};
  for (std::size_t ch = 0; ch < c; ++ch) {
    TILMARK_TRY(auto c0, get_float(reader));
    TILMARK_TRY(auto c1, get_float(reader));
    coeffs_[0] = c0 * root_;
    coeffs_[1] = c1 * root_;
    for (std::size_t i = 0; i < num_bands_; ++i) {
      TILMARK_TRY(auto v, bits(reader, 8));
      // Capped at 95, the last entry of the table, as the 8-bit field can go up to 255.
      quant[i] = quant_table_[std::min<std::uint32_t>(v, 95)];
    }
    // i is the next coefficient to fill and k the next band whose edge has not been passed; q is
    // the scale in force.
    std::size_t i = 2, k = 0;
    float q = quant[0];
    while (i < n) {
      TILMARK_TRY(auto long_run, bits(reader, 1));
      std::size_t j = i + 8;
      if (long_run != 0) {
        TILMARK_TRY(auto r, bits(reader, 4));
        // A long run covers 16 to 512 coefficients, a short one 8; both are cut at the block's
        // end.
        j = i + 8 * std::size_t{kRunLengths[r]};
      }
      j = std::min(j, n);
      TILMARK_TRY(auto width, bits(reader, 4));
      if (width == 0) {
        // A zero width means a run of zeros with no further bits. The scale must still move past
        // the edges inside the run; an edge exactly at j is left for the next run.
        std::fill(coeffs_.begin() + static_cast<std::ptrdiff_t>(i), coeffs_.begin() + static_cast<std::ptrdiff_t>(j),
                  0.0f);
        while (k < num_bands_ && bands_[k] < j) q = quant[k++];
        i = j;
        continue;
      }
      for (; i < j; ++i) {
        if (k < num_bands_ && bands_[k] == i) q = quant[k++];
        TILMARK_TRY(auto v, bits(reader, width));
        if (v == 0) {
          coeffs_[i] = 0.0f;
          continue;
        }
        // The sign bit is present only for nonzero values, so reading it earlier would shift every
        // later field.
        TILMARK_TRY(auto sign, bits(reader, 1));
        coeffs_[i] = (sign != 0 ? -q : q) * static_cast<float>(v);
      }
    }
    std::vector<float>& block = block_out_[ch];
    if (use_dct_) {
      transform_dct(block);
    } else {
      transform_rdft(block);
    }
    for (float& v : block) v = std::clamp(v, kClampLow, kClampHigh);
  }

  const std::size_t overlap = overlap_len_;
  // The first block has no tail to blend with. Later ones fade linearly from the old tail to the
  // new start: in mono with an overlap of 128, sample 32 is 96/128 old and 32/128 new.
  if (!first_) {
    const auto count = static_cast<float>(overlap * c);
    for (std::size_t ch = 0; ch < c; ++ch) {
      for (std::size_t i = 0; i < overlap; ++i) {
        const auto j = static_cast<float>(ch + i * c);
        block_out_[ch][i] = (previous_[ch][i] * (count - j) + block_out_[ch][i] * j) / count;
      }
    }
  }
  // The last overlap samples are held back for the next block, so a 2048-sample block gives at
  // most 1920; the final block is cut to the declared length.
  const std::size_t frames = std::min(n - overlap, (total - out.size()) / c);
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t ch = 0; ch < c; ++ch) out.push_back(block_out_[ch][i]);
  }
  for (std::size_t ch = 0; ch < c; ++ch) {
    // The tail is saved even when the output was cut short, since the next packet's first block
    // blends with it.
    std::copy(block_out_[ch].end() - static_cast<std::ptrdiff_t>(overlap), block_out_[ch].end(), previous_[ch].begin());
  }
  first_ = false;
  // The next block starts on a 32-bit boundary, so this must come before another decode_block on
  // the same reader.
  reader.align_32();
  return {};
}

void BinkAudioDecoder::transform_dct(std::span<float> out) {
  const std::size_t n = frame_len_;
  // This doubling and the halving of work_[0].re below cancel, so the first coefficient enters the
  // sum once.
  coeffs_[0] = 2.0f * coeffs_[0];
  for (std::size_t k = 0; k < n; ++k) work_[k] = {coeffs_[k] * rotation_cos_[k], coeffs_[k] * rotation_sin_[k]};
  work_[0].re = work_[0].re * 0.5f;
  // Conjugating before and after a forward FFT gives the unscaled inverse, so one FFT routine is
  // enough.
  for (Complex32& v : work_) v = conj(v);
  fft_.forward_inplace(work_);
  for (Complex32& v : work_) v = conj(v);
  // Even outputs come from the front and odd ones from the back: for n = 8 the order is 0, 7, 1,
  // 6, 2, 5, 3, 4.
  for (std::size_t m = 0; m < n / 2; ++m) {
    out[2 * m] = work_[m].re;
    out[2 * m + 1] = work_[n - 1 - m].re;
  }
  const float scale = 2.0f / static_cast<float>(n);
  for (float& v : out) v = v * scale;
}

void BinkAudioDecoder::transform_rdft(std::span<float> out) {
  const std::size_t n_full = frame_len_;
  const std::size_t n = n_full / 2;
  for (std::size_t i = 3; i < n_full; i += 2) coeffs_[i] = -coeffs_[i];
  // Slot 1 carries the real value of the highest bin, as the lowest bin has no imaginary part. It
  // moves to the end so that every bin is a plain re/im pair.
  coeffs_[n_full] = coeffs_[1];
  coeffs_[n_full + 1] = 0.0f;
  coeffs_[1] = 0.0f;
  auto a = [&](std::size_t k) { return Complex32{coeffs_[2 * k], coeffs_[2 * k + 1]}; };
  work_[0] = {coeffs_[0] + coeffs_[n_full], coeffs_[0] - coeffs_[n_full]};
  for (std::size_t k = 1; k < n; ++k) {
    // Combines bin k with its mirror n - k, so that a complex FFT of half the length yields the
    // whole real signal.
    const Complex32 x = a(k), y = conj(a(n - k));
    const Complex32 e{x.re + y.re, x.im + y.im};
    const Complex32 o{x.re - y.re, x.im - y.im};
    const float cs = rotation_cos_[k], sn = rotation_sin_[k];
    work_[k] = {e.re - sn * o.re - cs * o.im, e.im + cs * o.re - sn * o.im};
  }
  for (Complex32& v : work_) v = conj(v);
  fft_.forward_inplace(work_);
  for (Complex32& v : work_) v = conj(v);
  // Each complex result holds two neighbouring samples, the even one in re and the odd one in im.
  for (std::size_t m = 0; m < n; ++m) {
    out[2 * m] = work_[m].re;
    out[2 * m + 1] = work_[m].im;
  }
  // e and o above are plain sums without the usual factor of one half, which is applied here once.
  for (float& v : out) v = v * 0.5f;
}

}  // namespace assets::bink_audio
