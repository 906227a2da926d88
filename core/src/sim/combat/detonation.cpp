#include "sim/combat/detonation.h"

#include <algorithm>

#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/airburst.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation_anim.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/inviso_scatter.h"
#include "sim/combat/onyx_attach_effects.h"
#include "sim/combat/onyx_emp.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/combat/parasite/hold.h"
#include "sim/combat/projectile_delivery.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/shrapnel.h"
#include "sim/combat/world_receiver.h"
#include "sim/game_entity/game_entity.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/store.h"
#include "sim/strikes/ion_blast.h"
#include "sim/world/simulation.h"
#include "util/log.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::combat::detonation {

namespace {

using Action = projectile::SpecialDetonationAction;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::combat::world_receiver";

// Whether the repetitions of a record land apart: a resolved type that does
// not burst, for a record that is not a single detonation.
bool scatters_cluster(const DetonationFacts& detonation, const rules::ruleset::RuleSet& rules,
                      const intern::StringInterner& interner) {
  if ((detonation.kind_code & 0b110) == 0b100 || !detonation.projectile_type) return false;
  const auto* type = rules.projectile(interner.name(*detonation.projectile_type));
  return type != nullptr && !airburst::armed(*type);
}

// The side of the cell grid scatters keep to: the terrain's, else the
// map's when its size is known, else 0 (every point stays put).
std::int64_t scatter_side(const world::Simulation& world) {
  if (const auto* grid = world.resolved_terrain_grid()) return grid->cell_grid().side();
  if (world.session.map_width > 0 && world.session.map_height > 0) {
    return map::cell_grid::CellGrid::for_map_size(world.session.map_width, world.session.map_height).side();
  }
  return 0;
}

// The target's live entity, when it has one.
const entity_store::GameEntity* live_target(const world::Simulation& world, const DetonationFacts& d) {
  if (!d.target) return nullptr;
  const entity_store::GameEntity* e = world.substrate.store.get(*d.target);
  return e != nullptr && e->is_object_alive() ? e : nullptr;
}

// Runs the claimed action; the actions of subsystems not kept yet do
// nothing (their area damage is still suppressed).
void run_action(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationFacts& d, Action action,
                damage_area::AreaDamageNeighbours& neighbours) {
  if (action != Action::Parasite) {
    util::log::debug(kLogTarget,
                     "special detonation {} from {} claimed with its body unported; shrapnel and area damage "
                     "suppressed, the shared tail still runs",
                     projectile::special_detonation_action_name(action), d.source);
    return;
  }
  const entity_store::GameEntity* firer = world.substrate.store.get(d.source);
  if (firer == nullptr || !firer->is_object_alive()) return;
  std::optional<std::uint64_t> victim;
  if (const auto* target = live_target(world, d);
      target != nullptr && target->category != entity_store::EntityCategory::Structure) {
    victim = d.target;
  }
  neighbours.with_parasite_steps(world, rules, [&](parasite::HoldSteps& steps) {
    parasite::Hold hold{world, rules, steps};
    parasite::attach(hold, d.source, victim);
  });
}

const shrapnel::TerrainObjects& terrain_of(damage_area::AreaDamageNeighbours& neighbours) {
  static const shrapnel::NoTerrainObjects kNoTerrain;
  const shrapnel::TerrainObjects* terrain = neighbours.terrain_objects();
  return terrain != nullptr ? *terrain : kNoTerrain;
}

// The detonation as the projectile store sees it now: payload, target, id
// and firer of the stored projectile when it is still stored.
projectile::ProjectileDetonation current_source(const world::Simulation& world, const DetonationFacts& d,
                                                const damage_area::DetonationPoint& point) {
  projectile::ProjectileDetonation record;
  record.id = d.projectile;
  record.source_id = d.source;
  record.target = d.aimed;
  record.payload.projectile_type = d.projectile_type;
  record.payload.source_house = d.source_house;
  record.payload.warhead = d.warhead;
  record.payload.base_damage = d.base_damage;
  record.payload.damage_multiplier = d.damage_multiplier;
  record.coord = {point.x, point.y, point.z};
  record.kind = d.kind_code;
  return world.substrate.projectiles.current_detonation(record);
}

// Shrapnel flies from the stored projectile's position, else from the
// current point; a detonation without a position (kind 4) from the origin.
void throw_shrapnel(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationFacts& d,
                    const damage_area::DetonationPoint& point, damage_area::AreaDamageNeighbours& neighbours) {
  projectile::ProjectileCoord from{point.x, point.y, point.z};
  if (const auto* stored = world.substrate.projectiles.get(d.projectile)) {
    from = stored->position;
  } else if (d.kind_code == 4) {
    from = {};
  }
  shrapnel::emit_projectile_shrapnel(world, rules, terrain_of(neighbours), current_source(world, d, point), from);
}

// Where an object, cell or terrain target stands; none for the others or
// a target that does not resolve.
std::optional<projectile::ProjectileCoord> target_point(const world::Simulation& world,
                                                        const rules::ruleset::RuleSet& rules,
                                                        const shrapnel::TerrainObjects& terrain,
                                                        const projectile::ProjectileTarget& target) {
  if (const auto* t = std::get_if<projectile::TerrainTarget>(&target)) {
    const auto held = terrain.held(world, t->id);
    if (!held) return std::nullopt;
    if (!*held) return projectile::ProjectileCoord{};
    return projectile::ProjectileCoord{(*held)->cell_x * 256 + 128, (*held)->cell_y * 256 + 128, (*held)->z};
  }
  if (std::holds_alternative<projectile::DummyCellTarget>(target)) return std::nullopt;
  return projectile_delivery::target_coord(world, rules, target);
}

// The distance on the ground from the stored projectile to its target, a
// building's measured from its foundation's edge; none when either point
// does not resolve.
std::optional<std::int32_t> distance_to_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const shrapnel::TerrainObjects& terrain, std::uint64_t projectile,
                                               const projectile::ProjectileTarget& target) {
  const projectile::Projectile* stored = world.substrate.projectiles.get(projectile);
  if (stored == nullptr) return std::nullopt;
  const auto to = target_point(world, rules, terrain, target);
  if (!to) return std::nullopt;
  const auto dx =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(stored->position.x) - static_cast<std::uint32_t>(to->x));
  const auto dy =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(stored->position.y) - static_cast<std::uint32_t>(to->y));
  std::int64_t distance = util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{dx, dy, 0});
  if (const auto* entity = std::get_if<projectile::EntityTarget>(&target)) {
    const entity_store::GameEntity* e = world.substrate.store.get(entity->id);
    if (e != nullptr && e->category == entity_store::EntityCategory::Structure) {
      if (const auto* type = fire_error_world::type_of(world, rules, *e)) {
        const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
        distance = std::max<std::int64_t>(distance - (std::int64_t{width} + height) * 64, 0);
      }
    }
  }
  return static_cast<std::int32_t>(distance);
}

