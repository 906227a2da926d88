// Scorch and crater frame dimensions measured from SHP files, and the folds
// of the measured animation art.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/shp_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/art_data.h"
#include "rules/ini_parser.h"
#include "rules/smudge_frame_dims.h"

namespace {

using namespace rules::smudge_frame_dims;
using rules::art_data::ArtRegistry;
using rules::ini_parser::IniFile;
using util::state_hasher::StateHasher;

// Falls back to an empty registry after a failed expectation, so that the result is not
// dereferenced when it holds an error.
ArtRegistry registry_of(std::string_view art) {
  auto registry = ArtRegistry::from_ini(IniFile::load_plain(std::string(art)));
  EXPECT_TRUE(registry) << registry.error().message();
  return registry ? std::move(*registry) : ArtRegistry::empty();
}

// An SHP of `count` raw frames of 10 by 10, the middle one of the given size.
shp_test::Bytes shp(std::uint16_t count, std::uint16_t width, std::uint16_t height) {
  std::vector<shp_test::FrameLayout> frames(count);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Integer division picks the middle: frame 4 of 9, frame 1 of 3.
    const bool middle = i == count / 2;
    frames[i].width = middle ? width : 10;
    frames[i].height = middle ? height : 10;
    // One byte per pixel. The cast comes before the product, so that two large 16-bit sizes do not
    // overflow int.
    frames[i].data = shp_test::Bytes(static_cast<std::size_t>(frames[i].width) * frames[i].height, 1);
  }
  return shp_test::write_shp(100, 100, frames);
}

// Hashes the two folds separately, each with a fresh hasher, so that two results differ only if
// what was folded differs.
class SmudgeFrameDims : public store_test::StoreTest {
 protected:
  rules::anim_binding::AnimAssetContext context{false, "tem", rules::object_image::ImageTheater{1}};

  std::uint64_t classes(const ArtRegistry& registry) {
    StateHasher hasher;
    fold_smudge_frame_classes(registry, hasher);
    return hasher.finish();
  }
  std::uint64_t dims(const ArtRegistry& registry) {
    StateHasher hasher;
    fold_smudge_anim_dims(registry, hasher);
    return hasher.finish();
  }
};

// The other frames are 10 by 10, so measuring any but the middle one would show in the sizes. The
// SHP files are written before the store is opened.
TEST_F(SmudgeFrameDims, MeasuresTheMiddleFrame) {
  retail_install();
  store_test::write_file(root_ / "CRAT.SHP", shp(9, 61, 51));
  store_test::write_file(root_ / "BIG.SHP", shp(3, 20, 25));
  const auto store = open();
  ArtRegistry registry =
      registry_of("[CRAT]\nCrater=yes\n[BIG]\nForceBigCraters=yes\n[LOST]\nScorch=yes\n[PLAIN]\nRate=1\n");
  // CRAT and BIG are measured and LOST, which has no SHP, is the one failure; it gets 30 by 30
  // instead. PLAIN has no scorch or crater key and is in neither count.
  EXPECT_EQ(populate_anim_frame_dims(registry, store, context), (std::pair<std::uint32_t, std::uint32_t>{2, 1}));
  EXPECT_EQ(registry.entries.find("CRAT")->second.frame_dims, (std::array<std::uint16_t, 2>{61, 51}));
  EXPECT_EQ(registry.entries.find("BIG")->second.frame_dims, (std::array<std::uint16_t, 2>{20, 25}));
  EXPECT_EQ(registry.entries.find("LOST")->second.frame_dims, (std::array<std::uint16_t, 2>{30, 30}));
  // The crater's loose file has no retail copy, so it is recorded.
  EXPECT_EQ(registry.anim_frame_dims.size(), 1u);
}

TEST_F(SmudgeFrameDims, FoldsSeparateTheFlagsAndTheClasses) {
  ArtRegistry registry = registry_of("[CRAT]\nCrater=yes\n[BIG]\nForceBigCraters=yes\n");
  // Both folds are taken before any size is changed, as the values that the later ones are
  // compared with.
  const std::uint64_t classes_before = classes(registry);
  const std::uint64_t dims_before = dims(registry);

  // A big-crater section's size is in the dimensions fold only.
  registry.entries.find("BIG")->second.frame_dims = {61, 51};
  EXPECT_EQ(classes(registry), classes_before);
  EXPECT_NE(dims(registry), dims_before);

  // Within one class, the class fold does not change; across it, it does.
  struct Case {
    std::uint16_t width, height;
    bool same_class;
  };
  // A crater changes class when its width is above 60 and its height above 50. 60x51 and 61x50
  // each miss one limit and stay in the class, while 61x51 passes both.
  for (const Case c : {Case{60, 51, true}, Case{61, 50, true}, Case{61, 51, false}}) {
    registry.entries.find("CRAT")->second.frame_dims = {c.width, c.height};
    EXPECT_EQ(classes(registry) == classes_before, c.same_class) << c.width << "x" << c.height;
  }
}

TEST(AnimFrameBounds, NamesInThePlaySetAndTheListFoldOnce) {
  ArtRegistry registry = registry_of("[HURTS]\nDamage=5\n[CALM]\nRate=1\n");
  // The comparisons below rest on HURTS being in the play set already, which its Damage key brings
  // about; CALM is not in it.
  ASSERT_TRUE(registry.anim_types_affecting_play.contains("HURTS"));
  const auto fold = [&](std::vector<std::string> names) {
    StateHasher hasher;
    fold_anim_frame_bounds(registry, names, hasher);
    return hasher.finish();
  };
  // Naming HURTS again, in another case, adds nothing to the fold, whereas CALM is new to it.
  EXPECT_EQ(fold({"hurts"}), fold({}));
  EXPECT_NE(fold({"calm"}), fold({}));
  // Taken before the frame count changes, to show that a listed name's loaded_frame_count is part
  // of the fold.
  const std::uint64_t before = fold({"calm"});
  registry.anim_configs.get_mut("CALM")->loaded_frame_count = 4;
  EXPECT_NE(fold({"calm"}), before);

  // Each name has two groups of files. HURTS, in the play set, brings in its first group, a.mix,
  // and b.mix stays out of both results. CALM adds nothing until it is named; given both in the
  // list and as the last argument, it brings in c.mix and d.mix. e.mix, from the measured sizes,
  // is in both results.
  registry.anim_folder_files["HURTS"] = {{"a.mix"}, {"b.mix"}};
  registry.anim_folder_files["CALM"] = {{"c.mix"}, {"d.mix"}};
  registry.anim_frame_dims = {"e.mix"};
  using Files = std::set<std::string, std::less<>>;
  EXPECT_EQ(anim_folder_files(registry, {}, std::nullopt), (Files{"a.mix", "e.mix"}));
  EXPECT_EQ(anim_folder_files(registry, std::vector<std::string>{"Calm"}, "calm"),
            (Files{"a.mix", "c.mix", "d.mix", "e.mix"}));
}

}  // namespace
