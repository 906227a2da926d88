// The batch renderer drawn through the offscreen device and read back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "offscreen_fixture.h"
#include "render/batch.h"
#include "render/batch_instances.h"

namespace render {
namespace {

using batch::BatchRenderer;
using batch::SpriteInstance;
using gpu::TextureFormat;
using Rgba = std::array<std::uint8_t, 4>;

SpriteInstance sprite(float x, float y, float w, float h) {
  SpriteInstance s;
  s.position = {x, y};
  s.size = {w, h};
  s.uv_origin = {0, 0};
  s.uv_size = {1, 1};
  s.tint = {1, 1, 1};
  s.alpha = 1;
  s.fx_params = {1, 0, 0, 0};
  return s;
}

class Batch : public Offscreen {
 protected:
  void SetUp() override {
    Offscreen::SetUp();
    if (!renderer_) {
      auto made = BatchRenderer::create(device(), TextureFormat::Rgba8UnormSrgb);
      ASSERT_TRUE(made) << made.error().message();
      renderer_.emplace(std::move(*made));
    }
    renderer_->set_interface_hd(false);
    ASSERT_TRUE(renderer_->bind_shroud(std::nullopt));
  }
  static void TearDownTestSuite() {
    renderer_.reset();
    Offscreen::TearDownTestSuite();
  }

  static BatchRenderer& renderer() { return *renderer_; }

  static gpu::Buffer instances(const std::vector<SpriteInstance>& list) {
    auto made = batch::create_instance_buffer(device(), list);
    EXPECT_TRUE(made && *made) << (made ? "empty" : made.error().message());
    return (*made)->first;
  }

  // A page whose texel (x, y) is {x * 40 + 20, y * 40 + 20, 200, 255}.
  static batch::BatchTexture gradient_page(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(x * 40 + 20), static_cast<std::uint8_t>(y * 40 + 20), 200, 255});
      }
    }
    auto page = renderer().create_texture_on_device(rgba, width, height, std::nullopt);
    EXPECT_TRUE(page) << page.error().message();
    return *page;
  }

  static Rgba gradient(std::uint32_t x, std::uint32_t y) {
    return {static_cast<std::uint8_t>(x * 40 + 20), static_cast<std::uint8_t>(y * 40 + 20), 200, 255};
  }

  // Camera at (0, 0) over a square target of `size` at the zoom; waits for
  // earlier frames first, since the layer refuses writes into a busy buffer.
  static void camera(float size, float zoom, std::array<float, 2> position = {0, 0}) {
    auto updated = renderer().update_camera({size, size}, position, zoom, 0, 1);
    ASSERT_TRUE(updated) << updated.error().message();
  }

  // Every batch pipeline has a depth state, so its passes carry depth.
  static gpu::Texture depth_target(std::uint32_t size) {
    auto depth = device().create_texture(
        {"Depth Texture", size, size, TextureFormat::Depth32Float, gpu::texture_usage::kRenderAttachment});
    EXPECT_TRUE(depth) << depth.error().message();
    return *depth;
  }

  // Runs `record` in a pass over a black target and reads it back as RGBA.
  template <typename Record>
  static std::vector<Rgba> draw(std::uint32_t size, Record record) {
    gpu::Texture texture = target(TextureFormat::Rgba8UnormSrgb, size, size);
    gpu::Texture depth = depth_target(size);
    auto encoder = device().create_command_encoder("Frame");
    EXPECT_TRUE(encoder);
    {
      auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}},
                                             gpu::DepthAttachment{&depth, 1.0f});
      EXPECT_TRUE(pass) << pass.error().message();
      record(*pass);
    }
    std::vector<std::uint8_t> bgra = submit_and_read(std::move(*encoder), texture);
    std::vector<Rgba> pixels;
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
      pixels.push_back({bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]});
    return pixels;
  }

  static inline std::optional<BatchRenderer> renderer_;
};

constexpr Rgba kBlack{0, 0, 0, 255};

// Within one step of sRGB rounding on each channel.
bool near(Rgba a, Rgba b) {
  for (int i = 0; i < 4; ++i) {
    if (a[i] > b[i] + 1 || b[i] > a[i] + 1) return false;
  }
  return true;
}

