// Projectile types: the rules keys with their defaults and clamps, the art
// state from rules and art sections, the per-pass reading and the fallback
// projectile.

#include "rules/projectile_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::object_image::ObjectImageState;
using rules::projectile_type::ProjectileArtState;
using rules::projectile_type::ProjectileType;

// Puts the body under a [Shell] header; an empty body still yields a usable, empty section.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[Shell]\n" + std::string(body)).section_or_empty("Shell");
}

// No art argument means a null art pointer, while an empty string means an art section without
// keys; the two are separate cases for from_ini_section. The art section is a local, so its
// address is good only for the length of the call.
ProjectileType read(std::string_view rules, std::optional<std::string_view> art = std::nullopt) {
  const IniSection rules_section = section(rules);
  if (!art) return ProjectileType::from_ini_section("Shell", rules_section, nullptr);
  const IniSection art_section = section(*art);
  return ProjectileType::from_ini_section("Shell", rules_section, &art_section);
}

TEST(ProjectileType, EmptySectionGivesRetailDefaults) {
  const ProjectileType p = read("");
  EXPECT_EQ(p.name, "Shell");
  EXPECT_TRUE(p.alpha_image.empty());
  EXPECT_TRUE(p.ag && p.shadow && p.inverse_rotates);
  EXPECT_FALSE(p.aa || p.aa_only || p.arcing || p.airburst || p.inviso || p.voxel);
  EXPECT_EQ(p.cluster, 1);
  EXPECT_EQ(p.shrapnel_count, 0);
  EXPECT_EQ(p.acceleration, 3);
  // These are the bits of 0.75, compared exactly.
  EXPECT_EQ(p.elasticity.bits(), 0x3FE8000000000000ull);
  EXPECT_EQ(p.spawn_delay, 3);
  EXPECT_EQ(p.line_trail_color, (std::array<std::uint8_t, 3>{128, 128, 128}));
  EXPECT_EQ(p.line_trail_color_decrement, 16);
  EXPECT_EQ(p.color_scheme(), 0);
  // The art reading takes `Image` again with an empty default.
  EXPECT_FALSE(p.image);
  EXPECT_FALSE(p.trailer);
  EXPECT_FALSE(p.gravity());
}