// An abductor weapon's shot on an object target that it reached: true when
// the target was taken, and then the stored projectile deals no damage.
bool abducted(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationFacts& d,
              const rules::weapon_type::WeaponType* weapon, const projectile::EntityTarget* target, std::uint64_t firer,
              damage_area::AreaDamageNeighbours& neighbours) {
  onyx_warhead_effects::Abductions* abductions = neighbours.abductions();
  if (abductions == nullptr || weapon == nullptr || !target || weapon->onyx_abductor.temporal) return false;
  if (!abductions->conduct(world, rules, firer, target->id, *weapon)) return false;
  if (world.substrate.projectiles.contains(d.projectile)) {
    projectile::Projectile* stored = world.substrate.projectiles.get_mut(d.projectile);
    stored->payload.base_damage = 0;
    stored->payload.damage_multiplier = 0;
  }
  return true;
}

// The iron curtain, the EMP, the attached effects and the occupants of a
// garrisoned target that the shot reached.
void other_onyx_effects(world::Simulation& world, receiver_run::ReceiverRun& run, const rules::ruleset::RuleSet& rules,
                        const DetonationFacts& d, const projectile::ProjectileDetonation& source,
                        const projectile::ProjectileCoord& impact, std::optional<intern::InternedId> firer_house,
                        const rules::weapon_type::WeaponType* weapon, const rules::warhead_type::WarheadType& warhead,
                        damage_area::AreaDamageNeighbours& neighbours, CombatEmit& emit,
                        const projectile::EntityTarget* reached) {
  if (auto* curtain = neighbours.iron_curtain()) {
    const std::int32_t damage = weapon != nullptr ? weapon->damage : 0;
    onyx_warhead_effects::apply_onyx_iron_curtain_detonation(
        world, run, rules, {.x = impact.x, .y = impact.y, .z = impact.z, .firer_house = firer_house, .damage = damage},
        warhead, neighbours, emit.death, emit.receivers, *curtain);
  }
  if (auto* emp = neighbours.onyx_emp()) {
    const std::optional<std::uint64_t> firer = source.source_id != 0 ? std::optional(source.source_id) : std::nullopt;
    onyx_emp::apply_onyx_emp_detonation(world, rules, {.x = impact.x, .y = impact.y, .z = impact.z, .firer = firer},
                                        warhead, *emp);
  }
  if (auto* effects = neighbours.attach_effects()) {
    effects->detonate(world, rules, warhead, {.x = impact.x, .y = impact.y, .z = impact.z}, firer_house);
  }
  if (auto* occupants = neighbours.garrison_occupants(); occupants != nullptr && reached != nullptr) {
    garrison_damage::damage_occupants(world, run, rules,
                                      {.building = reached->id,
                                       .projectile = d.projectile,
                                       .projectile_type = source.payload.projectile_type,
                                       .source_house = source.payload.source_house,
                                       .firer = source.source_id,
                                       .base_damage = source.payload.base_damage,
                                       .warhead = d.warhead},
                                      neighbours, *occupants, emit.death, emit.receivers);
  }
}

