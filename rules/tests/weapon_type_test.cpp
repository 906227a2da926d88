// Weapon types: the section's keys with their defaults and quirks, the
// extension reads and the overlay of the processed read state.

#include "rules/weapon_type.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_value::Rgb;
using rules::onyx_switch::OnyxWay;
using rules::onyx_switch::ReadKind;
using rules::weapon_type::WeaponType;

// Builds weapon types from small [Gun] bodies and checks the fields that come out, from plain
// defaults through odd numbers to keys that count only the Onyx way. Most tests go through read,
// which sets the way and then parses. The last two look at the steps around parsing: which
// extension each key read is recorded under, and how overlay lays a processed read state over a
// weapon that was already parsed.
rules::ini_parser::IniSection section(std::string_view body) {
  return IniFile::load_plain("[Gun]\n" + std::string(body)).section_or_empty("Gun");
}

WeaponType read(std::string_view body, bool onyx = false) {
  // from_ini_section is not told the way, so this object must exist before the call and live until
  // it returns.
  OnyxWay way(OnyxWay::mode_of(onyx));
  return WeaponType::from_ini_section("Gun", section(body));
}

TEST(WeaponType, EmptySectionGivesRetailDefaults) {
  const WeaponType w = read("");
  EXPECT_EQ(w.name, "Gun");
  EXPECT_EQ(w.rof, 0);
  EXPECT_EQ(w.burst, 1);
  EXPECT_EQ(w.ammo_cost(), 1);
  // This default is already in the stored unit; it is not multiplied by 256 as a value from the
  // section is.
  EXPECT_EQ(w.projectile_range, 100000);
  EXPECT_EQ(w.laser_duration, 10);
  EXPECT_EQ(w.minimum_range, 0);
  EXPECT_FALSE(w.rad_type);
  EXPECT_FALSE(w.apply_damage);
  EXPECT_EQ(w.report_count(), 0u);
  // These four flags start out true, so a section has to say no to switch them off. The flags on
  // the next line start out false.
  EXPECT_TRUE(w.fire_while_moving && w.fire_in_transport && w.decloak_to_fire && w.reveal_on_fire);
  EXPECT_FALSE(w.is_laser || w.is_sonic || w.suicide || w.is_mag_beam || w.dont_need_money);
  EXPECT_EQ(w.laser_inner_color, (Rgb{0, 0, 0}));
  EXPECT_EQ(w.onyx_cursors.attack, 20);
  EXPECT_EQ(w.onyx_cursors.attack_out_of_range, 21);
  EXPECT_EQ(w.damage, 0);
  EXPECT_FALSE(w.projectile || w.warhead);
  EXPECT_TRUE(w.anim.empty());
}

TEST(WeaponType, SectionSettingSomeKeys) {
  const WeaponType w = read(
      "ROF=50\nBurst=2\nIsLaser=yes\nLaserInnerColor=255,10,0\nProjectileRange=2.5\nFireWhileMoving=no\n"
      "RadType=Hot\nNoMoneyNoTalk=7\nDontNeedMoney=yes\nIsMagBeam=yes\n");
  EXPECT_EQ(w.rof, 50);
  EXPECT_EQ(w.burst, 2);
  EXPECT_TRUE(w.is_laser);
  EXPECT_EQ(w.laser_inner_color, (Rgb{255, 10, 0}));
  EXPECT_EQ(w.laser_outer_color, (Rgb{0, 0, 0}));
  // Ranges are written in cells and stored in 256ths: 2.5 * 256 = 640.
  EXPECT_EQ(w.projectile_range, 640);
  EXPECT_FALSE(w.fire_while_moving);
  EXPECT_TRUE(w.fire_in_transport);
  EXPECT_EQ(w.rad_type, "Hot");
  EXPECT_EQ(w.no_money_no_talk, 7);
  EXPECT_TRUE(w.dont_need_money);
  EXPECT_TRUE(w.is_mag_beam);
}

TEST(WeaponType, ReportListDropsEmptyPieces) {
  // The positions count only the pieces that survive, so BangA is item 0 although two empty pieces
  // stand before it. An index past the end gives an empty result.
  const WeaponType w = read("Report=,,BangA,,BangB,\n");
  ASSERT_EQ(w.report_count(), 2u);
  EXPECT_EQ(w.report_item(0), "BangA");
  EXPECT_EQ(w.report_item(1), "BangB");
  EXPECT_FALSE(w.report_item(2));
  EXPECT_FALSE(w.report_item(1000));
}

TEST(WeaponType, NumberQuirks) {
  struct Case {
    std::string_view body;
    std::int32_t laser_duration;
    std::int32_t minimum_range;
  };
  // The laser duration keeps only the low byte, read as signed: 200 - 256 = -56 and 300 - 256 =
  // 44. The minimum range is scaled by 256, so 1.5 gives 384, while a negative number or nan ends
  // up as 0.
  for (const Case& c : {Case{"LaserDuration=200\n", -56, 0}, Case{"LaserDuration=300\n", 44, 0},
                        Case{"LaserDuration=10\nMinimumRange=1.5\n", 10, 384}, Case{"MinimumRange=-1\n", 10, 0},
                        Case{"MinimumRange=nan\n", 10, 0}}) {
    const WeaponType w = read(c.body);
    EXPECT_EQ(w.laser_duration, c.laser_duration) << c.body;
    EXPECT_EQ(w.minimum_range, c.minimum_range) << c.body;
  }
}

