/*
 * Puts firing situations to get_fire_error and weapon_value, with plain state in FireFacts and
 * everything else answered by a FakeQuery. A case starts from ready_unit, which yields Ok with the
 * default query, and changes just the facts it is about. Cases that break two conditions at once
 * pin the order of the tests, because the first refusal is the answer. Aircraft and buildings have
 * tests of their own, as their facing rules differ from a unit's.
 */
#include "sim/combat/fire_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sim::combat::fire_error;

// Answers as set; counts the range questions.
class FakeQuery final : public FireQuery {
 public:
  // Present by default so that the ready case has a weapon; a case empties the slot with reset(),
  // and secondary starts out empty.
  std::optional<WeaponFacts> primary = WeaponFacts{};
  std::optional<WeaponFacts> secondary;
  bool reach = true;
  std::uint16_t facing = 0;
  bool fighter = false;
  bool high = false;
  std::int32_t ammo_cost = 1;
  int range_asked = 0;

  bool can_infect() override { return false; }
  CellAnswer firer_cell() override { return {}; }
  bool low_flying() override { return false; }
  bool can_capture() override { return false; }
  bool high_flying() override { return high; }
  CellAnswer target_cell() override { return {}; }
  std::uint8_t target_layer() override { return 2; }
  std::uint8_t visual_state() override { return 0; }
  bool deploy_cell_ok() override { return true; }
  std::int32_t naval_selector() override { return -1; }
  std::int32_t available_money() override { return 0; }
  bool locomotor_moving() override { return false; }
  std::int32_t weapon_ammo_cost(std::uint32_t) override { return ammo_cost; }
  bool target_locomotor_moving() override { return false; }
  void retain_target_center_cell() override {}
  bool allied() override { return false; }
  bool sensor() override { return false; }
  bool in_range() override {
    ++range_asked;
    return reach;
  }
  std::optional<WeaponFacts> slot(std::uint32_t index) override {
    // The bunker slot hands back the primary weapon, so a case that uses it gets past the
    // missing-weapon refusal (Cannot) and reaches the check of the target (Illegal).
    if (index == 0 || index == kBunkerAirSlot) return primary;
    if (index == 1) return secondary;
    return std::nullopt;
  }
  std::uint16_t direction() override { return facing; }
  bool firer_high_flying() override { return false; }
  bool tunnel_busy() override { return false; }
  bool action_fires_on_move(std::int32_t) override { return true; }
  bool building_operational() override { return true; }
  bool on_bridge_for_firing() override { return false; }
  bool firer_is_fighter() override { return fighter; }
  std::uint32_t occupant_count() override { return 0; }
};

// A unit facing north at an enemy vehicle straight ahead, ready to fire.
FireFacts ready_unit() {
  // Strength and health are equal, so the target counts as undamaged: a repair weapon is refused
  // unless the case lowers the health. The query's direction is 0 by default, which matches the
  // firer's facing.
  FireFacts f;
  f.kind = FirerKind::Unit;
  f.target.target_kind = FireTargetKind::Unit;
  f.target.target_strength = 300;
  f.target.target_health = 300;
  return f;
}

struct Case {
  std::string name;
  // Runs after the defaults are in place and may edit both the facts and the query's answers.
  std::function<void(FireFacts&, FakeQuery&)> set;
  bool check_range;
  FireError expected;
};

