// Effect asset binding: particle frame counts, loaded palettes, overlay
// picture admission and the catalog's hash.

#include "rules/effect_asset_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/shp_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "test_support/capture_log.h"

namespace {

using namespace rules::effect_asset_catalog;
using rules::art_data::ArtRegistry;
using rules::ini_parser::IniFile;
using rules::native_processing::processed_layers::OverlayTypeState;
using rules::object_image::ObjectImageState;
using rules::overlay_types::OverlayTypeRegistry;

// All frame layouts are value-initialised, so the files these tests write differ only in their
// number of frames.
shp_test::Bytes shp(std::uint16_t frames) {
  return shp_test::write_shp(8, 8, std::vector<shp_test::FrameLayout>(frames));
}

// A fresh hasher for each call makes two digests comparable: they differ only through what the
// catalogs themselves write.
std::uint64_t digest(const EffectAssetCatalog& catalog) {
  util::state_hasher::StateHasher hasher;
  catalog.hash(hasher);
  return hasher.finish();
}

// The tests follow one order: write asset files under root_, fill rules_, open the store, then
// bind a catalog from all of it. GoogleTest creates a new fixture object for each test, so changes
// to rules_ do not carry over.
class EffectAssets : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
  }
  // Fatal assertions need a function returning void. A failure here leaves only this helper, and
  // the calling test runs on with the old art registry.
  void art(std::string_view text) {
    auto registry = ArtRegistry::from_ini(IniFile::load_plain(std::string(text)));
    ASSERT_TRUE(registry) << registry.error().message();
    rules_.art_registry = std::move(*registry);
  }
  // Particles are appended, so repeated calls add up within a test.
  void particles(std::vector<std::string> images) {
    for (std::string& image : images) {
      rules::particle_type::ParticleType particle;
      particle.image = std::move(image);
      rules_.particle_types.push_back(std::move(particle));
    }
  }
  // Overlays named after their image, each with one plain SHP load.
  OverlayTypeRegistry overlays(const std::vector<std::string>& names, std::string_view rules_text,
                               const std::vector<bool>& cell_anims = {}) {
    // All images are in place before the loop over the states refers to them, so no later
    // push_back can move an element. A second call replaces the images of the first.
    images_.clear();
    images_.reserve(names.size());
    for (const std::string& name : names) {
      ObjectImageState image;
      image.image = name;
      image.shp_loads = {{name, false, false, false}};
      images_.push_back(std::move(image));
    }
    std::vector<OverlayTypeState> states;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The flag list may be shorter than the name list; overlays past its end count as having no
      // cell animation.
      const bool animated = i < cell_anims.size() && cell_anims[i];
      states.push_back(OverlayTypeState{names[i], 1, false,
                                        animated ? std::optional<std::string_view>("CELLANIM") : std::nullopt,
                                        images_[i], std::nullopt});
    }
    // The overlay registry and the terrain rules it needs are read from the same text.
    const IniFile ini = IniFile::load_plain(std::string(rules_text));
    return OverlayTypeRegistry::from_states(states, ini, rules::terrain_rules::TerrainRules::from_ini(ini));
  }

  rules::ruleset::RuleSet rules_;
  std::vector<ObjectImageState> images_;
  const rules::anim_binding::AnimAssetContext context_{false, "tem", rules::object_image::ImageTheater{1}};
};

