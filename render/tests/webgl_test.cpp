// WebGL2-class adaptations: padding, shader text rewrites and table textures.

#include <gtest/gtest.h>

#include <vector>

#include "offscreen_fixture.h"
#include "render/webgl.h"

namespace render {
namespace {

// Padding goes up to the next multiple of 16: 40 bytes become 48 with zeros at 40 to 47, and 32
// stays as it is. Without the WebGL flag the bytes keep their length.
TEST(WebglText, UniformBytesPadOnlyOnWebglDevices) {
  std::vector<std::uint8_t> camera(40, 7);
  EXPECT_EQ(webgl::uniform_bytes(false, camera).size(), 40u);
  auto padded = webgl::uniform_bytes(true, camera);
  ASSERT_EQ(padded.size(), 48u);
  EXPECT_EQ(padded[39], 7);
  EXPECT_EQ(padded[40], 0);
  EXPECT_EQ(padded[47], 0);
  EXPECT_EQ(webgl::uniform_bytes(true, std::vector<std::uint8_t>(32)).size(), 32u);
}

TEST(WebglText, CameraStructsGainThePad) {
  // Two Camera structs check that the rewrite goes on past the first. The added vec2f is 8 bytes,
  // the same amount uniform_bytes adds to a 40 byte camera.
  const std::string text = "struct Camera {\n    zoom: f32,\n};\nfn a() {}\nstruct Camera {\n    x: f32,\n};\n";
  EXPECT_EQ(webgl::pad_camera_structs(text),
            "struct Camera {\n    zoom: f32,\n    fallback_pad: vec2f,\n};\nfn a() {}\nstruct Camera {\n    x: f32,\n"
            "    fallback_pad: vec2f,\n};\n");
  EXPECT_EQ(webgl::pad_camera_structs("struct Other {\n};"), "struct Other {\n};");
  EXPECT_DEATH(webgl::pad_camera_structs("struct Camera {\n  x: f32,\n"), "closed Camera struct");
}

TEST(WebglText, IndexCallsRewriteOnlyTheNamedArray) {
  // The name a also ends xa, which must stay untouched, and a[i] sits inside the index of lut, so
  // the closing bracket has to be found by nesting depth.
  const std::string text = "let v = lut[a[i] + 1] + xa[2];";
  EXPECT_EQ(webgl::index_calls(text, "a", "read_a"), "let v = lut[read_a(i) + 1] + xa[2];");
  EXPECT_EQ(webgl::index_calls(text, "lut", "read_lut"), "let v = read_lut(a[i] + 1) + xa[2];");
  // The inner index closes but the outer one does not, which aborts instead of returning broken
  // shader text.
  EXPECT_DEATH(webgl::index_calls("x = lut[a[1]", "lut", "f"), "balanced storage index");
}

TEST(WebglText, EncodedFormatsAreLinearTwins) {
  EXPECT_EQ(webgl::encoded_format(false, gpu::TextureFormat::Rgba8UnormSrgb), gpu::TextureFormat::Rgba8Unorm);
  EXPECT_EQ(webgl::encoded_format(false, gpu::TextureFormat::Bgra8UnormSrgb), gpu::TextureFormat::Bgra8Unorm);
  EXPECT_EQ(webgl::encoded_format(true, gpu::TextureFormat::Rgba8UnormSrgb), gpu::TextureFormat::Rgba8UnormSrgb);
  // A format without an sRGB form passes through unchanged.
  EXPECT_EQ(webgl::encoded_format(false, gpu::TextureFormat::R8Unorm), gpu::TextureFormat::R8Unorm);
}

using WebglTables = Offscreen;

TEST_F(WebglTables, TablesFillWholeRows) {
  // An empty table still takes one row, which avoids a texture of height 0. A row is 1024 texels
  // of 4 bytes, so 4096 bytes fill one and 4100 need a second.
  EXPECT_EQ(webgl::table_rows(0), 1u);
  EXPECT_EQ(webgl::table_rows(4096), 1u);
  EXPECT_EQ(webgl::table_rows(4100), 2u);
  auto table = webgl::table_texture(device(), "Table", gpu::TextureFormat::R32Uint, std::vector<std::uint8_t>(4100, 1));
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->width(), 1024u);
  EXPECT_EQ(table->height(), 2u);
  // 8196 is two full rows and 4 bytes, so it needs 3 rows where the texture has 2.
  auto too_long = webgl::write_table(device(), *table, std::vector<std::uint8_t>(8196));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message(), "table upload exceeds its texture: 3 rows into 2");
}

}  // namespace
}  // namespace render
