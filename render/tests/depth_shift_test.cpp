// The depth shift pass: kept native depth words moved and offset by rows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "offscreen_fixture.h"
#include "render/depth_shift.h"

namespace render {
namespace {

using DepthShiftPass = Offscreen;

// Builds a one-row depth texture with a pixel per word, storing word w as w / 65535, so 65535
// becomes depth 1.0. The usages cover both roles in the test: source bound for sampling, and
// target rendered to and copied out.
gpu::Texture depth_texture(const gpu::Device& device, const std::vector<std::uint32_t>& words) {
  auto texture = device.create_texture({"Kept depth", static_cast<std::uint32_t>(words.size()), 1,
                                        gpu::TextureFormat::Depth32Float,
                                        gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kTextureBinding |
                                            gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst});
  EXPECT_TRUE(texture) << texture.error().message();
  std::vector<float> depths;
  for (std::uint32_t w : words) depths.push_back(static_cast<float>(w) / 65535.0f);
  // Depth32Float takes four bytes a pixel, so the floats are copied over unchanged.
  std::vector<std::uint8_t> bytes(depths.size() * 4);
  std::memcpy(bytes.data(), depths.data(), bytes.size());
  auto written = device.write_texture(*texture, 0, 0, static_cast<std::uint32_t>(words.size()), 1, bytes,
                                      static_cast<std::uint32_t>(bytes.size()));
  EXPECT_TRUE(written) << written.error().message();
  return *texture;
}

// Target pixel x takes the kept word at x + 1 and adds 3, so the 500 at pixel 0 is never used.
// Word 65535 means empty and must pass through without the addition.
TEST_F(DepthShiftPass, KeptWordsMoveAndGainRows) {
  auto shift = DepthShift::create(device());
  ASSERT_TRUE(shift) << shift.error().message();
  gpu::Texture kept = depth_texture(device(), {500, 1000, 65535, 65534, 7});
  // A fill of 1 makes the pixel outside the scissor recognisable afterwards.
  gpu::Texture target = depth_texture(device(), {1, 1, 1, 1, 1});
  auto group = shift->bind(kept);
  ASSERT_TRUE(group) << group.error().message();
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  // Offset one pixel right, scissor over pixels 0 to 3: pixel 4 keeps its word.
  auto encoded = shift->encode(*encoder, target, *group, {0, 0, 4, 1}, 1, 0, 3);
  ASSERT_TRUE(encoded) << encoded.error().message();
  // Five depths use the first 20 bytes of the 256.
  auto readback =
      device().create_buffer({"Depth readback", 256, gpu::buffer_usage::kMapRead | gpu::buffer_usage::kCopyDst});
  ASSERT_TRUE(readback);
  ASSERT_TRUE(encoder->copy_texture_to_buffer(target, 0, 0, 5, 1, *readback, 256));
  auto submitted = device().submit(std::move(*encoder));
  ASSERT_TRUE(submitted);
  // The copy must have finished on the device before the buffer is read.
  ASSERT_TRUE(device().wait(*submitted, kTimeout));
  auto bytes = readback->mapped_read();
  ASSERT_TRUE(bytes) << bytes.error().message();
  std::vector<std::uint32_t> words;
  for (int i = 0; i < 5; ++i) {
    float d;
    std::memcpy(&d, bytes->data() + i * 4, 4);
    // Dividing by 65535 in float is inexact, so the word is rounded back; truncating could give
    // 1002 for 1003.
    words.push_back(static_cast<std::uint32_t>(std::lround(d * 65535.0)));
  }
  // 1000 + 3; empty stays empty; 65534 + 3 wraps to 1; 7 + 3; pixel 4 untouched.
  EXPECT_EQ(words, (std::vector<std::uint32_t>{1003, 65535, 1, 10, 1}));
}

}  // namespace
}  // namespace render
