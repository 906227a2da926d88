/*
 * Decides whether an object fires in its visit, with which weapon, and what follows.
 * commit_fire_visit picks the visit by category, visit_without_target ends those with nothing to
 * shoot at, and visit_fire sends the others through resolve_attacker_fire, except a forced shot,
 * which it emits itself. Targets to be given up collect in the shared VisitEmit and are cleared
 * after the decision; then come the scatter of a slow infantry shot and the unit tail. Infantry
 * may need several visits for one shot, joined by the firing sequence latch kept on the entity.
 */
#include "sim/combat/world_fire.h"

#include <algorithm>

#include "rules/animation_sequence.h"
#include "rules/combat_damage.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_decisions.h"
#include "sim/combat/fire_emit.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/infantry_fire.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/combat/gattling.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/object_pass/turret_world.h"
#include "sim/object_pass/unit_post.h"
#include "sim/world/simulation.h"

namespace sim::combat::world_fire {

namespace {

using fire_error::FireError;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;

// The answer of paths that end before a fire error is worked out.
constexpr FireResolution kNothing{};

const GameEntity* stored(const world::Simulation& world, std::uint64_t id) { return world.substrate.store.get(id); }

bool has_target(const GameEntity& e) { return e.attack_target.target.has_value(); }

// The target's point when it resolves and lives: an entity of the store
// with health above 0, or a cell.
std::optional<fire_error_world::LeptonXy> live_target_point(const world::Simulation& world, const RuleSet& rules,
                                                            const TargetKind& target) {
  if (const auto* entity = std::get_if<attack_target::EntityTarget>(&target)) {
    const GameEntity* found = stored(world, entity->id);
    if (found == nullptr || found->health.current <= 0) return std::nullopt;
  }
  return fire_error_world::target_point(world, rules, target);
}
}  // namespace

// Only slots 1 and 3 have entries of their own; 0, 2 and anything above 3 give weapon index 0.
std::int32_t slot_table(std::uint8_t slot) {
  switch (slot) {
    case 1:
      return 1;
    case 3:
      return combat_weapon::kBunkerAirIndex;
    default:
      return 0;
  }
}

// Gathers what the weapon choice needs to know of attacker and target, then leaves the choice to
// what_weapon_should_i_use. The attacker must have its gattling part, whatever its category.
std::int32_t automatic_weapon_index(const world::Simulation& world, const RuleSet& rules, const GameEntity& attacker,
                                    const ObjectType& type, std::uint16_t rank, const TargetKind& target,
                                    std::optional<bool> allied) {
  combat_weapon::AttackerFacts facts;
  facts.rank = rank;
  // The clamp comes before the cast to unsigned: a stage of -1 becomes 0 instead of 4294967295.
  facts.gattling_stage = static_cast<std::uint32_t>(std::max(attacker.gattling->stage, 0));
  // An attacker without an ammo record reports -1, which keeps it apart from one whose ammo has
  // run down to 0.
  facts.ammo = attacker.ammo() ? attacker.ammo()->current : -1;
  facts.kind = attacker.category == EntityCategory::Structure  ? combat_weapon::CombatKind::Building
               : attacker.category == EntityCategory::Aircraft ? combat_weapon::CombatKind::Aircraft
               : attacker.category == EntityCategory::Infantry ? combat_weapon::CombatKind::Infantry
                                                               : combat_weapon::CombatKind::Unit;
  // Stays empty when the target is an entity the store no longer holds, so the choice is then made
  // without target facts. A cell target fills it even when the terrain has no such cell.
  std::optional<combat_weapon::TargetFacts> target_facts;
  combat_weapon::TargetFacts t;
  if (const auto* entity = std::get_if<attack_target::EntityTarget>(&target)) {
    if (const GameEntity* found = stored(world, entity->id)) {
      t.techno = true;
      t.type = fire_error_world::type_of(world, rules, *found);
      t.on_bridge = found->on_bridge.value;
      // Without an answer from the caller, only an equal owner counts as allied; two different
      // houses in alliance do not. The calls in resolve_attacker_fire give no answer and so use
      // this rule.
      t.allied = allied.value_or(found->owner == attacker.owner);
      target_facts = t;
    }
  } else {
    const auto& cell = std::get<attack_target::CellTarget>(target);
    t.cell = true;
    if (const auto* grid = world.resolved_terrain_grid()) {
      if (const auto* resolved = grid->cell(cell.x, cell.y)) t.land_type = resolved->land_type;
    }
    target_facts = t;
  }
  return combat_weapon::what_weapon_should_i_use(rules, type, facts, target_facts);
}

// A unit with health 0 or less passes only while it is crashing, and a dying one does not pass
// even then. A missing warped-out value counts as not warped out.
bool unit_reaches_fire_update(const world::Simulation& world, std::uint64_t id) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr || e->category != EntityCategory::Unit) return false;
  if (!e->lifecycle.object_alive || e->death.dying) return false;
  if (e->health.current <= 0 && !e->crash.crashing) return false;
  return !e->being_warped_out.value_or(false);
}