TEST_F(Batch, FreshCamerasAreTheDefaultRecord) {
  batch::CameraUniform fresh;
  EXPECT_EQ(fresh.screen_size, (std::array<float, 2>{1024, 768}));
  EXPECT_EQ(fresh.zoom, 1.0f);
  EXPECT_EQ(fresh.world_height, 1.0f);
}

TEST_F(Batch, CameraUpdatesRoundAndElideRepeats) {
  std::uint64_t before = renderer().camera_writes();
  ASSERT_TRUE(renderer().update_camera({64, 48}, {10.5f, -3.5f}, 1, 0, 0.25f));
  ASSERT_TRUE(renderer().update_camera({64, 48}, {10.5f, -3.5f}, 1, 0, 0.25f));
  EXPECT_EQ(renderer().camera_writes(), before + 2);  // world and UI once each
  const batch::CameraUniform& world = renderer().camera_uniform();
  EXPECT_EQ(world.camera_pos, (std::array<float, 2>{11, -4}));
  EXPECT_EQ(world.world_height, 1.0f);
  EXPECT_EQ(renderer().ui_camera_uniform().zoom, 1.0f);

  batch::CameraUniform zoomed;
  zoomed.zoom = 2;
  auto rows = zoomed.view_rows(0);
  EXPECT_EQ(rows.second - rows.first, 384);

  batch::CameraUniform panned;
  panned.camera_pos = {0, 100};
  panned.native_z_origin_y = 0.5f;
  panned.native_z_pan = 3;
  EXPECT_EQ(panned.native_z_origin_row(), 97);

  std::uint64_t at = renderer().camera_writes();
  ASSERT_TRUE(renderer().update_native_z_origin(3, 0.5f));
  ASSERT_TRUE(renderer().update_native_z_origin(3, 0.5f));
  EXPECT_EQ(renderer().camera_writes(), at + 2);
  EXPECT_EQ(renderer().camera_uniform().native_z_pan, 3.0f);
  ASSERT_TRUE(renderer().update_native_z_origin(0, 0));
}

// A 4 x 4 page at zoom 1: each texel lands on one pixel, the corner snapped
// to the nearest whole world pixel.
TEST_F(Batch, SpritesSnapToWholePixelsAtZoomOne) {
  camera(16, 1);
  batch::BatchTexture page = gradient_page(4, 4);
  gpu::Buffer buffer = instances({sprite(3.4f, 2.6f, 4, 4)});
  auto pixels = draw(16, [&](gpu::RenderPass& pass) {
    auto drawn = renderer().draw_with_buffer_passthrough(pass, page, buffer, 1);
    EXPECT_TRUE(drawn) << drawn.error().message();
  });
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      bool inside = x >= 3 && x < 7 && y >= 3 && y < 7;
      Rgba want = inside ? gradient(x - 3, y - 3) : kBlack;
      EXPECT_TRUE(near(pixels[y * 16 + x], want)) << x << "," << y;
    }
  }
}

// At zoom 2 each world pixel is a 2 x 2 block, shifted by 1/64 so no block
// edge falls on a pixel centre; the camera scrolls whole world pixels.
TEST_F(Batch, ZoomedSpritesDrawWholeBlocks) {
  camera(16, 2, {1, 0});
  batch::BatchTexture page = gradient_page(2, 2);
  gpu::Buffer buffer = instances({sprite(2, 1, 2, 2)});
  auto pixels = draw(
      16, [&](gpu::RenderPass& pass) { ASSERT_TRUE(renderer().draw_with_buffer_passthrough(pass, page, buffer, 1)); });
  // World (2, 1) minus camera (1, 0) is target block (1, 1): pixels 2..5.
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      Rgba want = inside ? gradient((x - 2) / 2, (y - 2) / 2) : kBlack;
      EXPECT_TRUE(near(pixels[y * 16 + x], want)) << x << "," << y;
    }
  }
  camera(16, 1);
}

