// Instance records, stroke cutting and the instance buffer pool's upload rules.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "offscreen_fixture.h"
#include "render/batch_instances.h"

namespace render {
namespace {

using batch::SpriteInstance;
using batch::SurfaceStroke;

TEST(SpriteInstanceRecord, FieldsSitAtTheirOffsets) {
  EXPECT_EQ(offsetof(SpriteInstance, depth), 32u);
  EXPECT_EQ(offsetof(SpriteInstance, tint), 36u);
  EXPECT_EQ(offsetof(SpriteInstance, remap_row), 52u);
  EXPECT_EQ(offsetof(SpriteInstance, fx_params), 60u);
  EXPECT_EQ(offsetof(SpriteInstance, z_gradient), 84u);
  EXPECT_EQ(offsetof(SpriteInstance, palette_light), 96u);
  EXPECT_EQ(offsetof(SpriteInstance, source_palette), 112u);
  gpu::VertexBufferLayout layout = batch::sprite_instance_layout();
  ASSERT_EQ(layout.attributes.size(), 16u);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(layout.attributes[i].location, i);
  // Attribute 14 must end exactly where source_palette begins, leaving no gap before it.
  EXPECT_EQ(layout.attributes[14].offset + gpu::vertex_format_size(layout.attributes[14].format), 112u);
}

TEST(StrokeCutting, PiecesCoverEvery64WalkedPixels) {
  struct Case {
    SurfaceStroke stroke;
    std::uint32_t pixels;
    std::vector<std::uint32_t> firsts;
  };
  // Straight strokes along an axis count both ends, so 0 to 100 is 101 pixels, while the diagonal
  // to (64, 64) counts 64 and still fits one piece. The filled rectangle is 10 x 13 = 130 pixels,
  // cut at 0, 64 and 128. 70000 x 70000 exceeds 32 bits, so its count stops at the maximum.
  const std::vector<Case> cases{
      {{{0, 0}, {100, 0}, 1, 0xFFFF}, 101, {0, 64}},                            // horizontal: both ends
      {{{0, 0}, {64, 64}, 1, 0xFFFF}, 64, {0}},                                 // diagonal
      {{{5, 9}, {5, 0}, 1, 0xFFFF}, 10, {0}},                                   // vertical, upwards
      {{{0, 0}, {10, 13}, 1, 0xFFFF | batch::kStrokeRect}, 130, {0, 64, 128}},  // filled rectangle
      {{{0, 0}, {0, 5}, 1, batch::kStrokeRect}, 0, {}},                         // empty rectangle
      {{{0, 0}, {70000, 70000}, 1, batch::kStrokeRect}, 0xFFFFFFFFu, {}},       // saturates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch::stroke_pixel_count(c.stroke), c.pixels);
    // Cutting the saturated stroke into pieces of 64 would produce about 67 million of them, so
    // only its count is checked.
    if (c.pixels == 0xFFFFFFFFu) continue;
    std::vector<batch::StrokePiece> pieces;
    batch::cut_stroke(c.stroke, pieces);
    std::vector<std::uint32_t> firsts;
    for (const auto& piece : pieces) firsts.push_back(piece.first);
    EXPECT_EQ(firsts, c.firsts) << c.pixels;
  }
}

// Records follow when each position moved by exactly the camera's change and nothing else in them
// differs. Here all three shift by (5, -2), so a camera change of (5, -1) is refused, as is a
// changed alpha in a single record.
TEST(FollowedCamera, OnlyAShiftByTheCameraDeltaFollows) {
  std::vector<SpriteInstance> before(3);
  for (int i = 0; i < 3; ++i) before[i].position = {static_cast<float>(i), 1};
  std::vector<SpriteInstance> after = before;
  for (auto& s : after) {
    s.position[0] += 5;
    s.position[1] -= 2;
  }
  auto bytes = batch::record_bytes(std::span<const SpriteInstance>(before));
  EXPECT_TRUE(batch::followed_camera(bytes, {0, 0}, after, {5, -2}));
  EXPECT_FALSE(batch::followed_camera(bytes, {0, 0}, after, {5, -1}));
  after[1].alpha = 1;
  EXPECT_FALSE(batch::followed_camera(bytes, {0, 0}, after, {5, -2}));
  EXPECT_FALSE(batch::followed_camera(bytes, {0, 0}, std::span(after).first(2), {5, -2}));
  // Two empty lists follow any camera change, having no record that could contradict it.
  EXPECT_TRUE(batch::followed_camera({}, {0, 0}, {}, {1, 1}));
}

class Pool : public Offscreen {
 protected:
  // Record i sits at x = i + shift with other fields at their defaults, so equal arguments give
  // byte-identical lists.
  static std::vector<SpriteInstance> list(std::size_t n, float shift = 0) {
    std::vector<SpriteInstance> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i].position = {static_cast<float>(i) + shift, 2};
    return out;
  }
};

// The generation tells whether a list's content changed, separately from whether bytes were
// written: identical uploads change neither, a scroll matching the camera writes bytes only, and
// other changes do both.
TEST_F(Pool, GenerationsFollowContentNotCameraScrolls) {
  batch::InstanceBufferPool pool;
  ASSERT_TRUE(pool.upload_on_device(device(), "terrain", list(10)));
  EXPECT_EQ(pool.generation("terrain"), 1u);
  std::uint64_t written = pool.bytes_written();
  ASSERT_TRUE(pool.upload_on_device(device(), "terrain", list(10)));
  EXPECT_EQ(pool.generation("terrain"), 1u);
  EXPECT_EQ(pool.bytes_written(), written);  // unchanged bytes go nowhere

  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    auto uploads = pool.record_uploads(device(), *encoder);
    ASSERT_TRUE(uploads.upload_following("terrain", list(10, 3), {3, 0}));
    EXPECT_EQ(pool.generation("terrain"), 1u);  // scrolled only
    // Ten records of 116 bytes are written although the generation stays, because the stored
    // positions did move.
    EXPECT_EQ(pool.bytes_written(), written + 1160);
    // The camera stays at 3 while the records go from shift 3 to 4, so this counts as new content.
    ASSERT_TRUE(uploads.upload_following("terrain", list(10, 4), {3, 0}));
    EXPECT_EQ(pool.generation("terrain"), 2u);  // moved under a still camera
  }
  auto submitted = device().submit(std::move(*encoder));
  ASSERT_TRUE(submitted);
  ASSERT_TRUE(device().wait(*submitted, kTimeout));

