// Alpha (light) images from SHP files and declared pictures.

#include "rules/alpha_image_assets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/shp_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/art_data.h"
#include "rules/ini_parser.h"
#include "rules/ruleset/lookup.h"
#include "test_support/capture_log.h"

namespace {

using namespace rules::alpha_image_assets;
using assets::picture_frames::PictureFrames;
using rules::ruleset::NameVisitor;

// `frames` frames of 2 x 2 stored pixels each.
shp_test::Bytes shp(std::uint16_t frames) {
  // Each frame is filled with its own index, so a pixel value tells which frame was read. The x of
  // -1 checks that a negative left edge survives into the bounds.
  std::vector<shp_test::FrameLayout> layout(frames);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    layout[i].width = 2;
    layout[i].height = 2;
    layout[i].x = -1;
    const auto level = static_cast<std::uint8_t>(i);
    layout[i].data = {level, level, level, level};
  }
  return shp_test::write_shp(16, 12, layout);
}

// A picture of one frame, every pixel the given RGBA.
PictureFrames picture(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  PictureFrames frames;
  frames.width = width;
  frames.height = height;
  std::vector<std::uint8_t> canvas;
  // Four bytes are appended per pixel, row after row, so a 3 x 1 picture holds 12 bytes.
  for (std::uint32_t i = 0; i < width * height; ++i) canvas.insert(canvas.end(), rgba.begin(), rgba.end());
  frames.frames.push_back(std::move(canvas));
  return frames;
}

// Eight frames need three facing bits, so the frame is the top three bits of a 16-bit facing:
// 0x2000 gives 1 and 0xFFFF gives 7, with no rounding back to 0.
TEST(AlphaImage, ShpFramesByFacing) {
  const auto eight = AlphaImage::from_shp(shp(8));
  ASSERT_TRUE(eight.has_value());
  EXPECT_EQ(eight->facing_bits, 3u);
  EXPECT_EQ(eight->canvas_size(), (std::array<std::int32_t, 2>{16, 12}));
  EXPECT_EQ(eight->facing_frame(0x2000), 1u);
  EXPECT_EQ(eight->facing_frame(0xFFFF), 7u);
  EXPECT_EQ(eight->frame_bounds(1), (Bounds{-1, 0, 2, 2}));
  EXPECT_EQ(std::vector<std::uint8_t>(eight->pixels(2).begin(), eight->pixels(2).end()),
            (std::vector<std::uint8_t>{2, 2, 2, 2}));
  // The frame number wraps at 16 bits, so 65537 reads frame 1. It does not wrap at the frame
  // count: 8 is past the end and gives empty bounds and no pixels.
  EXPECT_EQ(eight->frame_bounds(65536 + 1), (Bounds{-1, 0, 2, 2}));
  EXPECT_EQ(eight->frame_bounds(8), Bounds{});
  EXPECT_TRUE(eight->pixels(8).empty());

  const auto twelve = AlphaImage::from_shp(shp(12));
  ASSERT_TRUE(twelve.has_value());
  // Twelve is no power of two, so only the first eight frames' worth is kept.
  EXPECT_EQ(twelve->frames.size(), 8u);
  const auto one = AlphaImage::from_shp(shp(1));
  ASSERT_TRUE(one.has_value());
  // A single frame leaves no facing bits, so even the highest facing picks frame 0.
  EXPECT_EQ(one->facing_frame(0xFFFF), 0u);
  // Without frames, frame 0 is still read: an empty one.
  const auto none = AlphaImage::from_shp(shp(0));
  ASSERT_TRUE(none.has_value());
  ASSERT_EQ(none->frames.size(), 1u);
  EXPECT_EQ(none->frames[0], AlphaFrame{});
  // Three bytes cannot hold an SHP header, so this fails outright, unlike the well-formed file
  // without frames above.
  EXPECT_FALSE(AlphaImage::from_shp(shp_test::Bytes{1, 2, 3}).has_value());
}

