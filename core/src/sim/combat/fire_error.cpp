/*
 * Decides whether a firer may shoot at its target now and, if not, with which error.
 * get_fire_error sends the facts to the test of the firer's kind; each of these runs some tests of
 * its own before and after the shared ones in techno. The first test that fails gives the answer,
 * so the order of the tests is part of the result: moving one can change the error reported for a
 * firer that fails several. Fixed data comes in FireFacts, while answers that have to be worked
 * out are asked of FireQuery only when a test reaches them.
 */
#include "sim/combat/fire_error.h"

#include <cstdlib>

namespace sim::combat::fire_error {

namespace {

using enum FireError;
using K = FireTargetKind;

// The magnitude of the signed 16-bit difference of two facings.
std::int32_t facing_gap(std::uint16_t a, std::uint16_t b) {
  // The 16-bit wrap gives the short way round: 0x0100 against 0xFF00 is 512 apart, not 65024. The
  // largest gap is 32768.
  return std::abs(static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b))));
}

bool wet(std::int32_t land_type) { return land_type == kLandWater || land_type == kLandBeach; }

// A target below its strength (or above it, for a negative one).
bool damaged(const FireTargetFacts& t) {
  if (t.target_strength > 0) return t.target_health < t.target_strength;
  if (t.target_strength == 0) return t.target_health <= 0;
  return t.target_health > t.target_strength;
}

// Which targets a unit's healing weapon may work on outside Onyx. Buildings count when they
// undeploy from a 1x1 foundation, and aircraft while they fly low.
bool vehicle_like(const FireTargetFacts& t, FireQuery& query) {
  switch (t.target_kind) {
    case K::Unit:
      return !t.target_non_vehicle;
    case K::Building:
      return t.target_1x1_undeployer;
    case K::Aircraft:
      return query.low_flying();
    default:
      return false;
  }
}

// The last test of units and infantry, reached when nothing else refused; aircraft and buildings
// do not run it.
FireError tunnel(FireQuery& query) { return query.tunnel_busy() ? Moving : Ok; }

// Infantry actions during which no shot leaves.
bool busy_action(std::int32_t action) {
  switch (action) {
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 20:
    case 21:
    case 34:
    case 35:
    case 36:
      return true;
    default:
      return false;
  }
}

// The airstrike kind of a techno target: 0 infantry, 1 unit, 2 aircraft,
// 3 building (a building that undeploys from a 1x1 foundation counts as a
// unit).
std::uint32_t airstrike_kind(const FireTargetFacts& t) {
  // The result is a bit position in the weapon's airstrike_targets mask, so an aircraft needs the
  // bit of value 4. Changing a number here changes which bit is tested.
  switch (t.target_kind) {
    case K::Infantry:
      return 0;
    case K::Unit:
      return 1;
    case K::Aircraft:
      return 2;
    default:
      return t.target_1x1_undeployer ? 1 : 3;
  }
}

FireError unit(const FireFacts& f, FireQuery& query, bool check_range) {
  const FirerFacts& firer = f.firer;
  // A hold of -1 is the only value that gets a unit through: 0 and above stop here, and techno
  // refuses anything below -1.
  if (firer.unit_emp_hold >= 0) return Cannot;
  if (firer.spawns && firer.spawns->second != 0) return Busy;
  const FireError shared = techno(f, query, check_range);
  if (shared != Ok) return shared;
  if (firer.tethered && firer.contact_kind == 1) return Cannot;
  const std::optional<WeaponFacts> weapon = query.slot(f.slot);
  if (!weapon) return Cannot;
  // Units test healing after the shared tests, infantry before them. A healing unit that is still
  // rearming therefore reports Rearm even for a target it may not heal, where infantry report
  // Illegal.
  if (weapon_value(f, query) < 0) {
    if (!is_techno(f.target.target_kind)) return Illegal;
    if (!f.onyx && !vehicle_like(f.target, query)) return Illegal;
    if (!damaged(f.target)) return Illegal;
  }
  if (firer.has_destination && !f.type.mobile_fire) return Moving;
  bool moving_checks = true;
  if (!weapon->fire_while_moving) {
    // A balloon hoverer is judged by whether its locomotor moves, not by having a destination, so
    // one with a destination may still go on to the checks below.
    if (f.type.balloon_hover) {
      if (query.locomotor_moving()) return Moving;
    } else {
      // Past this line the unit has no destination, so the checks for a moving firer have nothing
      // left to test.
      if (firer.has_destination) return Moving;
      moving_checks = false;
    }
  }
  if (moving_checks && firer.has_destination) {
    if (weapon->use_fire_particles || weapon->use_spark_particles) return Moving;
    // Outside Onyx a moving unit passes only with a warp relation of 255; under Onyx the relation
    // is not looked at.
    if (f.onyx ? firer.onyx_temporal_weapon : firer.warp_relation != 255) return Moving;
  }
  if (weapon->rot == 0 && !firer.reserved_b && firer.turret_rotating) return Rotating;
  if (!weapon->omni_fire) {
    const std::uint16_t facing = f.type.turret ? firer.turret_facing : firer.body_facing;
    // A full turn is 65536, so the tolerances are 11.25 and 22.5 degrees. A gap equal to the
    // tolerance still passes.
    const std::int32_t tolerance = weapon->rot == 0 ? 2048 : 4096;
    if (facing_gap(facing, query.direction()) > tolerance) return Facing;
  }
  return tunnel(query);
}

