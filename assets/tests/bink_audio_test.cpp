/*
 * Checks the Bink audio decoder against sums computed directly in double precision. The helpers
 * write packets bit by bit: a 32-bit count of decoded bytes, then blocks holding two coded floats,
 * band codes and packed coefficients. Few coefficients are set in a block, so the expected samples
 * can be worked out by hand. A decoder keeps the tail of its last block for the next cross-fade,
 * so tests that need a clean start create their own.
 */
#include "assets/bink_audio.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "bink_test_writer.h"

namespace {

using assets::bink_audio::BinkAudioDecoder;
using assets::bink_audio::Complex32;
using assets::bink_audio::Fft;

// A coded float: 2^(exponent - 23) * mantissa, negated when `negative`.
struct CodedFloat {
  // With exponent 31 the factor is 2^8, so a mantissa of 512 gives 2^17.
  unsigned exponent = 0;
  unsigned mantissa = 0;
  bool negative = false;
};

// The order is fixed by the format: exponent, mantissa, then sign.
void put_float(bink_test::BitWriter& w, CodedFloat f) {
  w.put(f.exponent, 5);
  w.put(f.mantissa, 23);
  w.bit(f.negative);
}

// One block of one channel: c0, c1, band 0's quantiser code (the other
// bands 0), coefficients 2 to 9 as 4-bit magnitudes with signs, and zero
// runs of 512 up to n.
void put_block(bink_test::BitWriter& w, bool dct, std::size_t bands, std::size_t n, CodedFloat c0, CodedFloat c1,
               unsigned band0_code, const std::array<int, 8>& first) {
  // DCT blocks begin with two extra bits, which RDFT blocks do not have.
  if (dct) w.put(0, 2);
  put_float(w, c0);
  put_float(w, c1);
  w.put(band0_code, 8);
  for (std::size_t b = 1; b < bands; ++b) w.put(0, 8);
  // A clear bit means one group of eight coefficients, and the next four bits give their width.
  w.bit(false);
  w.put(4, 4);
  for (const int v : first) {
    w.put(static_cast<std::uint32_t>(std::abs(v)), 4);
    // A zero has no sign bit; writing one would shift everything after it.
    if (v != 0) w.bit(v < 0);
  }
  // Each run is a set bit, a length code and a width of 0, which needs no coefficient bits. For n
  // = 1024 the loop writes runs at 10 and 522; the second reaches past the end of the block.
  for (std::size_t i = 10; i < n; i += 512) {
    w.bit(true);
    w.put(15, 4);
    w.put(0, 4);
  }
  // Blocks start on 32-bit boundaries, so a following block or the packet's end falls where the
  // decoder looks for it.
  w.align32();
}

TEST(BinkAudio, DerivesBlockShapesFromRateAndFlags) {
  struct Case {
    std::uint16_t rate, flags;
    std::size_t n, overlap, block_channels, bands;
    std::uint16_t channels;
  };
  // 0x2000 selects stereo and 0x1000 the DCT. RDFT stereo codes both channels in one block of
  // double length, while DCT stereo uses two blocks. The overlap is a sixteenth of the block in
  // each row.
  const Case cases[] = {
      {22050, 0, 1024, 64, 1, 23, 1},        // half 11025: 22 frequencies below it
      {44100, 0x2000, 4096, 256, 1, 25, 2},  // half 44100: capped at 25
      {44100, 0x3000, 2048, 128, 2, 25, 2},  // half 22050
      {11025, 0x1000, 512, 32, 1, 20, 1},    // half 5513
      {22049, 0x2000, 1024, 64, 1, 25, 2},   // bits 9, doubled for stereo
  };
  for (const Case& c : cases) {
    auto d = BinkAudioDecoder::create(c.rate, c.flags);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->frame_len(), c.n) << c.rate;
    EXPECT_EQ(d->overlap_len(), c.overlap) << c.rate;
    EXPECT_EQ(d->block_channels(), c.block_channels) << c.rate;
    EXPECT_EQ(d->num_bands(), c.bands) << c.rate;
    EXPECT_EQ(d->channels(), c.channels) << c.rate;
    // Band edges begin at 2, because the first two coefficients are coded as floats, and end at
    // the block length.
    EXPECT_EQ(d->bands().front(), 2u);
    EXPECT_EQ(d->bands().back(), c.n);
  }
  auto mono = BinkAudioDecoder::create(22050, 0);
  EXPECT_EQ(mono->bands()[1], 8u);         // 1024 * 100 / 11025 = 9, even: 8
  EXPECT_EQ(mono->bands()[22], 882u);      // 1024 * 9500 / 11025
  EXPECT_EQ(mono->root(), 1.0f / 524288);  // 2 / (32 * 32768)
  // Each step multiplies by e^0.15289165, so entry 10 has ten times that exponent.
  EXPECT_FLOAT_EQ(mono->quant_table()[10], mono->root() * std::exp(1.5289165f));

