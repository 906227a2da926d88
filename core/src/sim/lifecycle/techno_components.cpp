/*
 * Fills in a newly constructed techno from its type, its owner and the rules. The single entry
 * point resolves the owner's country, writes the facts that need no type, then calls the small
 * installers in turn. The parasite check sees the rank held before the country's veterancy grant,
 * so moving the grant up could change who gets a parasite state. The helpers write into the entity
 * alone; the world and the rules are read.
 */
#include "sim/lifecycle/techno_components.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/parasite/hold.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/type_projection.h"
#include "sim/world/simulation.h"
#include "util/lepton.h"

namespace sim::world::lifecycle::techno_components {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::int32_t kTurnRateCap = 127;

// The rate is a 16-bit angle whose high byte is the type's value: 5 gives 1280, and 127 or more
// gives 32512 (0x7F00), the same as kInfantryTurnRate. Without the cap 200 would give 51200, past
// the signed 16-bit range.
std::uint16_t turn_rate(std::int32_t rot) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::min(rot, kTurnRateCap)) * 256u);
}

// The owner's country name: its assigned country, else its own name.
std::optional<std::string_view> owner_country(const Simulation& world, const house::HouseState* owner) {
  if (owner == nullptr) return std::nullopt;
  const intern::InternedId id = owner->house_type_id();
  // An id the interner never issued has no name to look up and counts as no country.
  if (!world.interner.issued(id)) return std::nullopt;
  return world.interner.name(id);
}

// The Onyx factory country: the country's parent when the extension finds
// it, else the country's own index.
std::optional<std::uint16_t> factory_country(const rules::ruleset::RuleSet& rules, std::string_view country) {
  if (const auto parent = rules.country_parent_name(country)) {
    // A parent that is named but not found falls through to the country's own index.
    if (const auto found = rules.onyx_find_country(*parent)) return found;
  }
  if (const auto index = rules.country_index(country)) return index->value;
  return std::nullopt;
}

void install_shield(GameEntity& entity, const rules::object_type::ObjectType& type,
                    const rules::ruleset::RuleSet& rules) {
  const auto& named = type.behaviour.shield_type;
  if (!named) return;
  const auto& types = rules.shield_types.types;
  const auto found = std::ranges::find_if(types, [&](const auto& shield) { return shield.name == *named; });
  // An unknown shield name, or a strength of zero or less, installs no shield.
  if (found == types.end() || found->strength <= 0) return;
  shield::ShieldState state;
  state.type_name = found->name;
  // Initial strength is held to the maximum: 300 on a shield of 200 starts at 200.
  state.hp = std::min(found->initial_strength_or_strength(), found->strength);
  entity.seldom->shield = game_entity::Boxed<shield::ShieldState>(std::move(state));
}

void install_turret(GameEntity& entity, const rules::object_type::ObjectType& type,
                    const rules::ruleset::RuleSet& rules, std::uint16_t body_rate, std::int32_t frame) {
  const EntityCategory category = entity.category;
  const bool aircraft = category == EntityCategory::Aircraft;
  const bool turreted =
      (category == EntityCategory::Unit || category == EntityCategory::Infantry) && type.combat.turret;
  if (!aircraft && !turreted) return;
  // A turreted infantry keeps the body rate even under Onyx; without Onyx, aircraft and units do
  // too.
  const bool own_rate = (category == EntityCategory::Unit || aircraft) && rules.onyx_plays;
  const std::uint16_t rate = own_rate ? turn_rate(type.secondary_turn_rate()) : body_rate;
  const std::uint16_t facing = entity.body_facing.current;
  movement::facing_class::FacingClass turret;
  // Current and previous facing are both the body's, so the turret starts aligned with it and has
  // no difference to turn through.
  turret.current = facing;
  turret.prev = facing;
  turret.rot_per_frame = rate;
  if (aircraft) {
    // The body stays at its constructed facing, settled now.
    entity.body_facing.prev = facing;
    entity.body_facing.start_frame = static_cast<std::uint32_t>(frame);
    entity.body_facing.duration_frames = 0;
    turret.start_frame = static_cast<std::uint32_t>(frame);
  }
  entity.barrel_facing = turret;
}

void install_build_up(GameEntity& entity, const rules::object_type::ObjectType& type,
                      const rules::ruleset::RuleSet& rules) {
  if (entity.category != EntityCategory::Structure) return;
  if (!entity.building->building_body) util::invariant_failed("building body requires Structure");
  if (const auto control = rules.buildup_control(type.id)) entity.bind_building_construction_control(*control);
  if (rules.onyx_form()) entity.bind_building_sell_rate(rules.buildup_sell_rate(type.id));
}

}  // namespace