// The admission test comes first because it also proves that the unit exists, which the lookup of
// the passenger role relies on.
bool unit_fire_visit_admitted(const world::Simulation& world, std::uint64_t id) {
  if (!unit_reaches_fire_update(world, id)) return false;
  // A passenger fires only from an open-topped carrier.
  const auto& role = stored(world, id)->passenger_role->role;
  if (const auto* inside = std::get_if<passenger::Inside>(&role)) return inside->open_topped;
  return true;
}

// True means that the visit is finished here, false that visit_fire must go on with it. A unit
// that is not admitted is finished without its tail; an admitted one lacking a target still gets
// the tail. Aircraft, preset and forced visits return false.
bool visit_without_target(world::Simulation& world, const RuleSet& rules, const FireVisit& visit) {
  if (const auto* unit = std::get_if<UnitFire>(&visit)) {
    if (!unit_fire_visit_admitted(world, unit->id)) return true;
    if (has_target(*stored(world, unit->id))) return false;
    // No fire error was worked out, so -1 stands in its place; 0 is taken, as it means a permitted
    // shot. With turn_body 0 the facing passed after it is ignored.
    unit_fire_tail(world, rules, unit->id, -1, 0, 0);
    return true;
  }
  if (const auto* infantry = std::get_if<InfantryFire>(&visit)) {
    const GameEntity* e = stored(world, infantry->id);
    if (e != nullptr && has_target(*e)) return false;
    // Clearing the latch ends a sequence whose target has gone; left set, it would make the next
    // target wait for a fire frame of the old sequence.
    if (e != nullptr) infantry_fire::set_foot_firing_sequence(*world.substrate.store.get_mut(infantry->id), false);
    return true;
  }
  return false;
}

namespace {

namespace doing = movement::infantry_action::doing;

// An object without a stage reads as stage 0, so it matches a fire frame of 0.
std::int32_t stage_of(const world::Simulation& world, std::uint64_t id) {
  const auto stage = world.substrate.store.stage(id);
  return stage ? stage->value() : 0;
}

bool prone_of(const GameEntity& e) { return e.infantry && e.infantry->is_prone; }

// Gives null for a type name the interner never issued, before asking for its text. The row limits
// the lookup to infantry.
const rules::animation_sequence::SequenceSet* sequence_set_of(const world::Simulation& world, const RuleSet& rules,
                                                              const GameEntity& e) {
  if (!world.interner.issued(e.type_ref)) return nullptr;
  const auto row = static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry);
  return rules.animation_sequence_in_category(row, world.interner.name(e.type_ref));
}

// An entity whose mission leaf is not the infantry one counts as not deployed; doing_of likewise
// gives kNone for it.
bool deployed_of(const GameEntity& e) {
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e.mission_leaf);
  return leaf != nullptr && movement::infantry_action::deploy_doing(leaf->doing);
}

std::int32_t doing_of(const GameEntity& e) {
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e.mission_leaf);
  return leaf != nullptr ? leaf->doing : doing::kNone;
}

