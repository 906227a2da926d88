// Binding animation types to the art registry: keys, references, read and
// image states, the set of animations affecting play, and the frame values
// measured from SHP files.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assets/tests/shp_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/anim_binding.h"
#include "rules/art_data.h"
#include "rules/ini_parser.h"

namespace {

using namespace rules::anim_binding;
using rules::art_data::ArtRegistry;
using rules::ini_parser::IniFile;
using rules::native_processing::processed_type::AnimTypeReferences;

// Uses `EXPECT_TRUE` because the fatal assertions of GoogleTest need a function returning void. On
// failure the test is marked failed and goes on with an empty registry.
ArtRegistry registry_of(std::string_view art) {
  auto registry = ArtRegistry::from_ini(IniFile::load_plain(std::string(art)));
  EXPECT_TRUE(registry) << registry.error().message();
  return registry ? std::move(*registry) : ArtRegistry::empty();
}

// An SHP of `frames` empty frames on a canvas of the given height.
shp_test::Bytes shp(std::uint16_t frames, std::uint16_t height = 40) {
  return shp_test::write_shp(50, height, std::vector<shp_test::FrameLayout>(frames));
}

// The first use of a name keeps its upper-case form. A repeat, compared without case, gets a key
// with a leading NUL, its position in the list and the name. The length 12 must be spelled out,
// since a string built from the bare literal would stop at the NUL and be empty.
TEST(AnimBinding, RepeatedNamesGetKeysOfTheirOwn) {
  const std::vector<std::string_view> names = {"Fire", "Smoke", "fire"};
  EXPECT_EQ(anim_keys(names), (std::vector<std::string>{"FIRE", "SMOKE", std::string("\0ANIM:2:FIRE", 12)}));

  ArtRegistry registry = registry_of("[FIRE]\nRate=1\n");
  // The second `Fire` sits at position 1, hence the 1 in its key. Its false flag must reach only
  // that entry and leave the one under FIRE read from art.
  const std::vector<std::pair<std::string, bool>> reads = {{"Fire", true}, {"Fire", false}};
  ASSERT_TRUE(apply_anim_type_read_states(registry, reads));
  const std::string second("\0ANIM:1:FIRE", 12);
  ASSERT_NE(registry.anim_configs.get(second), nullptr);
  EXPECT_FALSE(registry.anim_configs.get(second)->read_from_art);
  ASSERT_NE(registry.anim_configs.get("FIRE"), nullptr);
  EXPECT_TRUE(registry.anim_configs.get("FIRE")->read_from_art);

  AnimTypeReferences refs;
  refs.next = "smoke";
  // Rows are matched to keys by the same repeat rule: the first `Fire` has no references and keeps
  // `next` unset, while the second gets the name in upper case.
  const std::vector<std::pair<std::string, AnimTypeReferences>> references = {{"Fire", {}}, {"Fire", refs}};
  apply_anim_type_references(registry, references);
  EXPECT_EQ(registry.anim_configs.get(second)->next, "SMOKE");
  EXPECT_EQ(registry.anim_configs.get("FIRE")->next, std::nullopt);

  rules::object_image::ObjectImageState state;
  state.image = "FIREIMG";
  const std::vector<std::pair<std::string, rules::object_image::ObjectImageState>> images = {{"Fire", {}},
                                                                                             {"Fire", state}};
  apply_anim_type_image_states(registry, images);
  EXPECT_EQ(registry.anim_configs.get(second)->image, "FIREIMG");
  // The image state is stored in two places under the repeat's own key, the configuration and the
  // table of image loads.
  EXPECT_TRUE(registry.anim_image_loads.contains(second));
}

// On their own keys, damage and a random rate each make an animation affect play, while a plain
// rate does not. A name the registry does not know counts as presentation only.
TEST(AnimBinding, PlaySetFollowsReferencesBackFromDamagingAnimations) {
  ArtRegistry registry = registry_of(
      "[HARMLESS]\nRate=1\n[HURTS]\nDamage=10\n[FIRST]\nDamage=10\n[AFTER]\nRate=1\n[RANDOM]\nRandomRate=2,5\n[PLAIN]"
      "\nRate=1\n");
  EXPECT_TRUE(anim_presentation_only(registry, "harmless"));
  EXPECT_FALSE(anim_presentation_only(registry, "hurts"));
  EXPECT_FALSE(anim_presentation_only(registry, "random"));
  EXPECT_TRUE(anim_presentation_only(registry, "unknown"));

  AnimTypeReferences to_hurts;
  to_hurts.next = "Hurts";
  AnimTypeReferences to_after;
  to_after.next = "After";
  // The effect travels from the referenced animation back to the one naming it. `Harmless` leads
  // to a damaging animation and so affects play; `After` is only led to by one and stays
  // presentation only.
  const std::vector<std::pair<std::string, AnimTypeReferences>> references = {{"Harmless", to_hurts},
                                                                              {"First", to_after}};
  apply_anim_type_references(registry, references);
  EXPECT_FALSE(anim_presentation_only(registry, "HARMLESS"));
  EXPECT_TRUE(anim_presentation_only(registry, "AFTER"));

  // A type that reads no art section affects play.
  const std::vector<std::pair<std::string, bool>> reads = {{"Plain", false}};
  ASSERT_TRUE(apply_anim_type_read_states(registry, reads));
  EXPECT_FALSE(anim_presentation_only(registry, "PLAIN"));
}

// All tests of this fixture bind with the same context, so their results differ only through the
// files and art they set up.
class AnimAssetBinding : public store_test::StoreTest {
 protected:
  AnimAssetContext context{false, "tem", rules::object_image::ImageTheater{1}};
};

// BOOM has 20 frames and a shadow, so its end and loop end become 10. BANG has as many frames, but
// its given end of 4 is kept.
TEST_F(AnimAssetBinding, ShadowHalvesTheEndUnlessEndIsGiven) {
  retail_install();
  // The height 33 differs from the helper's default of 40, so the value checked below must have
  // been measured from this file.
  store_test::write_file(root_ / "BOOM.SHP", shp(20, 33));
  store_test::write_file(root_ / "BANG.SHP", shp(20));
  const auto store = open();
  ArtRegistry registry = registry_of("[BOOM]\nShadow=yes\n[BANG]\nShadow=yes\nEnd=4\n");
  const std::vector<std::string> roots = {"boom", "bang"};
  ASSERT_TRUE(bind_scheduler_anim_assets(registry, roots, store, context));

  const auto* boom = registry.anim_configs.get("BOOM");
  EXPECT_EQ(boom->loaded_frame_count, 20);
  EXPECT_EQ(boom->loaded_frame_height, 33);
  EXPECT_EQ(boom->loaded_half_frames, 10);
  EXPECT_EQ(boom->end, 10);
  EXPECT_EQ(boom->loop_end, 10);
  EXPECT_EQ(registry.anim_configs.get("BANG")->end, 4);
  EXPECT_EQ(registry.scheduler_anim_types, (std::set<std::string, std::less<>>{"BANG", "BOOM"}));
  // A loose file with no retail copy decided the values.
  ASSERT_TRUE(registry.anim_folder_files.contains("BOOM"));
  EXPECT_FALSE(registry.anim_folder_files.at("BOOM").frame_count_files.empty());
}

// A configured animation whose file is missing gets a frame count of 0, not an unset one, and
// keeps its given end of 3. The empty root name must not make the bind fail.
TEST_F(AnimAssetBinding, MissingFilesAndUnconfiguredRoots) {
  retail_install();
  const auto store = open();
  ArtRegistry registry = registry_of("[LOST]\nEnd=3\n[HEAD]\nTrailerAnim=trail\n");
  AnimTypeReferences refs;
  // TRAIL is not among the roots, so it can be reached only through this reference from HEAD.
  refs.trailer_anim = "trail";
  const std::vector<std::pair<std::string, AnimTypeReferences>> references = {{"Head", refs}};
  apply_anim_type_references(registry, references);
  const std::vector<std::string> roots = {"lost", "head", ""};
  ASSERT_TRUE(bind_scheduler_anim_assets(registry, roots, store, context));

  const auto* lost = registry.anim_configs.get("LOST");
  EXPECT_EQ(lost->loaded_frame_count, 0);
  EXPECT_EQ(lost->end, 3);
  EXPECT_EQ(lost->loop_end, 0);
  // TRAIL had no configuration: an unread one is added, which names no SHP
  // candidate and so loads nothing; as an unread animation it affects play.
  const auto* trail = registry.anim_configs.get("TRAIL");
  ASSERT_NE(trail, nullptr);
  EXPECT_FALSE(trail->read_from_art);
  EXPECT_EQ(trail->loaded_frame_count, std::nullopt);
  EXPECT_FALSE(anim_presentation_only(registry, "TRAIL"));
  EXPECT_TRUE(registry.scheduler_anim_types.contains("TRAIL"));
}

// The class bind runs after the scheduler bind and adds to the same set of bound names, which is
// how it knows what to skip.
TEST_F(AnimAssetBinding, ClassBindingSkipsBoundNamesAndCountsUnknownOnes) {
  retail_install();
  store_test::write_file(root_ / "BOOM.SHP", shp(8));
  const auto store = open();
  ArtRegistry registry = registry_of("[BOOM]\nRate=1\n[CLASS]\nRate=1\n");
  const std::vector<std::string> scheduler = {"BOOM"};
  ASSERT_TRUE(bind_scheduler_anim_assets(registry, scheduler, store, context));
  // A marker the file cannot produce: binding BOOM again would measure its 8 frames and overwrite
  // the 99.
  registry.anim_configs.get_mut("BOOM")->loaded_frame_count = 99;

  const std::vector<std::string> roots = {"boom", "class", "nothing", "nothing"};
  // The unknown name is listed twice but counted once. CLASS is configured and merely lacks a
  // file, so it is bound with 0 frames and not counted.
  EXPECT_EQ(bind_anim_class_assets(registry, roots, store, context), 1u);
  EXPECT_EQ(registry.anim_configs.get("BOOM")->loaded_frame_count, 99);
  EXPECT_EQ(registry.anim_configs.get("CLASS")->loaded_frame_count, 0);
  EXPECT_TRUE(registry.scheduler_anim_types.contains("CLASS"));
  EXPECT_FALSE(registry.scheduler_anim_types.contains("NOTHING"));
  // An unknown root gets no configuration, unlike the trailer reference in the test before, for
  // which one is added.
  EXPECT_EQ(registry.anim_configs.get("NOTHING"), nullptr);
}

// The image name comes from `Image` when given, else from the animation's own name, in upper case
// either way, even for a name that has no configuration.
TEST(AnimBinding, ImageIdsAndFolderFileRecords) {
  ArtRegistry registry = registry_of("[BOOM]\nImage=bigboom\n[PLAIN]\nRate=1\n");
  EXPECT_EQ(resolve_anim_image_id(registry, "boom"), "BIGBOOM");
  EXPECT_EQ(resolve_anim_image_id(registry, "plain"), "PLAIN");
  EXPECT_EQ(resolve_anim_image_id(registry, "other"), "OTHER");

  note_anim_folder_files(registry, "BOOM", {{"boom.shp"}, {}});
  EXPECT_TRUE(registry.anim_folder_files.contains("BOOM"));
  // Noting an empty record removes the earlier entry, so a name present in the table always has
  // files behind it here.
  note_anim_folder_files(registry, "BOOM", {});
  EXPECT_FALSE(registry.anim_folder_files.contains("BOOM"));
}

}  // namespace
