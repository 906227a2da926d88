// The Onyx records of weapons and projectiles: their keys and defaults, the
// queries over them, and how the weapon and projectile records carry them.

#include "rules/onyx_weapon.h"

#include <gtest/gtest.h>

#include <string>

#include "layered_section.h"
#include "rules/ini_parser.h"
#include "rules/onyx_bullet_type.h"
#include "rules/onyx_switch.h"
#include "rules/projectile_type.h"
#include "rules/weapon_type.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::ini_value::Rgb;
using rules::onyx_bullet_type::BulletTypeExtRules;
using rules::onyx_switch::OnyxWay;
using rules::onyx_switch::ReadKind;
using rules::onyx_weapon::OnyxAbductor;
using rules::onyx_weapon::OnyxIvanBomb;
using rules::onyx_weapon::OnyxWeaponVisuals;
using rules::onyx_weapon::WaveTarget;

// Callers pass only the key lines, each ended by a newline, and the [Gun] header is put in front.
// The section comes back by value because the parsed file is a temporary that ends with the return
// statement. An empty body gives a section without keys, which is how the tests below reach the
// defaults.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[Gun]\n" + std::string(body)).section_or_empty("Gun");
}

// Comparing the 64-bit pattern instead of the number pins the exact encoding, so no floating-point
// tolerance or rounding can hide a difference.
std::uint64_t bits(util::native_x87::NativeF64Bits value) { return value.bits(); }

// Reads an empty section first, so that each default is pinned down, then a section with most keys
// set. The second argument of read says whether the weapon is a magnetic beam.
TEST(OnyxWeaponVisuals, KeysDefaultsAndQueries) {
  const OnyxWeaponVisuals none = OnyxWeaponVisuals::read(section(""), false);
  EXPECT_EQ(none, OnyxWeaponVisuals{});
  EXPECT_EQ(none.beam_duration, 15);
  // The pattern is 40.0: exponent 0x404 stands for 2 to the 5th, and the fraction adds a quarter,
  // so 32 x 1.25.
  EXPECT_EQ(bits(none.beam_amplitude), 0x4044000000000000ull);
  EXPECT_EQ(none.laser_thickness, -1);
  // With neither laser flag there is no wave type at all, which differs from a type numbered 0.
  EXPECT_FALSE(none.laser_wave_type());
  // Without Beam.Color the flag chooses between the two fallback colours: true takes the first,
  // false the second.
  EXPECT_EQ(none.beam_color(true, Rgb{1, 2, 3}, Rgb{4, 5, 6}), (Rgb{1, 2, 3}));
  EXPECT_EQ(none.beam_color(false, Rgb{1, 2, 3}, Rgb{4, 5, 6}), (Rgb{4, 5, 6}));

  // A magnetic beam reverses against vehicles unless the key says otherwise.
  EXPECT_TRUE(OnyxWeaponVisuals::read(section(""), true).wave_reversed_against(WaveTarget::Vehicle));
  // An explicit no has to be told apart from an absent key, since only the absent key falls back
  // to the magnetic beam's own default.
  EXPECT_FALSE(OnyxWeaponVisuals::read(section("Wave.ReverseAgainstVehicles=no\n"), true)
                   .wave_reversed_against(WaveTarget::Vehicle));

  // Bolt.Color1 and the vehicle, aircraft and building wave keys are left out on purpose, so the
  // checks below also show that setting some keys of a group leaves its other members at their
  // defaults.
  const OnyxWeaponVisuals set = OnyxWeaponVisuals::read(
      section("IsDetachedRailgun=yes\nBeam.Duration=30\nBeam.Amplitude=50%\nBeam.Color=10,20,30\n"
              "Wave.IsLaser=yes\nWave.IsBigLaser=yes\nWave.Intensity=1,2,3\nWave.ReverseAgainstInfantry=yes\n"
              "Wave.ReverseAgainstOthers=yes\nBolt.Color2=255,0,255\nBolt.Color3=256,0,0\nLaserThickness=4\n"),
      false);
  EXPECT_TRUE(set.is_detached_railgun);
  EXPECT_EQ(set.beam_duration, 30);
  // A percentage is stored as a fraction: 50% becomes 0.5, whose pattern this is.
  EXPECT_EQ(bits(set.beam_amplitude), 0x3FE0000000000000ull);
  // The same call gave the first fallback above; once Beam.Color is set, neither fallback is used.
  EXPECT_EQ(set.beam_color(true, Rgb{1, 2, 3}, Rgb{4, 5, 6}), (Rgb{10, 20, 30}));
  // Both laser flags give the big laser wave.
  EXPECT_EQ(set.laser_wave_type(), 2);
  EXPECT_EQ(set.wave_intensity, (rules::onyx_weapon::Triple{1, 2, 3}));
  // The array counts from 0 and the keys from 1, so Bolt.Color2 lands in slot 1 and slot 0 stays
  // unset here.
  EXPECT_FALSE(set.bolt_colors[0]);
  EXPECT_EQ(set.bolt_colors[1], (Rgb{255, 0, 255}));
  // A component outside 0 to 255 leaves the colour unset.
  EXPECT_FALSE(set.bolt_colors[2]);
  EXPECT_EQ(set.laser_thickness, 4);
  // Covers the five targets in one pass. This weapon was read as not magnetic, so the vehicle
  // entry is false without a key. The target is printed as a number so that a failure tells which
  // entry broke.
  for (const auto& [target, reversed] : {std::pair{WaveTarget::Vehicle, false}, std::pair{WaveTarget::Aircraft, false},
                                         std::pair{WaveTarget::Building, false}, std::pair{WaveTarget::Infantry, true},
                                         std::pair{WaveTarget::Other, true}}) {
    EXPECT_EQ(set.wave_reversed_against(target), reversed) << static_cast<int>(target);
  }
  // The plain laser flag alone gives type 1, so type 2 above comes from the big laser flag.
  EXPECT_EQ(OnyxWeaponVisuals::read(section("Wave.IsLaser=yes\n"), false).laser_wave_type(), 1);
}

