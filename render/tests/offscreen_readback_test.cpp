/*
 * Checks the offscreen GPU context and the path that brings a texture back to the CPU as tightly
 * packed bytes. A readback has a fixed order: encode records the copy into a command encoder, the
 * encoder is submitted, and finish takes the pending readback with the submission and returns the
 * bytes. The device tests share the one context of the fixture, whose TearDown turns new
 * validation messages into failures, so even a refused request must leave the driver without
 * complaint. The row-layout tests at the end are plain arithmetic and need no device.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "offscreen_fixture.h"
#include "render/frame_readback.h"
#include "render/gpu.h"

namespace render {
namespace {

using namespace std::chrono_literals;
using frame_readback::FrameReadbackError;
using gpu::TextureFormat;

// The fixture asks for a 0x0 context, so the size of 1x1 seen here is the lower bound that
// creation applies.
TEST_F(Offscreen, ContextIsOneByOneSrgbCaptureTargetAtLeast) {
  const gpu::GpuContext& context = *context_;
  EXPECT_EQ(context.config().width, 1u);
  EXPECT_EQ(context.config().height, 1u);
  EXPECT_EQ(context.surface_format(), TextureFormat::Rgba8UnormSrgb);
  // The check has to stop the test, because the lines below dereference the optional.
  ASSERT_TRUE(context.capture_target().has_value());
  EXPECT_EQ(context.capture_target()->descriptor().label, "Hidden Capture Frame");
  EXPECT_EQ(context.capture_target()->width(), 1u);
  EXPECT_EQ(context.capture_target()->format(), TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(context.graphics_api(), gpu::Backend::Vulkan);
  EXPECT_EQ(context.device_removed_reason(), std::nullopt);
  EXPECT_FALSE(gpu::webgl_fallback(device().limits()));
  EXPECT_LE(device().limits().max_texture_dimension_2d, 16384u);

  // TearDown can only report what the validation layer says. Without the layer the message list
  // would stay empty and the other tests would pass without that check.
  EXPECT_TRUE(device().validating()) << "the validation layer (vulkan-validationlayers) is missing";

  auto identity = gpu::device_identity();
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->adapter_name, device().adapter().name);
  // Which device opens depends on the machine, so the software renderer rules are checked only on
  // a CPU device. There the texture limit is also held to 8192 at most.
  if (device().adapter().device_type == gpu::DeviceType::Cpu) {
    EXPECT_EQ(context.software_renderer(), device().adapter().name);
    EXPECT_TRUE(context.shared_memory_graphics());
    EXPECT_EQ(device().limits().max_texture_dimension_2d,
              std::min(8192u, gpu::requested_texture_dim(gpu::Backend::Vulkan, gpu::DeviceType::Cpu, 16384)));
  }
}

TEST_F(Offscreen, WithoutVulkanAmongTheBackEndsCreationFailsAsUnavailable) {
  // This builds a second context of its own, so the shared one stays usable for the tests that
  // follow.
  auto created = gpu::GpuContext::new_offscreen(4, 4, gpu::backend_bit(gpu::Backend::Metal));
  ASSERT_FALSE(created);
  ASSERT_FALSE(created.error().contexts().empty());
  // The front context is the general reason shown first; the detail about the adapter is looked
  // for in the full message.
  EXPECT_EQ(created.error().contexts().front(), gpu::kGraphicsUnavailable);
  EXPECT_NE(created.error().message().find("No suitable GPU adapter found"), std::string::npos)
      << created.error().message();
}

TEST_F(Offscreen, ClearedCaptureTargetReadsBackInBlueGreenRedAlpha) {
  // The target is an sRGB format, but 0 and 1 encode to themselves, so the bytes are exact.
  std::vector<std::uint8_t> bytes = clear_and_read(*context_->capture_target(), {1, 0, 0, 1});
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(Offscreen, ClearColoursReadBackPerFormat) {
  // Multiples of 1/255 land on whole byte values in an 8-bit format, and four different ones
  // reveal any swapped channel.
  const gpu::Color colour{10 / 255.0, 20 / 255.0, 30 / 255.0, 40 / 255.0};
  // Readback always delivers blue, green, red, alpha.
  for (TextureFormat format : {TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm}) {
    gpu::Texture texture = target(format, 3, 2);
    std::vector<std::uint8_t> bytes = clear_and_read(texture, colour);
    ASSERT_EQ(bytes.size(), 3u * 2 * 4) << gpu::texture_format_name(format);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      EXPECT_EQ((std::array{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}),
                (std::array<std::uint8_t, 4>{30, 20, 10, 40}))
          << gpu::texture_format_name(format) << " pixel " << i / 4;
    }
  }
}

TEST_F(Offscreen, PaddedRowsAreDroppedAndTheSameFrameGivesTheSameBytes) {
  // 65 pixels take 260 bytes, just over the 256-byte step, so each row is copied as 512 bytes. The
  // 520 bytes expected below are 2 x 260, with the padding gone.
  gpu::Texture texture = target(TextureFormat::Rgba8Unorm, 65, 2);
  std::vector<std::uint8_t> first = clear_and_read(texture, {0, 1, 0, 1});
  ASSERT_EQ(first.size(), 520u);
  for (std::size_t i = 0; i < first.size(); i += 4) {
    ASSERT_EQ(first[i + 1], 255) << "pixel " << i / 4;
    ASSERT_EQ(first[i], 0) << "pixel " << i / 4;
  }
  EXPECT_EQ(clear_and_read(texture, {0, 1, 0, 1}), first);
}

TEST_F(Offscreen, SubRectangleOfOneByteTexture) {
  gpu::Texture texture = target(TextureFormat::R8Unorm, 8, 8);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(encoder->clear_pass("Shroud Plane", texture, {100 / 255.0, 0, 0, 1}));
  // The rectangle starts at (2, 3) and is 5x4, which ends at (7, 7) inside the 8x8 texture and
  // yields 20 bytes.
  auto pending = frame_readback::encode_r8(device(), *encoder, texture, {2, 3}, {5, 4});
  ASSERT_TRUE(pending) << pending.error().message();
  // Read this before finish, which takes the pending readback by move.
  EXPECT_EQ(pending->padded_row_bytes, 256u);
  auto submitted = device().submit(std::move(*encoder));
  ASSERT_TRUE(submitted);
  auto bytes = frame_readback::finish(std::move(*pending), device(), *submitted, kTimeout);
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_EQ(*bytes, std::vector<std::uint8_t>(20, 100));
}

// Each request breaks one rule, and the same encoder serves them all, so a refusal must leave it
// usable. It is never submitted.
TEST_F(Offscreen, BadRequestsAreErrorValues) {
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);

  // The texture has the copy-source usage, so the format is the only reason to refuse the
  // readback. It lacks the render-attachment usage on purpose for the clear further down.
  auto r16 = target(TextureFormat::R16Uint, 4, 4, gpu::texture_usage::kCopySrc);
  auto refused = frame_readback::encode_r8(device(), *encoder, r16, {0, 0}, {4, 4});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "frame readback does not support R16Uint here");

  auto rgba = target(TextureFormat::Rgba8Unorm, 4, 4);
  // The refusal names the format passed in, R8Unorm, and not that of the texture.
  auto wrong_format = frame_readback::encode(device(), *encoder, rgba, TextureFormat::R8Unorm, 4, 4);
  ASSERT_FALSE(wrong_format);
  EXPECT_EQ(wrong_format.error().message(), "frame readback does not support R8Unorm here");

  auto zero = frame_readback::encode(device(), *encoder, rgba, TextureFormat::Rgba8Unorm, 0, 4);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message(), "frame readback requires non-zero dimensions, got 0x4");

  // Columns 2 to 4 are asked for and the texture ends at column 3.
  auto outside = frame_readback::encode_rect(device(), *encoder, rgba, {2, 0}, {3, 1}, 4, true);
  ASSERT_FALSE(outside);
  EXPECT_NE(outside.error().message().find("leaves the 4x4 texture"), std::string::npos) << outside.error().message();

  auto not_copyable = target(TextureFormat::Rgba8Unorm, 4, 4, gpu::texture_usage::kRenderAttachment);
  auto no_usage = frame_readback::encode(device(), *encoder, not_copyable, TextureFormat::Rgba8Unorm, 4, 4);
  ASSERT_FALSE(no_usage);
  EXPECT_NE(no_usage.error().message().find("lacks the copy-source usage"), std::string::npos);

  auto not_attachment = encoder->clear_pass("Main Pass", r16, {0, 0, 0, 1});
  ASSERT_FALSE(not_attachment);
  EXPECT_NE(not_attachment.error().message().find("lacks the render-attachment usage"), std::string::npos);

  // The limit is read from the device, since it differs between machines.
  std::uint32_t too_big = device().limits().max_texture_dimension_2d + 1;
  auto huge = device().create_texture(
      {"Too Big", too_big, 1, TextureFormat::Rgba8Unorm, gpu::texture_usage::kRenderAttachment});
  ASSERT_FALSE(huge);
  EXPECT_NE(huge.error().message().find("above the device's size limit"), std::string::npos);
}

TEST_F(Offscreen, FinishWithoutSubmissionReportsIt) {
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  auto pending =
      frame_readback::encode(device(), *encoder, *context_->capture_target(), TextureFormat::Rgba8UnormSrgb, 1, 1);
  ASSERT_TRUE(pending);
  // An empty submission means the recorded copy never ran, so finish must answer with its own
  // error kind and not with bytes.
  auto bytes = frame_readback::finish(std::move(*pending), device(), std::nullopt, kTimeout);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().kind(), FrameReadbackError::Kind::NotSubmitted);
  EXPECT_EQ(bytes.error().message(), "frame readback submission did not reach the GPU");
}

TEST(ReadbackLayout, RowsArePaddedTo256Bytes) {
  struct Case {
    std::uint32_t width, height, bytes_per_pixel;
    frame_readback::ReadbackLayout layout;
  };
  // The expected layout holds row bytes, padded row bytes and total bytes. 64 x 4 is already a
  // multiple of 256 and gets no padding; one more pixel doubles the padded row.
  const Case cases[] = {
      {1, 1, 4, {4, 256, 256}},
      {64, 2, 4, {256, 256, 512}},
      {65, 2, 4, {260, 512, 1024}},
      {5, 4, 1, {5, 256, 1024}},
  };
  for (const Case& c : cases) {
    auto layout = frame_readback::readback_layout(c.width, c.height, c.bytes_per_pixel);
    ASSERT_TRUE(layout);
    EXPECT_EQ(*layout, c.layout) << c.width << "x" << c.height;
  }
}

TEST(ReadbackLayout, RowsThatCannotBeRoundedUpAreRefused) {
  auto fits = frame_readback::readback_layout(0x3FFFFFC0u, 1, 4);  // 2^32 - 256 bytes
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->padded_row_bytes, 0xFFFFFF00u);
  // One pixel more gives 2^32 - 252 bytes, which still fits 32 bits, but rounding that up to 256
  // would reach 2^32. The next width already overflows when multiplied by 4.
  auto over = frame_readback::readback_layout(0x3FFFFFC1u, 1, 4);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "frame readback row-size arithmetic overflowed for width 1073741761");
  auto way_over = frame_readback::readback_layout(0xFFFFFFFFu, 1, 4);
  ASSERT_FALSE(way_over);
  EXPECT_EQ(way_over.error().kind(), FrameReadbackError::Kind::RowSizeOverflow);
}

}  // namespace
}  // namespace render