// Whether the object's navigation destination is the target itself.
bool heading_for(const GameEntity& e, const TargetKind& target) {
  // The kinds must agree: a cell destination does not match an entity target, even one standing on
  // that cell.
  const auto& nav = e.navigation.nav_com;
  if (!nav) return false;
  if (const auto* cell = std::get_if<attack_target::CellTarget>(&target)) {
    const auto* to = std::get_if<components::NavCell>(&nav->value);
    return to != nullptr && to->rx == cell->x && to->ry == cell->y;
  }
  const auto* to = std::get_if<components::NavObject>(&nav->value);
  return to != nullptr && to->id == std::get<attack_target::EntityTarget>(target).id;
}

void clear_destination(GameEntity& e) {
  e.names_unread = true;
  e.navigation.clear_nav_com_aux();
  e.navigation.nav_com.reset();
  e.navigation.pending_destination_setter = false;
}

// The error comes back as a plain integer so that callers can compare it with 0, a permitted shot,
// and store it in the resolution.
std::int32_t error_of(const world::Simulation& world, const RuleSet& rules, const GameEntity& e, const ObjectType& type,
                      const TargetKind& target, std::int32_t index, std::uint32_t frame) {
  const fire_error_world::FireSubject subject{
      world, rules, e, type, target, static_cast<std::uint32_t>(index), static_cast<std::int32_t>(frame)};
  return static_cast<std::int32_t>(fire_error_world::fire_error(subject, true));
}

}  // namespace