// The Onyx effects of the warhead before the special actions and the area
// damage: the impact point's ripples, an abduction (or else the iron
// curtain, the EMP, the attached effects and the occupants of a garrisoned
// target) and a permanent mind control. True when the victim was taken over,
// so that no area damage follows.
bool onyx_warhead_effects_before_damage(world::Simulation& world, receiver_run::ReceiverRun& run,
                                        const rules::ruleset::RuleSet& rules, const DetonationFacts& d,
                                        const damage_area::DetonationPoint& point,
                                        const rules::warhead_type::WarheadType& warhead,
                                        damage_area::AreaDamageNeighbours& neighbours, CombatEmit& emit) {
  const shrapnel::TerrainObjects& terrain = terrain_of(neighbours);
  const projectile::ProjectileDetonation source = current_source(world, d, point);
  const projectile::ProjectileTarget& target = source.target;
  projectile::ProjectileCoord impact{point.x, point.y, point.z};
  const bool measured = std::holds_alternative<projectile::EntityTarget>(target) ||
                        std::holds_alternative<projectile::CellTarget>(target) ||
                        std::holds_alternative<projectile::TerrainTarget>(target);
  bool near = false;
  if (measured) {
    if (const auto distance = distance_to_target(world, rules, terrain, d.projectile, target);
        distance && *distance < 64) {
      near = true;
      if (const auto at = target_point(world, rules, terrain, target)) impact = *at;
    }
  }
  world::ion_blast::onyx_apply_ripples(world.interner, world.ion_blast_list, {impact.x, impact.y, impact.z}, warhead);
  std::optional<intern::InternedId> firer_house;
  if (const auto* firer = world.substrate.store.get(source.source_id); firer != nullptr && firer->is_object_alive()) {
    firer_house = firer->owner;
  }
  const rules::weapon_type::WeaponType* weapon =
      source.payload.installed_weapon ? rules.weapon(world.interner.name(*source.payload.installed_weapon)) : nullptr;
  const auto* entity = std::get_if<projectile::EntityTarget>(&target);
  const projectile::EntityTarget* reached = near ? entity : nullptr;
  // A target taken whole meets no curtain, pulse, effect or occupant damage.
  if (!abducted(world, rules, d, weapon, reached, source.source_id, neighbours)) {
    other_onyx_effects(world, run, rules, d, source, impact, firer_house, weapon, warhead, neighbours, emit, reached);
  }
  const auto taken = onyx_warhead_effects::onyx_perma_mc_detonation_target(
      world.substrate.store, entity != nullptr, entity != nullptr ? entity->id : 0, firer_house, warhead);
  if (!taken) return false;
  onyx_warhead_effects::PermanentMindControl* control = neighbours.permanent_mind_control();
  return control != nullptr && control->apply(world, rules, taken->first, taken->second);
}