// The six numbers are two groups of three: the first group follows from the wave kind, the second
// is the colour. The checks vary the forced flag, the kind, the house colour and the keys one
// after another.
TEST(OnyxWeaponVisuals, WaveColorData) {
  using Data = std::array<std::int32_t, 6>;
  const OnyxWeaponVisuals plain;
  // Kind 0 is the one that brings a colour of its own, 64,0,96, when no Wave.Color is given; kinds
  // 1 and 2 leave the last three numbers at zero.
  EXPECT_EQ(plain.wave_color_data(false, 0, std::nullopt), (Data{0, 0, 0, 64, 0, 96}));
  EXPECT_EQ(plain.wave_color_data(false, 1, std::nullopt), (Data{0, 256, 256, 0, 0, 0}));
  EXPECT_EQ(plain.wave_color_data(false, 2, std::nullopt), (Data{128, 0, 1024, 0, 0, 0}));
  // The forced third kind wins over the kind given; a kind past 2 reads as 2.
  EXPECT_EQ(plain.wave_color_data(true, 0, std::nullopt), (Data{128, 0, 1024, 0, 0, 0}));
  EXPECT_EQ(plain.wave_color_data(false, 7, std::nullopt), (Data{128, 0, 1024, 0, 0, 0}));
  // Without the house colour flag a given house colour changes nothing.
  EXPECT_EQ(plain.wave_color_data(false, 0, Rgb{9, 9, 9}), (Data{0, 0, 0, 64, 0, 96}));

  const OnyxWeaponVisuals house = OnyxWeaponVisuals::read(section("Wave.IsHouseColor=yes\nWave.Color=1,1,1\n"), false);
  // With the flag set, a given house colour beats Wave.Color. Without one, the next check falls
  // back to the key's 1,1,1 and not to zeros.
  EXPECT_EQ(house.wave_color_data(false, 1, Rgb{200, 100, 50}), (Data{0, 256, 256, 200, 100, 50}));
  EXPECT_EQ(house.wave_color_data(false, 1, std::nullopt), (Data{0, 256, 256, 1, 1, 1}));

  // Six zeros give no wave colour data.
  const OnyxWeaponVisuals dark = OnyxWeaponVisuals::read(section("Wave.Color=0,0,0\n"), false);
  // A black Wave.Color is not the same as an absent one, which gave 64,0,96 above. Kind 0 adds
  // three zeros of its own, so black makes all six zero; kind 1 would still have its two 256s.
  EXPECT_FALSE(dark.wave_color_data(false, 0, std::nullopt));
  // The test for six zeros looks at the final numbers, so a black house colour removes the data
  // just as a black key does.
  EXPECT_FALSE(house.wave_color_data(false, 0, Rgb{0, 0, 0}));
}

