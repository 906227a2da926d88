/*
 * Carries out the single steps by which a live object becomes another type, leaving their order to
 * the caller. Types are looked up in the rules by category and name, and reduced to the same set
 * of facts for the current and the target type so that the two can be compared. Entity, house and
 * locomotor changes are made in the world directly, while several other steps are handed to Open.
 * A step whose object or type is not found does nothing or answers with no value or false.
 */
#include "sim/match/world_conversion.h"

#include <algorithm>
#include <string>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/house/house_state.h"
#include "sim/house/object_tracking.h"
#include "sim/lifecycle/type_projection.h"
#include "sim/match/open_questions/warhead_effects.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::match::world_conversion {

namespace {

using rules::locomotor_type::LocomotorKind;
using rules::object_type::ObjectType;
using Open = open_questions::OpenTypeConversion;

ConversionType facts_of(const ObjectType& type) {
  ConversionType facts;
  facts.strength = type.role.strength;
  const auto& death = type.helios_auto_death();
  // The flag depends on whether a behavior is set, not on the delay, so a delay of 0 with a
  // behavior still counts as auto death.
  facts.auto_death = death.behavior.has_value();
  facts.auto_death_delay = death.after_delay;
  // Without a deletion entry the rate keeps the default of ConversionType.
  if (const auto& deletion = type.helios_passenger_deletion()) facts.passenger_deletion_rate = deletion->rate;
  facts.ammo = type.combat.ammo;
  facts.turret = type.combat.turret;
  facts.secondary_turn_rate = type.secondary_turn_rate();
  facts.turn_rate = type.combat.rot;
  facts.balloon_hover = type.movement.balloon_hover;
  facts.deploy_to_land = type.movement.deploy_to_land;
  // The kind is kept as a plain number; rebind_locomotor casts such a number back to
  // LocomotorKind, so both must use the same numbering.
  facts.locomotor_kind = static_cast<std::uint32_t>(type.movement.locomotor);
  facts.jump_jet = type.movement.locomotor == LocomotorKind::Jumpjet;
  return facts;
}

// The category is part of the key: a type of the same name in another category is not a match, and
// the result is null.
const ObjectType* type_of(const rules::ruleset::RuleSet& rules, const ConversionTarget& target) {
  return rules.object_in_category(static_cast<std::uint32_t>(target.category), target.name);
}

}  // namespace

std::optional<ConversionType> WorldConversion::target_type(const ConversionTarget& target) const {
  const ObjectType* type = type_of(rules_, target);
  if (type == nullptr) return std::nullopt;
  return facts_of(*type);
}

std::optional<ConversionType> WorldConversion::current_type(const game_entity::GameEntity& entity) const {
  const ObjectType* type = world::world_reads::type_named(world_, rules_, entity);
  if (type == nullptr) return std::nullopt;
  return facts_of(*type);
}

void WorldConversion::temporal_clear_linked_list(std::uint64_t id) { Open::temporal_clear_linked_list(id); }

void WorldConversion::run_follow_ups() { Open::run_follow_ups(); }

// Nothing is changed here; the answer just tells whether the object exists. The house's books are
// altered in finish_house_removed_from_game.
bool WorldConversion::begin_house_removed_from_game(std::uint64_t id) { return world_.substrate.store.contains(id); }

// The owner is read from the entity at the time of this call, so the object must still be in the
// store and still belong to the house it is leaving.
void WorldConversion::finish_house_removed_from_game(std::uint64_t id) {
  if (const auto* entity = world_.substrate.store.get(id))
    house::object_leaves_game(world_, &rules_, id, entity->owner);
}

void WorldConversion::track_house(std::uint64_t id, std::int32_t delta) {
  const auto* entity = world_.substrate.store.get(id);
  if (entity == nullptr) return;
  house::HouseState* owner = world_.houses.get_mut(entity->owner);
  // Write access is asked for only once the owner is known to exist, because get_mut marks the
  // object as changed. With no such house the object stays unmarked.
  if (owner != nullptr) owner->tracking.track(*world_.substrate.store.get_mut(id), delta);
}