TEST_F(EffectAssets, ParticleImagesGetTheirFrameCounts) {
  // SPARK and PUFF have equal files, but only SPARK gets Shadow=yes in the art, which isolates the
  // effect of that key.
  store_test::write_file(root_ / "SPARK.SHP", shp(20));
  store_test::write_file(root_ / "PUFF.SHP", shp(20));
  store_test::write_file(root_ / "ONE.SHP", shp(1));
  store_test::write_file(root_ / "JUNK.SHP", {1, 2, 3});
  art("[SPARK]\nShadow=yes\n[ONE]\nShadow=yes\n");
  // Names are trimmed and upper-cased before they are looked up, and blank ones are skipped
  // without a warning. The last two names cover a file that is not an SHP and a file that does not
  // exist.
  particles({"  spark ", "PUFF", "one", "", "   ", "junk", "gone"});
  const auto store = open();
  // Throwing away what was logged so far leaves only the lines written by bind for the checks
  // below.
  test_log::capture().take();
  const OverlayTypeRegistry none = overlays({}, "");

  const EffectAssetCatalog catalog = EffectAssetCatalog::bind(rules_, none, store, context_, "tem");
  // The first number is the file's frame count, the second the frames left to draw. SPARK loses
  // its shadow half, 20 to 10, while a single frame stays 1 instead of being halved to 0.
  const std::map<std::string, EffectAssetFrameCounts> expected = {
      {"ONE", {1, 1}}, {"PUFF", {20, 20}}, {"SPARK", {20, 10}}};
  EXPECT_EQ(catalog.frame_counts, expected);
  std::vector<std::string> warnings;
  // The capture also holds lines from other modules, so they are filtered by target. The warnings
  // come out in name order: GONE precedes JUNK although the particles list them the other way
  // round.
  for (test_log::Line& line : test_log::capture().take()) {
    if (line.target == "rules::effect_asset_catalog") warnings.push_back(line.message);
  }
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("Authoritative effect asset [GONE] is missing;")) << warnings[0];
  EXPECT_TRUE(warnings[1].starts_with("Authoritative effect asset [JUNK] (JUNK.SHP) has an invalid SHP header: "))
      << warnings[1];

  // A bound scheduler animation keeps its shadow frames.
  rules_.art_registry.scheduler_anim_types.insert("SPARK");
  // The art still says Shadow=yes, yet the second number is now 20 instead of 10. Each bind works
  // from the current rule set, so changing rules_ and binding again is enough.
  EXPECT_EQ(EffectAssetCatalog::bind(rules_, none, store, context_, "tem").frame_counts.at("SPARK"),
            (EffectAssetFrameCounts{20, 20}));
}

TEST_F(EffectAssets, OverlayPicturesAreAdmittedWithoutCellAnimations) {
  // The five overlays cover the ways in: PLAIN has a valid SHP, BROKEN has one that cannot be
  // parsed, BARE has no file, and PICT and ANIMATED have a Picture= key.
  store_test::write_file(root_ / "PLAIN.SHP", shp(2));
  store_test::write_file(root_ / "BROKEN.SHP", {7});
  art("[PICT]\nPicture=pict.png\n[ANIMATED]\nPicture=anim.png\n");
  const auto store = open();
  const OverlayTypeRegistry registry =
      overlays({"PICT", "ANIMATED", "PLAIN", "BROKEN", "BARE"}, "", {false, true, false, false, false});

  const EffectAssetCatalog catalog = EffectAssetCatalog::bind(rules_, registry, store, context_, "tem");
  // Only the overlays whose art has a Picture= key get an entry, keyed by their index in the
  // registry.
  ASSERT_EQ(catalog.overlay_pictures.size(), 2u);
  // The key alone admits the picture; whether its file could be read is kept apart in header_read.
  // A cell animation rules the picture out, as entry 1 shows.
  EXPECT_TRUE(catalog.overlay_pictures.at(0).admitted);
  EXPECT_FALSE(catalog.overlay_pictures.at(0).header_read);  // the picture file is missing
  EXPECT_FALSE(catalog.overlay_pictures.at(1).admitted);
  struct Case {
    std::uint32_t index;
    bool admitted;
  };
  // Index 2 has no picture entry and is admitted through its SHP, while 3 and 4 fail for lack of a
  // usable one. Index 5 is just past the end. Index 256 would turn into the admitted 0 if it were
  // ever narrowed to one byte.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}, Case{4, false}, Case{5, false},
                        Case{256, false}}) {
    EXPECT_EQ(overlay_admitted(registry, catalog.overlay_pictures, store, c.index, context_), c.admitted) << c.index;
  }
  // The name is found in any case, and the result carries the file name that was loaded along with
  // the parsed shape.
  const auto shape = load_overlay_shape(store, registry, "plain", context_);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->first, "PLAIN.SHP");
  EXPECT_EQ(shape->second.frames.size(), 2u);
  EXPECT_FALSE(load_overlay_shape(store, registry, "BROKEN", context_).has_value());
  EXPECT_FALSE(load_overlay_shape(store, registry, "UNKNOWN", context_).has_value());

  // The admissions reach the hash; a catalog without admitted pictures adds
  // nothing for them.
  EffectAssetCatalog without = catalog;
  without.overlay_pictures.at(0).admitted = false;
  EXPECT_NE(digest(catalog), digest(without));
  // The map still holds two entries here, both refused, and the digest equals that of an empty
  // catalog. So not even an entry count is hashed.
  EXPECT_EQ(digest(without), digest(EffectAssetCatalog{}));
  EffectAssetCatalog header = catalog;
  // For an admitted picture, the state of its header is part of the hash as well.
  header.overlay_pictures.at(0).header_read = true;
  EXPECT_NE(digest(catalog), digest(header));
}