TEST(OnyxIvanBomb, KeysImagesAndDetonation) {
  const OnyxIvanBomb none = OnyxIvanBomb::read(section(""));
  EXPECT_EQ(none, OnyxIvanBomb{});
  EXPECT_TRUE(none.destroys_bridges && none.detachable && none.detonate_on_sell);
  EXPECT_TRUE(none.image_names().empty());
  // The first argument says whether the bomb is a death bomb. The other two are the fallbacks for
  // time bombs and death bombs, in that order, so with no keys false picks the second argument and
  // true the third.
  EXPECT_TRUE(none.can_detonate(false, true, false));
  EXPECT_FALSE(none.can_detonate(true, true, false));

  const OnyxIvanBomb set = OnyxIvanBomb::read(
      section("IvanBomb.DeathBomb=yes\nIvanBomb.Detachable=no\nIvanBomb.Damage=300\nIvanBomb.Delay=x\n"
              "IvanBomb.Image=BOMBCURS\nIvanBomb.CanDetonateDeathBomb=yes\nIvanBomb.CanDetonateTimeBomb=no\n"
              "IvanBomb.DetonateOnSell=no\n"));
  EXPECT_TRUE(set.death_bomb);
  EXPECT_FALSE(set.detachable);
  EXPECT_EQ(set.damage, 300);
  // A value that is not a number leaves the delay unset instead of turning it into 0.
  EXPECT_FALSE(set.delay);
  EXPECT_EQ(set.image_names(), std::vector<std::string>{"BOMBCURS.shp"});
  // The keys beat the fallbacks in both directions: the death bomb key says yes against false, and
  // the time bomb key says no against true.
  EXPECT_TRUE(set.can_detonate(true, false, false));
  EXPECT_FALSE(set.can_detonate(false, true, true));
  EXPECT_FALSE(set.detonate_on_sell);

  // One image per rules layer that gives the key, in layer order.
  const OnyxIvanBomb layered = OnyxIvanBomb::read(ini_test::layered("IvanBomb.Image", {"First", "", "Second"}));
  // The empty middle entry adds no name, so three entries give two images.
  EXPECT_EQ(layered.image_names(), (std::vector<std::string>{"First.shp", "Second.shp"}));
}

TEST(OnyxIvanBomb, ImageNamesStopAt255BytesWithoutSplittingACharacter) {
  // 251 bytes plus the four of .shp make exactly 255, the longest name kept whole.
  EXPECT_EQ(rules::onyx_weapon::bomb_image_name(std::string(251, 'a')), std::string(251, 'a') + ".shp");
  // The cut comes after the suffix is added, so a name of 260 bytes loses its suffix along with
  // its last five letters.
  EXPECT_EQ(rules::onyx_weapon::bomb_image_name(std::string(260, 'a')), std::string(255, 'a'));
  // A two-byte character across byte 255 is dropped whole.
  const std::string name = rules::onyx_weapon::bomb_image_name(std::string(254, 'a') + "\xC3\xA9");
  // The character's first byte would be byte 255 and its second byte 256. Cutting at 255 would
  // leave half a character, so the name ends at 254.
  EXPECT_EQ(name, std::string(254, 'a'));
}

