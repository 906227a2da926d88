/*
 * Checks how an attacker picks between its primary and secondary weapon, and how a weapon index
 * becomes a weapon with its warhead. The Arsenal supplies a small rule set whose weapons and
 * warheads refer to one another by name, and a type that starts with a primary only; a test names
 * the secondary when it wants one. Lookup takes two steps: rank and index give the type's record,
 * then the record's name is resolved in the rule set.
 */
#include "sim/game_entity/combat/combat_weapon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/combat/veterancy.h"

namespace {

namespace cw = sim::combat::combat_weapon;
using util::native_x87::NativeF64Bits;

constexpr std::uint64_t kZero = 0;
// Only the sign bit is set. It equals zero in a floating-point comparison but not bit by bit, so a
// factor tested by its bits would slip through.
constexpr std::uint64_t kMinusZero = std::uint64_t{1} << 63;

// A rule set with a gun (warhead "HE") and a missile (warhead "AT"); the
// armour factor of each warhead against armour 0 is given.
struct Arsenal {
  rules::ruleset::RuleSet rules;
  rules::object_type::ObjectType type;

  // Order matters here: the tests reach the missile as weapons[1] and the gun's warhead as
  // warheads[0]. A missing factor leaves the warhead's default in place, which does hurt the
  // target.
  Arsenal(std::optional<std::uint64_t> gun_factor, std::optional<std::uint64_t> missile_factor) {
    add_warhead("HE", gun_factor);
    add_warhead("AT", missile_factor);
    add_weapon("Gun", "HE");
    add_weapon("Missile", "AT");
    add_weapon("EliteGun", "HE");
    type.weapon_names[0] = "Gun";
    type.elite_weapon_names[0] = "EliteGun";
  }
  void add_warhead(const std::string& name, std::optional<std::uint64_t> factor) {
    rules::warhead_type::WarheadType w;
    w.name = name;
    if (factor) w.verses[0] = NativeF64Bits::from_bits(*factor);
    rules.warheads.push_back(w);
    // The handle carries the index of the entry just pushed, size - 1, so it must be issued after
    // the push.
    rules.warhead_names.insert_or_assign(
        name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size() - 1)));
  }
  void add_weapon(const std::string& name, const std::string& warhead) {
    rules::weapon_type::WeaponType w;
    w.name = name;
    w.warhead = warhead;
    rules.weapons.push_back(w);
    rules.weapon_names.insert_or_assign(
        name, rules.issue<rules::ruleset::WeaponHandle>(static_cast<std::uint32_t>(rules.weapons.size() - 1)));
  }
  std::int32_t choice(const std::optional<cw::TargetFacts>& target, const cw::AttackerFacts& attacker = {}) {
    return cw::what_weapon_should_i_use(rules, type, attacker, target);
  }
};

// The facts keep a pointer to the type, so the type passed in must outlive them; a temporary would
// leave it dangling.
cw::TargetFacts techno_at(const rules::object_type::ObjectType& type) {
  cw::TargetFacts t;
  t.techno = true;
  t.type = &type;
  return t;
}

TEST(CombatWeapon, TheChoiceFollowsTheSecondarysPresenceArmourAndLandTargeting) {
  rules::object_type::ObjectType armoured;  // armour 0
  {
    Arsenal a(std::nullopt, std::nullopt);
    EXPECT_EQ(a.choice(techno_at(armoured)), 0) << "no secondary";
    a.type.weapon_names[1] = "Missile";
    EXPECT_EQ(a.choice(std::nullopt), 0) << "no target";
    EXPECT_EQ(a.choice(techno_at(armoured)), 0) << "both warheads bite";
    a.type.behaviour.land_targeting = 2;
    EXPECT_EQ(a.choice(techno_at(armoured)), 1) << "land targeting 2 on the ground";
    // The ban on the secondary outweighs land targeting, which chose it a moment ago.
    a.rules.weapons[1].never_use = true;
    EXPECT_EQ(a.choice(techno_at(armoured)), 0) << "a secondary that is never used";
  }
  {
    // Both factors are zero, so neither weapon can hurt the target and the primary is kept.
    Arsenal a(kZero, kZero);
    a.type.weapon_names[1] = "Missile";
    EXPECT_EQ(a.choice(techno_at(armoured)), 0) << "the secondary's zero factor is tested first";
  }
  {
    // The minus zero sits on the gun's warhead and counts as zero, so the choice moves to the
    // secondary.
    Arsenal a(kMinusZero, std::nullopt);
    a.type.weapon_names[1] = "Missile";
    EXPECT_EQ(a.choice(techno_at(armoured)), 1) << "the primary cannot hurt it";
  }
  {
    Arsenal a(std::nullopt, std::nullopt);
    a.type.weapon_names[1] = "Missile";
    a.type.projected.turret_count = 2;
    cw::AttackerFacts turret;
    turret.current_weapon_number = 1;
    a.rules.weapons[1].never_use = true;
    EXPECT_EQ(a.choice(techno_at(armoured), turret), 1) << "a multi-turret type keeps its turret's weapon";
    // A turret weapon of -1 names none, so the ordinary choice applies again and passes over the
    // banned secondary.
    turret.current_weapon_number = -1;
    EXPECT_EQ(a.choice(techno_at(armoured), turret), 0);
  }
}

TEST(CombatWeapon, RecordsComeFromTheEliteListFromRank200AndResolveByName) {
  Arsenal a(std::nullopt, std::nullopt);
  // rank_of takes the bits of a float; a negative value and a NaN both come out as rank 0.
  EXPECT_EQ(cw::rank_of(sim::combat::veterancy::kRawVeteran), 100);
  EXPECT_EQ(cw::rank_of(sim::combat::veterancy::kRawElite), 200);
  EXPECT_EQ(cw::rank_of(0xBF800000), 0);  // -1.0
  EXPECT_EQ(cw::rank_of(0x7FC00000), 0);  // NaN
  // Rank 100 still reads the plain list; the elite list starts at 200.
  const auto veteran = cw::weapon_for_index(a.type, 100, 0);
  const auto elite = cw::weapon_for_index(a.type, 200, 0);
  ASSERT_TRUE(veteran && elite);
  EXPECT_EQ(veteran->name, "Gun");
  EXPECT_EQ(elite->name, "EliteGun");
  EXPECT_FALSE(cw::weapon_for_index(a.type, 0, -1));
  EXPECT_FALSE(cw::weapon_for_index(a.type, 0, 18));
  // The slot comes from the caller and is handed back as given: 1 here, although the record is
  // that of index 0. The results point into the rule set's own lists.
  const auto selected = cw::selected_weapon(a.rules, 1, *cw::weapon_for_index(a.type, 0, 0));
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->weapon, &a.rules.weapons[0]);
  EXPECT_EQ(selected->warhead, &a.rules.warheads[0]);
  EXPECT_EQ(selected->slot, 1);
  // A slot byte is not an index: the bunker air index gives byte 3, yet index 3 belongs to the
  // primary slot.
  EXPECT_EQ(cw::slot_byte(cw::kBunkerAirIndex), 3);
  EXPECT_EQ(cw::slot_of_index(3), cw::WeaponSlot::Primary);
  // An empty slot names no weapon.
  EXPECT_FALSE(cw::selected_weapon(a.rules, 1, *cw::weapon_for_index(a.type, 0, 1)));
}

}  // namespace