TEST(ProjectileType, SectionSettingSomeKeys) {
  const ProjectileType p = read("AA=yes\nAG=no\nROT=12\nArcing=yes\nElasticity=0.5\nImage=SHELLIMG\nAlphaImage=Glow\n",
                                "Trailer=Smoke\nSpawnDelay=6\nRotates=yes\nFlat=yes\nUseLineTrail=yes\n"
                                "LineTrailColor=10,20,30\nLineTrailColorDecrement=4\n");
  EXPECT_TRUE(p.aa);
  EXPECT_FALSE(p.ag);
  EXPECT_EQ(p.rot, 12);
  EXPECT_TRUE(p.arcing);
  EXPECT_EQ(p.elasticity.bits(), 0x3FE0000000000000ull);
  EXPECT_EQ(p.alpha_image, "Glow");
  EXPECT_EQ(p.image, "SHELLIMG");
  EXPECT_EQ(p.trailer, "Smoke");
  EXPECT_EQ(p.spawn_delay, 6);
  // The art key is stored inverted: Rotates=yes clears inverse_rotates, whose default is true.
  EXPECT_FALSE(p.inverse_rotates);
  EXPECT_TRUE(p.flat);
  EXPECT_TRUE(p.use_line_trail);
  EXPECT_EQ(p.line_trail_color, (std::array<std::uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(p.line_trail_color_decrement, 4);
  ASSERT_EQ(p.shp_loads.size(), 1u);
  EXPECT_EQ(p.shp_loads[0].image, "SHELLIMG");
}

TEST(ProjectileType, ClampsAndByteValues) {
  struct Case {
    std::string_view rules;
    std::string_view art;
    std::int32_t cluster;
    std::int32_t shrapnel;
    std::int32_t anim_low;
    std::int32_t anim_rate;
  };
  // The two counts are limited, so 1000 gives 256 and -1000 gives -256, while -7 and 256 itself
  // pass unchanged. AnimLow and AnimRate are cut to a byte instead, so 300 becomes 300 - 256 = 44,
  // -1 becomes 255 and 256 becomes 0.
  for (const Case& c : {Case{"Cluster=1000\nShrapnelCount=-1000\n", "", 256, -256, 0, 0},
                        Case{"Cluster=-7\nShrapnelCount=300\n", "AnimLow=300\nAnimRate=-1\n", -7, 256, 44, 255},
                        Case{"Cluster=256\nShrapnelCount=256\n", "AnimLow=255\nAnimRate=256\n", 256, 256, 255, 0}}) {
    const ProjectileType p = read(c.rules, c.art);
    EXPECT_EQ(p.cluster, c.cluster) << c.rules;
    EXPECT_EQ(p.shrapnel_count, c.shrapnel) << c.rules;
    EXPECT_EQ(p.anim_low, c.anim_low) << c.art;
    EXPECT_EQ(p.anim_rate, c.anim_rate) << c.art;
  }
}

// Only part of the art section depends on an image. With none set, Trailer, SpawnDelay and Flat
// keep their defaults, yet AnimHigh=5 is still taken.
TEST(ProjectileType, WithoutAnImageTheArtTrailerKeysAreNotRead) {
  const ProjectileType p = read("", "Trailer=Smoke\nSpawnDelay=9\nRotates=no\nFlat=yes\nAnimHigh=5\n");
  EXPECT_FALSE(p.image);
  EXPECT_FALSE(p.trailer);
  EXPECT_EQ(p.spawn_delay, 3);
  EXPECT_TRUE(p.inverse_rotates);
  EXPECT_FALSE(p.flat);
  EXPECT_EQ(p.anim_high, 5);
}

TEST(ProjectileType, VoxelImageAndInvisibleShots) {
  // The voxel load needs Voxel=yes from the art section; the same image without it gives no voxel
  // load.
  const ProjectileType voxel = read("Image=BOMB\n", "Voxel=yes\nTheater=yes\n");
  EXPECT_TRUE(voxel.voxel && voxel.theater);
  EXPECT_EQ(voxel.voxel_image_load(), "BOMB");
  const ProjectileType plain = read("Image=BOMB\n");
  EXPECT_FALSE(plain.voxel_image_load());
  // An empty art section is passed rather than none, so that the art reading has its turn; for an
  // invisible shot it adds no second load.
  const ProjectileType hidden = read("Image=BOMB\nInviso=yes\n", "");
  EXPECT_TRUE(hidden.inviso);
  // Only the load made before the art reading.
  ASSERT_EQ(hidden.shp_loads.size(), 1u);
  EXPECT_EQ(hidden.shp_loads[0].image, "BOMB");
}

TEST(ProjectileType, AirburstFollowsTheArtStateWhateverTheWay) {
  for (bool onyx : {false, true}) {
    // Holds the chosen way for one pass of the loop, so both reads below run under it.
    rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(onyx));
    EXPECT_TRUE(read("Airburst=yes\nSplits=yes\n").airburst_arm());
    // Splits alone does not arm the airburst; Airburst itself has to be yes.
    EXPECT_FALSE(read("Airburst=no\nSplits=yes\n").airburst_arm()) << onyx;
  }
}

TEST(ProjectileType, AaOnlyIsAZavidoKey) {
  const IniSection body = section("AAOnly=yes\nAV=yes\n");
  // record runs the lambda and hands back its result together with a log of reads. Both keys reach
  // the projectile, but only AAOnly is logged as a Zavido read, which is the difference under
  // test.
  const auto [p, reads] =
      rules::onyx_switch::record([&] { return ProjectileType::from_ini_section("Shell", body, nullptr); });
  EXPECT_TRUE(p.aa_only && p.av);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Zavido, "Shell", "AAOnly"));
  EXPECT_FALSE(reads.contains(rules::onyx_switch::ReadKind::Zavido, "Shell", "AV"));
}

TEST(ProjectileType, FallbackIsInvisibleAndHitsTheGround) {
  const ProjectileType& p = ProjectileType::fallback();
  EXPECT_EQ(p.name, "MissingBulletType");
  EXPECT_TRUE(p.inviso);
  EXPECT_TRUE(p.ag);
  EXPECT_TRUE(p.shadow);
  // Both calls return the same object, so the fallback is one shared instance and not a fresh copy
  // per call.
  EXPECT_EQ(&p, &ProjectileType::fallback());
}