TEST_F(Batch, RangesDrawOnlyTheirInstances) {
  camera(16, 1);
  batch::BatchTexture page = gradient_page(1, 1);
  std::vector<SpriteInstance> row;
  for (int i = 0; i < 10; ++i) row.push_back(sprite(static_cast<float>(i), 0, 1, 1));
  gpu::Buffer buffer = instances(row);
  auto pixels = draw(16, [&](gpu::RenderPass& pass) {
    const gpu::BindGroup& camera_group = renderer().surface_camera_bind_group();
    ASSERT_TRUE(renderer().draw_frame_passthrough_range(pass, page, buffer, camera_group, 5, 8));
    // Empty ranges record nothing, not even a pipeline.
    ASSERT_TRUE(renderer().draw_frame_passthrough_range(pass, page, buffer, camera_group, 3, 3));
    ASSERT_TRUE(renderer().draw_passthrough_range(pass, page, buffer, {0, 0}));
  });
  for (std::uint32_t x = 0; x < 10; ++x) {
    EXPECT_TRUE(near(pixels[x], x >= 5 && x < 8 ? gradient(0, 0) : kBlack)) << x;
  }
}

TEST_F(Batch, DrawsOutsideTheBufferAreRefused) {
  camera(16, 1);
  batch::BatchTexture page = gradient_page(1, 1);
  gpu::Buffer buffer = instances({sprite(0, 0, 1, 1), sprite(1, 0, 1, 1)});
  draw(16, [&](gpu::RenderPass& pass) {
    auto drawn = renderer().draw_with_buffer_passthrough_range(pass, page, buffer, {1, 2});
    EXPECT_FALSE(drawn);
  });
}

// Tint, instance alpha and draw-state opacity multiply; texels below 0.01
// alpha are discarded.
TEST_F(Batch, TintAlphaAndDiscard) {
  camera(16, 1);
  std::vector<std::uint8_t> rgba{255, 255, 255, 255, 255, 255, 255, 1};
  auto page = renderer().create_texture_on_device(rgba, 2, 1, std::nullopt);
  ASSERT_TRUE(page);
  SpriteInstance tinted = sprite(0, 0, 2, 1);
  tinted.tint = {1, 0, 0};
  SpriteInstance faded = sprite(0, 1, 2, 1);
  faded.alpha = 0.5f;
  faded.fx_params[0] = 0.5f;
  gpu::Buffer buffer = instances({tinted, faded});
  auto pixels = draw(
      16, [&](gpu::RenderPass& pass) { ASSERT_TRUE(renderer().draw_with_buffer_passthrough(pass, *page, buffer, 2)); });
  EXPECT_TRUE(near(pixels[0], {255, 0, 0, 255}));
  EXPECT_EQ(pixels[1], kBlack);  // alpha 1/255 is discarded
  // White at a quarter over black: linear 0.25, stored as sRGB 137.
  EXPECT_TRUE(near(pixels[16], {137, 137, 137, 255})) << int(pixels[16][0]);
}