// Works through one attacker in a fixed order: target, weapon index, weapon record, fire frame of
// a latched infantry, fire error, then the steps of the category. Structures, aircraft and units
// finish inside the switch; infantry goes on to the firing sequence. The last field of the result
// tells visit_fire that an infantry reached its fire frame, even when the shot was then refused.
FireResolution resolve_attacker_fire(world::Simulation& world, const RuleSet& rules, const AttackerSnapshot& attacker,
                                     std::uint32_t frame, VisitEmit& emit, FireServices services) {
  const bool slot_choice = attacker.choice.mode == ChoiceMode::Slot;
  // Dropping only notes the attacker's id; visit_fire resets the target later, so the decision
  // keeps working on an unchanged entity. A slot choice leaves the target alone.
  const auto drop = [&] {
    if (!slot_choice) emit.target_drops.push_back(attacker.id);
  };
  const GameEntity* e = stored(world, attacker.id);
  if (e == nullptr) return kNothing;
  const ObjectType* type = fire_error_world::type_of(world, rules, *e);
  if (type == nullptr) {
    drop();
    return kNothing;
  }
  if (!attacker.target || !live_target_point(world, rules, *attacker.target)) {
    drop();
    return kNothing;
  }
  const TargetKind& target = *attacker.target;
  const bool infantry = e->category == EntityCategory::Infantry;
  const rules::animation_sequence::SequenceSet* set = infantry ? sequence_set_of(world, rules, *e) : nullptr;
  const bool latched = infantry && infantry_fire::foot_firing_sequence_latch(*e);

  std::int32_t index = 0;
  switch (attacker.choice.mode) {
    case ChoiceMode::Index:
      index = static_cast<std::int32_t>(attacker.choice.index);
      break;
    case ChoiceMode::Slot:
      index = slot_table(attacker.choice.slot);
      break;
    case ChoiceMode::Automatic:
      // A latched infantry away from both fire frames keeps waiting while
      // its target stays quiet.
      if (latched) {
        const bool prone = prone_of(*e);
        const std::int32_t stage = stage_of(world, attacker.id);
        // Entry 0 is the standing frame, entry 1 the prone one. With fire frames 4 and 6 and a
        // quiet target, stage 2 returns here without choosing a weapon, while stage 4 or 6 goes on
        // to the choice.
        const std::int32_t primary = type->infantry_art.discharge_frames[prone ? 1 : 0];
        if (stage != primary && stage != infantry_fire::infantry_fire_frame(*type, set, 1, prone) &&
            fire_decisions::selection_is_quiet(world, rules, target)) {
          return kNothing;
        }
      }
      index = automatic_weapon_index(world, rules, *e, *type, attacker.rank, target);
      break;
  }
  // Either lookup may come up empty. Only an automatic choice then gives up the target; a failed
  // index or slot says nothing about the attacker's other weapons.
  const auto record = combat_weapon::weapon_for_index(*type, attacker.rank, index);
  const auto selected = record ? combat_weapon::selected_weapon(rules, index, *record) : std::nullopt;
  if (!selected) {
    if (attacker.choice.mode == ChoiceMode::Automatic) drop();
    return kNothing;
  }

  // A latched infantry's shot leaves at the fire frame of its posture and
  // weapon; before it, the infantry keeps waiting.
  bool frame_reached = false;
  if (latched) {
    const auto slot = static_cast<std::uint32_t>(index);
    // The match must be exact: with a fire frame of 4, stages 3 and 5 both return without a shot.
    // The frame depends on the weapon slot, which is why the weapon is settled first.
    if (stage_of(world, attacker.id) != infantry_fire::infantry_fire_frame(*type, set, slot, prone_of(*e))) {
      return kNothing;
    }
    frame_reached = true;
  }

  std::int32_t error = 0;
  // A structure fires only with a preset index or slot. Its error then stays 0, so its shot goes
  // out without the fire error test the other categories take.
  if (e->category == EntityCategory::Structure) {
    if (attacker.choice.mode == ChoiceMode::Automatic) return kNothing;
  } else {
    error = error_of(world, rules, *e, *type, target, index, frame);
  }

  // A healing weapon gives up a target it may not heal.
  const auto drop_healed = [&](bool infantry_flag) {
    if (fire_decisions::heal_weapon_drops_target(world, rules, selected->weapon, target, infantry_flag)) {
      emit.target_drops.push_back(attacker.id);
    }
  };
  const auto fire = [&] {
    fire_emit::AdmittedShot shot{attacker.id, target, *selected, attacker.choice};
    fire_emit::emit_admitted_fire(world, rules, shot, frame, emit, services);
  };
  switch (e->category) {
    case EntityCategory::Structure:
    case EntityCategory::Aircraft:
      if (error == 0) fire();
      return FireResolution{error, 0, 0, false};
    case EntityCategory::Unit: {
      if (error == 0) {
        fire();
        return FireResolution{0, 0, 0, false};
      }
      // A facing error has three outcomes. With a barrel facing, that is turned and the body left
      // alone. Without one, a unit with no destination asks for a body turn by returning 1 and the
      // wanted facing, which unit_fire_tail carries out. A unit with a destination only reports
      // the error.
      if (error == static_cast<std::int32_t>(FireError::Facing)) {
        // The point is used below without a test because live_target_point resolved this same
        // target earlier and nothing has written to the world since.
        const auto to = fire_error_world::target_point(world, rules, target);
        const std::uint16_t toward =
            fire_error_world::facing_toward(fire_error_world::entity_point(rules, world, *e), *to);
        GameEntity* writable = world.substrate.store.get_mut(attacker.id);
        if (writable->barrel_facing) {
          writable->barrel_facing->set(toward, static_cast<std::int32_t>(frame));
          return FireResolution{error, 0, 0, false};
        }
        if (!writable->navigation.nav_com.has_value()) return FireResolution{error, 1, toward, false};
        return FireResolution{error, 0, 0, false};
      }
      if (error == static_cast<std::int32_t>(FireError::Illegal)) drop_healed(false);
      return FireResolution{error, 0, 0, false};
    }
    case EntityCategory::Infantry:
      break;
  }

  // The infantry firing sequence.
  infantry_fire::InfantryFireActions* actions = services.infantry;
  // Ends the sequence after a failed test at the fire frame: the latch goes, so the infantry does
  // not wait for that frame again, and the actions are told. The result still counts as having
  // reached the frame.
  const auto refuse = [&](std::int32_t refused) {
    if (GameEntity* writable = world.substrate.store.get_mut(attacker.id)) {
      infantry_fire::set_foot_firing_sequence(*writable, false);
    }
    if (actions != nullptr) actions->refused(attacker.id);
    return FireResolution{refused, 0, 0, true};
  };
  // The shot at the fire frame, at the infantry's own target as it is now.
  const auto fire_at_frame = [&](const fire_emit::AdmittedShot& base) {
    const GameEntity* now = stored(world, attacker.id);
    if (now == nullptr || !now->attack_target.target) return FireResolution{0, 0, 0, true};
    // The target is copied because emitting the shot can change the entity that holds it.
    const TargetKind own = *now->attack_target.target;
    // Only a point is asked for here, not health above 0 as at the start of the decision.
    if (!fire_error_world::target_point(world, rules, own)) return FireResolution{0, 0, 0, true};
    // Weapon and choice stay those of the base shot; only the target is replaced by the current
    // one.
    fire_emit::AdmittedShot shot = base;
    shot.target = own;
    fire_emit::emit_admitted_fire(world, rules, shot, frame, emit, services);
    return FireResolution{0, 0, 0, true};
  };
  // A sequence begun in an earlier visit ends here, either refused or with its shot; the code
  // below starts a new one.
  if (frame_reached) {
    if (error != 0) return refuse(error);
    return fire_at_frame(fire_emit::AdmittedShot{attacker.id, target, *selected, attacker.choice});
  }
  if (error == static_cast<std::int32_t>(FireError::Illegal)) {
    drop_healed(true);
    return FireResolution{error, 0, 0, false};
  }
  // Without the action service no sequence can begin, so the infantry reports error 0 and yet does
  // not shoot.
  if (error != 0 || actions == nullptr) return FireResolution{error, 0, 0, false};

  const auto slot = static_cast<std::uint32_t>(index);
  // A jump jet in flight has one firing action for all weapons; otherwise the action follows from
  // weapon slot, posture and deployment.
  const std::int32_t action = type->movement.jump_jet && infantry_fire::flying_for_fire(*e)
                                  ? doing::kFireFly
                                  : infantry_fire::infantry_fire_action(set, slot, prone_of(*e), deployed_of(*e));
  // Read before do_action, which may replace the doing being compared.
  const std::int32_t current = doing_of(*e);
  // An infantry with an airstrike that is already in a secondary fire doing has only its stage
  // set; giving it the action anew is left out.
  if (actions->airstrike(attacker.id) && (current == doing::kSecondaryFire || current == doing::kSecondaryProne)) {
    world.substrate.store.set_native_stage_value(attacker.id);
  } else {
    actions->do_action(attacker.id, action);
  }
  // The entity is fetched again because the actions may have changed or removed it.
  GameEntity* writable = world.substrate.store.get_mut(attacker.id);
  if (writable == nullptr) return FireResolution{0, 0, 0, false};
  // From now on the latch makes later visits wait for the fire frame, should this visit not reach
  // it.
  infantry_fire::set_foot_firing_sequence(*writable, true);
  if (const auto to = fire_error_world::target_point(world, rules, target)) {
    writable->body_facing.snap(
        fire_error_world::facing_toward(fire_error_world::entity_point(rules, world, *writable), *to),
        static_cast<std::int32_t>(frame));
  }
  // An infantry walking to its target stops to shoot it. A destination elsewhere is kept.
  if (heading_for(*writable, target)) {
    clear_destination(*writable);
    actions->stop_driver(attacker.id);
  }

  // Usually decides between visits: if the new action starts at stage 0 and fires at frame 3, the
  // visit ends with the latch set and a later one shoots. With a fire frame of 0 the shot follows
  // below.
  const GameEntity* now = stored(world, attacker.id);
  if (now == nullptr ||
      stage_of(world, attacker.id) != infantry_fire::infantry_fire_frame(*type, set, slot, prone_of(*now))) {
    return FireResolution{0, 0, 0, false};
  }
  // Already at the fire frame: the shot leaves in this visit.
  if (!now->attack_target.target) return FireResolution{0, 0, 0, true};
  const TargetKind own = *now->attack_target.target;
  // The weapon is chosen afresh for the entity's own target, which may differ from the one the
  // decision began with. This choice is automatic even if the attacker came with a preset index or
  // slot.
  const std::int32_t again = automatic_weapon_index(world, rules, *now, *type, attacker.rank, own);
  const auto again_record = combat_weapon::weapon_for_index(*type, attacker.rank, again);
  const auto again_selected = again_record ? combat_weapon::selected_weapon(rules, again, *again_record) : std::nullopt;
  if (!again_selected) return FireResolution{0, 0, 0, true};
  // The earlier error belonged to the former target and weapon, so the new pair is tested before
  // the shot.
  if (const std::int32_t refused = error_of(world, rules, *now, *type, own, again, frame); refused != 0) {
    return refuse(refused);
  }
  return fire_at_frame(fire_emit::AdmittedShot{attacker.id, own, *again_selected, attacker.choice});
}