// A 40 x 30 frame needs 1200 bytes. With 1199 the image still loads but its frame is empty; the
// one byte added later makes the same frame whole.
TEST(AlphaImage, ShortFrameDataGivesAnEmptyFrame) {
  std::vector<shp_test::FrameLayout> layout(1);
  layout[0].width = 40;
  layout[0].height = 30;
  layout[0].data = shp_test::Bytes(1199, 5);
  const auto image = AlphaImage::from_shp(shp_test::write_shp(40, 30, layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->frames[0], AlphaFrame{});
  layout[0].data.push_back(5);
  const auto whole = AlphaFrame::read(shp_test::write_shp(40, 30, layout), 0);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->pixels.size(), 1200u);
  EXPECT_EQ(whole->bounds, (Bounds{0, 0, 40, 30}));
}

TEST(AlphaImage, PicturesShrinkToTheirFrameSize) {
  // The negative width counts by its magnitude, so the target is 64 x 32 and both sides of the 128
  // x 64 picture halve.
  const auto shrunk = AlphaImage::from_picture(picture(128, 64, {255, 255, 255, 255}), std::array{-64, 32});
  ASSERT_TRUE(shrunk.has_value());
  EXPECT_EQ(shrunk->canvas_size(), (std::array<std::int32_t, 2>{64, 32}));
  ASSERT_EQ(shrunk->frames.size(), 1u);
  EXPECT_EQ(shrunk->frame_bounds(0), (Bounds{0, 0, 64, 32}));
  EXPECT_EQ(shrunk->pixels(0)[0], 255);
  EXPECT_EQ(shrunk->facing_bits, 0u);
  // Here the width would halve while the height stays at 32, and such an uneven shrink is refused.
  EXPECT_FALSE(AlphaImage::from_picture(picture(128, 32, {0, 0, 0, 255}), std::array{64, 32}).has_value());

  const auto black = AlphaImage::from_picture(picture(4, 2, {0, 0, 0, 255}), std::nullopt);
  ASSERT_TRUE(black.has_value());
  EXPECT_EQ(black->pixels(0)[0], 0);
  // A fully transparent picture is no failure: it gives one empty frame, while the canvas keeps
  // the picture's 4 x 2 size.
  const auto clear = AlphaImage::from_picture(picture(4, 2, {9, 9, 9, 0}), std::nullopt);
  ASSERT_TRUE(clear.has_value());
  EXPECT_EQ(clear->frames, std::vector<AlphaFrame>{AlphaFrame{}});
  EXPECT_EQ(clear->canvas_size(), (std::array<std::int32_t, 2>{4, 2}));

  // Transparent pixels inside the bounds read 127.
  PictureFrames mixed = picture(3, 1, {30, 60, 90, 255});
  // Byte 7 is the alpha of pixel 1, at 1 * 4 + 3. Its colour stays set, so the 127 expected below
  // can come only from the transparency.
  mixed.frames[0][7] = 0;  // the middle pixel
  const auto grey = AlphaImage::from_picture(mixed, std::nullopt);
  ASSERT_TRUE(grey.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(grey->pixels(0).begin(), grey->pixels(0).end()),
            (std::vector<std::uint8_t>{60, 127, 60}));
}

// Delivers its names, repeats included, as object types only. The other sources stay silent, so
// whatever the catalog binds comes from this one list.
class Names final : public rules::ruleset::AlphaImageNameSources {
 public:
  explicit Names(std::vector<std::string> names) : names_(std::move(names)) {}
  void object_types(const NameVisitor& visit) const override {
    for (const std::string& name : names_) visit(name);
  }
  void projectiles(const NameVisitor&) const override {}
  void particles(const NameVisitor&) const override {}
  void particle_systems(const NameVisitor&) const override {}
  void smudges(const NameVisitor&) const override {}
  void terrain_objects(const NameVisitor&) const override {}
  void voxel_animations(const NameVisitor&) const override {}
  void overlays(const NameVisitor&) const override {}
  void flagged_animations(const NameVisitor&) const override {}
  std::optional<std::string> animation_alpha_image(std::string_view) const override { return std::nullopt; }