// The explosion animation of a repetition. `committed` is the area
// dispatch's outcome, none when no area damage ran.
void explosion_animation(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationFacts& d,
                         const damage_area::DetonationPoint& point, const rules::warhead_type::WarheadType& warhead,
                         std::optional<std::uint8_t> committed, damage_area::AreaDamageNeighbours& neighbours) {
  const projectile::ProjectileDetonation source = current_source(world, d, point);
  detonation_anim::Point at{point.x, point.y, point.z};
  if (source.payload.projectile_type) {
    const auto* type = rules.projectile(world.interner.name(*source.payload.projectile_type));
    if (type != nullptr && type->inviso) {
      const auto [x, y] =
          inviso_scatter::random_direction_coord(scatter_side(world), world.scenario_rng, point.x, point.y, 32, false);
      at.x = x;
      at.y = y;
    }
  }
  // Where the projectile is now, else the current point (the origin for a
  // detonation without a position).
  detonation_anim::Point landing =
      d.kind_code == 4 ? detonation_anim::Point{} : detonation_anim::Point{point.x, point.y, point.z};
  bool on_bridge = false;
  if (const auto* stored = world.substrate.projectiles.get(d.projectile)) {
    landing = {stored->position.x, stored->position.y, stored->position.z};
    on_bridge = stored->on_bridge;
  }
  const std::int32_t land = detonation_anim::bullet_land(world, rules, terrain_of(neighbours), landing, on_bridge,
                                                         committed == std::uint8_t{0}, false);
  detonation_anim::SelectContext context{world.interner, world.scenario_rng, world.resolved_terrain_grid(),
                                         world.shared_cell_dummy, rules};
  const auto choice = detonation_anim::select_with_context(context, warhead, source.payload.base_damage, land, at);
  // An armed isolation shows no explosion of its own.
  if (committed == damage_area::kIsolationArmed || !choice) return;
  if (auto* effects = neighbours.explosion_effects()) {
    effects->spawn(world, detonation_anim::placed_effect(choice->anim, at));
  }
}

}  // namespace

Action claimed_action(const rules::warhead_type::WarheadType& w, bool target_is_unit) {
  if (w.mind_control) return Action::MindControl;
  if (w.ivan_bomb) return Action::IvanBomb;
  if (w.electric_assault) return Action::ElectricAssault;
  if (w.parasite) return Action::Parasite;
  if (w.temporal) return Action::Temporal;
  if (w.is_locomotor) return Action::Locomotor;
  if (w.airstrike) return Action::Airstrike;
  if (w.direct_rocker && target_is_unit) return Action::DirectRocker;
  if (w.bomb_disarm) return Action::BombDisarm;
  if (w.makes_disguise) return Action::MakesDisguise;
  if (w.nuke_maker) return Action::NukeMaker;
  return Action::OrdinaryDamage;
}

std::int32_t payload_damage(std::int32_t base_damage, std::int32_t multiplier) {
  const auto product =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(base_damage) * static_cast<std::uint32_t>(multiplier));
  // Arithmetic shift (defined for negative values since C++20).
  return product >> 8;
}