FireError infantry(const FireFacts& f, FireQuery& query, bool check_range) {
  const FirerFacts& firer = f.firer;
  if (busy_action(firer.infantry_action)) return Cannot;
  if (weapon_value(f, query) < 0) {
    if (f.onyx) {
      if (!is_techno(f.target.target_kind)) return Illegal;
      // The health ratio against 1.0: anything but below refuses.
      const std::int64_t health = f.target.target_health;
      const std::int64_t strength = f.target.target_strength;
      // A strength of 0 is refused here, while damaged accepts it at a health of 0 or less.
      const bool below = strength > 0 ? health < strength : (strength < 0 ? health > strength : false);
      if (!below) return Illegal;
    } else {
      if (f.target.target_kind != K::Infantry || !damaged(f.target)) return Illegal;
    }
  }
  const FireError shared = techno(f, query, check_range);
  if (shared != Ok) return shared;
  if (firer.foot_moving) return Moving;
  // Infantry with a destination may still shoot when no action is playing (-1) or when the action
  // allows fire on the move.
  if (firer.has_destination && firer.infantry_action != -1 && !query.action_fires_on_move(firer.infantry_action)) {
    return Moving;
  }
  if (f.type.jumpjet && f.type.jumpjet_turn && query.locomotor_moving()) return Moving;
  if (const std::optional<WeaponFacts> weapon = query.slot(f.slot)) {
    if (firer.has_destination && weapon->use_fire_particles) return Moving;
    if (weapon->area_fire && query.firer_cell().kind != 1) return Illegal;
    // techno already refuses a second bomb on other objects but skips terrain objects, so this
    // test is what covers those.
    const bool object_target = is_techno(f.target.target_kind) || f.target.target_kind == K::TerrainObject;
    if (weapon->ivan_bomb && object_target && f.target.target_has_bomb) return Illegal;
  }
  return tunnel(query);
}

FireError aircraft(const FireFacts& f, FireQuery& query, bool check_range) {
  const FireError shared = techno(f, query, check_range);
  if (shared != Ok) return shared;
  // Fighters need not face their target at all.
  if (query.firer_is_fighter()) return Ok;
  // Accepts a target direction from 2048 below the facing to 2047 above
  // it: refused at exactly +2048, not at -2048. The bound is strict; taken
  // as 0xEFFF or more it would accept +2048 too.
  const auto d = static_cast<std::uint16_t>(f.firer.turret_facing - query.direction() - 2049);
  // Pointing straight at the target makes d 0xF7FF, which passes. A direction 2048 above the
  // facing makes it exactly 0xEFFF, which fails; 2048 below makes it 0xFFFF, which passes.
  return d > 0xEFFF ? Ok : Facing;
}

