// Building upgrade and power-up art, building light, secret-lab overrides,
// prerequisite groups, Onyx insignia and ice weights.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/building_light.h"
#include "rules/building_upgrade.h"
#include "rules/ice_rules.h"
#include "rules/ini_parser.h"
#include "rules/insignia_type.h"
#include "rules/onyx_switch.h"
#include "rules/prerequisite.h"
#include "rules/secret_lab.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::building_light::BuildingLightRules;
using rules::building_upgrade::BuildingUpgradeRules;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::insignia_type::OnyxInsignia;
using rules::prerequisite::PrerequisiteGroup;
namespace sc = util::save_codec;

// Callers pass bare key lines; the [S] header is added here and its section returned.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

template <class T>
T round_trip(const T& value) {
  auto read = sc::deserialize<T>(saved_test::bytes_of(value));
  EXPECT_TRUE(read) << read.error().message();
  // After a failed read the default value is returned, so the caller goes on to its own comparison
  // instead of reading an absent result.
  return read ? std::move(read->value) : T{};
}

TEST(BuildingUpgradeRules, ReadsArtForTheGivenSlotsOnly) {
  const IniSection art = section(
      "PowerUp1Anim=GUNA\nPowerUp1DamagedAnim=GUNAD\nPowerUp1LocXX=5\nPowerUp1LocZZ=-3\nPowerUp1YSort=40\n"
      "PowerUp2Anim=0123456789ABCDEFGH\nPowerUp3Anim=NOPE\n");
  BuildingUpgradeRules upgrade;
  // Upgrades=2 limits how many power-up slots are read from the art. The host name is cut from 30
  // to 23 characters.
  upgrade.read_pass(section("PowersUpBuilding=" + std::string(30, 'h') + "\nPowersUpToLevel=2\nUpgrades=2\n"), art);
  EXPECT_EQ(upgrade.host, std::string(23, 'h'));
  EXPECT_EQ(upgrade.level, 2);
  ASSERT_NE(upgrade.art(0), nullptr);
  EXPECT_EQ(upgrade.art(0)->normal(), "GUNA");
  EXPECT_EQ(upgrade.art(0)->damaged_name, "GUNAD");
  // LocYY is absent, so the middle offset stays 0.
  EXPECT_EQ(upgrade.art(0)->location, (std::array<std::int32_t, 3>{5, 0, -3}));
  EXPECT_EQ(upgrade.art(0)->y_sort, 40);
  EXPECT_EQ(upgrade.art(1)->normal(), "0123456789ABCDE");  // 15 bytes
  // The third slot exists but is empty: PowerUp3Anim=NOPE lies beyond the two upgrades. An index
  // past the three slots gives null instead.
  EXPECT_EQ(upgrade.art(2)->normal(), "");
  EXPECT_EQ(upgrade.art(3), nullptr);

  // A later pass with empty names keeps the earlier ones.
  upgrade.read_pass(section("PowersUpBuilding=\n"), section("PowerUp1Anim=\nPowerUp1LocXX=bad\n"));
  EXPECT_EQ(upgrade.host_name(), std::string(23, 'h'));
  EXPECT_EQ(upgrade.art(0)->normal(), "GUNA");
  // Numbers do not share the protection of names: "bad" turns the earlier 5 into 0.
  EXPECT_EQ(upgrade.art(0)->location[0], 0);
  EXPECT_EQ(BuildingUpgradeRules{}.host_name(), std::nullopt);
  EXPECT_EQ(round_trip(upgrade), upgrade);
}

TEST(BuildingLightRules, ThousandthsWithTheRetailRounding) {
  BuildingLightRules light;
  light.read_pass(section("LightVisibility=2048\nLightIntensity=0.05\nLightRedTint=-0.2\nLightBlueTint=1.5\n"));
  EXPECT_EQ(light.visibility_leptons, 2048);
  EXPECT_EQ(light.intensity_units, 50);
  // The values fit adding one half to the thousandths and cutting toward zero: -200 + 0.5 = -199.5
  // becomes -199, while 1500.5 becomes 1500.
  EXPECT_EQ(light.tint_units, (std::array<std::int32_t, 3>{-199, 0, 1500}));
  // Absent keys default to the current thousandths divided in integers.
  light.read_pass(section(""));
  // 50 / 1000 is 0 in integers, so the intensity is lost on a pass without its key. In the same
  // way the tints -199 and 1500 become 0 and 1, and that 1 is stored as 1000 thousandths. The
  // visibility is kept as it was.
  EXPECT_EQ(light.intensity_units, 0);
  EXPECT_EQ(light.tint_units, (std::array<std::int32_t, 3>{0, 0, 1000}));
  EXPECT_EQ(light.visibility_leptons, 2048);
  EXPECT_EQ(round_trip(light), light);
  std::vector<std::uint8_t> bytes = saved_test::bytes_of(light);
  // A record one byte short must be refused, not filled up with defaults.
  bytes.pop_back();
  EXPECT_FALSE(sc::deserialize<BuildingLightRules>(bytes));
}

