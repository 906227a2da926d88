// The [CombatDamage] defaults: every default, conversions, limits and the
// extension gates.

#include "rules/combat_damage.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace {

using rules::combat_damage::CombatDamageDefaults;
using rules::ini_parser::IniFile;
using rules::onyx_switch::OnyxWay;

// Callers give just the key lines; the section header is added here.
CombatDamageDefaults read(std::string_view body) {
  const IniFile ini = IniFile::from_str("[CombatDamage]\n" + std::string(body)).value();
  return CombatDamageDefaults::from_ini_section(ini.section_or_empty("CombatDamage"));
}

TEST(CombatDamageDefaults, EmptySectionGivesEveryDefault) {
  const OnyxWay way(OnyxWay::mode_of(false));
  const CombatDamageDefaults d = CombatDamageDefaults::from_ini_section(rules::ini_parser::IniSection::empty());
  // The reader and a default-constructed object must agree, so a default changed in one place
  // alone fails here.
  EXPECT_EQ(d, CombatDamageDefaults{});
  EXPECT_EQ(d.max_damage, 1000);
  EXPECT_EQ(d.deform_lowest_level, -4);
  EXPECT_EQ(d.ballistic_scatter, 256);
  EXPECT_EQ(d.crush, 384);
  // Compared by bit pattern to catch any rounding difference; 0x3F800000 is 1.0 in single
  // precision.
  EXPECT_EQ(d.falling_damage_multiplier.bits(), 0x3F800000u);
  EXPECT_EQ(d.ammo_crate_damage, 100);
  EXPECT_EQ(d.tiberium_explosion_damage, 100);
  EXPECT_TRUE(d.auto_death_allow_limboed);
  EXPECT_TRUE(d.current_strength_damage);
  EXPECT_TRUE(d.splash_list.empty());
  EXPECT_FALSE(d.flame_damage());
  EXPECT_FALSE(d.flame_damage2());
}

TEST(CombatDamageDefaults, RangesLimitsAndPercentFloats) {
  const OnyxWay way(OnyxWay::mode_of(false));
  // The level is limited to the range of a signed byte, -128 to 127, instead of wrapping round.
  EXPECT_EQ(read("DeformLowestLevel=-300\n").deform_lowest_level, -128);
  EXPECT_EQ(read("DeformLowestLevel=300\n").deform_lowest_level, 127);
  // Distances are scaled by 256: 1.5 gives 384 and 0.5 gives 128.
  EXPECT_EQ(read("BallisticScatter=1.5\n").ballistic_scatter, 384);
  EXPECT_EQ(read("Crush=0.5\n").crush, 128);
  // -1 gives 256 and not the scaled -256, while text that is no number gives 0.
  EXPECT_EQ(read("FireSupress=-1\n").fire_supress, 256);
  EXPECT_EQ(read("FireSupress=x\n").fire_supress, 0);
  // 10% comes out one step below the single nearest to 0.1, which is 0x3DCCCCCD, so the exact bits
  // are pinned.
  EXPECT_EQ(read("FallingDamageMultiplier=10%\n").falling_damage_multiplier.bits(), 0x3DCCCCCCu);
  EXPECT_EQ(read("FallingDamageMultiplier=2\n").falling_damage_multiplier.bits(), 0x40000000u);
  const CombatDamageDefaults d =
      read("MaxDamage=5\nIvanTimedDelay=9\nTerrainDeformation=yes\nCanDetonateDeathBomb=t\n");
  EXPECT_EQ(d.max_damage, 5);
  EXPECT_EQ(d.ivan_timed_delay, 9);
  EXPECT_TRUE(d.terrain_deformation);
  // A lone "t" is enough to count as true.
  EXPECT_TRUE(d.can_detonate_death_bomb);
}

TEST(CombatDamageDefaults, TiberiumExplosiveIsReadOnlyTheOnyxWay) {
  {
    // The inner block ends the life of this mode object before the next one is made.
    const OnyxWay way(OnyxWay::mode_of(false));
    auto [d, reads] = rules::onyx_switch::record([] { return read("TiberiumExplosive=yes\n"); });
    EXPECT_FALSE(d.tiberium_explosive);
    // With the mode off the key is not even recorded as read, so the gate comes before the lookup
    // and the value is not merely dropped afterwards.
    EXPECT_TRUE(reads.empty());
  }
  const OnyxWay way(OnyxWay::mode_of(true));
  auto [d, reads] = rules::onyx_switch::record([] { return read("TiberiumExplosive=yes\n"); });
  EXPECT_TRUE(d.tiberium_explosive);
  EXPECT_EQ(reads.keys(rules::onyx_switch::ReadKind::Onyx),
            (rules::onyx_switch::KeyPairs{{"CombatDamage", "TiberiumExplosive"}}));
}

TEST(CombatDamageDefaults, AutoDeathKeysAreHeliosReads) {
  const OnyxWay way(OnyxWay::mode_of(false));
  auto [d, reads] = rules::onyx_switch::record([] { return read("AutoDeath.AllowLimboed=no\n"); });
  // The default is true, so false proves that the key was read although the Onyx mode is off.
  EXPECT_FALSE(d.auto_death_allow_limboed);
  // The read is filed under Helios, apart from the Onyx reads, and names the section along with
  // the key.
  EXPECT_EQ(reads.keys(rules::onyx_switch::ReadKind::Helios),
            (rules::onyx_switch::KeyPairs{{"CombatDamage", "AutoDeath.AllowLimboed"}}));
}

}  // namespace