  // Emptying a filled list is a change and raises the generation; emptying it again is not.
  ASSERT_TRUE(pool.upload_on_device(device(), "terrain", {}));
  EXPECT_EQ(pool.generation("terrain"), 3u);
  ASSERT_TRUE(pool.upload_on_device(device(), "terrain", {}));
  EXPECT_EQ(pool.generation("terrain"), 3u);
  batch::PooledDraw empty = pool.get("terrain");
  EXPECT_FALSE(empty.buffer);
  EXPECT_EQ(empty.count, 0u);
  // An unknown name reads as generation 0 instead of failing, and a page past the end has a count
  // of 0.
  EXPECT_EQ(pool.generation("missing"), 0u);
  EXPECT_EQ(pool.get_page("terrain", 1).count, 0u);
}

// At 116 bytes a record, the 64-record minimum is 7424 bytes. A buffer that is too small grows to
// twice its size or to the list's need, whichever is larger: 200 records need 23200, more than 2 x
// 7540, but 210 need 24360, so 23200 doubles to 46400.
TEST_F(Pool, BuffersStartAt64RecordsAndDouble) {
  batch::InstanceBufferPool pool;
  ASSERT_TRUE(pool.upload_on_device(device(), "sidebar", list(3)));
  EXPECT_EQ(pool.capacity("sidebar"), 7424u);
  ASSERT_TRUE(pool.upload_on_device(device(), "object_layer", list(65)));
  EXPECT_EQ(pool.capacity("object_layer"), 7540u);
  ASSERT_TRUE(pool.upload_on_device(device(), "object_layer", list(200)));
  EXPECT_EQ(pool.capacity("object_layer"), 23200u);
  ASSERT_TRUE(pool.upload_on_device(device(), "object_layer", list(210)));
  EXPECT_EQ(pool.capacity("object_layer"), 46400u);
  EXPECT_EQ(pool.get("object_layer").count, 210u);
  EXPECT_EQ(pool.get("object_layer").buffer->size(), 46400u);
}

TEST_F(Pool, EmptyListsMakeNoOneOffBuffer) {
  auto none = batch::create_instance_buffer(device(), {});
  ASSERT_TRUE(none);
  // The call succeeds, but the value inside the result is empty; callers must check both layers.
  EXPECT_FALSE(*none);
}

// A belt chunk serves again once the submissions that copied from it finished;
// writes larger than a chunk take a chunk of their own size.
TEST_F(Pool, StagingBeltReusesFinishedChunks) {
  gpu::StagingBelt belt(1024);
  auto destination =
      device().create_buffer({"Destination", 4096, gpu::buffer_usage::kVertex | gpu::buffer_usage::kCopyDst});
  ASSERT_TRUE(destination);
  // Runs one whole frame: write, finish the belt, submit, then wait. The wait is what lets the
  // next call find the earlier chunk free again.
  auto frame = [&](std::size_t bytes) {
    auto encoder = device().create_command_encoder("Frame");
    EXPECT_TRUE(encoder);
    std::vector<std::uint8_t> data(bytes, 7);
    auto written = belt.write(device(), *encoder, *destination, 0, data);
    EXPECT_TRUE(written) << written.error().message();
    belt.finish();
    auto submitted = device().submit(std::move(*encoder));
    EXPECT_TRUE(submitted);
    EXPECT_TRUE(device().wait(*submitted, kTimeout));
  };
  frame(512);
  frame(512);
  EXPECT_EQ(belt.chunk_count(), 1u);
  // 3000 bytes don't fit a 1024-byte chunk, so a second one appears beside the reused first.
  frame(3000);
  EXPECT_EQ(belt.chunk_count(), 2u);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  // Six bytes is not a multiple of 4, unlike the sizes above, and the write returns an error.
  std::vector<std::uint8_t> odd(6, 1);
  EXPECT_FALSE(belt.write(device(), *encoder, *destination, 0, odd));
}

}  // namespace
}  // namespace render