TEST(WeaponType, UnreadableValuesKeepDefaults) {
  // Each value fails in its own way: an unknown word, an empty value, a colour with two of its
  // three numbers, and a word where a number belongs. The colour is not filled in part, so 1,2
  // leaves it at 0,0,0.
  const WeaponType w = read("FireWhileMoving=maybe\nIsLaser=\nLaserOuterColor=1,2\nProjectileRange=far\n");
  EXPECT_TRUE(w.fire_while_moving);
  EXPECT_FALSE(w.is_laser);
  EXPECT_EQ(w.laser_outer_color, (Rgb{0, 0, 0}));
  EXPECT_EQ(w.projectile_range, 100000);
}

TEST(WeaponType, AmmoAndApplyDamageOnlyTheOnyxWay) {
  struct Case {
    std::string_view body;
    bool onyx;
    std::int32_t ammo;
    std::optional<bool> apply_damage;
    bool zeroed;
  };
  // Without the Onyx way both keys are ignored: ammo stays 1, apply_damage stays unset, and sonic
  // or fire particle weapons have their damage zeroed. With it, a given ApplyDamage decides alone:
  // yes keeps the damage of a sonic weapon, and no zeroes that of an ordinary one. When the key is
  // absent, IsSonic decides again.
  for (const Case& c : {
           Case{"Ammo=3\nApplyDamage=no\nIsSonic=yes\n", false, 1, std::nullopt, true},
           Case{"Ammo=3\nApplyDamage=no\n", false, 1, std::nullopt, false},
           Case{"UseFireParticles=yes\n", false, 1, std::nullopt, true},
           Case{"Ammo=3\nApplyDamage=yes\nIsSonic=yes\n", true, 3, true, false},
           Case{"ApplyDamage=no\n", true, 1, false, true},
           Case{"IsSonic=yes\n", true, 1, std::nullopt, true},
       }) {
    const WeaponType w = read(c.body, c.onyx);
    EXPECT_EQ(w.ammo_cost(), c.ammo) << c.body << c.onyx;
    EXPECT_EQ(w.apply_damage, c.apply_damage) << c.body << c.onyx;
    EXPECT_EQ(w.fire_damage_zeroed(), c.zeroed) << c.body << c.onyx;
  }
}

TEST(WeaponType, ExtensionKeysAreRecordedAsTheirExtensions) {
  const auto body = section("RadType=Hot\nProjectileRange=3\nNoMoneyNoTalk=1\nDontNeedMoney=yes\nROF=5\n");
  OnyxWay way(OnyxWay::mode_of(false));
  // The reads are recorded with the Onyx way off, which shows that the label belongs to the key
  // and not to the mode. ProjectileRange still takes effect here: 3 * 256 = 768.
  const auto [weapon, reads] = rules::onyx_switch::record([&] { return WeaponType::from_ini_section("Gun", body); });
  EXPECT_TRUE(reads.contains(ReadKind::Helios, "Gun", "RadType"));
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "Gun", "ProjectileRange"));
  EXPECT_TRUE(reads.contains(ReadKind::Zavido, "Gun", "NoMoneyNoTalk"));
  EXPECT_TRUE(reads.contains(ReadKind::Zavido, "Gun", "DontNeedMoney"));
  EXPECT_TRUE(reads.contains(ReadKind::Plain, "Gun", "ROF"));
  EXPECT_FALSE(reads.contains(ReadKind::Onyx, "Gun", "ROF"));
  EXPECT_EQ(weapon.projectile_range, 768);
}

TEST(WeaponType, OverlayCopiesSetNamesAndTheCursorsOnlyTheOnyxWay) {
  rules::native_processing::processed_type::WeaponReadState state;
  state.damage = 90;
  state.range_leptons = 1280;
  state.speed = 40;
  state.anim = {"Flash1", "Flash2"};
  state.occupant_anim = "Muzzle";
  state.onyx_cursors = {7, 8};

  WeaponType stock = read("");
  // The state leaves assault_anim empty, so this value shows that an empty name does not wipe one
  // the weapon already has.
  stock.assault_anim = "Kept";
  // The projectile and warhead names come as separate arguments, and a missing one leaves its
  // field unset here. The last argument is false, so the cursors 7 and 8 in the state are passed
  // over and attack stays 20.
  stock.overlay(state, "Shell", std::nullopt, false);
  EXPECT_EQ(stock.damage, 90);
  EXPECT_EQ(stock.range_leptons, 1280);
  EXPECT_EQ(stock.speed, 40);
  EXPECT_EQ(stock.projectile, "Shell");
  EXPECT_FALSE(stock.warhead);
  EXPECT_EQ(stock.anim, state.anim);
  EXPECT_EQ(stock.occupant_anim, "Muzzle");
  EXPECT_EQ(stock.assault_anim, "Kept");
  EXPECT_FALSE(stock.attached_particle_system);
  EXPECT_EQ(stock.onyx_cursors.attack, 20);

  // This weapon is parsed without the Onyx way as well; the flag given to overlay is what lets the
  // cursors through.
  WeaponType onyx = read("");
  onyx.overlay(state, std::nullopt, "HE", true);
  EXPECT_EQ(onyx.warhead, "HE");
  EXPECT_EQ(onyx.onyx_cursors.attack, 7);
  EXPECT_EQ(onyx.onyx_cursors.attack_out_of_range, 8);
}

}  // namespace
