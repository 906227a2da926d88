#pragma once

// One offscreen context per test process, on whatever Vulkan device the
// machine offers (on CI the CPU rasterizer of mesa-vulkan-drivers). Without
// any device every test of the fixture fails with the reason.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "render/frame_readback.h"
#include "render/gpu.h"

namespace render {

inline constexpr std::chrono::seconds kTimeout{15};

class Offscreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The driver's validation checks every call the layer makes (where the
    // validation layer is installed; scripts/setup installs it).
    setenv("TILMARK_GPU_VALIDATION", "1", 0);
    auto created = gpu::GpuContext::new_offscreen(0, 0, gpu::kPrimaryBackends);
    if (created) {
      context_.emplace(std::move(*created));
    } else {
      failure_ = created.error().message();
    }
  }
  static void TearDownTestSuite() { context_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(context_.has_value())
        << "No Vulkan device could be opened (scripts/setup installs mesa-vulkan-drivers): " << failure_;
  }

  void TearDown() override {
    if (!context_) return;
    std::vector<std::string> messages = device().validation_messages();
    for (std::size_t i = reported_; i < messages.size(); ++i) ADD_FAILURE() << "GPU validation: " << messages[i];
    reported_ = messages.size();
  }

  static const gpu::Device& device() { return context_->device(); }

  static gpu::Texture target(gpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                             gpu::TextureUsages usage = gpu::texture_usage::kRenderAttachment |
                                                        gpu::texture_usage::kCopySrc) {
    auto texture = device().create_texture({"Test Target", width, height, format, usage});
    EXPECT_TRUE(texture) << texture.error().message();
    return *texture;
  }

  // Clears the texture and reads it back whole, in blue, green, red, alpha order.
  static std::vector<std::uint8_t> clear_and_read(const gpu::Texture& texture, gpu::Color colour) {
    auto encoder = device().create_command_encoder("Frame");
    EXPECT_TRUE(encoder) << encoder.error().message();
    auto cleared = encoder->clear_pass("Main Pass", texture, colour);
    EXPECT_TRUE(cleared) << cleared.error().message();
    auto pending =
        frame_readback::encode(device(), *encoder, texture, texture.format(), texture.width(), texture.height());
    EXPECT_TRUE(pending) << pending.error().message();
    auto submitted = device().submit(std::move(*encoder));
    EXPECT_TRUE(submitted) << submitted.error().message();
    auto bytes = frame_readback::finish(std::move(*pending), device(), *submitted, kTimeout);
    EXPECT_TRUE(bytes) << bytes.error().message();
    return bytes.value_or(std::vector<std::uint8_t>{});
  }

  // Reads the whole colour texture back after the encoder's work (BGRA order).
  static std::vector<std::uint8_t> submit_and_read(gpu::CommandEncoder encoder, const gpu::Texture& texture) {
    auto pending =
        frame_readback::encode(device(), encoder, texture, texture.format(), texture.width(), texture.height());
    EXPECT_TRUE(pending) << pending.error().message();
    if (!pending) return {};
    auto submitted = device().submit(std::move(encoder));
    EXPECT_TRUE(submitted) << submitted.error().message();
    if (!submitted) return {};
    auto bytes = frame_readback::finish(std::move(*pending), device(), *submitted, kTimeout);
    EXPECT_TRUE(bytes) << bytes.error().message();
    return bytes.value_or(std::vector<std::uint8_t>{});
  }

  static inline std::optional<gpu::GpuContext> context_;
  static inline std::string failure_;
  static inline std::size_t reported_ = 0;
};

}  // namespace render
