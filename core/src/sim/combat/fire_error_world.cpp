/*
 * Gathers what the fire check needs from the simulation and runs that check for one firer, weapon
 * slot and target. The firer's state becomes a FirerPart that does not depend on the target;
 * facts_with joins it to the target's state, and WorldQuery answers the questions that
 * get_fire_error asks only when a test reaches them. Facts and query are built from the same
 * FireSubject, so they describe one situation. Reach is decided by weapon_reaches, which needs
 * both range and a free line of fire. The geometry helpers below work in leptons, 256 to a cell.
 */
#include "sim/combat/fire_error_world.h"

#include <algorithm>
#include <array>

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/aim_coord.h"
#include "sim/combat/in_range.h"
#include "sim/combat/line_of_fire.h"
#include "sim/combat/parasite/hold.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/house/houses.h"
#include "sim/intern/rule_set_types.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/world/simulation.h"
#include "util/direction_tables/native_angle.h"
#include "util/wrapping.h"

namespace sim::combat::fire_error_world {

namespace {

using fire_error::CellAnswer;
using fire_error::FirerKind;
using fire_error::FireTargetKind;
using fire_error::WeaponFacts;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;

// The two enums are mapped name by name, so neither depends on the other's numeric values. A
// category outside the four listed falls through to Unit.
FirerKind kind_of(EntityCategory category) {
  switch (category) {
    case EntityCategory::Unit:
      return FirerKind::Unit;
    case EntityCategory::Infantry:
      return FirerKind::Infantry;
    case EntityCategory::Structure:
      return FirerKind::Building;
    case EntityCategory::Aircraft:
      return FirerKind::Aircraft;
  }
  return FirerKind::Unit;
}

// Gives null in three cases that callers treat alike: no target, a cell target, and an entity id
// the store does not find.
const GameEntity* target_entity(const world::Simulation& world, const std::optional<TargetKind>& target) {
  if (!target) return nullptr;
  const auto* entity = std::get_if<attack_target::EntityTarget>(&*target);
  return entity ? world.substrate.store.get(entity->id) : nullptr;
}

// The one query of a check: resolves the target once and caches the slots
// it was asked for. Questions about subsystems the world does not hold yet
// (flight, sensors, capture, money, tunnels) get their neutral
// answers.
class WorldQuery final : public fire_error::FireQuery {
 public:
  explicit WorldQuery(const FireSubject& subject) : s_(subject) {
    target_ = target_entity(s_.world, s_.target);
    if (target_ != nullptr) target_type_ = type_of(s_.world, s_.rules, *target_);
    // Target and type are kept as a pair, both set or both null. An entity whose type does not
    // resolve is dropped here, because target_facts dereferences the type whenever the target is
    // set.
    if (target_type_ == nullptr) target_ = nullptr;
  }

  const GameEntity* target() const { return target_; }
  const ObjectType* target_type() const { return target_type_; }