// Indexed pages read palette rows at the index plane's values; index 0 is a hole.
TEST_F(Batch, IndexedPagesReadTheirPaletteRow) {
  camera(16, 1);
  std::vector<std::uint8_t> rows(256 * 2 * 4, 0);
  auto entry = [&](int row, int index, Rgba c) {
    std::copy(c.begin(), c.end(), rows.begin() + (row * 256 + index) * 4);
  };
  entry(1, 1, {255, 0, 0, 255});
  entry(1, 2, {0, 255, 0, 255});
  entry(0, 2, {0, 0, 255, 255});
  auto palette = device().create_texture({"Palette rows", 256, 2, TextureFormat::Rgba8Unorm,
                                          gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
  ASSERT_TRUE(palette);
  ASSERT_TRUE(device().write_texture(*palette, 0, 0, 256, 2, rows, 1024));
  auto page = renderer().create_indexed_page(3, 1, *palette);
  ASSERT_TRUE(page) << page.error().message();
  const std::vector<std::uint8_t> indices{1, 0, 2};
  ASSERT_TRUE(device().write_texture(page->indices, 0, 0, 3, 1, indices, 3));
  SpriteInstance s = sprite(0, 0, 3, 1);
  s.source_palette = 2;  // row 1
  gpu::Buffer buffer = instances({s});
  auto pixels = draw(16, [&](gpu::RenderPass& pass) {
    ASSERT_TRUE(renderer().draw_with_buffer_passthrough(pass, page->page, buffer, 1));
  });
  EXPECT_TRUE(near(pixels[0], {255, 0, 0, 255}));
  EXPECT_EQ(pixels[1], kBlack);
  EXPECT_TRUE(near(pixels[2], {0, 255, 0, 255}));
}

// A bound shroud darkens world sprites by its A (127 keeps the colour, 0 is
// black); the surface camera keeps the neutral plane.
TEST_F(Batch, ShroudPlaneDarkensWorldSprites) {
  camera(16, 1);
  auto plane = device().create_texture(
      {"Shroud A", 4, 1, TextureFormat::R8Unorm, gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
  ASSERT_TRUE(plane);
  const std::vector<std::uint8_t> a{127, 0, 127, 127};
  ASSERT_TRUE(device().write_texture(*plane, 0, 0, 4, 1, a, 4));
  auto source = device().create_buffer({"Shroud source", 16, gpu::buffer_usage::kUniform});
  ASSERT_TRUE(source);
  const std::array<std::uint32_t, 4> record{0, 0, 1, 1000};
  ASSERT_TRUE(device().write_buffer(*source, 0, {reinterpret_cast<const std::uint8_t*>(record.data()), 16}));
  batch::TacticalAPlane shroud{*plane, *source};
  ASSERT_TRUE(renderer().bind_shroud(shroud));
  const gpu::BindGroup first = renderer().camera_bind_group();
  ASSERT_TRUE(renderer().bind_shroud(shroud));
  EXPECT_EQ(renderer().camera_bind_group().state(), first.state());

  std::vector<std::uint8_t> white(4 * 4, 255);
  auto page = renderer().create_texture_on_device(white, 4, 1, std::nullopt);
  ASSERT_TRUE(page);
  gpu::Buffer buffer = instances({sprite(0, 0, 4, 1), sprite(0, 1, 4, 1)});
  auto pixels = draw(16, [&](gpu::RenderPass& pass) {
    ASSERT_TRUE(renderer().draw_passthrough_range(pass, *page, buffer, {0, 1}));
    ASSERT_TRUE(renderer().draw_with_buffer_passthrough_range(pass, *page, buffer, {1, 1}));
  });
  EXPECT_TRUE(near(pixels[0], {255, 255, 255, 255}));
  EXPECT_EQ(pixels[1], kBlack);
  EXPECT_TRUE(near(pixels[2], {255, 255, 255, 255}));
  EXPECT_TRUE(near(pixels[16 + 1], {255, 255, 255, 255}));  // surface camera: neutral
  ASSERT_TRUE(renderer().bind_shroud(std::nullopt));
  EXPECT_EQ(renderer().camera_bind_group().state(), renderer().surface_camera_bind_group().state());
}

TEST_F(Batch, PageTakesItsHdTwinOnlyUnderTheSwitch) {
  batch::BatchTexture page = gradient_page(1, 1);
  EXPECT_EQ(page.shown_binding(true).state(), page.binding.state());
  batch::BatchTexture other = gradient_page(1, 1);
  page.hd_binding = other.binding;
  EXPECT_EQ(page.shown_binding(true).state(), other.binding.state());
  EXPECT_EQ(page.shown_binding(false).state(), page.binding.state());
}

// A dashed horizontal stroke with pattern 0x00FF lights walked pixels 0-7 and
// 16-23, in the point form at zoom 1 and in blocks at zoom 2.
TEST_F(Batch, DashedStrokesWalkTheirPattern) {
  for (float zoom : {1.0f, 2.0f}) {
    camera(64, zoom);
    batch::InstanceBufferPool pool;
    auto encoder = device().create_command_encoder("Frame");
    ASSERT_TRUE(encoder);
    gpu::Texture texture = target(TextureFormat::Rgba8UnormSrgb, 64, 64);
    gpu::Texture depth = depth_target(64);
    {
      auto uploads = pool.record_uploads(device(), *encoder);
      const std::vector<batch::SurfaceStroke> strokes{{{0, 1}, {29, 1}, 0xFFFF, 0x00FF}};
      auto uploaded = uploads.upload_strokes("strokes", strokes);
      ASSERT_TRUE(uploaded) << uploaded.error().message();
    }
    batch::PooledDraw pieces = pool.get("strokes");
    ASSERT_TRUE(pieces.buffer);
    EXPECT_EQ(pieces.count, 1u);
    {
      auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}},
                                             gpu::DepthAttachment{&depth, 1.0f});
      ASSERT_TRUE(pass);
      auto drawn = renderer().draw_surface_strokes(*pass, *pieces.buffer, pieces.count);
      ASSERT_TRUE(drawn) << drawn.error().message();
    }
    std::vector<std::uint8_t> bgra = submit_and_read(std::move(*encoder), texture);
    int scale = static_cast<int>(zoom);
    for (int k = 0; k < 32; ++k) {
      bool lit = k < 30 && (k < 8 || (k >= 16 && k < 24));
      std::size_t at = (static_cast<std::size_t>(scale) * 64 + static_cast<std::size_t>(k * scale)) * 4;
      EXPECT_EQ(bgra[at], lit ? 255 : 0) << "zoom " << zoom << " pixel " << k;
    }
  }
  camera(16, 1);
}

// Uploads recorded on the frame's encoder reach the buffer before the pass
// that draws from it, and the same frame drawn twice gives the same bytes.
TEST_F(Batch, RecordedUploadsDrawInTheSameFrame) {
  camera(16, 1);
  batch::BatchTexture page = gradient_page(2, 2);
  batch::InstanceBufferPool pool;
  auto frame = [&]() {
    gpu::Texture texture = target(TextureFormat::Rgba8UnormSrgb, 16, 16);
    gpu::Texture depth = depth_target(16);
    auto encoder = device().create_command_encoder("Frame");
    EXPECT_TRUE(encoder);
    {
      auto uploads = pool.record_uploads(device(), *encoder);
      const std::vector<SpriteInstance> list{sprite(1, 1, 2, 2), sprite(8, 4, 4, 4)};
      auto uploaded = uploads.upload("object_layer", list);
      EXPECT_TRUE(uploaded) << uploaded.error().message();
    }
    batch::PooledDraw drawn = pool.get("object_layer");
    EXPECT_TRUE(drawn.buffer);
    {
      auto pass = encoder->begin_render_pass("Main Pass", {&texture, gpu::Color{0, 0, 0, 1}},
                                             gpu::DepthAttachment{&depth, 1.0f});
      EXPECT_TRUE(pass);
      EXPECT_TRUE(renderer().draw_passthrough_range(*pass, page, *drawn.buffer, {0, drawn.count}));
    }
    return submit_and_read(std::move(*encoder), texture);
  };
  std::vector<std::uint8_t> first = frame();
  std::vector<std::uint8_t> second = frame();
  EXPECT_EQ(first, second);
  EXPECT_TRUE(pool.has_staging_belt());
  // Pixel (1, 1) is texel (0, 0); pixel (9, 5) of the 4 x 4 quad is texel (0, 0) too.
  EXPECT_EQ(first[(1 * 16 + 1) * 4 + 2], gradient(0, 0)[0]);
  EXPECT_EQ(first[(5 * 16 + 9) * 4 + 2], gradient(0, 0)[0]);
  EXPECT_EQ(first[(0 * 16 + 0) * 4 + 2], 0);
}

// Overlay Write converts the compatibility depth onto the native axis and
// writes it; Depth Test then keeps only nearer pictures.
TEST_F(Batch, OverlayWriteAndDepthTest) {
  camera(16, 1);
  batch::BatchTexture page = gradient_page(1, 1);
  std::vector<std::uint8_t> white(4, 255);
  auto white_page = renderer().create_texture_on_device(white, 1, 1, std::nullopt);
  ASSERT_TRUE(white_page);
  SpriteInstance near_one = sprite(0, 0, 4, 1);
  near_one.depth = 1;  // the axis origin row: native Z 32768
  SpriteInstance behind = sprite(0, 0, 2, 1);
  behind.depth = 0;  // one row lower on a 1-row axis: Z 32767 -> nearer
  SpriteInstance farther = sprite(2, 0, 2, 1);
  farther.depth = 1;
  gpu::Buffer first = instances({near_one});
  gpu::Buffer second = instances({behind, farther});
  gpu::Texture colour = target(TextureFormat::Rgba8UnormSrgb, 16, 16);
  auto depth = device().create_texture(
      {"Depth Texture", 16, 16, TextureFormat::Depth32Float, gpu::texture_usage::kRenderAttachment});
  ASSERT_TRUE(depth);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    auto pass =
        encoder->begin_render_pass("Main Pass", {&colour, gpu::Color{0, 0, 0, 1}}, gpu::DepthAttachment{&*depth, 1.0f});
    ASSERT_TRUE(pass) << pass.error().message();
    ASSERT_TRUE(renderer().draw_with_buffer_no_depth(*pass, page, first, 1));
    ASSERT_TRUE(renderer().draw_depth_test_range(*pass, *white_page, second, {0, 2}));
  }
  std::vector<std::uint8_t> bgra = submit_and_read(std::move(*encoder), colour);
  EXPECT_EQ(bgra[0 * 4], 255);  // nearer white
  EXPECT_EQ(bgra[1 * 4], 255);
  EXPECT_EQ(bgra[2 * 4], gradient(0, 0)[2]);  // equal depth fails "less"
  EXPECT_EQ(bgra[3 * 4], gradient(0, 0)[2]);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

TEST_F(Batch, FrameWorldCamerasAreKeptWhileTheirKeyHolds) {
  camera(16, 1);
  auto first = renderer().create_frame_world_cameras(std::nullopt, 2);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->first.state(), first->second.state());  // no shroud: the neutral pair twice
  auto again = renderer().create_frame_world_cameras(std::nullopt, 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->first.state(), first->first.state());
  auto zoomed = renderer().create_frame_world_cameras(std::nullopt, 3);
  ASSERT_TRUE(zoomed);
  EXPECT_NE(zoomed->first.state(), first->first.state());
  auto ui = renderer().create_ui_camera();
  ASSERT_TRUE(ui) << ui.error().message();
  EXPECT_EQ(ui->first.descriptor().label, "Surface UI Camera Uniform");
}

