// Uniform windows: offsets, growth, and draws that read their own window.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "offscreen_fixture.h"
#include "render/uniform_windows.h"

namespace render {
namespace {

// One pixel column per draw: x from the record, colour from the record.
constexpr std::string_view kColumnVertex = R"(#version 450
layout(set = 0, binding = 0) uniform Record { vec4 colour; vec4 column; } record;
layout(location = 0) out vec4 v_colour;
void main() {
  vec2 corners[6] = vec2[](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));
  vec2 c = corners[gl_VertexIndex];
  float x = (record.column.x + c.x) / record.column.y * 2.0 - 1.0;
  gl_Position = vec4(x, c.y * 2.0 - 1.0, 0.0, 1.0);
  v_colour = record.colour;
}
)";
// Location 0 has to match the vertex shader's v_colour output. The six vertices of a draw share
// one record, so the interpolated colour is constant.
constexpr std::string_view kColumnFragment = R"(#version 450
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 colour;
void main() { colour = v_colour; }
)";

// Lays the values out as the shader's two vec4s: colour (r, g, 0, 1), then column (index, width,
// 0, 0). For column 1 of width 4, the vertex shader maps x from 1 / 4 * 2 - 1 = -0.5 to 2 / 4 * 2
// - 1 = 0, which is the second pixel of a target 4 wide.
std::vector<std::uint8_t> record(float r, float g, float column, float width) {
  std::array<float, 8> values{r, g, 0, 1, column, width, 0, 0};
  std::vector<std::uint8_t> bytes(32);
  std::memcpy(bytes.data(), values.data(), 32);
  return bytes;
}

using UniformWindowsTest = Offscreen;

TEST_F(UniformWindowsTest, WritesTakeSuccessiveAlignedWindows) {
  auto windows = UniformWindows::create(device(), "Test windows", 0, 40, 2);
  ASSERT_TRUE(windows) << windows.error().message();
  std::uint64_t a = windows->alignment();
  // Rounds the 40 byte record up to a multiple of the alignment: 256 gives (40 + 255) / 256 * 256
  // = 256, and 64 gives 64.
  std::uint64_t step = (40 + a - 1) / a * a;
  // Room for 2 records makes 3 windows, because window 0 is kept for zeros.
  EXPECT_EQ(windows->buffer_size(), step * 3);
  std::vector<std::uint8_t> bytes(40, 1);
  std::vector<std::uint32_t> offsets;
  for (int i = 0; i < 3; ++i) {
    auto written = windows->write(bytes);
    ASSERT_TRUE(written) << written.error().message();
    offsets.push_back(written->second);
  }
  // The first record goes to window 1, not 0. The third finds the two record windows taken, so the
  // buffer grows and writing starts again at window 1; an offset is therefore meaningful only with
  // the bind group returned beside it.
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(step), static_cast<std::uint32_t>(2 * step),
                                                 static_cast<std::uint32_t>(step)}));
  EXPECT_EQ(windows->buffer_size(), step * 6);  // the third write doubled the buffer
  // The zero window stays at offset 0 after the growth.
  EXPECT_EQ(windows->zeros().second, 0u);
  // The limit is the declared record size of 40, even where the aligned window would have room for
  // 41 bytes.
  EXPECT_DEATH((void)windows->write(std::vector<std::uint8_t>(41)), "records fit one window");
}