TEST(FireError, TheFirstRefusingTestDecidesInTheRetailOrder) {
  const std::vector<Case> cases = {
      {"ready", [](FireFacts&, FakeQuery&) {}, true, FireError::Ok},
      {"no target, even as a slave",
       [](FireFacts& f, FakeQuery&) {
         f.target.target_kind = FireTargetKind::None;
         f.firer.slave = true;
       },
       true, FireError::Illegal},
      {"EMP hold comes before the target test",
       [](FireFacts& f, FakeQuery&) {
         // Setting 0 is enough to hold the fire, so 0 must not be read as "no hold". The target is
         // removed as well, which alone would give Illegal.
         f.firer.unit_emp_hold = 0;
         f.target.target_kind = FireTargetKind::None;
       },
       true, FireError::Cannot},
      {"launched missiles out, even when deactivated",
       [](FireFacts& f, FakeQuery&) {
         f.firer.spawns = std::pair<std::uint32_t, std::uint32_t>{2, 1};
         f.firer.deactivated = true;
       },
       true, FireError::Busy},
      {"rearming", [](FireFacts& f, FakeQuery&) { f.firer.rearming = true; }, true, FireError::Rearm},
      {"out of range", [](FireFacts&, FakeQuery& q) { q.reach = false; }, true, FireError::OutOfRange},
      {"out of range and not facing: range is the last shared test",
       [](FireFacts&, FakeQuery& q) {
         // A direction of 0x4000 is a quarter turn out of 0x10000. The next case shows that it is
         // refused for facing once range is not checked, so OutOfRange here proves that range is
         // tested first.
         q.reach = false;
         q.facing = 0x4000;
       },
       true, FireError::OutOfRange},
      {"out of range and not facing, range not checked",
       [](FireFacts&, FakeQuery& q) {
         q.reach = false;
         q.facing = 0x4000;
       },
       false, FireError::Facing},
      {"facing within the tolerance of a rotating projectile",
       [](FireFacts&, FakeQuery& q) {
         // With a rot of 5 a direction 4096 off is still accepted, while the next case, with rot
         // left alone, is refused at 2049 already.
         q.primary->rot = 5;
         q.facing = 4096;
       },
       true, FireError::Ok},
      {"facing past the tolerance of a straight projectile", [](FireFacts&, FakeQuery& q) { q.facing = 2049; }, true,
       FireError::Facing},
      {"turret facing decides for a turreted type",
       [](FireFacts& f, FakeQuery& q) {
         // Turret and target direction are both 0x8000 while the body stays at 0, half a turn
         // away. Ok is possible only if the turret's facing is the one compared.
         f.type.turret = true;
         f.firer.turret_facing = 0x8000;
         q.facing = 0x8000;
         f.firer.body_facing = 0;
       },
       true, FireError::Ok},
      {"moving without mobile fire",
       [](FireFacts& f, FakeQuery&) {
         f.firer.has_destination = true;
         f.type.mobile_fire = false;
       },
       true, FireError::Moving},
      {"no ammunition left", [](FireFacts& f, FakeQuery&) { f.firer.ammo = 0; }, true, FireError::NoAmmo},
      {"unlimited ammunition never runs out under Onyx",
       [](FireFacts& f, FakeQuery&) {
         // The shot costs 1 by default and -1 is less than that, so a bare comparison of
         // ammunition with cost would refuse. The value -1 has to be let through before it.
         f.onyx = true;
         f.firer.ammo = -1;
       },
       true, FireError::Ok},
      {"Onyx: ammunition below the shot's cost",
       [](FireFacts& f, FakeQuery& q) {
         // One round is left, so a test for 0 alone would pass; it is the comparison with the cost
         // of 2 that refuses.
         f.onyx = true;
         f.firer.ammo = 1;
         q.ammo_cost = 2;
       },
       true, FireError::NoAmmo},
      {"cloaked firer must decloak", [](FireFacts& f, FakeQuery&) { f.firer.cloak_state = 2; }, true,
       FireError::Cloaked},
      {"hunter-seeker never fires", [](FireFacts& f, FakeQuery&) { f.type.hunter_seeker = true; }, true,
       FireError::OutOfRange},
      {"no weapon in the slot", [](FireFacts&, FakeQuery& q) { q.primary.reset(); }, true, FireError::Cannot},
      {"a bunker's borrowed slot against a target on the ground",
       [](FireFacts& f, FakeQuery&) { f.slot = kBunkerAirSlot; }, true, FireError::Illegal},
      {"repair weapon at a target at full strength", [](FireFacts&, FakeQuery& q) { q.primary->damage = -50; }, true,
       FireError::Illegal},
      {"repair weapon at a damaged vehicle",
       [](FireFacts& f, FakeQuery& q) {
         // Negative damage marks a repair weapon. Health 100 of strength 300 leaves something to
         // repair, unlike the 300 of 300 that ready_unit sets.
         q.primary->damage = -50;
         f.target.target_health = 100;
       },
       true, FireError::Ok},
      {"repair weapon at strength 0 and health 0",
       [](FireFacts& f, FakeQuery& q) {
         // Health equals strength here too, yet the shot is allowed: comparing the two for
         // equality is not enough to call a target undamaged when both are 0.
         q.primary->damage = -50;
         f.target.target_strength = 0;
         f.target.target_health = 0;
       },
       true, FireError::Ok},
      {"the other slot's sonic wave still running",
       [](FireFacts& f, FakeQuery& q) {
         // The sonic weapon sits in the secondary slot and the shot comes from the primary, so a
         // running wave blocks the weapon that did not start it.
         q.secondary = WeaponFacts{};
         q.secondary->is_sonic = true;
         f.firer.wave_active = true;
       },
       true, FireError::Cannot},
      {"armour forbids the warhead",
       [](FireFacts&, FakeQuery& q) {
         q.primary->has_warhead = true;
         q.primary->verses_forbid = true;
       },
       true, FireError::Illegal},
      {"a cell target skips the warhead tests",
       [](FireFacts& f, FakeQuery& q) {
         f.target.target_kind = FireTargetKind::Cell;
         q.primary->verses_forbid = true;
       },
       true, FireError::Ok},
      {"a target in limbo", [](FireFacts& f, FakeQuery&) { f.target.target_in_limbo = true; }, true,
       FireError::Illegal},
  };
  for (const Case& c : cases) {
    // Facts and query are built anew for each case, since set edits them in place and one case
    // must not inherit the edits of another.
    FireFacts f = ready_unit();
    FakeQuery q;
    c.set(f, q);
    EXPECT_EQ(get_fire_error(f, q, c.check_range), c.expected) << c.name;
  }
}