TEST_F(Batch, ShellScratchGrowsByPowersOfTwo) {
  EXPECT_FALSE(*renderer().upload_shell_instances({}));
  std::vector<SpriteInstance> list(10);
  auto first = renderer().upload_shell_instances(list);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(renderer().shell_capacity(), 256u);
  list.resize(300);
  auto grown = renderer().upload_shell_instances(list);
  ASSERT_TRUE(grown && *grown);
  EXPECT_EQ(renderer().shell_capacity(), 512u);
  EXPECT_EQ((*grown)->size(), 512u * 116);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

// Z-tested pictures walk their native Z by world row (entry 0: 32768 minus
// the row) plus their Z term; lower is nearer. Read + write stores its Z,
// read-only does not.
TEST_F(Batch, ZSpritesCompareNativeDepth) {
  camera(16, 1);
  ASSERT_TRUE(renderer().update_native_z_origin(0, 0));
  std::vector<std::uint8_t> white(4, 255);
  auto page = renderer().create_texture_on_device(white, 1, 1, std::nullopt);
  ASSERT_TRUE(page);
  auto tinted = [](float x, float y, float w, float h, std::array<float, 3> tint, float z_adjust) {
    SpriteInstance s = sprite(x, y, w, h);
    s.tint = tint;
    s.z_adjust = z_adjust;
    return s;
  };
  gpu::Buffer written = instances({tinted(0, 0, 8, 8, {1, 1, 1}, 0), tinted(4, 0, 8, 8, {1, 0, 0}, 5)});
  gpu::Buffer read_only = instances({tinted(0, 4, 4, 4, {0, 1, 0}, -5), tinted(0, 4, 2, 4, {0, 0, 1}, -3)});
  auto pixels = draw(16, [&](gpu::RenderPass& pass) {
    const gpu::BindGroup& shape = renderer().default_zshape_bind_group();
    auto drawn = renderer().draw_zsprite_range(pass, *page, shape, written, {0, 2}, true);
    ASSERT_TRUE(drawn) << drawn.error().message();
    ASSERT_TRUE(renderer().draw_zsprite_range(pass, *page, shape, read_only, {0, 2}, false));
  });
  const Rgba white_px{255, 255, 255, 255};
  EXPECT_TRUE(near(pixels[0 * 16 + 5], white_px));          // the farther red loses to the kept white
  EXPECT_TRUE(near(pixels[0 * 16 + 9], {255, 0, 0, 255}));  // red where nothing was nearer
  EXPECT_TRUE(near(pixels[5 * 16 + 3], {0, 255, 0, 255}));  // read-only green passes over white
  EXPECT_TRUE(near(pixels[5 * 16 + 1], {0, 0, 255, 255}));  // and wrote no depth: blue passes too
  EXPECT_EQ(pixels[12 * 16 + 0], kBlack);
}

}  // namespace
}  // namespace render
