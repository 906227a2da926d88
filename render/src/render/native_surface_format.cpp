/*
 * Converts colours between 8-bit channels and packed 16-bit words, and works out what a screen
 * shows for them. The shift pairs in DirectDrawPixelFormat drive packing and unpacking, and the
 * profile builds on them: it inverts and colour-keys in packed space and looks up final levels in
 * its tables. No call keeps state; the shared profile is a constant built on first use.
 */
#include "render/native_surface_format.h"

#include "util/panic.h"

namespace render {
namespace {

std::uint32_t channel(std::uint32_t colour, int index) { return (colour >> (8 * index)) & 0xFF; }

}  // namespace

// Each channel loses its low bits by the right shift and then moves to its field, so in 565 red
// 255 becomes 31 and lands as 0xF800. Alpha is ignored.
std::uint32_t DirectDrawPixelFormat::pack_rgb8(std::uint32_t colour) const {
  auto part = [](std::uint32_t value, std::uint32_t right, std::uint32_t left) {
    return (value >> (right % 16)) << (left % 16);
  };
  return part(channel(colour, 0), red_right, red_left) | part(channel(colour, 1), green_right, green_left) |
         part(channel(colour, 2), blue_right, blue_left);
}

// The mask after the left shift cuts off bits of the fields above. Lost low bits come back as
// zero: 0xF800 gives red 248, not 255.
std::uint32_t DirectDrawPixelFormat::unpack_rgb8(std::uint32_t packed) const {
  std::uint32_t p = packed & 0xFFFF;
  auto part = [p](std::uint32_t left, std::uint32_t right) { return ((p >> (left % 32)) << (right % 32)) & 0xFF; };
  return part(red_left, red_right) | part(green_left, green_right) << 8 | part(blue_left, blue_right) << 16;
}

std::uint32_t DirectDrawPixelFormat::mix_packed_rgb16(std::uint32_t a, std::uint32_t b, std::uint32_t level) const {
  switch (level) {
    case 0:
      return b;
    case 25:
    case 75:
      // In 565 the mask is 0x39E7 << 2 = 0xE79C, which clears the two lowest bits of each field of
      // a; b plays no part.
      return a & (pack_rgb8(0x3F3F3F) << 2);
    case 50: {
      std::uint32_t m = pack_rgb8(0x7F7F7F);
      // Halving moves each field's lowest bit into its neighbour, and m (0x7BEF in 565) removes
      // it. The halves then add without a carry between fields: red 31 and 31 give 15 + 15 = 30.
      return (((a & 0xFFFE) >> 1) & m) + (((b & 0xFFFE) >> 1) & m);
    }
    default:
      return a;
  }
}

std::uint32_t NativeSurfacePresentationProfile::quantize_rgba8(std::uint32_t colour) const {
  auto level = [this](std::uint32_t value, std::uint32_t right) -> std::uint32_t {
    // The right shift tells which table fits, and the shifted byte is its index: 100 reads entry
    // 25 (101) with six bits, entry 12 (99) with five.
    if (right == 2) return six_bit_levels[value >> 2];
    if (right == 3) return five_bit_levels[value >> 3];
    util::invariant_failed("presentation profile supports only five- and six-bit channels");
  };
  return level(channel(colour, 0), format.red_right) | level(channel(colour, 1), format.green_right) << 8 |
         level(channel(colour, 2), format.blue_right) << 16 | (colour & 0xFF000000u);
}

// The complement is taken on the 16-bit word, so black becomes 0xFFFF, unpacks to 248, 252, 248
// and reaches 255 through the tables. Alpha passes through unchanged.
std::uint32_t NativeSurfacePresentationProfile::invert_rgba8(std::uint32_t colour) const {
  std::uint32_t inverted = ~format.pack_rgb8(colour) & 0xFFFF;
  return quantize_rgba8(format.unpack_rgb8(inverted) | (colour & 0xFF000000u));
}

std::uint32_t NativeSurfacePresentationProfile::storage_roundtrip_rgb8(std::uint32_t colour) const {
  auto keep = [](std::uint32_t value, std::uint32_t right) { return value & (0xFFu << (right % 8)) & 0xFF; };
  return keep(channel(colour, 0), format.red_right) | keep(channel(colour, 1), format.green_right) << 8 |
         keep(channel(colour, 2), format.blue_right) << 16 | (colour & 0xFF000000u);
}

std::array<std::uint32_t, 96> NativeSurfacePresentationProfile::shader_words() const {
  std::array<std::uint32_t, 96> words{};
  for (std::size_t i = 0; i < 32; ++i) words[i] = five_bit_levels[i];
  for (std::size_t i = 0; i < 64; ++i) words[32 + i] = six_bit_levels[i];
  return words;
}

void NativeSurfacePresentationProfile::apply_packed_color_key_rgba8(std::span<std::uint8_t> pixels,
                                                                    std::uint32_t key) const {
  util::check_invariant(pixels.size() % 4 == 0, "RGBA8 input must contain whole pixels");
  // Comparing packed words makes near colours match too: in 565, red 248 to 255 all equal a key
  // with red 255.
  std::uint32_t packed_key = format.pack_rgb8(key);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    std::uint32_t colour = pixels[i] | std::uint32_t{pixels[i + 1]} << 8 | std::uint32_t{pixels[i + 2]} << 16;
    if (format.pack_rgb8(colour) == packed_key) pixels[i + 3] = 0;
  }
}

const NativeSurfacePresentationProfile& retail_presentation_profile() {
  // Aggregate order matters: the 64 six-bit levels come first. Steps are uneven (40 is followed by
  // 45), so the values are looked up, not computed.
  static const NativeSurfacePresentationProfile profile{
      {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,  53,  57,  61,  65,  69,  73,  77,  81,  85,
       89,  93,  97,  101, 105, 109, 113, 117, 121, 125, 129, 133, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174,
       178, 182, 186, 190, 194, 198, 202, 206, 210, 214, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255},
      {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,  90,  99,  107, 115, 123,
       132, 140, 148, 156, 164, 173, 181, 189, 197, 206, 214, 222, 230, 238, 247, 255},
      kRgb565};
  return profile;
}

std::uint32_t interpolate_rgb8(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
  std::int32_t step = static_cast<std::int32_t>(t & 0xFF);
  std::uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    std::int32_t ac = static_cast<std::int32_t>(channel(a, i));
    std::int32_t bc = static_cast<std::int32_t>(channel(b, i));
    // Signed arithmetic lets a channel fall: 10 towards 5 at t = 128 gives -640 / 256 = -2, so 8.
    // As t stops at 255, b is not quite reached: 0 to 255 ends at 254.
    std::int32_t q = step * (bc - ac) / 256;
    out |= static_cast<std::uint32_t>(ac + q) << (8 * i);
  }
  return out;
}

}  // namespace render