void WorldConversion::register_house_tracking(std::uint64_t id) { house::register_object(world_, id); }

bool WorldConversion::replace_live_type(std::uint64_t id, const ConversionTarget& target) {
  const ObjectType* type = type_of(rules_, target);
  // Both checks come before the first change, so false means that neither the entity nor the
  // interner was touched.
  if (type == nullptr || !world_.substrate.store.contains(id)) return false;
  const auto known = world_.interner.get(type->id);
  // A name already interned keeps its id; a new one is added only when the lookup fails.
  const intern::InternedId name = known ? *known : world_.interner.push(std::string(type->id));
  game_entity::GameEntity& entity = *world_.substrate.store.get_mut(id);
  entity.type_ref = name;
  entity.is_voxel = world::world_spawn::construction::constructed_voxel(*type, rules_);
  // Runs last, when type_ref and is_voxel already describe the new type, so the projection is not
  // refreshed on an entity that still names the old one.
  world::lifecycle::type_projection::refresh_type_projection(entity, type, rules_);
  return true;
}

void WorldConversion::remove_from_auto_death(std::uint64_t id) { Open::remove_from_auto_death(id); }

void WorldConversion::change_miner_type(std::uint64_t id, const ConversionTarget& target) {
  Open::change_miner_type(id, target);
}

void WorldConversion::house_added_to_game(std::uint64_t id) {
  if (const auto* entity = world_.substrate.store.get(id))
    house::object_enters_game(world_, &rules_, id, entity->owner);
}

void WorldConversion::set_tech_recheck(intern::InternedId house) {
  // Just files a request; the tech tree is not worked out again within this call.
  world_.houses.request_house_tech_tree_recheck(house);
}

void WorldConversion::reset_attach_effects_for_type_change(std::uint64_t id, intern::InternedId previous_type) {
  Open::reset_attach_effects_for_type_change(id, previous_type);
}

void WorldConversion::rebuild_spotlight(std::uint64_t id) { Open::rebuild_spotlight(id); }

void WorldConversion::set_body_rot(std::uint64_t id, std::int32_t turn_rate) {
  if (auto* entity = world_.substrate.store.get_mut(id)) {
    // The rate is scaled by 256 into a 16-bit field, and the cap keeps large rates within it: 5
    // gives 1280, while 200 is cut to 127 and gives 32512. Uncapped, a rate of 256 would wrap to 0
    // and the body would not turn.
    entity->body_facing.rot_per_frame = static_cast<std::uint16_t>(std::min(turn_rate, 127) * 256);
  }
}

void WorldConversion::create_locomotor(std::uint64_t id, const ConversionTarget& target) {
  const ObjectType* type = type_of(rules_, target);
  auto* entity = world_.substrate.store.get_mut(id);
  if (type == nullptr || entity == nullptr) return;
  // The whole state is replaced by one built from the new type at the current frame, so whatever
  // the old locomotor had under way is lost. Use rebind_locomotor to keep the existing state
  // object.
  entity->locomotor = movement::locomotor::LocomotorState::from_object_type(
      *type, static_cast<std::int32_t>(world_.session.binary_frame));
}

void WorldConversion::rebind_locomotor(std::uint64_t id, std::uint32_t old_kind, const ConversionTarget& target) {
  const ObjectType* type = type_of(rules_, target);
  auto* entity = world_.substrate.store.get_mut(id);
  // An object without a locomotor is left as it is, since there is nothing to rebind; giving it
  // one is the work of create_locomotor.
  if (type == nullptr || entity == nullptr || !entity->locomotor) return;
  entity->locomotor->change_type_binding(static_cast<LocomotorKind>(old_kind), *type,
                                         static_cast<std::int32_t>(world_.session.binary_frame));
}

void WorldConversion::jumpjet_move_to_own_coords(std::uint64_t id) { Open::jumpjet_move_to_own_coords(id); }

}  // namespace sim::match::world_conversion
