/*
 * Draws small scenes through real pipelines and compares the pixels read back, then checks that
 * invalid draws and pipeline descriptions come back as exact error messages. A drawing test
 * compiles two shaders, builds a pipeline, fills an instance buffer with Quad records, records a
 * pass, and submits the encoder while reading the target. The Quad struct, quad_layout and the
 * vertex shader describe the same 24 bytes and must change together. Targets are 8x4 throughout,
 * because the quad shader and the pixel helper both have that size built in. The last tests cover
 * the text of shader compiler messages and need no device.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "offscreen_fixture.h"
#include "render/gpu.h"

namespace render {
namespace {

using gpu::TextureFormat;

// One triangle over the whole target from the vertex index.
constexpr std::string_view kFullTargetVertex = R"(#version 450
void main() {
  vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Full green with full alpha converts to exact bytes, so the scissor test can compare without a
// tolerance.
constexpr std::string_view kConstantFragment = R"(#version 450
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); }
)";

// Quads in pixels from per-instance records: origin, size, RGBA word (red in
// the low byte) and depth.
constexpr std::string_view kQuadVertex = R"(#version 450
layout(location = 0) in ivec2 origin;
layout(location = 1) in ivec2 size;
layout(location = 2) in uint rgba;
layout(location = 3) in float depth;
layout(location = 0) flat out vec4 colour;
void main() {
  const ivec2 corners[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1), ivec2(0, 1));
  vec2 pixel = vec2(origin + corners[gl_VertexIndex] * size);
  vec2 target = vec2(8.0, 4.0);
  gl_Position = vec4(pixel / target * 2.0 - 1.0, depth, 1.0);
  colour = unpackUnorm4x8(rgba);
}
)";

// The input is flat like the output of the quad shader at the same location. The colour is passed
// on without interpolation, so a whole quad has one exact value.
constexpr std::string_view kFlatFragment = R"(#version 450
layout(location = 0) flat in vec4 colour;
layout(location = 0) out vec4 result;
void main() { result = colour; }
)";

// One instance record, copied byte for byte into the vertex buffer. The order of the fields is
// therefore part of the shader interface: x and y are read as one ivec2, width and height as the
// next.
struct Quad {
  std::int32_t x, y, width, height;
  // The low byte is red and the high byte alpha, so 0x80FF0000 is blue at about half strength.
  std::uint32_t rgba;
  // Goes unchanged into the clip-space z with w = 1, so it is the value the depth test compares;
  // use 0 to 1.
  float depth;
};
// Four 4-byte integers, the colour word and the float make 24 bytes. Padding would shift the
// offsets given in quad_layout.
static_assert(sizeof(Quad) == 24);

// The record advances once per instance, so the six vertices of a quad all read the same one and
// pick their corner from gl_VertexIndex. The last number of each attribute is the location
// declared in the shader.
gpu::VertexBufferLayout quad_layout() {
  return {sizeof(Quad),
          gpu::VertexStepMode::Instance,
          {{gpu::VertexFormat::Sint32x2, 0, 0},
           {gpu::VertexFormat::Sint32x2, 8, 1},
           {gpu::VertexFormat::Uint32, 16, 2},
           {gpu::VertexFormat::Float32, 20, 3}}};
}

// Adds helpers for shaders, instance buffers and pixel lookup to the shared device. Those that
// return a value report failures with EXPECT, because the ASSERT macros of GoogleTest only work in
// functions returning void.
class Pipelines : public Offscreen {
 protected:
  static gpu::ShaderModule module(std::string_view label, gpu::ShaderStage stage, std::string_view glsl) {
    auto compiled = device().create_shader_module(label, stage, glsl);
    EXPECT_TRUE(compiled) << compiled.error().message();
    return *compiled;
  }

  static gpu::Buffer quads(const std::vector<Quad>& records) {
    // The size is exactly that of the records. The draw checks derive the record count from it:
    // two quads give 48 bytes and allow two instances.
    auto buffer = device().create_buffer({"Quads", records.size() * sizeof(Quad), gpu::buffer_usage::kVertex});
    EXPECT_TRUE(buffer) << buffer.error().message();
    std::vector<std::uint8_t> bytes(records.size() * sizeof(Quad));
    // write_buffer is given plain bytes, so the records are copied into a byte vector first; this
    // relies on Quad staying trivially copyable.
    std::memcpy(bytes.data(), records.data(), bytes.size());
    EXPECT_TRUE(device().write_buffer(*buffer, 0, bytes));
    return *buffer;
  }

  // The BGRA pixel at (x, y) of an 8-wide readback.
  static std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& bytes, int x, int y) {
    // Rows are tightly packed by now, so (3, 2) is at (2 x 8 + 3) x 4 = 76. The width of 8 is
    // fixed here; a target of another width would give wrong pixels.
    std::size_t at = (static_cast<std::size_t>(y) * 8 + x) * 4;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  }
};

// The triangle would paint the whole target green, so every black pixel in the result is the work
// of the scissor or of the clear.
TEST_F(Pipelines, FullTargetTriangleIsLimitedByTheScissor) {
  gpu::ShaderModule vs = module("Full Target", gpu::ShaderStage::Vertex, kFullTargetVertex);
  gpu::ShaderModule fs = module("Constant", gpu::ShaderStage::Fragment, kConstantFragment);
  auto pipeline = device().create_render_pipeline({"Scissored Fill",
                                                   &vs,
                                                   &fs,
                                                   gpu::PrimitiveTopology::TriangleList,
                                                   std::nullopt,
                                                   TextureFormat::Rgba8Unorm,
                                                   gpu::BlendMode::Replace,
                                                   std::nullopt,
                                                   {}});
  ASSERT_TRUE(pipeline) << pipeline.error().message();
  gpu::Texture texture = target(TextureFormat::Rgba8Unorm, 8, 4);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    // The block ends the life of the pass before the encoder it records into is moved away for
    // submission.
    auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}});
    ASSERT_TRUE(pass) << pass.error().message();
    ASSERT_TRUE(pass->set_pipeline(*pipeline));
    // The rectangle is x, y, width, height: columns 2 to 4 and rows 1 to 2.
    ASSERT_TRUE(pass->set_scissor({2, 1, 3, 2}));
    // No vertex buffer is needed. Indices 0, 1 and 2 give the clip-space corners (-1, -1), (3, -1)
    // and (-1, 3), a triangle that contains the whole target.
    ASSERT_TRUE(pass->draw(3, 1));
  }
  std::vector<std::uint8_t> bytes = submit_and_read(std::move(*encoder), texture);
  ASSERT_EQ(bytes.size(), 8u * 4 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The upper bounds are exclusive: 2 + 3 = 5 and 1 + 2 = 3.
      bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      std::array<std::uint8_t, 4> expected =
          inside ? std::array<std::uint8_t, 4>{0, 255, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 255};
      EXPECT_EQ(pixel(bytes, x, y), expected) << x << "," << y;
    }
  }
}

// Both quads go out in one draw, so the result also depends on instances being blended in record
// order, blue after red.
TEST_F(Pipelines, InstancedQuadsBlendSourceAlphaOver) {
  gpu::ShaderModule vs = module("Quads", gpu::ShaderStage::Vertex, kQuadVertex);
  gpu::ShaderModule fs = module("Flat", gpu::ShaderStage::Fragment, kFlatFragment);
  auto pipeline = device().create_render_pipeline({"Blended Quads",
                                                   &vs,
                                                   &fs,
                                                   gpu::PrimitiveTopology::TriangleList,
                                                   quad_layout(),
                                                   TextureFormat::Rgba8Unorm,
                                                   gpu::BlendMode::AlphaOver,
                                                   std::nullopt,
                                                   {}});
  ASSERT_TRUE(pipeline) << pipeline.error().message();
  // Opaque red at (1, 1) 3x2, then half-transparent blue at (2, 2) 3x2.
  gpu::Buffer buffer = quads({{1, 1, 3, 2, 0xFF0000FFu, 0.0f}, {2, 2, 3, 2, 0x80FF0000u, 0.0f}});
  gpu::Texture texture = target(TextureFormat::Rgba8Unorm, 8, 4);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}});
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->set_pipeline(*pipeline));
    ASSERT_TRUE(pass->set_vertex_buffer(buffer, 0));
    // Six vertices make the two triangles of a quad, and each of the two instances takes one
    // record.
    ASSERT_TRUE(pass->draw(6, 2));
  }
  std::vector<std::uint8_t> bytes = submit_and_read(std::move(*encoder), texture);
  ASSERT_EQ(bytes.size(), 8u * 4 * 4);
  using Px = std::array<std::uint8_t, 4>;  // blue, green, red, alpha
  // Alpha 0x80 is 128/255. Blue over black gives 128; over red, 255 x 127/255 = 127 of the red
  // remains. Alpha stays 255 because the background is opaque.
  const Px black{0, 0, 0, 255}, red{0, 0, 255, 255}, blue_over_black{128, 0, 0, 255}, blue_over_red{128, 0, 127, 255};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool in_red = x >= 1 && x < 4 && y >= 1 && y < 3;
      bool in_blue = x >= 2 && x < 5 && y >= 2 && y < 4;
      // The quads share columns 2 and 3 of row 2, the only place where the mixed colour is
      // expected.
      Px expected = in_blue ? (in_red ? blue_over_red : blue_over_black) : (in_red ? red : black);
      EXPECT_EQ(pixel(bytes, x, y), expected) << x << "," << y;
    }
  }
}

// Many overlapping translucent quads on an sRGB target make each pixel the product of several
// blends, where a change in order or rounding would show.
TEST_F(Pipelines, TheSameFrameDrawnTwiceGivesTheSameBytes) {
  gpu::ShaderModule vs = module("Quads", gpu::ShaderStage::Vertex, kQuadVertex);
  gpu::ShaderModule fs = module("Flat", gpu::ShaderStage::Fragment, kFlatFragment);
  auto pipeline = device().create_render_pipeline({"Blended Quads",
                                                   &vs,
                                                   &fs,
                                                   gpu::PrimitiveTopology::TriangleList,
                                                   quad_layout(),
                                                   TextureFormat::Rgba8UnormSrgb,
                                                   gpu::BlendMode::AlphaOver,
                                                   std::nullopt,
                                                   {}});
  ASSERT_TRUE(pipeline) << pipeline.error().message();
  std::vector<Quad> records;
  for (std::int32_t i = 0; i < 64; ++i) {
    // The colour term is at most 63 x 0x030507 = 0xBE3CB9, so it never reaches the top byte and
    // alpha stays 0x40. Some quads run past the right edge, as i = 27 does with x = 6 and width 4.
    records.push_back(
        {i % 7, i % 3, 1 + i % 4, 1 + i % 2, 0x40000000u | static_cast<std::uint32_t>(i) * 0x00030507u, 0.0f});
  }
  gpu::Buffer buffer = quads(records);
  gpu::Texture texture = target(TextureFormat::Rgba8UnormSrgb, 8, 4);
  // Each call records a new encoder and clears the target first, so the second frame cannot
  // inherit pixels from the first. Pipeline, buffer and texture are shared by both.
  auto draw = [&] {
    auto encoder = device().create_command_encoder("Frame");
    // The lambda returns the bytes, so ASSERT cannot be used in it.
    EXPECT_TRUE(encoder);
    {
      auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}});
      // The chain stops at the first call that fails, so nothing is drawn with a pipeline or
      // buffer that was refused.
      EXPECT_TRUE(pass && pass->set_pipeline(*pipeline) && pass->set_vertex_buffer(buffer, 0) &&
                  pass->draw(6, static_cast<std::uint32_t>(records.size())));
    }
    return submit_and_read(std::move(*encoder), texture);
  };
  std::vector<std::uint8_t> first = draw();
  ASSERT_EQ(first.size(), 8u * 4 * 4);
  EXPECT_NE(first, std::vector<std::uint8_t>(first.size(), 0));
  EXPECT_EQ(draw(), first);
}

// The records run from near to far, the order in which plain overwriting would give the wrong
// picture: green would cover part of red, and blue the first pixel.
TEST_F(Pipelines, DepthTestKeepsTheNearerQuad) {
  gpu::ShaderModule vs = module("Quads", gpu::ShaderStage::Vertex, kQuadVertex);
  gpu::ShaderModule fs = module("Flat", gpu::ShaderStage::Fragment, kFlatFragment);
  auto pipeline =
      device().create_render_pipeline({"Depth Tested Quads",
                                       &vs,
                                       &fs,
                                       gpu::PrimitiveTopology::TriangleList,
                                       quad_layout(),
                                       TextureFormat::Rgba8Unorm,
                                       gpu::BlendMode::Replace,
                                       gpu::DepthState{TextureFormat::Depth32Float, true, gpu::CompareFunction::Less},
                                       {}});
  ASSERT_TRUE(pipeline) << pipeline.error().message();
  // Near red first, then far green over it, then near-equal blue (rejected by "less").
  gpu::Buffer buffer =
      quads({{0, 0, 4, 4, 0xFF0000FFu, 0.25f}, {2, 0, 4, 4, 0xFF00FF00u, 0.75f}, {0, 0, 1, 1, 0xFFFF0000u, 0.25f}});
  gpu::Texture texture = target(TextureFormat::Rgba8Unorm, 8, 4);
  // The depth texture has the size of the colour target and the format named in the depth state of
  // the pipeline.
  auto depth = device().create_texture(
      {"Depth Texture", 8, 4, TextureFormat::Depth32Float, gpu::texture_usage::kRenderAttachment});
  ASSERT_TRUE(depth) << depth.error().message();
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    // Depth is cleared to 1.0, the far end, so the first fragment at a pixel passes "less": 0.75
    // does where green stands alone, but not over the 0.25 of red.
    auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}},
                                           gpu::DepthAttachment{&*depth, 1.0f});
    ASSERT_TRUE(pass) << pass.error().message();
    ASSERT_TRUE(pass->set_pipeline(*pipeline));
    ASSERT_TRUE(pass->set_vertex_buffer(buffer, 0));
    ASSERT_TRUE(pass->draw(6, 3));
  }
  std::vector<std::uint8_t> bytes = submit_and_read(std::move(*encoder), texture);
  ASSERT_EQ(bytes.size(), 8u * 4 * 4);
  using Px = std::array<std::uint8_t, 4>;
  EXPECT_EQ(pixel(bytes, 0, 0), (Px{0, 0, 255, 255}));  // blue at equal depth rejected
  EXPECT_EQ(pixel(bytes, 3, 2), (Px{0, 0, 255, 255}));  // red nearer than green
  EXPECT_EQ(pixel(bytes, 5, 1), (Px{0, 255, 0, 255}));  // green alone
  // No quad reaches column 7, so the clear colour is left.
  EXPECT_EQ(pixel(bytes, 7, 3), (Px{0, 0, 0, 255}));
}

// Walks one pass through its states in order: no pipeline, a wrong one, no vertex buffer, bad
// ranges, a valid draw, and ended. Each message depends on the calls before it, so the lines
// cannot be reordered.
TEST_F(Pipelines, InvalidDrawsAreRefusedBeforeTheDevice) {
  gpu::ShaderModule vs = module("Quads", gpu::ShaderStage::Vertex, kQuadVertex);
  gpu::ShaderModule fs = module("Flat", gpu::ShaderStage::Fragment, kFlatFragment);
  auto pipeline = device().create_render_pipeline({"Quads",
                                                   &vs,
                                                   &fs,
                                                   gpu::PrimitiveTopology::TriangleList,
                                                   quad_layout(),
                                                   TextureFormat::Rgba8Unorm,
                                                   gpu::BlendMode::AlphaOver,
                                                   std::nullopt,
                                                   {}});
  ASSERT_TRUE(pipeline) << pipeline.error().message();
  // Differs from the first pipeline in its label and colour format only, so the format is the sole
  // reason to refuse it.
  auto srgb_pipeline = device().create_render_pipeline({"Quads sRGB",
                                                        &vs,
                                                        &fs,
                                                        gpu::PrimitiveTopology::TriangleList,
                                                        quad_layout(),
                                                        TextureFormat::Rgba8UnormSrgb,
                                                        gpu::BlendMode::AlphaOver,
                                                        std::nullopt,
                                                        {}});
  ASSERT_TRUE(srgb_pipeline);
  // Two records of 24 bytes: the source of the "2 records" and "48-byte" in the messages below.
  gpu::Buffer buffer = quads({{0, 0, 1, 1, 0xFFFFFFFFu, 0.0f}, {1, 1, 1, 1, 0xFFFFFFFFu, 0.0f}});
  gpu::Texture texture = target(TextureFormat::Rgba8Unorm, 8, 4);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}});
  ASSERT_TRUE(pass);

  // Success becomes the word "accepted", so a call that is wrongly let through shows up as a
  // readable text difference.
  auto message = [](const util::Result<>& r) { return r ? std::string("accepted") : r.error().message(); };
  EXPECT_EQ(message(pass->draw(6, 1)), "render pass \"Main Pass\", draw: no pipeline set");
  EXPECT_EQ(message(pass->set_pipeline(*srgb_pipeline)),
            "render pass \"Main Pass\", pipeline \"Quads sRGB\": the pipeline targets Rgba8UnormSrgb, the pass "
            "Rgba8Unorm");
  // The refused pipeline above did not end the pass; a matching one can still be set.
  ASSERT_TRUE(pass->set_pipeline(*pipeline));
  EXPECT_EQ(message(pass->draw(6, 1)),
            "render pass \"Main Pass\", draw: the pipeline reads a vertex buffer and none is set");
  ASSERT_TRUE(pass->set_vertex_buffer(buffer, 0));
  EXPECT_EQ(message(pass->draw(6, 3)),
            "render pass \"Main Pass\", draw: 3 instances from 0 leave the buffer's 2 records");
  // The last argument is the first instance. Starting at 2 is already past the end, because the
  // records are 0 and 1.
  EXPECT_EQ(message(pass->draw(6, 1, 0, 2)),
            "render pass \"Main Pass\", draw: 1 instances from 2 leave the buffer's 2 records");
  // The sum of count and start does not fit 32 bits, and the refusal must still name both values
  // as they were given.
  EXPECT_EQ(message(pass->draw(6, 0xFFFFFFFFu, 0, 0xFFFFFFFFu)),
            "render pass \"Main Pass\", draw: 4294967295 instances from 4294967295 leave the buffer's 2 records");
  // Two instances from 0 use the buffer exactly to its end, and the earlier refusals have not
  // spoiled the pass.
  EXPECT_TRUE(pass->draw(6, 2));
  // 6 + 3 = 9 goes one column beyond the width of 8.
  EXPECT_EQ(message(pass->set_scissor({6, 0, 3, 1})),
            "render pass \"Main Pass\": scissor (6, 0) 3x1 leaves the 8x4 attachment");
  // An encoder has one open pass at a time, and clear_pass opens one of its own.
  EXPECT_EQ(message(encoder->clear_pass("Other", texture, {0, 0, 0, 1})),
            "render pass \"Other\": another pass is open");
  // The pass is not in a block here, so it is ended by hand before submission. The object lives
  // on, which lets the next line draw on an ended pass.
  pass->end();
  EXPECT_EQ(message(pass->draw(6, 1)), "render pass \"Main Pass\", draw: the pass has ended");

  // 40 + 9 = 49, one byte too many; 8 bytes would just fit.
  EXPECT_EQ(message(device().write_buffer(buffer, 40, std::vector<std::uint8_t>(9))),
            "write into buffer \"Quads\": 9 bytes at 40 leave the 48-byte buffer");
  // Submitting shows that none of the refused calls damaged the encoder. If one had reached the
  // driver, its validation message would fail the test in TearDown.
  EXPECT_TRUE(device().submit(std::move(*encoder)));
}

TEST_F(Pipelines, PipelineDescriptionsAreChecked) {
  gpu::ShaderModule vs = module("Quads", gpu::ShaderStage::Vertex, kQuadVertex);
  gpu::ShaderModule fs = module("Flat", gpu::ShaderStage::Fragment, kFlatFragment);
  // The common starting point. Each case below copies it and breaks one thing, so the expected
  // message can have only one cause.
  gpu::RenderPipelineDescriptor d{"Bad",
                                  &vs,
                                  &fs,
                                  gpu::PrimitiveTopology::TriangleList,
                                  quad_layout(),
                                  TextureFormat::Rgba8Unorm,
                                  gpu::BlendMode::AlphaOver,
                                  std::nullopt,
                                  {}};
  auto message = [](const util::Result<gpu::RenderPipeline>& r) {
    return r ? std::string("accepted") : r.error().message();
  };
  gpu::RenderPipelineDescriptor swapped = d;
  // Swaps the two module pointers. The message names "Flat", the fragment module that now stands
  // in the vertex place.
  std::swap(swapped.vertex, swapped.fragment);
  EXPECT_EQ(message(device().create_render_pipeline(swapped)), "render pipeline \"Bad\": \"Flat\" is no vertex module");
  gpu::RenderPipelineDescriptor leaving = d;
  // The attribute is a 4-byte float, so at offset 24 it would end at 28, beyond the 24-byte
  // record. Its proper place is 20.
  leaving.vertex_buffer->attributes[3].offset = 24;
  EXPECT_EQ(message(device().create_render_pipeline(leaving)),
            "render pipeline \"Bad\": attribute at location 3 (offset 24) leaves the 24-byte stride");
  gpu::RenderPipelineDescriptor twice = d;
  // Location 2 already belongs to the colour word.
  twice.vertex_buffer->attributes[3].location = 2;
  EXPECT_EQ(message(device().create_render_pipeline(twice)),
            "render pipeline \"Bad\": attribute location 2 used twice");
  gpu::RenderPipelineDescriptor depth_colour = d;
  // A format that exists but holds depth, so the refusal is about its role as a colour target.
  depth_colour.color_format = TextureFormat::Depth32Float;
  EXPECT_EQ(message(device().create_render_pipeline(depth_colour)),
            "render pipeline \"Bad\": Depth32Float is no colour format");
}

TEST_F(Pipelines, CompilerRefusalsCarryTheirMessages) {
  auto refused = device().create_shader_module("Broken", gpu::ShaderStage::Fragment, R"(#version 450
layout(location = 0) out vec4 colour;
void main() { colour = missing; }
)");
  ASSERT_FALSE(refused);
  // rfind from position 0 finds the text only at the very start, so this tests the beginning of
  // the message and leaves the compiler free to add more after it.
  EXPECT_EQ(refused.error().message().rfind("shader module \"Broken\" failed to compile; shader compilation info: "
                                            "error at 3:0: 'missing' : undeclared identifier",
                                            0),
            0u)
      << refused.error().message();
}

TEST(ShaderRefusal, FormatsMessagesWithAndWithoutLocations) {
  // Without messages the headline stands alone, with no empty "shader compilation info" part.
  EXPECT_EQ(gpu::format_shader_refusal("refused", {}), "refused");
  // The cases cover text with outer spaces, which are trimmed, a message without a line, which
  // prints no place at all, and column 0, which is printed as it is.
  const gpu::ShaderMessage messages[] = {
      {gpu::ShaderMessage::Kind::Error, 4, 7, "  bad token "},
      {gpu::ShaderMessage::Kind::Warning, std::nullopt, 0, "unused"},
      {gpu::ShaderMessage::Kind::Info, 1, 0, "note"},
  };
  EXPECT_EQ(gpu::format_shader_refusal("refused", messages),
            "refused; shader compilation info: error at 4:7: bad token | warning: unused | info at 1:0: note");
}

// The log gives a line but no column, so the column is 0. The name before the first colon is
// dropped.
TEST(ShaderRefusal, CompilerLogLinesBecomeMessages) {
  auto messages = gpu::parse_compiler_log(
      "Probe:12: error: 'x' : undeclared identifier\n"
      "Probe:3: warning: deprecated\n"
      "something without a place\n"
      "2 errors generated.\n");
  // Four lines go in and three come out: the closing count of errors is no message of its own.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], (gpu::ShaderMessage{gpu::ShaderMessage::Kind::Error, 12, 0, "'x' : undeclared identifier"}));
  EXPECT_EQ(messages[1], (gpu::ShaderMessage{gpu::ShaderMessage::Kind::Warning, 3, 0, "deprecated"}));
  // A line that does not fit the pattern is kept whole as an error without a place, so no compiler
  // text gets lost.
  EXPECT_EQ(messages[2],
            (gpu::ShaderMessage{gpu::ShaderMessage::Kind::Error, std::nullopt, 0, "something without a place"}));
}

}  // namespace
}  // namespace render