  bool can_infect() override {
    return target_ != nullptr && parasite::can_infect(s_.world, s_.rules, s_.firer.stable_id, target_->stable_id);
  }
  // Answers kind 1 only when the target is a cell with the firer's own rx and ry. An entity target
  // standing on that cell still gives kind 0.
  CellAnswer firer_cell() override {
    if (s_.target) {
      if (const auto* cell = std::get_if<attack_target::CellTarget>(&*s_.target);
          cell && cell->x == s_.firer.position.rx && cell->y == s_.firer.position.ry) {
        return {1, 0, 0};
      }
    }
    return {};
  }
  bool low_flying() override { return false; }
  bool can_capture() override { return false; }
  bool high_flying() override { return false; }
  CellAnswer target_cell() override { return {}; }
  std::uint8_t target_layer() override { return 2; }
  std::uint8_t visual_state() override { return 0; }
  bool deploy_cell_ok() override { return true; }
  std::int32_t naval_selector() override { return -1; }
  std::int32_t available_money() override { return 0; }
  bool locomotor_moving() override { return false; }
  std::int32_t weapon_ammo_cost(std::uint32_t slot) override {
    const auto* weapon = weapon_of(slot);
    return weapon ? weapon->ammo_cost() : 1;
  }
  bool target_locomotor_moving() override { return false; }
  void retain_target_center_cell() override {}
  bool allied() override { return target_ != nullptr && target_->owner == s_.firer.owner; }
  bool sensor() override { return false; }
  // Tests the subject's own slot, and an empty slot reaches nothing. The memo lives for this one
  // call, so no range result carries over to the next.
  bool in_range() override {
    if (!s_.target) return false;
    const auto* weapon = weapon_of(s_.slot);
    if (weapon == nullptr) return false;
    in_range::RangeMemo memo;
    return weapon_reaches(s_.world, s_.rules, s_.firer, s_.type, static_cast<std::int32_t>(s_.slot), *weapon,
                          *s_.target, memo);
  }
  std::optional<WeaponFacts> slot(std::uint32_t index) override {
    const auto* weapon = weapon_of(index);
    if (weapon == nullptr) return std::nullopt;
    // The target's type goes along so that verses_forbid is judged against this target; it is null
    // for a cell, which leaves that flag false.
    return weapon_facts(s_.rules, *weapon, target_type_);
  }
  // Zero is also a real facing, so the result alone does not tell a caller that the target was
  // missing.
  std::uint16_t direction() override {
    if (!s_.target) return 0;
    const auto to = target_point(s_.world, s_.rules, *s_.target);
    if (!to) return 0;
    return facing_toward(entity_point(s_.rules, s_.world, s_.firer), *to);
  }
  bool firer_high_flying() override { return false; }
  bool tunnel_busy() override { return false; }
  bool action_fires_on_move(std::int32_t) override { return true; }
  bool building_operational() override { return true; }
  bool on_bridge_for_firing() override { return false; }
  bool firer_is_fighter() override { return s_.type.movement.fighter; }
  std::uint32_t occupant_count() override {
    return s_.firer.passenger_role.is_present() ? s_.firer.passenger_role->occupants.count() : 0;
  }

 private:
  // A slot index that is not a weapon index of the type names no weapon.
  const rules::weapon_type::WeaponType* weapon_of(std::uint32_t index) {
    // Larger values would turn negative in the cast to int32 below. The bound itself passes, which
    // matters because kBunkerAirSlot is exactly 2147483647 and must still reach the weapon lookup.
    if (index > static_cast<std::uint32_t>(INT32_MAX)) return nullptr;
    for (const Cached& c : cache_) {
      // The filled flag tells a cached slot 0 from an unused entry. A cached null is returned too,
      // so a slot known to be empty is not resolved again.
      if (c.filled && c.slot == index) return c.weapon;
    }
    // The lookup takes the firer's veterancy rank as well as the slot, so a cached weapon holds
    // only while that rank stays the same. The query is therefore meant for one check, not for
    // keeping.
    const std::uint16_t rank = combat_weapon::rank_of(s_.firer.veterancy.raw.bits());
    const auto record = combat_weapon::weapon_for_index(s_.type, rank, static_cast<std::int32_t>(index));
    const auto* weapon = record ? combat_weapon::resolve(s_.rules, *record) : nullptr;
    // Takes the first free entry and never evicts. With four slots stored, a fifth index still
    // gets the right answer but is resolved anew each time.
    for (Cached& c : cache_) {
      if (!c.filled) {
        c = Cached{true, index, weapon};
        break;
      }
    }
    return weapon;
  }

  struct Cached {
    bool filled = false;
    std::uint32_t slot = 0;
    const rules::weapon_type::WeaponType* weapon = nullptr;
  };