TEST(FireError, AircraftAcceptTargetsFrom2048BelowTo2047AboveTheirFacingAndFightersAny) {
  struct Turn {
    std::int32_t direction;
    bool fighter;
    FireError expected;
  };
  // The firer faces 0.
  for (const Turn t :
       {Turn{-2049, false, FireError::Facing}, Turn{-2048, false, FireError::Ok}, Turn{2047, false, FireError::Ok},
        Turn{2048, false, FireError::Facing}, Turn{0x8000, true, FireError::Ok}}) {
    FireFacts f = ready_unit();
    f.kind = FirerKind::Aircraft;
    FakeQuery q;
    // The cast wraps negative directions: -2048 becomes 63488 and -2049 becomes 63487. The
    // difference to the firer's 0 therefore has to be taken as a signed 16-bit value, and the
    // accepted range is half open, with -2048 inside and 2048 outside.
    q.facing = static_cast<std::uint16_t>(t.direction);
    q.fighter = t.fighter;
    EXPECT_EQ(get_fire_error(f, q, true), t.expected) << t.direction << " fighter " << t.fighter;
  }
}

TEST(FireError, BuildingsTurretedByUpgradesFaceTheTargetExactlyWhenVoxel) {
  for (const bool voxel : {false, true}) {
    FireFacts f = ready_unit();
    f.kind = FirerKind::Building;
    f.firer.upgrade_turret = true;
    f.type.turret_anim_is_voxel = voxel;
    FakeQuery q;
    // One step of 65536 away from the turret's 0. That is enough to refuse a voxel turret, while
    // the other kind still fires.
    q.facing = 1;
    EXPECT_EQ(get_fire_error(f, q, true), voxel ? FireError::Facing : FireError::Ok) << voxel;
    // Refuses both kinds of turret. The voxel one is still one step off, so Illegal instead of
    // Facing shows that the mission is tested before the facing.
    f.firer.mission = 19;
    EXPECT_EQ(get_fire_error(f, q, true), FireError::Illegal) << "selling";
  }
}

TEST(FireError, WeaponValueAveragesBothSlotsWithoutTurretWeapons) {
  FireFacts f = ready_unit();
  FakeQuery q;
  q.primary->damage = 30;
  q.primary->ambient_damage = 5;
  q.secondary = WeaponFacts{};
  q.secondary->damage = -10;
  EXPECT_EQ(weapon_value(f, q), 12);  // (35 - 10) / 2, truncated
  // With a weapon count set, the value is that of the selected slot alone: selection 1 gives the
  // secondary's -10, with no averaging.
  f.type.weapon_count = 2;
  f.firer.turret_selection = 1;
  EXPECT_EQ(weapon_value(f, q), -10);
  // An empty slot adds nothing, so without any weapon the average is 0 and not an error.
  q.primary.reset();
  q.secondary.reset();
  f.type.weapon_count = 0;
  EXPECT_EQ(weapon_value(f, q), 0);
}

}  // namespace