TEST_F(EffectAssets, CustomPalettesThatLoadAreKept) {
  // The theater suffix goes between the palette name and the extension: "first" is looked up as
  // firsttem.pal.
  store_test::write_file(root_ / "firsttem.pal", std::vector<std::uint8_t>(768, 1));
  store_test::write_file(root_ / "secondtem.pal", std::vector<std::uint8_t>(768, 2));
  const auto store = open();
  // "missing" comes first and has no file, so it must be passed over before "first" can decide.
  // The repeated "first" checks that a name is kept once.
  for (const char* name : {"missing", "first", "second", "first"}) {
    rules::object_type::ObjectType type;
    type.id = name;
    type.custom_palette_name = name;
    rules_.objects.push_back(std::move(type));
  }
  const OverlayTypeRegistry none = overlays({}, "");
  // The first type whose palette loads decides for every name.
  EXPECT_EQ(EffectAssetCatalog::bind(rules_, none, store, context_, "tem").loaded_palettes,
            (std::set<std::string>{"first"}));
  // With this flag set each name is judged by its own file, so "second" is now kept too.
  rules_.onyx_plays = true;
  const EffectAssetCatalog onyx = EffectAssetCatalog::bind(rules_, none, store, context_, "tem");
  EXPECT_EQ(onyx.loaded_palettes, (std::set<std::string>{"first", "second"}));
  EffectAssetCatalog fewer = onyx;
  fewer.loaded_palettes.erase("second");
  EXPECT_NE(digest(onyx), digest(fewer));
}

TEST(EffectAssetFrames, AvailableFramesDropTheShadowHalf) {
  struct Case {
    std::uint16_t frames;
    bool no_shadow_frames;
    std::uint32_t mode;
    std::uint16_t expected;
  };
  // Halving rounds down, so 21 frames give 10, and a lone frame is never reduced to 0. The shadow
  // half is dropped only in mode 1 and only when the file is not marked as having no shadow
  // frames.
  for (const Case& c : {Case{20, false, 1, 10}, Case{21, false, 1, 10}, Case{1, false, 1, 1}, Case{20, true, 1, 20},
                        Case{20, false, 0, 20}, Case{20, false, 2, 20}}) {
    EXPECT_EQ(available_effect_anim_frame_count(c.frames, c.no_shadow_frames, c.mode), c.expected) << c.frames;
  }
}

TEST(EffectAssetFrames, UnboundRootsAreLoggedOnlyWhenThereAreAny) {
  // Lines left over from earlier tests would make the empty check below fail.
  test_log::capture().take();
  log_unbound_combat_explosion_roots(0);
  EXPECT_TRUE(test_log::capture().take().empty());
  log_unbound_combat_explosion_roots(3);
  const std::vector<test_log::Line> lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, util::log::Level::Info);
  EXPECT_EQ(lines[0].message, "3 AnimClass animation root(s) did not bind and will draw nothing");
}

}  // namespace