std::int32_t repetitions(const DetonationFacts& detonation, const rules::ruleset::RuleSet& rules,
                         const intern::StringInterner& interner) {
  if ((detonation.kind_code & 0b110) == 0b100) return 1;
  if (!detonation.projectile_type) return 1;
  const auto* type = rules.projectile(interner.name(*detonation.projectile_type));
  if (type == nullptr || airburst::armed(*type)) return 1;
  return std::max(type->cluster, 0);
}

CombatEmit commit_projectiles(world::Simulation& world, receiver_run::ReceiverRun& run,
                              std::span<const DetonationFacts> detonations, const rules::ruleset::RuleSet& rules,
                              damage_area::AreaDamageNeighbours& neighbours) {
  CombatEmit emit;
  for (const DetonationFacts& d : detonations) {
    const auto* warhead = rules.warhead(world.interner.name(d.warhead));
    if (warhead == nullptr) {
      util::log::warn(kLogTarget, "Projectile {} dropped: missing serialized warhead {}", d.projectile,
                      world.interner.name(d.warhead));
      continue;
    }
    const std::int32_t count = repetitions(d, rules, world.interner);
    const bool scatters = count > 0 && scatters_cluster(d, rules, world.interner);
    damage_area::DetonationPoint point{d.x, d.y, d.z};
    for (std::int32_t n = 0; n < count; ++n) {
      const std::size_t smudge_mark = emit.death.smudges.size();
      const auto* target = live_target(world, d);
      const Action action =
          claimed_action(*warhead, target != nullptr && target->category == entity_store::EntityCategory::Unit);
      std::uint8_t committed = damage_area::kNoneCommitted;
      bool area_ran = false;
      if (rules.onyx_plays &&
          onyx_warhead_effects_before_damage(world, run, rules, d, point, *warhead, neighbours, emit)) {
        // Taken over for good: no special action and no area damage.
      } else if (action != Action::OrdinaryDamage) {
        run_action(world, rules, d, action, neighbours);
      } else {
        throw_shrapnel(world, rules, d, point, neighbours);
        // The damage and its credit as the stored projectile carries them now
        // (a neutered projectile deals none).
        const projectile::ProjectileDetonation current = current_source(world, d, point);
        const damage_area::DamageSource source{
            .house = current.payload.source_house, .attacker = current.source_id, .warhead = d.warhead};
        auto collection = damage_area::collect_area_at(
            world, rules, point, payload_damage(current.payload.base_damage, current.payload.damage_multiplier),
            *warhead, source, &neighbours);
        committed =
            damage_area::commit_area_with_dispatch(world, run, collection.receivers, rules, neighbours, emit.death);
        area_ran = true;
        emit.receivers.insert(emit.receivers.end(), collection.receivers.begin(), collection.receivers.end());
      }
      explosion_animation(world, rules, d, point, *warhead, area_ran ? std::optional(committed) : std::nullopt,
                          neighbours);
      // The repetition's craters and scorch marks.
      if (emit.death.smudges.size() > smudge_mark) {
        std::vector<smudge_request::SmudgeRequest> smudges(
            std::make_move_iterator(emit.death.smudges.begin() + static_cast<std::ptrdiff_t>(smudge_mark)),
            std::make_move_iterator(emit.death.smudges.end()));
        emit.death.smudges.resize(smudge_mark);
        world_receiver::commit_smudges(world, rules, std::move(smudges), neighbours);
      }
      // An armed isolation suppresses the burst.
      if (committed != 2) {
        projectile::ProjectileDetonation burst;
        burst.id = d.projectile;
        burst.source_id = d.source;
        burst.coord = {point.x, point.y, point.z};
        burst.kind = d.kind_code;
        airburst::emit(world, rules, burst);
      }
      // Only a repetition that follows draws its point: a single
      // detonation draws nothing.
      if (scatters && n + 1 < count) {
        // Every scattered point is measured from the record's own point.
        const std::int32_t distance = world.scenario_rng.next_range_i32_inclusive(256, 512);
        const auto [x, y] =
            inviso_scatter::random_direction_coord(scatter_side(world), world.scenario_rng, d.x, d.y, distance, false);
        point = {x, y, d.z};
      }
    }
  }
  return emit;
}

}  // namespace sim::combat::detonation