void install_techno_components(const Simulation& world, GameEntity& entity, const rules::object_type::ObjectType* type,
                               const rules::ruleset::RuleSet& rules, PlacementWord placement) {
  const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
  const house::HouseState* owner = world.houses.get(entity.owner);
  const std::optional<std::string_view> country = owner_country(world, owner);

  if (rules.onyx_plays) {
    entity.seldom->onyx.write().original_factory_country =
        country ? factory_country(rules, *country) : std::optional<std::uint16_t>{};
  }
  // Without an assigned country the loss index stays as it is, even if the house's own name served
  // as its country above.
  if (entity.category == EntityCategory::Structure && owner != nullptr && owner->country &&
      world.interner.issued(*owner->country)) {
    if (const auto index = rules.country_index(world.interner.name(*owner->country))) {
      entity.building.write().building_loss_index = index->value;
    }
  }
  // Runs before the null check because the tracking facts are refreshed even for an entity without
  // a type.
  type_projection::refresh_type_projection(entity, type, rules);

  // Kept as a lambda because the early exit without a type and the full path each apply it at a
  // different point.
  const auto set_on_bridge = [&] {
    if (!placement.on_bridge()) return;
    entity.on_bridge.value = true;
  };
  if (type == nullptr) {
    set_on_bridge();
    return;
  }

  install_shield(entity, *type, rules);
  const std::uint16_t body_rate =
      entity.category == EntityCategory::Infantry ? kInfantryTurnRate : turn_rate(type->combat.rot);
  entity.body_facing.rot_per_frame = body_rate;
  install_turret(entity, *type, rules, body_rate, frame);

  if (entity.category == EntityCategory::Infantry) {
    // A map placement names its spot: the sub-cell is held and the position inside the cell moves
    // to that spot's offset. A runtime construction has no spot yet, so its position stays and
    // nothing is held; unlimbo_class_entry can fill the spot in later.
    if (placement.kind != kRuntimePlacement) {
      entity.seldom->sub_cell = movement::infantry_action::InfantrySpot{true, placement.sub_cell};
      const auto offset = util::lepton::subcell_offset(placement.sub_cell);
      entity.position.sub_x = movement::ground_pose::FixedI32::from_int(offset[0]);
      entity.position.sub_y = movement::ground_pose::FixedI32::from_int(offset[1]);
    } else {
      entity.seldom->sub_cell.held = false;
    }
  }
  if (entity.category == EntityCategory::Structure) {
    radio::contacts::Contacts contacts;
    // A capacity of zero or below still yields one empty slot.
    contacts.slots.assign(static_cast<std::size_t>(std::max(1, type->behaviour.dock_contact_capacity())), std::nullopt);
    entity.seldom->radio_contacts = game_entity::Sparse<radio::contacts::Contacts>::from_value(std::move(contacts));
  }
  if (const auto& gunner = type->projected.gunner_turrets;
      entity.category == EntityCategory::Unit && gunner.gunner && !gunner.is_charge_turret()) {
    entity.seldom->turret_selection.current_weapon_number = 0;
    entity.seldom->turret_selection.current_turret_index = gunner.turret_for_weapon(0);
  }
  entity.initialize_voxel_recoil(type->projected.recoil);
  install_build_up(entity, *type, rules);
  if (map::entities::is_foot(entity.category)) {
    entity.locomotor = movement::locomotor::LocomotorState::from_object_type(*type, frame);
  }
  // An absent record reads as unlimited ammunition (-1) everywhere, so an
  // unlimited type keeps none.
  const std::int32_t initial = type->combat.initial_ammo != -1 ? type->combat.initial_ammo : type->combat.ammo;
  // With initial 3 and maximum 10 the record is 3 of 10; with initial -1 and maximum 10 it starts
  // full at 10; with both -1 there is no record.
  if (initial != -1 || type->combat.ammo != -1) {
    ammo::TechnoAmmo ammo;
    ammo.current = initial;
    ammo.max = type->combat.ammo;
    entity.seldom->ammo = ammo;
  }
  if (combat::parasite::type_allocates_parasite(rules, *type, entity.category,
                                                combat::combat_weapon::rank_of(entity.veterancy.raw.bits()))) {
    auto state = std::make_unique<combat::parasite::ParasiteState>();
    state->suppression = timer::CdTimer::started(frame, 0);
    state->damage = timer::CdTimer::started(frame, 0);
    entity.parasite.class_ = std::move(state);
  }
  set_on_bridge();
  if (owner != nullptr && country && rules.country_starts_veteran(*country, *type)) {
    // The raw veterancy is replaced outright, and the cached rank is set to -1 so that a rank
    // taken from the old value is not kept.
    entity.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(combat::veterancy::kRawVeteran);
    entity.veterancy.rank_cache = -1;
  }
}

}  // namespace sim::world::lifecycle::techno_components