namespace {

using rules::effect_asset_catalog::anim_class_roots;
using rules::effect_asset_catalog::tolerant_anim_class_roots;

// The list is in sorted order because the tests compare whole vectors. It is exactly what an empty
// rule set yields.
const std::vector<std::string> kFixed = {"NUKEBALL", "PSIWARN",  "SGRYSMK1", "SQDG",    "V3TAKOFF",
                                         "V3TRAIL",  "XGRYMED1", "XGRYMED2", "XGRYSML1"};

TEST(AnimClassRoots, FixedRootsAndNamesTheRulesReferTo) {
  rules::ruleset::RuleSet rules;
  EXPECT_EQ(anim_class_roots(rules, {}), kFixed);

  rules::weapon_type::WeaponType weapon;
  // Two spellings of one name become a single upper-case root, and the empty name is dropped.
  weapon.anim = {"boom", "BOOM", ""};
  weapon.occupant_anim = "Spray";
  rules.weapons.push_back(weapon);
  rules::warhead_type::WarheadType warhead;
  warhead.anim_list = {"splash"};
  // The record is filled in from the start, yet MELT is absent from the first expected list: its
  // presence alone is not enough.
  warhead.onyx_combat_rules.emplace();
  warhead.onyx_combat_rules->combat.inf_death_anim = "melt";
  rules.warheads.push_back(warhead);
  rules::object_type::ObjectType type;
  type.explosion = {"twlt"};
  type.deploying_anim = "unfold";
  rules.objects.push_back(type);
  // Powerups refer to animations by position: 1 selects "crate", and an index past the list is
  // skipped. FIRST is not expected, so the entries left untouched add nothing.
  rules.powerups.anim_indices[0] = 1;
  rules.powerups.anim_indices[1] = 9;  // past the list
  const std::vector<std::string> animations = {"FIRST", "crate"};
  std::vector<std::string> expected = kFixed;
  for (const char* name : {"BOOM", "SPRAY", "SPLASH", "TWLT", "UNFOLD", "CRATE"}) expected.emplace_back(name);
  std::ranges::sort(expected);
  EXPECT_EQ(anim_class_roots(rules, animations), expected);

  // The Onyx record counts only when the rules are read the Onyx way; FIRE3
  // only when the rule set lists it.
  rules.reads_onyx_way = true;
  rules.animation_names.insert("FIRE3");
  expected.emplace_back("MELT");
  expected.emplace_back("FIRE3");
  std::ranges::sort(expected);
  EXPECT_EQ(anim_class_roots(rules, animations), expected);
}

TEST(AnimClassRoots, CountriesParachutesCountOnlyWhileOnyxPlays) {
  rules::ruleset::RuleSet rules;
  rules.registry.country_records["Alpha"].paradrop.parachute_anim = "chute";
  // A country without a parachute animation must add no root, not even an empty name.
  rules.registry.country_records["Beta"];
  EXPECT_EQ(anim_class_roots(rules, {}), kFixed);
  rules.onyx_plays = true;
  std::vector<std::string> expected = kFixed;
  expected.emplace_back("CHUTE");
  std::ranges::sort(expected);
  EXPECT_EQ(anim_class_roots(rules, {}), expected);
}

TEST(AnimClassRoots, TolerantRootsAppendSpriteTurretsTheRulesDoNotList) {
  rules::ruleset::RuleSet rules;
  rules::object_type::ObjectType sprite;
  sprite.combat.turret_anim = "GUNANIM";
  sprite.combat.turret_anim_damaged = "GUNDMG";
  rules.objects.push_back(sprite);
  // The voxel type is a copy of the sprite one, so both name GUNDMG. Its own turret, VOXTUR, is no
  // sprite and must not show up.
  rules::object_type::ObjectType voxel = sprite;
  voxel.combat.turret_anim_is_voxel = true;
  voxel.combat.turret_anim = "VOXTUR";
  rules.objects.push_back(voxel);
  // GUNDMG is now listed by the rules, so it is not appended.
  rules.animation_names.insert("GUNDMG");
  // There is no sort here: the extra name comes after the fixed roots, although GUNANIM would sort
  // before NUKEBALL.
  std::vector<std::string> expected = kFixed;
  expected.emplace_back("GUNANIM");
  EXPECT_EQ(tolerant_anim_class_roots(rules, {}), expected);
}

}  // namespace