FireError building(const FireFacts& f, FireQuery& query, bool check_range) {
  const FirerFacts& firer = f.firer;
  // A building that can be occupied needs occupants that may fire and at least one inside.
  if (f.type.can_be_occupied) {
    if (!f.type.occupants_fire || query.occupant_count() == 0 || firer.draining) return Illegal;
  } else if (firer.draining) {
    return Illegal;
  }
  if (f.type.emp_pulse_cannon) return Cannot;
  if (firer.mission == 18 || firer.mission == 19) return Illegal;
  if (!query.building_operational()) return Cannot;
  // Tested ahead of the shared tests, so a delayed shot in progress reads as Rearm even when the
  // target itself would be refused.
  if (f.onyx ? (firer.delayed_fire >= 1 && !firer.prism_breaks_support) : firer.delayed_fire != 0) return Rearm;
  const FireError shared = techno(f, query, check_range);
  if (shared != Ok) return shared;
  if (!firer.upgrade_turret) return Ok;
  // A voxel turret animation has to match the direction exactly. Buildings without an upgrade
  // turret have already passed without a facing test.
  const std::int32_t tolerance = f.type.turret_anim_is_voxel ? 0 : 2048;
  return facing_gap(firer.body_facing, query.direction()) > tolerance ? Facing : Ok;
}

}  // namespace

// Damage plus ambient damage, negative for a healing weapon: -50 with 10 gives -40. The slot is
// chosen by weapon_damage_value from the weapon count and turret selection, not taken from
// facts.slot, so it need not be the weapon being tested. The sum is unsigned so that it wraps
// instead of overflowing.
std::int32_t weapon_value(const FireFacts& facts, FireQuery& query) {
  return weapon_damage_value(facts.type.weapon_count, false, static_cast<std::uint32_t>(facts.firer.turret_selection),
                             [&](std::uint32_t slot) -> std::optional<std::int32_t> {
                               const auto weapon = query.slot(slot);
                               if (!weapon) return std::nullopt;
                               return static_cast<std::int32_t>(static_cast<std::uint32_t>(weapon->damage) +
                                                                static_cast<std::uint32_t>(weapon->ambient_damage));
                             });
}

// True when both cells carry the bridge bit and the firer is not flying high. techno asks this
// only when exactly one of the two is on a bridge, so a true answer means the deck lies between
// them.
bool bridge_cells_between(FireQuery& query) {
  const CellAnswer firer = query.firer_cell();
  if (firer.kind != 2 || (firer.flags & kCellBridgeBit) == 0) return false;
  if (query.firer_high_flying()) return false;
  const CellAnswer target = query.target_cell();
  return target.kind != 0 && (target.flags & kCellBridgeBit) != 0;
}

FireError get_fire_error(const FireFacts& facts, FireQuery& query, bool check_range) {
  switch (facts.kind) {
    case FirerKind::Unit:
      return unit(facts, query, check_range);
    case FirerKind::Infantry:
      return infantry(facts, query, check_range);
    case FirerKind::Aircraft:
      return aircraft(facts, query, check_range);
    case FirerKind::Building:
      return building(facts, query, check_range);
  }
  // Reached only when the kind holds none of the listed values; such a firer is refused.
  return Cannot;
}

