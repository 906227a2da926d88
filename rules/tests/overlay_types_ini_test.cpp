// The overlay type registry built straight from a rules INI and an art INI,
// through a processing run of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing.h"
#include "rules/overlay_types.h"
#include "rules/sound_ini.h"
#include "test_support/capture_log.h"

namespace {

using rules::ini_parser::IniFile;
using rules::overlay_types::LandType;
using rules::overlay_types::OverlayTypeRegistry;

constexpr std::string_view kRules =
    "[OverlayTypes]\n0=GAWALL\n1=ORE1\n2=ROCKS\n3=BARE\n"
    "[GAWALL]\nWall=yes\nLand=Wall\nStrength=200\nArmor=Wood\nImage=WALLART\nAlternateArcticArt=yes\n"
    "[ORE1]\nTiberium=yes\nRadarColor=1,2,3\n"
    "[ROCKS]\nLand=rock\nIsARock=yes\n"
    "[General]\nCliffBackImpassability=2\n";
constexpr std::string_view kArt = "[WALLART]\nDamageLevels=3\n[ORE1]\nTheater=yes\n";

// The processing run a caller holding a layer stack makes, then the
// registry of its processed layers.
OverlayTypeRegistry processed_then_built(const IniFile& rules, const IniFile& art) {
  using namespace rules::native_processing;
  const RulesLayerStack stack{IniFile(rules)};
  const rules::sound_ini::EvaRegistry eva;
  const rules::sound_ini::SoundRegistry sounds;
  auto layers = process_with_fixed_art_and_registry_state_recovering(
      stack, art, NativeRulesRegistryState(false), LayerRegistryMode::Reset,
      rules::object_image::ImageTheater::from_map(rules), eva, sounds);
  EXPECT_TRUE(layers.has_value());
  return OverlayTypeRegistry::from_processed_rules(*layers, layers->registry().rules_land);
}

TEST(OverlayTypeRegistryFromIni, MatchesTheProcessedRunAndReadsArt) {
  const IniFile rules = IniFile::load_plain(std::string(kRules));
  const IniFile art = IniFile::load_plain(std::string(kArt));
  const OverlayTypeRegistry registry = OverlayTypeRegistry::from_ini(rules, &art);
  EXPECT_EQ(registry, processed_then_built(rules, art));

  ASSERT_EQ(registry.len(), 4u);
  EXPECT_EQ(registry.name(0), "GAWALL");
  EXPECT_EQ(registry.name(3), "BARE");
  EXPECT_EQ(registry.id_for_name("rocks"), 2);
  const auto& wall = *registry.flags(0);
  EXPECT_TRUE(wall.wall);
  EXPECT_TRUE(wall.wood_armor);
  EXPECT_EQ(wall.land, LandType::Wall);
  EXPECT_EQ(wall.strength, 200);
  EXPECT_EQ(wall.damage_levels, 3);  // from the art section its Image names
  EXPECT_EQ(registry.flags(1)->land, LandType::Tiberium);
  EXPECT_EQ(registry.flags(1)->radar_color, (rules::ini_value::Rgb{1, 2, 3}));
  EXPECT_TRUE(registry.images()[1].theater);
  EXPECT_EQ(registry.flags(2)->land, LandType::Rock);
  EXPECT_TRUE(registry.flags(2)->is_a_rock && registry.flags(2)->ground_blocked);
  EXPECT_EQ(registry.flags(3)->land, LandType::Clear);
  EXPECT_EQ(registry.flags(3)->strength, 1);
  EXPECT_EQ(registry.cliff_back_impassability(), 2);
  EXPECT_TRUE(registry.cliff_back_rock().has_value());

  // Without art the art keys fall back to their defaults.
  const OverlayTypeRegistry bare = OverlayTypeRegistry::from_ini(rules, nullptr);
  EXPECT_EQ(bare.flags(0)->damage_levels, 1);
  EXPECT_FALSE(bare.images()[1].theater);
  for (std::uint8_t id = 0; id < 4; ++id) EXPECT_EQ(bare.name(id), registry.name(id));
}

TEST(OverlayTypeRegistryFromIni, TheMapsTheaterChoosesTheArt) {
  // On snow an overlay with arctic art draws the image with an A added.
  const IniFile temperate = IniFile::load_plain(std::string(kRules));
  const IniFile snow = IniFile::load_plain(std::string(kRules) + "[Map]\nTheater=snow\n");
  EXPECT_EQ(OverlayTypeRegistry::from_ini(temperate, nullptr).images()[0].image, "WALLART");
  EXPECT_EQ(OverlayTypeRegistry::from_ini(snow, nullptr).images()[0].image, "WALLARTA");
}

TEST(OverlayTypeRegistryFromIni, EmptyAndUnprocessableRulesGiveAnEmptyRegistry) {
  test_log::capture().take();
  const OverlayTypeRegistry empty = OverlayTypeRegistry::from_ini(IniFile(), nullptr);
  EXPECT_EQ(empty, OverlayTypeRegistry::empty());

  // A negative tiberium slot stops the processing; the overlays and the
  // [General] value of these rules are then dropped with it.
  const IniFile broken = IniFile::load_plain(std::string(kRules) + "[Tiberiums]\n-1=ORE\n");
  const OverlayTypeRegistry fallback = OverlayTypeRegistry::from_ini(broken, nullptr);
  EXPECT_EQ(fallback, OverlayTypeRegistry::empty());
  bool logged = false;
  for (const auto& line : test_log::capture().take()) {
    logged |= line.message.starts_with("Overlay types: the rules did not process: ");
  }
  EXPECT_TRUE(logged);
}

}  // namespace