  EXPECT_EQ(BinkAudioDecoder::create(0, 0).error().message(), "Bink audio error: zero sample rate");
}

TEST(BinkAudio, RefusesMalformedPackets) {
  auto stereo = BinkAudioDecoder::create(22050, 0x2000);
  ASSERT_TRUE(stereo);
  const bink_test::Bytes three{0, 0, 0};
  EXPECT_EQ(stereo->decode_packet(three).error().message(), "Bink audio error: audio packet too small: 3 bytes");
  bink_test::BitWriter six;
  // A stereo frame of 16-bit samples takes 4 bytes, and 6 is not a multiple of that.
  six.put(6, 32);
  EXPECT_EQ(stereo->decode_packet(six.bytes()).error().message(),
            "Bink audio error: audio packet declares an incomplete PCM frame");
  bink_test::BitWriter zero;
  zero.put(0, 32);
  auto none = stereo->decode_packet(zero.bytes());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Declares more samples than its one block holds: the next block's first
  // float runs out of bits.
  bink_test::BitWriter more;
  // Asks for 2000 stereo frames. The single block of 2048 values yields 2048 - 128 = 1920, or 960
  // frames, so a second block is needed.
  more.put(4 * 2000, 32);
  put_block(more, false, stereo->num_bands(), stereo->frame_len(), {}, {}, 0, {});
  EXPECT_EQ(stereo->decode_packet(more.bytes()).error().message(), "Bink error: bitstream exhausted reading 5 bits");

  // A declared size far beyond what the bits can yield reserves only what
  // they can: blocks of at least 64 bits, 960 samples each.
  bink_test::BitWriter huge;
  // A multiple of the 2-byte mono frame, so the size check passes and the bits are what runs out.
  huge.put(0xFFFFFFFC, 32);
  huge.put(0, 32);
  std::vector<float> out;
  auto mono = BinkAudioDecoder::create(22050, 0);
  ASSERT_FALSE(mono->decode_packet_into(huge.bytes(), out));
  EXPECT_TRUE(out.empty());
  // The bound allows for two blocks and is far below the two billion samples declared.
  EXPECT_LE(out.capacity(), 2u * 960);
}

// 2/N (c0 + sum c_k cos(pi k (2t + 1) / 2N)), in double precision.
double dct_sample(const std::vector<double>& c, std::size_t n, std::size_t t) {
  double sum = c[0];
  for (std::size_t k = 1; k < c.size(); ++k) {
    sum += c[k] * std::cos(std::numbers::pi * static_cast<double>(k) * (2.0 * t + 1) / (2.0 * n));
  }
  return 2.0 * sum / static_cast<double>(n);
}

TEST(BinkAudio, DctBlockDecodesToTheCosineSum) {
  auto d = BinkAudioDecoder::create(22050, 0x1000);
  ASSERT_TRUE(d);
  const double root = 1.0 / 1024;  // 1024 / (32 * 32768)
  ASSERT_EQ(d->root(), static_cast<float>(root));
  // c0 = 2^17 * root = 128, c1 = -2^16 * root = -64, coefficient 2 =
  // -15 * quant_table[40].
  bink_test::BitWriter w;
  // The count is in bytes of 16-bit PCM: 960 samples, the 1024 of a block less the 64 kept as
  // overlap.
  w.put(2 * 960, 32);
  put_block(w, true, d->num_bands(), 1024, {31, 512, false}, {31, 256, true}, 40, {-15, 0, 0, 0, 0, 0, 0, 0});
  auto samples = d->decode_packet(w.bytes());
  ASSERT_TRUE(samples) << samples.error().message();
  ASSERT_EQ(samples->size(), 960u);
  // Band 0 covers coefficients 2 to 7, so coefficient 2 is scaled by table entry 40.
  const std::vector<double> c{128.0, -64.0, -15.0 * root * std::exp(40 * 0.15289165)};
  for (std::size_t t = 0; t < 960; ++t) ASSERT_NEAR((*samples)[t], dct_sample(c, 1024, t), 2e-5) << t;
}