 private:
  std::vector<std::string> names_;
};

class AlphaCatalog : public store_test::StoreTest {};

// The three loose files cover different cases: GLOW exists only loose, LOOSE also has an archive
// copy, and LIGHT has an SHP beside a declared picture that is never written. SHIPPED exists only
// in the archive.
TEST_F(AlphaCatalog, BindsEachNamedImageOnce) {
  retail_install();
  archive("expandmd01.mix", {{"SHIPPED.SHP", shp(2)}, {"LOOSE.SHP", shp(1)}});
  store_test::write_file(root_ / "GLOW.SHP", shp(4));
  store_test::write_file(root_ / "LOOSE.SHP", shp(4));
  store_test::write_file(root_ / "LIGHT.SHP", shp(4));
  const auto store = open();
  auto art = rules::art_data::ArtRegistry::from_ini(
      rules::ini_parser::IniFile::load_plain("[LIGHT]\nPicture=light.png\nPictureSize=64,32\n"));
  ASSERT_TRUE(art) << art.error().message();
  // Drops the lines logged during setup, so the warning looked for later must come from the bind.
  test_log::capture().take();

  // GLOW appears twice to show that an exact repeat binds once. GONE has no file at all and simply
  // gets no entry.
  const Names names({"GLOW", "glow", "GLOW", "SHIPPED", "LOOSE", "LIGHT", "GONE"});
  const AlphaImageCatalog catalog = AlphaImageCatalog::bind(names, *art, store);
  std::vector<std::string> bound;
  for (const auto& [name, image] : catalog.images) bound.push_back(name);
  // Names differing in case are two entries; the failed picture does not
  // fall back to its SHP file.
  EXPECT_EQ(bound, (std::vector<std::string>{"GLOW", "LOOSE", "SHIPPED", "glow"}));
  EXPECT_EQ(catalog.images.at("GLOW")->frames.size(), 4u);
  // The failed picture is still recorded, with false for not loaded, which lets the digest below
  // tell the two outcomes apart.
  EXPECT_EQ(catalog.declared_pictures, (std::map<std::string, bool>{{"LIGHT", false}}));
  EXPECT_TRUE(catalog.game_folder_sources.contains("GLOW"));
  EXPECT_FALSE(catalog.game_folder_sources.contains("SHIPPED"));
  // A loose copy whose shipped copy also converts is no game-folder source.
  EXPECT_FALSE(catalog.game_folder_sources.contains("LOOSE"));
  bool warned = false;
  for (const test_log::Line& line : test_log::capture().take())
    warned = warned || line.message == "[LIGHT] AlphaImage picture light.png cannot be drawn";
  EXPECT_TRUE(warned);

  // Starts a new hasher on each call, so two digests differ only through the catalogs given.
  auto digest = [](const AlphaImageCatalog& c) {
    util::state_hasher::StateHasher hasher;
    c.hash_declared_pictures(hasher);
    return hasher.finish();
  };
  // The SHP images remain in this copy, yet its digest must equal that of an empty catalog: only
  // declared pictures are hashed.
  AlphaImageCatalog shp_only = catalog;
  shp_only.declared_pictures.clear();
  EXPECT_EQ(digest(shp_only), digest(AlphaImageCatalog{}));
  EXPECT_NE(digest(catalog), digest(shp_only));
  AlphaImageCatalog loaded = catalog;
  // Name and count stay the same and only the outcome flips, which shows that the flag itself
  // enters the digest.
  loaded.declared_pictures.at("LIGHT") = true;
  EXPECT_NE(digest(catalog), digest(loaded));
}

}  // namespace