TEST(SecretLabRules, FirstPresentOverride) {
  rules::secret_lab::SecretLabRules lab;
  EXPECT_EQ(lab.production_override(), std::nullopt);
  lab.overrides[2] = "A,B";
  // The number returned is not the array index: index 2 gives 3, and index 1 below gives 1. The
  // list text comes back unsplit.
  EXPECT_EQ(lab.production_override(), (std::pair<std::uint32_t, std::string_view>(3, "A,B")));
  lab.overrides[1] = "C";
  // With both entries set, the one at the lower index wins.
  EXPECT_EQ(lab.production_override()->first, 1u);
  EXPECT_EQ(round_trip(lab), lab);
}

TEST(PrerequisiteGroup, Tokens) {
  EXPECT_EQ(rules::prerequisite::from_token("power"), PrerequisiteGroup::Power);
  EXPECT_EQ(rules::prerequisite::from_token("Power"), PrerequisiteGroup::Power);
  EXPECT_EQ(rules::prerequisite::from_token("proc"), PrerequisiteGroup::Proc);
  // Letter case is ignored but the whole token must match, so a longer word is rejected.
  EXPECT_EQ(rules::prerequisite::from_token("POWERS"), std::nullopt);
  EXPECT_EQ(rules::prerequisite::from_token(""), std::nullopt);
}

TEST(OnyxInsignia, ImagesAccumulateAndFramesNeedValidNumbers) {
  // A named object keeps the mode set until the end of the test; an unnamed temporary would be
  // gone after this statement.
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  OnyxInsignia insignia;
  EXPECT_EQ(insignia.frames, (std::array<std::int32_t, 3>{-1, -1, -1}));
  auto [unused, reads] = rules::onyx_switch::record([&] {
    insignia.apply_pass(
        section("Insignia=abc\nInsigniaFrame=2\nInsigniaFrame.Elite=5\nInsigniaFrame.Rookie=x\n"
                "Insignia.ShowEnemy=yes\n"));
    return 0;
  });
  EXPECT_FALSE(reads.onyx_only().empty());
  insignia.apply_pass(section("Insignia.Elite=xyz\n"));
  EXPECT_EQ(insignia.images[0], (std::vector<std::string>{"abc.shp"}));
  // The plain Insignia key gives each rank an image, and the later Elite key appends to its list
  // instead of replacing it.
  EXPECT_EQ(insignia.images[2], (std::vector<std::string>{"abc.shp", "xyz.shp"}));
  // InsigniaFrame=2 sets all three ranks, then Elite overrides its own with 5. The invalid Rookie
  // number leaves the 2, and the second pass, without frame keys, changes nothing.
  EXPECT_EQ(insignia.frames, (std::array<std::int32_t, 3>{2, 2, 5}));
  EXPECT_EQ(insignia.show_enemy, true);
  EXPECT_EQ(rules::insignia_type::onyx_insignia_image(std::string(300, 'a')).size(), 255u);
  EXPECT_EQ(round_trip(insignia), insignia);
}

TEST(IceRules, Weight) {
  struct Case {
    double value;
    std::int32_t fixed;
  };
  // Products halfway between integers go to the even one: 0.5 gives 0 and 1.5 gives 2. Results
  // beyond the 32-bit range stop at its ends. 32767.99999 is among them, because the nearest
  // single is 32768, and 32768 times 65536 is one above the maximum. The minimum is spelled as a
  // subtraction since 2147483648 does not fit an int literal.
  for (const Case& c : std::vector<Case>{{0.5, 32768},
                                         {1.0, 65536},
                                         {-1.0, -65536},
                                         {0.0, 0},
                                         {0.3, 19661},  // the single nearest 0.3, times 65536, rounded
                                         {1.0 / 131072, 0},
                                         {3.0 / 131072, 2},
                                         {1e-30, 0},
                                         {40000.0, 2147483647},
                                         {-1e300, -2147483647 - 1},
                                         {32767.99999, 2147483647}}) {
    EXPECT_EQ(rules::ice_rules::weight(c.value), c.fixed) << c.value;
  }
}

}  // namespace