  // Held by reference: the subject must outlive the query.
  const FireSubject& s_;
  const GameEntity* target_ = nullptr;
  const ObjectType* target_type_ = nullptr;
  std::array<Cached, 4> cache_{};
};

// A missing target and an entity that did not resolve both return the neutral facts, with kind
// None and strength 100. A cell sets only its kind and land type.
fire_error::FireTargetFacts target_facts(const FireSubject& s, const WorldQuery& query) {
  fire_error::FireTargetFacts t;
  if (!s.target) return t;
  if (const auto* cell = std::get_if<attack_target::CellTarget>(&*s.target)) {
    t.target_kind = FireTargetKind::Cell;
    // Without a terrain grid, or for a cell the grid does not hold, the land type stays 0.
    if (const auto* grid = s.world.resolved_terrain_grid()) {
      if (const auto* resolved = grid->cell(cell->x, cell->y)) t.target_land_type = resolved->land_type;
    }
    return t;
  }
  const GameEntity* target = query.target();
  if (target == nullptr) return t;
  return entity_target_facts(*target, *query.target_type(), s.frame);
}

}  // namespace

// A cast from FirerKind would not do here: None takes value 0, so each kind sits one higher, for
// example Aircraft is 2 there and 3 here.
FireTargetKind target_kind_of(EntityCategory category) {
  switch (category) {
    case EntityCategory::Unit:
      return FireTargetKind::Unit;
    case EntityCategory::Infantry:
      return FireTargetKind::Infantry;
    case EntityCategory::Structure:
      return FireTargetKind::Building;
    case EntityCategory::Aircraft:
      return FireTargetKind::Aircraft;
  }
  return FireTargetKind::None;
}

WeaponFacts weapon_facts(const RuleSet& rules, const rules::weapon_type::WeaponType& weapon,
                         const ObjectType* target_type) {
  WeaponFacts f;
  f.damage = weapon.damage;
  f.ambient_damage = weapon.ambient_damage;
  f.burst = weapon.burst;
  f.range = weapon.range_leptons;
  f.no_money_no_talk = weapon.no_money_no_talk;
  // Without a projectile the defaults stand: rot 0, aa and aa_only false, ag true.
  if (const auto* projectile = combat_weapon::projectile_of(rules, weapon)) {
    f.rot = projectile->rot;
    f.aa = projectile->aa;
    f.ag = projectile->ag;
    f.aa_only = projectile->aa_only;
  }
  // Without a warhead all of these flags stay false, verses_forbid included, so has_warhead is
  // what tells "no warhead" from "a warhead that forbids nothing".
  if (const auto* warhead = combat_weapon::warhead_of(rules, weapon)) {
    f.has_warhead = true;
    f.mind_control = warhead->mind_control;
    f.ivan_bomb = warhead->ivan_bomb;
    f.parasite = warhead->parasite;
    f.temporal = warhead->temporal;
    f.is_locomotor = warhead->is_locomotor;
    f.psychedelic = warhead->psychedelic;
    f.bomb_disarm = warhead->bomb_disarm;
    f.airstrike = warhead->airstrike;
    // Set when the warhead's entry for the target's armor says it cannot fire. With no target type
    // there is no armor to look up, and nothing is forbidden.
    f.verses_forbid = target_type != nullptr && !warhead->interaction(target_type->armor_id()).can_fire;
  }
  f.use_fire_particles = weapon.use_fire_particles;
  f.use_spark_particles = weapon.use_spark_particles;
  f.omni_fire = weapon.omni_fire;
  f.is_railgun = weapon.is_railgun;
  f.is_sonic = weapon.is_sonic;
  f.spawner = weapon.spawner;
  f.decloak_to_fire = weapon.decloak_to_fire;
  f.fire_while_moving = weapon.fire_while_moving;
  f.drain_weapon = weapon.drain_weapon;
  f.fire_in_transport = weapon.fire_in_transport;
  f.area_fire = weapon.area_fire;
  f.is_mag_beam = weapon.is_mag_beam;
  f.dont_need_money = weapon.dont_need_money;
  return f;
}

// Fields not assigned here keep the neutral defaults of FireTargetFacts. The frame is needed
// because invulnerability is judged at a point in time.
fire_error::FireTargetFacts entity_target_facts(const GameEntity& target, const ObjectType& type, std::int32_t frame) {
  fire_error::FireTargetFacts t;
  t.target_kind = target_kind_of(target.category);
  t.target_strength = type.role.strength;
  t.target_health = target.health.current;
  t.target_mission = target.mission.current;
  t.target_in_limbo = target.in_limbo();
  t.target_invulnerable = superweapon::invulnerability::is_invulnerable(target.invulnerability, frame);
  t.target_parasite_lock = static_cast<std::int32_t>(target.parasite.launch_lock);
  t.target_on_bridge = target.on_bridge.value;
  t.target_sinking = target.sinking.active;
  t.target_crashing = target.crash.crashing;
  t.target_being_warped_out = target.being_warped_out.value_or(false);
  t.target_1x1_undeployer = type.is_1x1_with_undeploy();
  return t;
}

bool line_of_fire_blocked(const world::Simulation& world, const RuleSet& rules, const GameEntity& firer,
                          const rules::weapon_type::WeaponType& weapon, const TargetKind& target) {
  // A target with no position counts as blocked, so weapon_reaches refuses it.
  const auto to = target_point(world, rules, target);
  if (!to) return true;
  const LeptonXy from = entity_point(rules, world, firer);
  const auto* grid = world.resolved_terrain_grid();
  const auto height = [grid](const GameEntity& e) {
    return movement::ground_pose::object_get_coords(movement::entity_pose::pose_facts(e), grid).z;
  };
  line_of_fire::LineFacts line;
  line.firer = firer.stable_id;
  std::int32_t to_z = 0;
  if (const auto* entity = std::get_if<attack_target::EntityTarget>(&target)) {
    line.target = entity->id;
    // An entity missing from the store has already returned above through target_point, so the
    // initial 0 does not stand in for a lost target's height.
    if (const GameEntity* found = world.substrate.store.get(entity->id)) to_z = height(*found);
  } else {
    // A cell has no pose to read, so its height comes from the aim coordinate, while x and y still
    // come from target_point.
    to_z = aim_coord::target_coordinate(world, rules, firer.stable_id, target).z;
  }
  // House index 0 is a possible owner, so has_owner records separately whether a house was found.
  if (const auto index = world.houses.index_of(firer.owner)) {
    line.has_owner = true;
    line.owner = static_cast<std::uint32_t>(*index);
  }
  // The trace returns the cell that stops the shot; only its presence matters here.
  return line_of_fire::line_of_fire_blocking_cell(world, rules, {from.x, from.y, height(firer)}, {to->x, to->y, to_z},
                                                  weapon, line)
      .has_value();
}

bool weapon_reaches(const world::Simulation& world, const RuleSet& rules, const GameEntity& firer,
                    const ObjectType& firer_type, std::int32_t slot, const rules::weapon_type::WeaponType& weapon,
                    const TargetKind& target, in_range::RangeMemo& memo) {
  // Range comes first, so the line of fire is traced only for targets within it. The memo belongs
  // to the caller, who decides how long it is shared between calls.
  if (!in_range::compute_range_target(world, rules, firer, firer_type, slot, weapon,
                                      in_range::range_target_from(world, target), memo)) {
    return false;
  }
  // A line of fire the cells between stop is out of reach.
  return !line_of_fire_blocked(world, rules, firer, weapon, target);
}

const ObjectType* type_of(const world::Simulation& world, const RuleSet& rules, const GameEntity& entity) {
  // The reference is checked before the name lookup, so an entity with an unissued type gives
  // null. Callers must handle that: entity_point skips the foundation shift and WorldQuery drops
  // the target.
  if (!world.interner.issued(entity.type_ref)) return nullptr;
  return intern::rule_set_types::object_named(world.interner, rules, entity.type_ref);
}

// Cell times 256 plus the offset inside the cell: rx 10 with sub_x 128 gives 2688. Sums wrap on
// overflow instead of being undefined.
LeptonXy entity_point(const RuleSet& rules, const world::Simulation& world, const GameEntity& entity) {
  LeptonXy at{util::wrapping::add(static_cast<std::int32_t>(entity.position.rx) * 256, entity.position.sub_x.whole()),
              util::wrapping::add(static_cast<std::int32_t>(entity.position.ry) * 256, entity.position.sub_y.whole())};
  if (entity.category == EntityCategory::Structure) {
    if (const ObjectType* type = type_of(world, rules, entity)) {
      const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
      // Moves from the anchor cell to the middle of the foundation, half a cell for each cell
      // beyond the first. A width of 3 adds 3 * 128 - 128 = 256, so 2688 becomes 2944, the centre
      // of cell 11; a width of 1 adds nothing.
      at.x = util::wrapping::add(at.x, static_cast<std::int32_t>(width) * 128 - 128);
      at.y = util::wrapping::add(at.y, static_cast<std::int32_t>(height) * 128 - 128);
    }
  }
  return at;
}

std::optional<LeptonXy> target_point(const world::Simulation& world, const RuleSet& rules, const TargetKind& target) {
  if (const auto* cell = std::get_if<attack_target::CellTarget>(&target)) {
    // Half a cell is added to aim at the centre: cell 10 gives 10 * 256 + 128 = 2688.
    return LeptonXy{static_cast<std::int32_t>(cell->x) * 256 + 128, static_cast<std::int32_t>(cell->y) * 256 + 128};
  }
  // Whatever is not a cell must be an entity here, as std::get throws on any other alternative.
  const auto& entity = std::get<attack_target::EntityTarget>(target);
  const GameEntity* found = world.substrate.store.get(entity.id);
  if (found == nullptr) return std::nullopt;
  return entity_point(rules, world, *found);
}

// The delta is destination minus origin, so swapping the arguments turns the facing round. The
// result is cut to 16 bits.
std::uint16_t facing_toward(LeptonXy from, LeptonXy to) {
  return static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      util::wrapping::sub(to.x, from.x), util::wrapping::sub(to.y, from.y)));
}