// Windows written while an encoder already draws from earlier ones: each draw
// reads its own record, and the untouched first window reads zero.
TEST_F(UniformWindowsTest, EachDrawReadsItsWindow) {
  // Four windows hold the three records below, so the buffer does not grow during this pass.
  auto windows = UniformWindows::create(device(), "Column records", 0, 32, 4);
  ASSERT_TRUE(windows);
  auto vs = device().create_shader_module("Column", gpu::ShaderStage::Vertex, kColumnVertex);
  auto fs = device().create_shader_module("Column", gpu::ShaderStage::Fragment, kColumnFragment);
  ASSERT_TRUE(vs && fs);
  gpu::RenderPipelineDescriptor d;
  d.label = "Column Pipeline";
  d.vertex = &*vs;
  d.fragment = &*fs;
  d.color_format = gpu::TextureFormat::Rgba8Unorm;
  d.blend = gpu::BlendMode::Replace;
  // Using the windows' own layout makes their bind groups fit the pipeline.
  d.bind_group_layouts = {&windows->layout()};
  auto pipeline = device().create_render_pipeline(d);
  ASSERT_TRUE(pipeline) << pipeline.error().message();

  gpu::Texture texture = target(gpu::TextureFormat::Rgba8Unorm, 4, 1);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    // The enclosing block ends the pass before the encoder is moved into submit_and_read. The blue
    // clear marks pixels that no draw reached.
    auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 1, 1}});
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->set_pipeline(*pipeline));
    for (int column = 0; column < 3; ++column) {
      // Column 0 is red, column 1 green, and column 2 has both at 0 and so is opaque black. The
      // write happens while the pass is open, so it must not disturb records that earlier draws
      // still have to read.
      auto written = windows->write(record(column == 0 ? 1.0f : 0.0f, column == 1 ? 1.0f : 0.0f, column, 4));
      ASSERT_TRUE(written) << written.error().message();
      const std::array<std::uint32_t, 1> offset{written->second};
      // Group and offset come from the same write and are bound together, since a grown buffer
      // would come with another group.
      ASSERT_TRUE(pass->set_bind_group(0, written->first, offset));
      ASSERT_TRUE(pass->draw(6, 1));
    }
    // Window 0 is all zero: a column 0 of width 0 covers nothing.
    auto [group, zero] = windows->zeros();
    const std::array<std::uint32_t, 1> offset{zero};
    ASSERT_TRUE(pass->set_bind_group(0, group, offset));
    EXPECT_FALSE(pass->set_bind_group(0, group, {}));  // one dynamic offset is owed
    const std::array<std::uint32_t, 1> unaligned{1};
    // Offset 1 is not a multiple of the uniform offset alignment, so the bind is refused.
    EXPECT_FALSE(pass->set_bind_group(0, group, unaligned));
  }
  std::vector<std::uint8_t> bgra = submit_and_read(std::move(*encoder), texture);
  // In BGRA order: red, green, the black draw, then the blue clear in column 3. Had the draws
  // shared one record, the first three would not differ.
  EXPECT_EQ(bgra, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255}));
}

TEST_F(UniformWindowsTest, AppendsBeforeABoundRangeAreRefused) {
  auto buffer = device().create_buffer({"Bound", 1024, gpu::buffer_usage::kUniform});
  ASSERT_TRUE(buffer);
  // The dynamic kind is what lets set_bind_group move the bound range by an offset.
  auto layout_entries = std::array<gpu::BindGroupLayoutEntry, 1>{{{0, gpu::BindingKind::DynamicUniformBuffer}}};
  auto layout = device().create_bind_group_layout("Windows", layout_entries);
  ASSERT_TRUE(layout);
  // The entry covers 32 bytes from offset 0; the dynamic offset given at bind time is added to
  // that start.
  const std::array<gpu::BindGroupEntry, 1> entries{{{0, &*buffer, 0, 32, nullptr}}};
  auto group = device().create_bind_group("Windows", *layout, entries);
  ASSERT_TRUE(group);
  auto vs = device().create_shader_module("Column", gpu::ShaderStage::Vertex, kColumnVertex);
  auto fs = device().create_shader_module("Column", gpu::ShaderStage::Fragment, kColumnFragment);
  ASSERT_TRUE(vs && fs);
  gpu::RenderPipelineDescriptor d;
  d.label = "Column Pipeline";
  d.vertex = &*vs;
  d.fragment = &*fs;
  d.color_format = gpu::TextureFormat::Rgba8Unorm;
  d.bind_group_layouts = {&*layout};
  auto pipeline = device().create_render_pipeline(d);
  ASSERT_TRUE(pipeline);
  gpu::Texture texture = target(gpu::TextureFormat::Rgba8Unorm, 4, 1);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}});
  ASSERT_TRUE(pass);
  ASSERT_TRUE(pass->set_pipeline(*pipeline));
  std::uint32_t a = device().limits().min_uniform_buffer_offset_alignment;
  const std::array<std::uint32_t, 1> offset{a};
  ASSERT_TRUE(pass->set_bind_group(0, *group, offset));
  std::vector<std::uint8_t> bytes(32, 0);
  // With an alignment of 256 the bound range is bytes 256 to 287. An append at 256 would change
  // data the open pass may read, so it is refused, even though no draw has been recorded yet.
  EXPECT_FALSE(device().append_buffer(*buffer, a, bytes));
  // The first byte after the bound range, 288 in that example, is free to write.
  EXPECT_TRUE(device().append_buffer(*buffer, a + 32, bytes));
}

}  // namespace
}  // namespace render