TEST(ProjectileArtState, TrailerNoneAndEmptyAndSchemes) {
  // One state goes through all three readings, so each expectation depends on what the earlier
  // calls left behind; the order of the calls is part of the test.
  ProjectileArtState state = ProjectileArtState::starting();
  state.trailer = "Old";
  ObjectImageState image;
  const IniSection rules = section("Image=SHELL\nColor=Blue\n");
  const std::vector<std::string_view> schemes = {"Red", "Blue"};
  const IniSection empty_trailer = section("Trailer=\n");
  // An empty Trailer counts as not given and leaves Old in place. Blue, the second scheme, is
  // stored as 3 rather than as its list index 1.
  ProjectileArtState::read_bullet_fields(state, image, 0, rules, &empty_trailer, schemes);
  EXPECT_EQ(state.trailer, "Old");
  EXPECT_EQ(state.color_scheme, 3);
  const IniSection none_trailer = section("Trailer=<NONE>\n");
  // Unlike an empty value, the none marker removes the trailer that the first call kept.
  ProjectileArtState::read_bullet_fields(state, image, 0, rules, &none_trailer, schemes);
  EXPECT_FALSE(state.trailer);
  const IniSection long_trailer = section("Trailer=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
  ProjectileArtState::read_bullet_fields(state, image, 0, section("Image=SHELL\nColor=Green\n"), &long_trailer,
                                         schemes);
  // Names are cut to 24 characters, so the 26 letters lose Y and Z.
  EXPECT_EQ(state.trailer, "ABCDEFGHIJKLMNOPQRSTUVWX");
  // Green is not among the schemes, so the 3 set by Blue remains.
  EXPECT_EQ(state.color_scheme, 3);
}

TEST(ProjectileArtState, PassesReadArtAndResolveTrailerAnimations) {
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
  // Shell is the first projectile in the registry, which is why it is found at index 0 after each
  // pass.
  p.find_or_construct_within_bound(RulesTypeFamily::Projectile, "Shell");
  const IniFile art = IniFile::load_plain("[SHELLART]\nTrailer=Puff\nRotates=no\nVoxel=yes\n");
  const rules::sound_ini::EvaRegistry eva;
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=Crunch\n[Crunch]\n"), nullptr);
  const IniFile first = IniFile::load_plain(
      "[Shell]\nImage=SHELLART\nCrushSound=Crunch\nAirburstWeapon=Frag\nShrapnelWeapon=Bits\nDegenerates=yes\n");
  ASSERT_TRUE(p.apply_pass(first, art, eva, true, sounds).has_value());
  const auto& shell = p.registry.families.at(RulesTypeFamily::Projectile).at(0);
  EXPECT_EQ(shell.object_crush_sound, "Crunch");
  EXPECT_EQ(shell.airburst_weapon, "Frag");
  EXPECT_EQ(shell.shrapnel_weapon, "Bits");
  EXPECT_TRUE(shell.projectile_art.degenerates);
  EXPECT_TRUE(shell.projectile_art.inverse_rotates);
  ASSERT_TRUE(shell.projectile_art.trailer);
  const auto& anims = p.registry.families.at(RulesTypeFamily::Animation);
  // The test constructs no animation itself: reading Trailer=Puff creates it. The projectile then
  // holds the key that this animation resolves to, which is why it is compared with
  // resolved_type_key.
  ASSERT_EQ(anims.size(), 1u);
  EXPECT_EQ(anims[0].native_stored_id, "Puff");
  EXPECT_EQ(*shell.projectile_art.trailer, p.resolved_type_key(RulesTypeFamily::Animation, 0));
  EXPECT_EQ(shell.object_image.voxel_load, "SHELLART");

  // A later pass clears the shrapnel weapon and keeps what it does not give.
  ASSERT_TRUE(
      p.apply_pass(IniFile::load_plain("[Shell]\nImage=SHELLART\nShrapnelWeapon=none\n"), art, eva, true, sounds)
          .has_value());
  // Looked up again after the second pass instead of reusing shell. AirburstWeapon, CrushSound and
  // Degenerates are missing from that pass and keep their values, while none clears
  // ShrapnelWeapon.
  const auto& again = p.registry.families.at(RulesTypeFamily::Projectile).at(0);
  EXPECT_EQ(again.airburst_weapon, "Frag");
  EXPECT_FALSE(again.shrapnel_weapon);
  EXPECT_EQ(again.object_crush_sound, "Crunch");
  EXPECT_TRUE(again.projectile_art.degenerates);
}

TEST(ProjectileArtState, SavedFormRoundTripsAndRefusesShortInput) {
  ProjectileArtState state = ProjectileArtState::starting();
  state.trailer = "Puff";
  state.anim_rate = 200;
  const auto bytes = saved_test::bytes_of(state);
  auto back = util::save_codec::deserialize<ProjectileArtState>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, state);
  // One byte less must be refused, not filled up with defaults: a truncated save gives no value.
  EXPECT_FALSE(
      util::save_codec::deserialize<ProjectileArtState>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
}

}  // namespace