std::int32_t weapon_range(const RuleSet& rules, const GameEntity& entity, const ObjectType& type, std::int32_t index) {
  const auto record = combat_weapon::weapon_for_index(type, combat_weapon::rank_of(entity.veterancy.raw.bits()), index);
  const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
  if (weapon == nullptr) return 0;
  const std::int32_t r = weapon->range_leptons;
  // Zero and negative ranges, -512 among them, are handed back unscaled, so a caller still sees
  // the exact value from the rules.
  if (r == -512 || r <= 0) return r;
  const std::uint16_t c = entity.seldom->crate_multipliers->extra_levels[0];
  if (c == 0) return r;
  // Each extra level adds a quarter of the base range. With c = 2 and r = 1536 the factor is 1.5
  // and the result 2304.
  const double widened = (static_cast<double>(c) / 4.0 + 1.0) * static_cast<double>(r);
  // The cap is applied while the value is still a double, since converting one that does not fit
  // int32 is undefined. The cast drops the fraction: 1281 at one level is 1601.25 and becomes
  // 1601.
  return static_cast<std::int32_t>(std::min(widened, 1073741823.0));
}

// Reads only the firer, its type and the rule switches, not the target or the slot, so one part
// can serve several targets and slots through facts. It is a snapshot, valid for the subject's
// frame.
FirerPart firer_part(const FireSubject& s) {
  const GameEntity& e = s.firer;
  const ObjectType& type = s.type;
  FirerPart part;
  fire_error::FirerFacts& f = part.facts;
  f.being_warped_out = e.being_warped_out.value_or(false);
  f.paralysed = e.parasite.paralysis.time_left(s.frame) > 0;
  f.deactivated = e.deactivated.is_offline();
  f.sinking = e.sinking.active;
  f.berserk = e.berserk.active;
  f.crashing = e.crash.crashing;
  f.on_bridge = e.on_bridge.value;
  f.emp_frames = e.emp->remaining;
  f.rearming = e.seldom->rearm_timer.remaining(s.frame) != 0;
  // Without an ammo record the value is -1, which keeps it apart from a count of 0.
  f.ammo = e.ammo() ? e.ammo()->current : -1;
  f.cloak_state = e.cloak ? e.cloak->state : 0;
  f.body_facing = e.body_facing.reached(s.frame);
  // Without a barrel facing of its own the firer's turret points where its body does, so
  // body_facing must be read first.
  f.turret_facing = e.barrel_facing ? e.barrel_facing->reached(s.frame) : f.body_facing;
  f.has_destination = e.navigation.nav_com.has_value();
  // A current mission of -1 means none is running, and the queued one is reported instead.
  f.mission = e.mission.current != -1 ? e.mission.current : e.mission.queued;
  // With no shot pending, delayed_fire keeps its default of 0.
  if (const auto& pending = e.building->pending_building_fire.pending) f.delayed_fire = pending->remaining_ticks;
  f.upgrade_turret = false;

  fire_error::FirerTypeFacts& t = part.type_facts;
  t.naval_targeting = type.behaviour.naval_targeting;
  t.land_targeting = type.behaviour.land_targeting;
  t.weapon_count = type.projected.turret_count;
  t.mobile_fire = type.behaviour.mobile_fire;
  t.turret = type.combat.turret;
  t.hunter_seeker = type.behaviour.hunter_seeker;

  part.frame = s.frame;
  part.onyx = s.rules.onyx_plays;
  part.compatibility = s.rules.npatch_plays;
  part.zavido = s.rules.zavido_plays;
  part.helios = s.rules.helios_plays;
  part.kind = kind_of(e.category);
  return part;
}

