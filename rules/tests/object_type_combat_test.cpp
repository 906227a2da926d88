// The combat, turret, ammunition and immunity keys of object types.

#include <gtest/gtest.h>

#include <string>

#include "object_type_sections.h"
#include "rules/object_type.h"
#include "rules/onyx_switch.h"

namespace {

using namespace object_type_test;
using namespace rules::object_type;

// Each row gives a key, the value expected without it, a text, the value expected from that text,
// and a getter. A category at the end replaces the default one, for keys whose handling depends on
// it.
TEST(ObjectTypeCombat, KeysReadIntoTheirFields) {
  using C = ObjectCategory;
  // Fractions are compared by their single precision bits, so 0x3F800000 is 1.0 and 0x3DCCCCCD is
  // 0.1, which leaves no room for rounding. Each pivot point row checks one component, a different
  // one per key. Category rows show that infantry ignores BurstDelay1 and keeps -1, that buildings
  // start out immune to psionics, and that Ivan needs the infantry category.
  expect_keys({
      {"BurstDelay0", -1, "4", 4, [](const ObjectType& t) { return t.combat.burst_delay[0]; }},
      {"BurstDelay3", -1, "7", 7, [](const ObjectType& t) { return t.combat.burst_delay[3]; }},
      {"BurstDelay1", -1, "4", -1, [](const ObjectType& t) { return t.combat.burst_delay[1]; }, C::Infantry},
      {"Sight", 0, "6", 6, [](const ObjectType& t) { return t.combat.sight; }},
      {"ManualReload", 0, "yes", 1, [](const ObjectType& t) { return t.combat.manual_reload; }},
      {"TurretSpins", 0, "yes", 1, [](const ObjectType& t) { return t.combat.turret_spins; }},
      {"TiltCrashJumpjet", 0, "yes", 1, [](const ObjectType& t) { return t.combat.tilt_crash_jumpjet; }},
      {"Turret", 0, "yes", 1, [](const ObjectType& t) { return t.combat.turret; }},
      {"ROT", 0, "5", 5, [](const ObjectType& t) { return t.combat.rot; }},
      {"TurretAnimIsVoxel", 0, "yes", 1, [](const ObjectType& t) { return t.combat.turret_anim_is_voxel; }},
      {"TurretAnimX", 0, "-3", -3, [](const ObjectType& t) { return t.combat.turret_anim_x; }},
      {"TurretAnimY", 0, "8", 8, [](const ObjectType& t) { return t.combat.turret_anim_y; }},
      {"TurretAnimZAdjust", 0, "-20", -20, [](const ObjectType& t) { return t.combat.turret_anim_z_adjust; }},
      {"TurretAnimYSort", 0, "11", 11, [](const ObjectType& t) { return t.combat.turret_anim_y_sort; }},
      {"BarrelAnimIsVoxel", 0, "yes", 1, [](const ObjectType& t) { return t.combat.barrel_anim_is_voxel; }},
      {"VoxelBarrelOffsetToPitchPivotPoint", 0, "1,2,3", 2,
       [](const ObjectType& t) { return t.combat.voxel_barrel_offset_to_pitch_pivot_point[1]; }},
      {"VoxelBarrelOffsetToRotatePivotPoint", 0, "1,2,-3", -3,
       [](const ObjectType& t) { return t.combat.voxel_barrel_offset_to_rotate_pivot_point[2]; }},
      {"VoxelBarrelOffsetToBuildingPivotPoint", 0, "9,2,3", 9,
       [](const ObjectType& t) { return t.combat.voxel_barrel_offset_to_building_pivot_point[0]; }},
      {"OpportunityFire", 0, "yes", 1, [](const ObjectType& t) { return t.combat.opportunity_fire; }},
      {"CanRetaliate", 1, "no", 0, [](const ObjectType& t) { return t.combat.can_retaliate; }},
      {"ImmuneToAbduction", 0, "yes", 1, [](const ObjectType& t) { return t.combat.immune_to_abduction; }},
      {"Passengers.BySize", 1, "no", 0, [](const ObjectType& t) { return t.combat.passengers_by_size; }},
      {"Saboteur", 0, "yes", 1, [](const ObjectType& t) { return t.combat.saboteur; }},
      {"CanApproachTarget", 1, "no", 0, [](const ObjectType& t) { return t.combat.can_approach_target; }},
      {"CanRecalcApproachTarget", 1, "no", 0, [](const ObjectType& t) { return t.combat.can_recalc_approach_target; }},
      {"CanPassiveAquire", 1, "no", 0, [](const ObjectType& t) { return t.combat.can_passive_aquire; }},
      {"SprayAttack", 0, "yes", 1, [](const ObjectType& t) { return t.combat.spray_attack; }},
      {"DistributedFire", 0, "yes", 1, [](const ObjectType& t) { return t.combat.distributed_fire; }},
      {"Explodes", 0, "yes", 1, [](const ObjectType& t) { return t.combat.explodes; }},
      {"SelfHealing", 0, "yes", 1, [](const ObjectType& t) { return t.combat.self_healing; }},
      {"DeathWeaponDamageModifier", 0x3F800000, "0.1", 0x3DCCCCCD,
       [](const ObjectType& t) { return t.combat.death_weapon_damage_modifier.bits(); }},
      {"Ammo", -1, "3", 3, [](const ObjectType& t) { return t.combat.ammo; }},
      {"InitialAmmo", -1, "2", 2, [](const ObjectType& t) { return t.combat.initial_ammo; }},
      {"Reload", 0, "90", 90, [](const ObjectType& t) { return t.combat.reload; }},
      {"EmptyReload", -1, "40", 40, [](const ObjectType& t) { return t.combat.empty_reload; }},
      {"ReloadIncrement", 0, "10", 10, [](const ObjectType& t) { return t.combat.reload_increment; }},
      {"DamageReducesReadiness", 0, "yes", 1, [](const ObjectType& t) { return t.combat.damage_reduces_readiness; }},
      {"ReadinessReductionMultiplier", 0, "0.3", 0x3E99999A,
       [](const ObjectType& t) { return t.combat.readiness_reduction_multiplier.bits(); }},
      {"SpawnRegenRate", 0, "30", 30, [](const ObjectType& t) { return t.combat.spawn_regen_rate; }},
      {"SpawnReloadRate", 0, "20", 20, [](const ObjectType& t) { return t.combat.spawn_reload_rate; }},
      {"MissileSpawn", 0, "yes", 1, [](const ObjectType& t) { return t.combat.missile_spawn; }},
      {"SlaveRegenRate", 0, "30", 30, [](const ObjectType& t) { return t.combat.slave_regen_rate; }},
      {"SlaveReloadRate", 0, "20", 20, [](const ObjectType& t) { return t.combat.slave_reload_rate; }},
      {"Slaved", 0, "yes", 1, [](const ObjectType& t) { return t.combat.slaved; }},
      {"Fearless", 0, "yes", 1, [](const ObjectType& t) { return t.combat.fearless; }},
      {"Fraidycat", 0, "yes", 1, [](const ObjectType& t) { return t.combat.fraidycat; }},
      {"HarvestRate", 1, "4", 4, [](const ObjectType& t) { return t.combat.harvest_rate; }},
      {"ResourceGatherer", 0, "yes", 1, [](const ObjectType& t) { return t.combat.resource_gatherer; }},
      {"ResourceDestination", 0, "yes", 1, [](const ObjectType& t) { return t.combat.resource_destination; }},
      {"OrePurifier", 0, "yes", 1, [](const ObjectType& t) { return t.combat.ore_purifier; }},
      {"ImmuneToRadiation", 0, "yes", 1, [](const ObjectType& t) { return t.combat.immune_to_radiation; }},
      {"DamageSelf", 0, "yes", 1, [](const ObjectType& t) { return t.combat.damage_self; }},
      {"Immune", 0, "yes", 1, [](const ObjectType& t) { return t.combat.immune; }},
      {"TypeImmune", 0, "yes", 1, [](const ObjectType& t) { return t.combat.type_immune; }},
      {"ImmuneToPsionics", 0, "yes", 1, [](const ObjectType& t) { return t.combat.immune_to_psionics; }},
      {"ImmuneToPsionics", 1, "no", 0, [](const ObjectType& t) { return t.combat.immune_to_psionics; }, C::Building},
      {"Warpable", 1, "no", 0, [](const ObjectType& t) { return t.combat.warpable; }},
      {"Bombable", 1, "no", 0, [](const ObjectType& t) { return t.combat.bombable; }},
      {"BombSight", 0, "7", 7, [](const ObjectType& t) { return t.combat.bomb_sight; }},
      {"MindControlRingOffset", 140, "90", 90, [](const ObjectType& t) { return t.combat.mind_control_ring_offset; }},
      {"ImmuneToPsionicWeapons", 1, "no", 0, [](const ObjectType& t) { return t.combat.immune_to_psionic_weapons; },
       C::Building},
      {"ImmuneToPoison", 0, "yes", 1, [](const ObjectType& t) { return t.combat.immune_to_poison; }},
      {"PoweredUnit", 0, "yes", 1, [](const ObjectType& t) { return t.combat.powered_unit; }},
      {"Ivan", 0, "yes", 1, [](const ObjectType& t) { return t.combat.ivan; }, C::Infantry},
      {"Ivan", 0, "yes", 0, [](const ObjectType& t) { return t.combat.ivan; }},
  });
}

// Both ranges are stored as the value times 65536, so 5 becomes 327680 and 0.5 becomes 32768.
// Other negative numbers scale normally, as -2 does, but -1 gives 0.
TEST(ObjectTypeCombat, RangesArePresentOnlyWithTheirKeys) {
  struct Case {
    std::string_view value;
    // Optional, because a key that yields 0 must stay distinct from a missing one: far gives a
    // present 0, while an empty value gives nothing.
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      // 1e39 reads as infinity, which the x87 conversion turns into 0.
      {"5", 327680}, {"0.5", 32768}, {"-2", -131072}, {"-1", 0}, {"far", 0}, {"1e39", 0}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Both keys receive the same text, since they are expected to follow the same conversion.
    const ObjectType type = read("GuardRange=" + std::string(c.value) + "\nAirRangeBonus=" + std::string(c.value));
    EXPECT_EQ(type.combat.guard_range, c.expected) << c.value;
    EXPECT_EQ(type.combat.air_range_bonus, c.expected) << c.value;
  }
  const ObjectType absent = read("");
  // On an optional this tests presence, not value, so a range that was present but zero would fail
  // here.
  EXPECT_FALSE(absent.combat.guard_range);
  EXPECT_FALSE(absent.combat.air_range_bonus);
}

// The damaged animation falls back to the normal one when it has no key of its own. The fallback
// does not work in reverse: a damaged name alone leaves the normal animation absent.
TEST(ObjectTypeCombat, TurretAnimationsAreUpperCased) {
  struct Case {
    std::string body;
    std::optional<std::string> anim, damaged;
  };
  // Names are cut to 15 characters, so the twenty letters of the fourth row end at O, and the
  // damaged name inherits the cut form. A value of only blanks counts as no name.
  const std::vector<Case> cases = {
      {"TurretAnim=mgtr\n", "MGTR", "MGTR"},
      {"TurretAnim=mgtr\nTurretAnimDamaged=mgtrd\n", "MGTR", "MGTRD"},
      {"TurretAnimDamaged=mgtrd\n", std::nullopt, "MGTRD"},
      {"TurretAnim=abcdefghijklmnopqrst\n", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
      {"TurretAnim=  \n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const ObjectType type = read(c.body);
    EXPECT_EQ(type.combat.turret_anim, c.anim) << c.body;
    EXPECT_EQ(type.combat.turret_anim_damaged, c.damaged) << c.body;
  }
}

// The same number is fed to three keys. The two counts are capped at 128 but keep negative values,
// while the facing is limited at both ends.
TEST(ObjectTypeCombat, ClampsOfAssembly) {
  struct Case {
    std::int32_t value;
    std::int32_t count;
    // The facing is the value held to 0 through 7 and then multiplied by 32: 4 gives 128, 9 is
    // held to 7 and gives 224, and -2 gives 0. The upper limit also keeps the result within a
    // byte, as 8 times 32 would be 256.
    std::uint8_t facing;
  };
  const Case cases[] = {{500, 128, 224}, {-2, -2, 0}, {128, 128, 224}, {1, 1, 32},
                        {4, 4, 128},     {9, 9, 224}, {-3, -3, 0}};
  for (const Case& c : cases) {
    const std::string v = std::to_string(c.value);
    const ObjectType type = read("SpawnsNumber=" + v + "\nSlavesNumber=" + v + "\nDeployFacing=" + v + "\n");
    EXPECT_EQ(type.combat.spawns_number, c.count) << v;
    EXPECT_EQ(type.combat.slaves_number, c.count) << v;
    EXPECT_EQ(type.combat.deploy_facing, c.facing) << v;
  }
  // Without the key the facing is 128, the same as DeployFacing=4, and not the 0 that a zero value
  // would give.
  EXPECT_EQ(read("").combat.deploy_facing, 128);
}

// The same body is read twice, first without and then with the Onyx flag. Without it the keys are
// ignored even though the section contains them, so any change shows the effect of the flag alone.
TEST(ObjectTypeCombat, OnyxGuardedKeysNeedTheOnyxFlag) {
  const std::string body = "NoManualFire=yes\nIgnoresFirestorm=yes\nKeepAlive=no\n";
  const ObjectType stock = read(body);
  EXPECT_FALSE(stock.combat.no_manual_fire);
  EXPECT_FALSE(stock.combat.ignores_firestorm);
  EXPECT_FALSE(stock.combat.keep_alive);
  const ObjectType onyx = read(body, ObjectCategory::Vehicle, true);
  EXPECT_TRUE(onyx.combat.no_manual_fire);
  EXPECT_TRUE(onyx.combat.ignores_firestorm);
  EXPECT_EQ(onyx.combat.keep_alive, false);
  // A word that is neither yes nor no does not switch KeepAlive on, even with the Onyx flag set.
  EXPECT_FALSE(read("KeepAlive=maybe\n", ObjectCategory::Vehicle, true).combat.keep_alive);
}

// Only the first token that is not empty counts, after trimming and without regard to case, so
// strong,normal gives Strong and ,,normal gives Normal.
TEST(ObjectTypeCombat, VhpScanTakesTheFirstToken) {
  struct Case {
    // Layers run from earliest to latest. A later unknown word such as often keeps the Strong set
    // before it, but a later none is a recognised value and resets the scan to None.
    std::vector<std::string> layers;
    VhpScan expected;
  };
  const std::vector<Case> cases = {
      {{"strong,normal"}, VhpScan::Strong}, {{"Normal"}, VhpScan::Normal}, {{" strong "}, VhpScan::Strong},
      {{",,normal"}, VhpScan::Normal},      {{"often"}, VhpScan::None},    {{"Strong", "often"}, VhpScan::Strong},
      {{"Strong", "none"}, VhpScan::None},
  };
  for (const Case& c : cases) {
    // A new projection for each case keeps the layers of one row from leaking into the next.
    rules::ini_parser::IniFile projection;
    for (const std::string& value : c.layers) {
      // The order of merging decides the outcome, because each merge lays its value over the ones
      // already there.
      projection.merge_rules_projection(rules::ini_parser::IniFile::load_plain("[Thing]\nVHPScan=" + value + "\n"));
    }
    // The mode is set by hand because this test calls from_ini_section directly; the read helper
    // takes a single body and could not express several layers. It has to be declared before the
    // type is built.
    rules::onyx_switch::OnyxWay way(rules::onyx_switch::kStockWay);
    const ObjectType type =
        ObjectType::from_ini_section("Thing", projection.section_or_empty("Thing"), ObjectCategory::Vehicle);
    EXPECT_EQ(type.combat.vhp_scan, c.expected) << c.layers.back();
  }
}

// The key is written as yes or no but stored as a name: yes gives the section name with WO
// appended, so Thing becomes ThingWO. Both no and a missing key leave the name absent, so callers
// cannot tell those two apart.
TEST(ObjectTypeCombat, NoSpawnAltNamesTheAlternateModel) {
  EXPECT_EQ(read("NoSpawnAlt=yes\n").combat.no_spawn_alt, "ThingWO");
  EXPECT_FALSE(read("NoSpawnAlt=no\n").combat.no_spawn_alt);
  EXPECT_FALSE(read("").combat.no_spawn_alt);
}

}  // namespace