TEST(BinkAudio, RdftBlockDecodesToTheRealInverseDft) {
  auto d = BinkAudioDecoder::create(22050, 0);
  ASSERT_TRUE(d);
  const double root = 1.0 / 524288;  // 2 / (32 * 32768)
  const double q = root * std::exp(60 * 0.15289165);
  // c0 = 2^18 * root = 0.5, c1 (the Nyquist term) = 2^16 * root = 0.125;
  // coefficients 2 and 3 are the cosine and sine parts of frequency 1.
  bink_test::BitWriter w;
  w.put(2 * 960, 32);
  put_block(w, false, d->num_bands(), 1024, {31, 1024, false}, {31, 256, false}, 60, {5, -7, 0, 0, 0, 0, 0, 0});
  auto samples = d->decode_packet(w.bytes());
  ASSERT_TRUE(samples) << samples.error().message();
  ASSERT_EQ(samples->size(), 960u);
  for (std::size_t t = 0; t < 960; ++t) {
    const double phi = 2 * std::numbers::pi * static_cast<double>(t) / 1024;
    // The Nyquist term changes sign with every sample. Frequency 1 counts twice, for itself and
    // its mirror image in a real signal.
    const double expected =
        0.5 * (0.5 + 0.125 * (t % 2 == 0 ? 1 : -1) + 2 * (5 * q * std::cos(phi) - 7 * q * std::sin(phi)));
    ASSERT_NEAR((*samples)[t], expected, 2e-5) << t;
  }
}

TEST(BinkAudio, LaterBlocksCrossFadeFromThePreviousTail) {
  auto d = BinkAudioDecoder::create(22050, 0x1000);
  ASSERT_TRUE(d);
  // Constant blocks of 0.25 and then -0.25 (c0 = +-128), one per packet.
  auto constant = [&](bool negative) {
    bink_test::BitWriter w;
    w.put(2 * 960, 32);
    put_block(w, true, d->num_bands(), 1024, {31, 512, negative}, {}, 0, {});
    return w.bytes();
  };
  auto first = d->decode_packet(constant(false));
  ASSERT_TRUE(first);
  EXPECT_NEAR((*first)[0], 0.25, 1e-6);  // the first block is not faded in
  auto second = d->decode_packet(constant(true));
  ASSERT_TRUE(second);
  // Over 64 samples: (0.25 (64 - i) - 0.25 i) / 64.
  for (std::size_t i = 0; i < 64; ++i) ASSERT_NEAR((*second)[i], 0.25 * (64.0 - 2.0 * i) / 64, 1e-6) << i;
  EXPECT_NEAR((*second)[64], -0.25, 1e-6);
}

TEST(BinkAudio, BandCodesAbove95UseTheLastStep) {
  auto decode_with = [](unsigned code) {
    // A new decoder for each code; a reused one would fade in from the previous block and spoil
    // the comparison.
    auto d = BinkAudioDecoder::create(22050, 0x1000);
    bink_test::BitWriter w;
    w.put(2 * 960, 32);
    put_block(w, true, d->num_bands(), 1024, {}, {}, code, {1, 0, 0, 0, 0, 0, 0, 0});
    return *d->decode_packet(w.bytes());
  };
  EXPECT_EQ(decode_with(200), decode_with(95));
  // Shows that 95 has a step of its own and that the limit does not begin earlier.
  EXPECT_NE(decode_with(94), decode_with(95));
}

TEST(BinkAudio, FftMatchesTheDft) {
  const Fft fft(8);
  std::vector<Complex32> x(8);
  for (std::size_t i = 0; i < 8; ++i) x[i] = {static_cast<float>(i + 1), static_cast<float>(i % 3)};
  // The transform overwrites x, so the direct sum needs the original values.
  const auto input = x;
  fft.forward_inplace(x);
  for (std::size_t k = 0; k < 8; ++k) {
    double re = 0, im = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const double a = -2 * std::numbers::pi * static_cast<double>(j * k) / 8;
      // Multiplies by e^(ia) with a negative angle, the forward direction; no scaling by 1/8 is
      // applied.
      re += input[j].re * std::cos(a) - input[j].im * std::sin(a);
      im += input[j].re * std::sin(a) + input[j].im * std::cos(a);
    }
    EXPECT_NEAR(x[k].re, re, 1e-4) << k;
    EXPECT_NEAR(x[k].im, im, 1e-4) << k;
  }
}

}  // namespace