// The shot may have ended the unit, so the gattling step asks again whether it still reaches the
// fire update. The turret step is called either way.
void unit_fire_tail(world::Simulation& world, const RuleSet& rules, std::uint64_t id, std::int32_t fire_error,
                    std::uint16_t turn_body, std::uint16_t body_facing) {
  if (unit_reaches_fire_update(world, id)) {
    gattling::WorldGattlingSounds sounds(world);
    gattling::unit_fire_update_tail(world, rules, id, fire_error, sounds);
  }
  // The turret's request, with the body facing when the decision turns it.
  const world::turret_world::WorldTurret turret(world, rules);
  // The flag is separate from the facing because 0 is a valid facing: turn_body 1 with body_facing
  // 0 turns the body to 0, while turn_body 0 passes no facing.
  world::unit_post::turn_unit_facing(world, rules, turret, id,
                                     turn_body != 0 ? std::optional<std::uint16_t>(body_facing) : std::nullopt,
                                     static_cast<std::int32_t>(world.session.binary_frame));
}

// Gives the firer's coordinate and the target point when the weapon is slower than the rules'
// incoming value; at a value of 10, speed 9 qualifies and 10 does not. The weapon looked at is
// index 0, whichever one fired. A missing target, type or weapon gives nothing.
std::optional<SlowShot> slow_shot_scatter(const world::Simulation& world, const RuleSet& rules, std::uint64_t id) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr || !e->attack_target.target) return std::nullopt;
  const auto target = fire_error_world::target_point(world, rules, *e->attack_target.target);
  if (!target) return std::nullopt;
  const ObjectType* type = fire_error_world::type_of(world, rules, *e);
  const auto record =
      type ? combat_weapon::weapon_for_index(*type, combat_weapon::rank_of(e->veterancy.raw.bits()), 0) : std::nullopt;
  const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
  if (weapon == nullptr || weapon->speed >= rules.combat_damage.incoming) return std::nullopt;
  const auto at = movement::foot_coordinate::current_coordinate(*e);
  // The target point has only x and y, so its height is given as 0.
  return SlowShot{{at.x, at.y, at.z}, {target->x, target->y, 0}};
}

