/*
 * Checks resource binding from the CPU side to rendered pixels, and checks that bad resources are
 * refused with exact error text. The fixture builds one four-binding layout and a pipeline made
 * from it, then each test creates its own textures, uniform buffer and groups against that layout.
 * One test draws a four-pixel row and reads the bytes back. The other submits nothing and compares
 * messages from group creation, texture writes, layout creation and group setting.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "offscreen_fixture.h"
#include "render/gpu.h"

namespace render {
namespace {

using gpu::BindingKind;
using gpu::TextureFormat;

// Vertex indices 0, 1 and 2 give corners (0,0), (2,0) and (0,2), which become clip positions
// (-1,-1), (3,-1) and (-1,3). That single oversized triangle covers the whole target, so draw(3,
// 1) needs no vertex buffer.
constexpr std::string_view kFullTargetVertex = R"(#version 450
void main() {
  vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each pixel's index, shifted by the uniform, picks a palette colour.
constexpr std::string_view kPaletteFragment = R"(#version 450
layout(set = 0, binding = 0) uniform Shift { ivec4 shift; } params;
layout(set = 0, binding = 1) uniform utexture2D indices;
layout(set = 0, binding = 2) uniform texture2D palette;
layout(set = 0, binding = 3) uniform sampler nearest;
layout(location = 0) out vec4 colour;
void main() {
  uint index = texelFetch(usampler2D(indices, nearest), ivec2(gl_FragCoord.xy), 0).r;
  uint entry = (index + uint(params.shift.x)) % 4u;
  colour = texture(sampler2D(palette, nearest), vec2((float(entry) + 0.5) / 4.0, 0.5));
}
)";

class BindGroups : public Offscreen {
 protected:
  void SetUp() override {
    Offscreen::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this stops the rest
    // from running after it has failed.
    if (HasFatalFailure()) return;
    // Binding numbers and kinds must match the set 0 declarations in the palette fragment shader.
    const gpu::BindGroupLayoutEntry entries[] = {{0, BindingKind::UniformBuffer},
                                                 {1, BindingKind::UintTexture},
                                                 {2, BindingKind::FloatTexture},
                                                 {3, BindingKind::Sampler}};
    auto created = device().create_bind_group_layout("Page", entries);
    ASSERT_TRUE(created) << created.error().message();
    layout_.emplace(*created);
    auto vs = device().create_shader_module("Full Target", gpu::ShaderStage::Vertex, kFullTargetVertex);
    auto fs = device().create_shader_module("Palette", gpu::ShaderStage::Fragment, kPaletteFragment);
    ASSERT_TRUE(vs && fs);
    // The descriptor holds pointers to both shader modules and to the stored layout, so all three
    // must be alive when the pipeline is created.
    gpu::RenderPipelineDescriptor d{"Palette Lookup",
                                    &*vs,
                                    &*fs,
                                    gpu::PrimitiveTopology::TriangleList,
                                    std::nullopt,
                                    TextureFormat::Rgba8Unorm,
                                    gpu::BlendMode::Replace,
                                    std::nullopt,
                                    {&*layout_}};
    auto pipeline = device().create_render_pipeline(d);
    ASSERT_TRUE(pipeline) << pipeline.error().message();
    pipeline_.emplace(*pipeline);
  }

  // Makes a texture one row high and fills it. With a single row, the row stride equals the byte
  // count: 4 for four R8Uint texels, 16 for four Rgba8Unorm ones. EXPECT is used because ASSERT
  // cannot appear in a function that returns a value.
  static gpu::Texture page(TextureFormat format, std::uint32_t width, const std::vector<std::uint8_t>& texels) {
    auto texture = device().create_texture(
        {"Page", width, 1, format, gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
    EXPECT_TRUE(texture) << texture.error().message();
    auto written = device().write_texture(*texture, 0, 0, width, 1, texels, static_cast<std::uint32_t>(texels.size()));
    EXPECT_TRUE(written) << written.error().message();
    return *texture;
  }

  // Fills the 16 bytes of the shader's ivec4; only its x component, the shift, is read there.
  static gpu::Buffer uniform(std::int32_t shift) {
    auto buffer = device().create_buffer({"Shift", 16, gpu::buffer_usage::kUniform});
    EXPECT_TRUE(buffer) << buffer.error().message();
    std::array<std::int32_t, 4> words{shift, 0, 0, 0};
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    EXPECT_TRUE(device().write_buffer(*buffer, 0, bytes));
    return *buffer;
  }

  // Empty until SetUp fills them, since creating either one needs the device and can fail.
  std::optional<gpu::BindGroupLayout> layout_;
  std::optional<gpu::RenderPipeline> pipeline_;
};

TEST_F(BindGroups, IndexedPixelsLookUpTheUploadedPalette) {
  gpu::Texture indices = page(TextureFormat::R8Uint, 4, {3, 2, 1, 0});
  // Red, green, blue, white.
  gpu::Texture palette =
      page(TextureFormat::Rgba8Unorm, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  gpu::Buffer shift = uniform(1);
  // The buffer entry gives offset 0 and size 16, the texture entries leave the buffer null, and
  // the sampler entry consists of its binding number alone.
  const gpu::BindGroupEntry entries[] = {
      {0, &shift, 0, 16, nullptr}, {1, nullptr, 0, 0, &indices}, {2, nullptr, 0, 0, &palette}, {3}};
  auto group = device().create_bind_group("Page", *layout_, entries);
  ASSERT_TRUE(group) << group.error().message();

  gpu::Texture texture = target(TextureFormat::Rgba8Unorm, 4, 1);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    // The enclosing block destroys the pass before the encoder is moved into submit_and_read.
    auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}});
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->set_pipeline(*pipeline_));
    // Drawing before group 0 is set must fail with an error naming the layout, and the same pass
    // must still accept the group and a second draw.
    auto unset = pass->draw(3, 1);
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.error().message(), "render pass \"Main Pass\", draw: bind group 0 (\"Page\") is not set");
    ASSERT_TRUE(pass->set_bind_group(0, *group));
    ASSERT_TRUE(pass->draw(3, 1));
  }
  std::vector<std::uint8_t> bytes = submit_and_read(std::move(*encoder), texture);
  // Indices 3, 2, 1, 0 shifted by one: entries 0, 3, 2, 1, read back as BGRA.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
}

TEST_F(BindGroups, MismatchedResourcesAreRefused) {
  gpu::Texture indices = page(TextureFormat::R8Uint, 4, {0, 1, 2, 3});
  gpu::Buffer shift = uniform(0);
  // Turns success into the text "accepted", so an unexpected success shows up as a plain string
  // mismatch.
  auto message = [](const auto& r) { return r ? std::string("accepted") : r.error().message(); };

  // The R8Uint texture fits binding 1 but is also given to binding 2, which wants a float texture.
  const gpu::BindGroupEntry swapped[] = {
      {0, &shift, 0, 16, nullptr}, {1, nullptr, 0, 0, &indices}, {2, nullptr, 0, 0, &indices}, {3}};
  EXPECT_EQ(message(device().create_bind_group("Page", *layout_, swapped)),
            "bind group \"Page\": binding 2: R8Uint does not fit a float binding");
  // Binding 2 is wrong here too, yet the expected message is about binding 0, so the oversized
  // buffer range is reported first.
  const gpu::BindGroupEntry too_long[] = {
      {0, &shift, 0, 32, nullptr}, {1, nullptr, 0, 0, &indices}, {2, nullptr, 0, 0, &indices}, {3}};
  EXPECT_EQ(message(device().create_bind_group("Page", *layout_, too_long)),
            "bind group \"Page\": binding 0: 32 bytes at 0 leave the 16-byte buffer");
  const gpu::BindGroupEntry missing[] = {{0, &shift, 0, 16, nullptr}, {1, nullptr, 0, 0, &indices}};
  EXPECT_EQ(message(device().create_bind_group("Page", *layout_, missing)),
            "bind group \"Page\": 2 entries for a layout of 4");

  // Columns 2 to 4 are asked for and the last column is 3. Three bytes at a stride of 3 are enough
  // for the region, so only the bounds are at fault.
  EXPECT_EQ(message(device().write_texture(indices, 2, 0, 3, 1, std::vector<std::uint8_t>(3), 3)),
            "write into texture \"Page\": region (2, 0) 3x1 leaves the 4x1 texture");
  EXPECT_EQ(message(device().write_texture(indices, 0, 0, 4, 1, std::vector<std::uint8_t>(3), 4)),
            "write into texture \"Page\": 3 bytes given, 4 needed");

  // The kinds differ, so it is the repeated number alone that is refused.
  const gpu::BindGroupLayoutEntry twice[] = {{0, BindingKind::UniformBuffer}, {0, BindingKind::Sampler}};
  EXPECT_EQ(message(device().create_bind_group_layout("Twice", twice)),
            "bind group layout \"Twice\": binding 0 used twice");

  // A group that is valid for its own layout, used to show that the pipeline's layout is what
  // set_bind_group compares against.
  const gpu::BindGroupLayoutEntry other_entries[] = {{0, BindingKind::UniformBuffer}};
  auto other_layout = device().create_bind_group_layout("Camera", other_entries);
  ASSERT_TRUE(other_layout);
  const gpu::BindGroupEntry camera_entries[] = {{0, &shift, 0, 16, nullptr}};
  auto camera = device().create_bind_group("Camera", *other_layout, camera_entries);
  ASSERT_TRUE(camera);
  gpu::Texture texture = target(TextureFormat::Rgba8Unorm, 4, 1);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}});
  ASSERT_TRUE(pass);
  ASSERT_TRUE(pass->set_pipeline(*pipeline_));
  EXPECT_EQ(message(pass->set_bind_group(0, *camera)),
            "render pass \"Main Pass\", bind group \"Camera\": made with layout \"Camera\", the pipeline's group 0 is "
            "\"Page\"");
  // The same group at index 1 is refused for the index, as the pipeline was made with one layout.
  EXPECT_EQ(message(pass->set_bind_group(1, *camera)),
            "render pass \"Main Pass\", bind group \"Camera\": the pipeline has 1 groups, not group 1");
}

}  // namespace
}  // namespace render