namespace {

fire_error::FireFacts facts_with(const FireSubject& s, const FirerPart& part, const WorldQuery& query) {
  fire_error::FireFacts f;
  f.firer = part.facts;
  f.target = target_facts(s, query);
  const GameEntity* target = query.target();
  // The relation stays 0 unless the target is the very entity named as the container.
  if (part.container_id && target != nullptr && *part.container_id == target->stable_id) f.firer.container = 1;
  // Stays 0 with no drain target, becomes 1 when that is the current target, and 2 when it is
  // another entity or the current target is not a resolved entity.
  if (part.drain_target)
    f.firer.drain_relation = (target != nullptr && *part.drain_target == target->stable_id) ? 1 : 2;
  f.type = part.type_facts;
  // The frame comes from the part, while target_facts used the subject's, so a reused part must
  // have been built for the same frame or the facts mix two moments.
  f.frame = part.frame;
  f.slot = s.slot;
  f.onyx = part.onyx;
  f.compatibility = part.compatibility;
  f.zavido = part.zavido;
  f.helios = part.helios;
  f.kind = part.kind;
  return f;
}

}  // namespace

// For callers that keep a FirerPart and test it against several subjects. The query here only
// resolves the target and is then discarded.
fire_error::FireFacts facts(const FireSubject& subject, const FirerPart& part) {
  const WorldQuery query(subject);
  return facts_with(subject, part, query);
}

FireError fire_error(const FireSubject& subject, bool check_range) {
  const FirerPart part = firer_part(subject);
  // The same query fills the target facts and then answers the check, so the target is resolved
  // once and weapons looked up by one test are cached for later ones.
  WorldQuery query(subject);
  const fire_error::FireFacts f = facts_with(subject, part, query);
  return fire_error::get_fire_error(f, query, check_range);
}

// Answers reach alone, line of fire included, without building facts or running the other tests.
bool in_range(const FireSubject& subject) {
  WorldQuery query(subject);
  return query.in_range();
}

}  // namespace sim::combat::fire_error_world