TEST(OnyxAbductor, KeysAndDefaults) {
  const OnyxAbductor none = OnyxAbductor::read(section(""));
  EXPECT_EQ(none, OnyxAbductor{});
  // The default is 1.0, the same scale on which 50% reads as 0.5 below.
  EXPECT_EQ(bits(none.abduct_below_percent), 0x3FF0000000000000ull);
  const OnyxAbductor set = OnyxAbductor::read(
      section("Abductor=yes\nAbductor.Temporal=yes\nAbductor.AbductBelowPercent=50%\nAbductor.MaxHealth=400\n"));
  EXPECT_TRUE(set.abductor && set.temporal);
  EXPECT_FALSE(set.change_owner);
  EXPECT_EQ(bits(set.abduct_below_percent), 0x3FE0000000000000ull);
  EXPECT_EQ(set.max_health, 400);
}

TEST(BulletTypeExtRules, KeysAndTheirReadKinds) {
  const IniSection body = IniFile::load_plain(
                              "[Shell]\nBallisticScatter.Min=0.5\nAirburstSpread=2\nSolidLevel=1\nAnimLength=4\n"
                              "SubjectToTrenches=no\nIgnoresFirestorm=yes\nSplits=yes\nAroundTarget=no\nAA=yes\n")
                              .section_or_empty("Shell");
  // The reads made inside the lambda are logged by kind, which lets the test check how a key was
  // read as well as what it gave.
  const auto [ext, reads] = rules::onyx_switch::record([&] { return BulletTypeExtRules::from_section(body); });
  // The scatter distance is stored as a whole number scaled by 256, so 0.5 becomes 128.
  EXPECT_EQ(ext.ballistic_scatter_min, 128);
  EXPECT_FALSE(ext.ballistic_scatter_max);
  EXPECT_EQ(bits(ext.airburst_spread), 0x4000000000000000ull);
  EXPECT_EQ(ext.solid_level, 1);
  EXPECT_EQ(ext.anim_length, 4);
  EXPECT_FALSE(ext.subject_to_trenches);
  // No key in the section concerns retarget_self, so its true is the default.
  EXPECT_TRUE(ext.ignores_firestorm && ext.splits && ext.retarget_self);
  EXPECT_EQ(ext.around_target, false);
  // The kind matters because an Onyx read counts only while the Onyx way is on, as the last test
  // of this file shows with the same Splits key.
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "Shell", "Splits"));
  EXPECT_TRUE(reads.contains(ReadKind::Plain, "Shell", "IgnoresFirestorm"));
  EXPECT_FALSE(reads.contains(ReadKind::Onyx, "Shell", "IgnoresFirestorm"));
  // AA stands in the section, yet this record makes no plain read of it.
  EXPECT_FALSE(reads.contains(ReadKind::Plain, "Shell", "AA"));
  EXPECT_EQ(BulletTypeExtRules::from_section(IniFile{}.section_or_empty("Shell")), BulletTypeExtRules{});
}