// The tests shared by every kind of firer. They run from the state of the firer and target,
// through what the weapon in f.slot may hit, to rearming, ammunition and cloak, then the weapon's
// special effects, with range last.
FireError techno(const FireFacts& f, FireQuery& query, bool check_range) {
  const FirerFacts& firer = f.firer;
  const FireTargetFacts& t = f.target;
  const K kind = t.target_kind;
  const bool techno_target = is_techno(kind);
  const bool special = f.compatibility;
  const bool is_building = f.kind == FirerKind::Building;

  if (kind == K::None || firer.slave) return Illegal;
  if (firer.module_weapons_disabled || (f.onyx && firer.onyx_weapons_disabled) || firer.teleporting ||
      firer.lift_relation == 1) {
    return Rearm;
  }
  if (firer.being_warped_out || firer.deactivated || firer.sinking || firer.drain_relation == 1) return Illegal;
  if (firer.container == 1) return Illegal;
  if (firer.warp_relation == 1) return Rearm;
  // Called for its effect on the query, as no result is used; firers refused above never reach it.
  query.retain_target_center_cell();
  if (!is_building && firer.lift_active) return Illegal;
  if (techno_target) {
    if (t.target_in_limbo || (special && t.target_crashing)) return Illegal;
    if (firer.berserk && t.target_berserk_friendly) return Illegal;
    if ((f.type.natural && t.target_unnatural) || t.target_teleporting) return Illegal;
    if (!firer.human_house && t.target_invulnerable) return Illegal;
    // A target in visual state 5 that no sensor reveals can be fired on only by a weapon of value
    // 0 or less, and only when allied.
    if (query.visual_state() == 5 && !query.sensor()) {
      if (!(weapon_value(f, query) <= 0 && query.allied())) return Cannot;
    }
    if (t.target_tethered && t.target_balloon_hover) {
      if (!query.high_flying() || firer.falling) return Illegal;
    } else if (firer.falling) {
      return Illegal;
    }
    if (special && firer.crashing) return Illegal;
  } else {
    if (firer.falling || (special && firer.crashing)) return Illegal;
  }
  const bool immobilised =
      firer.emp_frames > 0 || (f.kind == FirerKind::Unit && firer.unit_emp_hold != -1) || firer.webbed;
  if (immobilised) return Cannot;
  const std::optional<WeaponFacts> found = query.slot(f.slot);
  if (!found) return Cannot;
  const WeaponFacts& w = *found;

  if (f.zavido) {
    if (w.aa_only && w.aa && f.type.land_targeting != 1 && !query.high_flying()) return Illegal;
    if (!w.dont_need_money && w.no_money_no_talk != 0) {
      const std::int64_t money = query.available_money();
      const std::int64_t need = w.no_money_no_talk;
      // A positive amount is the least money needed. A negative one is an upper limit: at -1000 a
      // house with 1500 is refused and one with 1000 is not.
      if (need > 0 ? money < need : money + need > 0) return Illegal;
    }
  }
  if (f.onyx && firer.warp_relation == 255 && firer.container != 0 && w.temporal && firer.container_open_topped) {
    return Cannot;
  }
  if (w.drain_weapon && techno_target && (t.target_drained || !t.target_drainable)) return Illegal;
  if (f.kind == FirerKind::Unit && firer.mission_leaf_flag) return Illegal;
  // 384 leptons are one and a half cells; a weapon of shorter range cannot fire at a unit in a
  // bunker.
  if (kind == K::Unit && t.target_in_bunker && w.range < 384) return Illegal;
  if (w.psychedelic && techno_target && (t.target_berserk_immune || t.target_in_bunker)) return Illegal;
  if (w.is_locomotor) {
    if (kind == K::Unit && t.target_mission_leaf_flag) return Illegal;
    // This and the other range tests on kind rest on the order of the FireTargetKind values, so a
    // value inserted between these ends would join them.
    if (kind >= K::Unit && kind <= K::Aircraft && t.target_jumpjet && query.target_locomotor_moving()) return Illegal;
    if (techno_target && t.target_organic) return Illegal;
    if (kind == K::Unit && t.target_simple_deployer && t.target_mission == 16) return Illegal;
  }
  if (firer.in_transport && !(w.fire_in_transport && firer.container < 3)) return Illegal;
  if (techno_target && t.target_being_warped_out && w.has_warhead && !w.temporal) return Illegal;
  if (w.spawner) {
    if (query.on_bridge_for_firing()) return Cannot;
    if (!is_building && firer.paralysed) return Cannot;
    if (!firer.spawns || firer.spawns->first == 0) return Rearm;
  }
  if (w.temporal && kind == K::Aircraft && t.target_spawned) return Illegal;
  // Slot 0 looks at slot 1, and every other slot looks at slot 0. An effect still running from
  // that other weapon answers Cannot; one from the weapon itself answers Rearm further down.
  if (const std::optional<WeaponFacts> other = query.slot(f.slot == 0 ? 1 : 0)) {
    if ((other->use_fire_particles && firer.fire_particles_active) ||
        (other->use_spark_particles && firer.spark_particles_active) ||
        (other->is_railgun && firer.railgun_particles_active) || (other->is_sonic && firer.wave_active)) {
      return Cannot;
    }
  }
  const bool high = query.high_flying();
  if (high) {
    if (!w.aa) return Illegal;
  } else if (f.slot == kBunkerAirSlot) {
    // The bunker air slot is for high-flying targets only.
    return Illegal;
  }
  if (kind >= K::Unit && kind <= K::Building) {
    if (kind != K::Building && query.target_layer() != 2 && !w.aa) return Illegal;
    const CellAnswer cell = query.target_cell();
    // A target on a bridge over water is not judged as being on water. On water the naval selector
    // decides; elsewhere a land_targeting of 1 refuses low-flying targets.
    if (cell.kind != 0 && wet(cell.land_type) && !t.target_on_bridge && !high) {
      (void)query.low_flying();
      if (query.naval_selector() == -1) return Illegal;
    } else if (query.low_flying() && f.type.land_targeting == 1) {
      return Illegal;
    }
  }
  if (kind == K::Cell || kind == K::TerrainObject) {
    if (!high && !w.ag) return Illegal;
    // A cell brings its land type with the facts. For a terrain object the cell has to be asked
    // for, and only under the compatibility switch.
    if (kind == K::Cell) {
      if (!wet(t.target_land_type) && f.type.land_targeting == 1) return Illegal;
      if (special && wet(t.target_land_type) && f.type.naval_targeting == 6) return Illegal;
    } else if (special) {
      const CellAnswer cell = query.target_cell();
      if (cell.kind != 0 && !wet(cell.land_type) && f.type.land_targeting == 1) return Illegal;
    }
  }
  if (w.is_mag_beam && kind != K::Building && firer.lift_relation == 2 && firer.wave_active) return Rearm;
  // Comes after the tests of target and weapon, so a forbidden target is reported as such even
  // while the firer rearms.
  if (firer.rearming) return Rearm;
  if ((w.use_fire_particles && firer.fire_particles_active) ||
      (w.use_spark_particles && firer.spark_particles_active) || (w.is_railgun && firer.railgun_particles_active) ||
      (w.is_sonic && firer.wave_active)) {
    return Rearm;
  }
  if (f.onyx) {
    // With 1 round left and a cost of 2, Onyx refuses the shot where the other branch lets it
    // through. A negative count is never refused in either branch.
    if (firer.ammo >= 0 && firer.ammo < query.weapon_ammo_cost(f.slot)) return NoAmmo;
  } else if (firer.ammo == 0) {
    return NoAmmo;
  }
  if (w.decloak_to_fire) {
    if (f.onyx && firer.container != 0 && firer.container_cloaked) return Cloaked;
    // Aircraft are refused only in cloak state 2, every other firer in any state but 0.
    if (firer.cloak_state != 0 && !(f.kind == FirerKind::Aircraft && firer.cloak_state != 2)) return Cloaked;
  }
  // A hunter seeker that gets this far is out of range whether or not the caller asked for the
  // range test.
  if (f.type.hunter_seeker) return OutOfRange;
  if (w.parasite) {
    if (!is_building && !query.can_infect()) return Illegal;
    // The lock ends on its own frame: at a lock of 500 the target is refused at frame 499 and open
    // at 500. Buildings are not held by the lock, only by invulnerability.
    if (kind >= K::Unit && kind <= K::Aircraft && (f.frame < t.target_parasite_lock || t.target_invulnerable)) {
      return Illegal;
    }
    if (kind == K::Building && t.target_invulnerable) return Illegal;
  }
  if (kind != K::Cell && kind != K::TerrainObject) {
    // can_capture is asked only for a mind control weapon that the verses do not already forbid.
    if (w.mind_control ? (w.verses_forbid || !query.can_capture()) : w.verses_forbid) return Illegal;
    if (w.bomb_disarm && (!t.target_has_bomb || (f.onyx && t.target_bomb_fixed))) return Illegal;
    if ((w.ivan_bomb && t.target_has_bomb) || t.target_sinking) return Illegal;
    if (f.helios && w.airstrike) {
      if ((w.airstrike_targets & (1u << airstrike_kind(t))) == 0) return Illegal;
      // A setting of 2 leaves it to the target: everything but buildings is allowed, and buildings
      // only if they can take C4. Otherwise only 1 allows it.
      const bool allowed =
          t.target_allow_airstrike == 2 ? (kind != K::Building || t.target_can_c4) : t.target_allow_airstrike == 1;
      if (!allowed) return Illegal;
    }
    if (firer.on_bridge != t.target_on_bridge) {
      if (bridge_cells_between(query)) return Illegal;
      // A parasite reaches across the two levels up to a difference of 208 in either direction;
      // 209 is refused. Firer and target on the same level skip this test.
      const std::int64_t rise = static_cast<std::int64_t>(firer.height) - t.target_height;
      if (w.parasite && (rise > 208 || rise < -208)) return Illegal;
    }
  }
  if (!is_building && f.type.organic && firer.paralysed) return Illegal;
  // Range comes last, so a caller that passes false learns whether everything else allows the
  // shot, and in_range is not asked.
  if (check_range && !query.in_range()) return OutOfRange;
  return Ok;
}

}  // namespace sim::combat::fire_error
