#pragma once

// The armed fixtures' weapon: the "Cannon" with its "AP" warhead and, when
// one is named, its projectile (rate of turn 10), each the first of its list.

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"

namespace cannon_rules {

struct Cannon {
  std::int32_t range_leptons = 0;
  std::int32_t rof = 20;
  std::int32_t damage = 50;
  std::int32_t speed = 0;
  // No projectile when empty.
  std::string_view projectile = {};
};

// Adds the warhead, the weapon and the projectile and returns the weapon.
inline rules::weapon_type::WeaponType add_cannon(rules::ruleset::RuleSet& rules, const Cannon& c) {
  rules::warhead_type::WarheadType warhead;
  warhead.name = "AP";
  rules.warheads.push_back(warhead);
  rules.warhead_names.insert_or_assign("AP", rules.issue<rules::ruleset::WarheadHandle>(0));
  rules::weapon_type::WeaponType cannon;
  cannon.name = "Cannon";
  cannon.rof = c.rof;
  cannon.damage = c.damage;
  cannon.speed = c.speed;
  cannon.range_leptons = c.range_leptons;
  cannon.warhead = "AP";
  if (!c.projectile.empty()) cannon.projectile = std::string(c.projectile);
  rules.weapons.push_back(cannon);
  rules.weapon_names.insert_or_assign("Cannon", rules.issue<rules::ruleset::WeaponHandle>(0));
  if (!c.projectile.empty()) {
    rules::projectile_type::ProjectileType shell;
    shell.name = std::string(c.projectile);
    shell.rot = 10;
    rules.projectiles.push_back(shell);
    rules.projectile_names.insert_or_assign(std::string(c.projectile),
                                            rules.issue<rules::ruleset::ProjectileHandle>(0));
  }
  return cannon;
}

}  // namespace cannon_rules