// Expects units and infantry to have passed visit_without_target, since admission is not tested
// again here. Aircraft visits do nothing.
void visit_fire(world::Simulation& world, const RuleSet& rules, const FireVisit& visit, VisitEmit& emit,
                FireServices services) {
  if (std::holds_alternative<AircraftFire>(visit)) return;
  // The list may already hold entries of the caller. With two present and one added, only entry 2
  // is cleared below and the list is cut back to two.
  const std::size_t drops_from = emit.target_drops.size();
  const std::uint32_t frame = world.session.binary_frame;
  std::optional<FireResolution> unit_result;
  std::optional<std::uint64_t> unit_id;
  bool infantry_fired = false;

  // The choice keeps its default here; a preset visit overwrites both choice and target
  // afterwards.
  const auto snapshot_of = [&](const GameEntity& e) {
    AttackerSnapshot s;
    s.id = e.stable_id;
    s.target = e.attack_target.target;
    s.rank = combat_weapon::rank_of(e.veterancy.raw.bits());
    return s;
  };
  if (const auto* unit = std::get_if<UnitFire>(&visit)) {
    if (const GameEntity* e = stored(world, unit->id); e != nullptr && has_target(*e)) {
      unit_result = resolve_attacker_fire(world, rules, snapshot_of(*e), frame, emit, services);
      unit_id = unit->id;
    }
  } else if (const auto* infantry = std::get_if<InfantryFire>(&visit)) {
    if (const GameEntity* e = stored(world, infantry->id); e != nullptr && has_target(*e)) {
      infantry_fired = resolve_attacker_fire(world, rules, snapshot_of(*e), frame, emit, services).fire_frame_reached;
    }
  } else if (const auto* preset = std::get_if<PresetFire>(&visit)) {
    if (const GameEntity* e = stored(world, preset->id)) {
      AttackerSnapshot s = snapshot_of(*e);
      s.target = preset->target;
      s.choice = preset->choice;
      // The result is not kept, so a preset shot brings neither a unit tail nor a scatter.
      resolve_attacker_fire(world, rules, s, frame, emit, services);
    }
  } else if (const auto* forced = std::get_if<ForcedFire>(&visit)) {
    // A forced shot skips the fire error and the health of the target: a weapon at the slot and a
    // target point are enough.
    if (const GameEntity* e = stored(world, forced->id)) {
      const ObjectType* type = fire_error_world::type_of(world, rules, *e);
      const std::uint16_t rank = combat_weapon::rank_of(e->veterancy.raw.bits());
      // The slot is used directly as the weapon index. Slot 3 means index 3 here, whereas a slot
      // choice would go through slot_table.
      const auto index = static_cast<std::int32_t>(forced->slot);
      const auto record = type ? combat_weapon::weapon_for_index(*type, rank, index) : std::nullopt;
      const auto selected = record ? combat_weapon::selected_weapon(rules, index, *record) : std::nullopt;
      if (selected && fire_error_world::target_point(world, rules, forced->target)) {
        WeaponChoice choice{ChoiceMode::Index, 0, forced->slot};
        fire_emit::emit_admitted_fire(world, rules,
                                      fire_emit::AdmittedShot{forced->id, forced->target, *selected, choice}, frame,
                                      emit, services);
      }
    }
  }

  // Targets dropped by the decision are cleared once it is over, in order.
  for (std::size_t i = drops_from; i < emit.target_drops.size(); ++i) {
    if (GameEntity* e = world.substrate.store.get_mut(emit.target_drops[i])) e->attack_target.target.reset();
  }
  emit.target_drops.resize(drops_from);
  // Runs after the drops are cleared, because slow_shot_scatter reads the infantry's current
  // target and must not find one just given up.
  if (const auto* infantry = std::get_if<InfantryFire>(&visit); infantry && infantry_fired && services.infantry) {
    if (const auto cells = slow_shot_scatter(world, rules, infantry->id)) {
      services.infantry->scatter_target_cell(cells->firer, cells->target);
    }
  }
  // Only a unit that had a target has a result here; one without got its tail in
  // visit_without_target, so the tail runs once per visit.
  if (unit_result)
    unit_fire_tail(world, rules, *unit_id, unit_result->fire_error, unit_result->turn_body, unit_result->body_facing);
}

void commit_fire_visit(world::Simulation& world, const RuleSet& rules, std::uint64_t id, FireServices services) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr) return;
  // Every other category starts as a unit visit. A structure is then turned away by the admission
  // test, which accepts units alone, and its visit ends there.
  FireVisit visit = UnitFire{id};
  if (e->category == EntityCategory::Aircraft) visit = AircraftFire{id};
  if (e->category == EntityCategory::Infantry) visit = InfantryFire{id};
  if (visit_without_target(world, rules, visit)) return;
  VisitEmit emit;
  visit_fire(world, rules, visit, emit, services);
}

}  // namespace sim::combat::world_fire