TEST(BulletTypeExtRules, FramesAndScatterBounds) {
  BulletTypeExtRules ext;
  // Without an animation length the first argument comes back unchanged, and the other two play no
  // part.
  EXPECT_EQ(ext.rotating_frame(3, 10, 2), 3);
  ext.anim_length = 4;
  // The result is frame x length + (counter / rate) % length. Here 10 / 2 is 5, 5 % 4 is 1, and 3
  // x 4 + 1 gives 13.
  EXPECT_EQ(ext.rotating_frame(3, 10, 2), 13);
  // A rate of 0 must not be divided by; the added step is then 0, which leaves 3 x 4.
  EXPECT_EQ(ext.rotating_frame(3, 10, 0), 12);
  // The lowest 32-bit number divided by -1 does not fit in 32 bits, so a plain division would be
  // undefined. The expected step is again 0.
  EXPECT_EQ(ext.rotating_frame(3, std::numeric_limits<std::int32_t>::min(), -1), 12);
  // Truncation toward zero keeps a negative remainder.
  EXPECT_EQ(ext.rotating_frame(3, -10, 2), 11);

  // With neither key set the upper bound is the given 384. The flag chooses the lower one: 0 when
  // true, half of the upper bound, 192, when false.
  EXPECT_EQ(ext.launch_scatter_bounds(true, 384), std::pair(0, 384));
  EXPECT_EQ(ext.launch_scatter_bounds(false, 384), std::pair(192, 384));
  ext.ballistic_scatter_min = 128;
  ext.ballistic_scatter_max = 512;
  EXPECT_EQ(ext.launch_scatter_bounds(true, 384), std::pair(128, 512));
}

TEST(OnyxWeaponRecords, CarriedByWeaponsAndProjectiles) {
  const IniSection gun = section("IsMagBeam=yes\nAbductor=yes\nIvanBomb.Image=BOMB\n");
  for (bool onyx : {false, true}) {
    // The guard lives for one turn of the loop, so both records below are read under the way it
    // selects.
    OnyxWay way(OnyxWay::mode_of(onyx));
    const auto w = rules::weapon_type::WeaponType::from_ini_section("Gun", gun);
    // The weapon's three records read the same either way; the projectile's Splits further down is
    // what depends on it.
    EXPECT_TRUE(w.onyx_visuals.wave_reversed_against(WaveTarget::Vehicle)) << onyx;
    EXPECT_TRUE(w.onyx_abductor.abductor) << onyx;
    EXPECT_EQ(w.onyx_ivan_bomb.image_names(), std::vector<std::string>{"BOMB.shp"}) << onyx;

    const IniSection shell = IniFile::load_plain("[Shell]\nSplits=yes\n").section_or_empty("Shell");
    const auto p = rules::projectile_type::ProjectileType::from_ini_section("Shell", shell, nullptr);
    EXPECT_EQ(p.onyx_ext.splits, onyx);
  }

  // The processed type references reach the records only the Onyx way.
  rules::native_processing::processed_type::WeaponReadState state;
  // The reference is an optional within an optional: the outer one says whether processing gave an
  // answer, the inner one whether that answer names anything.
  state.onyx_bolt_particle_system = std::optional<std::string>("Sparks");
  // This is an answer of none: the outer optional is filled and the inner one is empty.
  state.onyx_ivan_bomb_warhead = std::optional<std::string>();
  state.onyx_abductor_anim = "Lift";
  rules::weapon_type::WeaponType stock;
  // The last argument is the Onyx way. With false the three references in the state are passed
  // over and the record keeps its unset fields.
  stock.overlay(state, std::nullopt, std::nullopt, false);
  EXPECT_FALSE(stock.onyx_visuals.bolt_particle_system);
  EXPECT_FALSE(stock.onyx_ivan_bomb.warhead);
  EXPECT_FALSE(stock.onyx_abductor.anim);
  rules::weapon_type::WeaponType onyx;
  onyx.overlay(state, std::nullopt, std::nullopt, true);
  EXPECT_EQ(onyx.onyx_visuals.bolt_particle_system, state.onyx_bolt_particle_system);
  // None stays none.
  ASSERT_TRUE(onyx.onyx_ivan_bomb.warhead);
  EXPECT_FALSE(*onyx.onyx_ivan_bomb.warhead);
  EXPECT_EQ(onyx.onyx_abductor.anim, "Lift");
}

}  // namespace
