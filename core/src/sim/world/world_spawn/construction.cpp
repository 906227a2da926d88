/*
 * Builds game objects at run time from a rules type and can store them in limbo, owned by a house
 * but not on the map. The construct_runtime_techno overloads and construct_object_limbo_at_height
 * resolve names and then share construct_resolved_runtime_techno, which takes the ids and the
 * random word and installs the components. Until store_spawned_limbo inserts it, the new object
 * belongs to the caller alone. Results have three outcomes: an object, an empty value for a type
 * the rules do not hold, and an error when the native id cursor is absent.
 */
#include "sim/world/world_spawn/construction.h"

#include <algorithm>
#include <string>
#include <utility>

#include "rules/art_data.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/capture_manager/manager_ops.h"
#include "sim/house/object_tracking.h"
#include "sim/lifecycle/pending_delete_drain.h"
#include "sim/lifecycle/techno_components.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/spawn_manager/world_spawn.h"
#include "sim/world/simulation.h"

namespace sim::world::world_spawn::construction {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

// Buildings are mapped here by hand to Structure; the other categories go through the shared
// conversion.
EntityCategory category_of(const rules::object_type::ObjectType& type) {
  return type.category == rules::object_type::ObjectCategory::Building
             ? EntityCategory::Structure
             : map::entities::from_object_category(type.category);
}

}  // namespace

// The art entry decides when there is one, even against the category; without it, units and
// aircraft count as voxels and the rest do not.
bool constructed_voxel(const rules::object_type::ObjectType& type, const rules::ruleset::RuleSet& rules) {
  if (const auto* art = rules.art().resolve_metadata_entry(type.id, type.image)) return art->voxel;
  const EntityCategory category = category_of(type);
  return category == EntityCategory::Unit || category == EntityCategory::Aircraft;
}

std::uint16_t constructed_sight(std::int32_t sight) {
  // Negative sight becomes 0 first, then only the low 16 bits are kept, so 65537 counts as 1. The
  // cap applies after that, to the already shortened value.
  const auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::max(sight, 0)) & 0xFFFF);
  return std::min(low, kConstructedSightCap);
}

std::uint64_t take_constructed_stable_id(Simulation& world) {
  // The counter is not saved yet: a restored world starts it past every
  // stored id so that no id is handed out twice.
  const auto& stored = world.substrate.store.columns().ids;
  // Comparing only the last id relies on the column being in ascending order. With 41 stored last
  // and the counter at 1, the counter moves to 42. The largest 64-bit id is left out because
  // adding 1 would wrap to 0.
  if (!stored.empty() && stored.back() >= world.substrate.next_stable_object_id && stored.back() != UINT64_MAX) {
    world.substrate.next_stable_object_id = stored.back() + 1;
  }
  return world.substrate.take_stable_object_id();
}

// The order of the steps is part of the result: one stable id, then one draw from the scenario's
// random stream, then one native id. Adding, dropping or moving a draw shifts the numbers that
// later users of the stream receive. The object is returned unstored, and no house counts it yet.
util::Result<GameEntity> construct_resolved_runtime_techno(Simulation& world,
                                                           const rules::object_type::ObjectType& type,
                                                           intern::InternedId type_name, intern::InternedId owner,
                                                           const Placement& placement,
                                                           const rules::ruleset::RuleSet& rules) {
  const EntityCategory category = category_of(type);
  const bool voxel = constructed_voxel(type, rules);
  const std::uint16_t sight = constructed_sight(type.combat.sight);
  const std::uint64_t id = take_constructed_stable_id(world);
  // Drawn before the cursor is tested, so a call that fails below has still used up a stable id
  // and a random number.
  const auto word = static_cast<std::uint16_t>(world.scenario_rng.next_u32() & 0xFFFF);
  // The cursor is admitted by the scenario's set-up; a world restored or
  // built without it cannot construct.
  if (!world.native_unique_ids) {
    return std::unexpected(util::Error("runtime constructor requires the admitted Scenario native-ID cursor"));
  }
  const std::int32_t native = world.native_unique_ids->take_next();
  GameEntity entity = GameEntity::new_at_frame_from_constructor_word(
      id, native, placement.cell_x, placement.cell_y, placement.z, placement.facing, owner, type.role.strength,
      type_name, category, 0, sight, voxel, world.session.binary_frame, word);
  // The general components go in first, followed by the spawn and capture managers, which take
  // their settings from the same type.
  lifecycle::techno_components::install_techno_components(world, entity, &type, rules, {});
  spawn_manager::world_spawn::install_spawn_manager(world, entity, type, rules);
  capture_manager::manager_ops::install_capture_manager(entity, type, rules);
  return entity;
}

util::Result<std::optional<GameEntity>> construct_runtime_techno(Simulation& world, intern::InternedId type_name,
                                                                 intern::InternedId owner, const Placement& placement,
                                                                 const rules::ruleset::RuleSet& rules) {
  // An id the interner never issued has no name to look up, so it is turned away before name() is
  // called.
  if (!world.interner.issued(type_name)) return std::optional<GameEntity>{};
  const rules::object_type::ObjectType* type = rules.object(world.interner.name(type_name));
  if (type == nullptr) return std::optional<GameEntity>{};
  auto entity = construct_resolved_runtime_techno(world, *type, type_name, owner, placement, rules);
  // Only a construction failure travels as an error; the empty values above mean that there was no
  // such type to build.
  if (!entity) return std::unexpected(std::move(entity.error()));
  return std::optional<GameEntity>(std::move(*entity));
}

// Takes the type's name as text. The rules are asked first, so a name they do not hold is never
// added to the interner.
util::Result<std::optional<GameEntity>> construct_runtime_techno(Simulation& world, std::string_view type_name,
                                                                 intern::InternedId owner, const Placement& placement,
                                                                 const rules::ruleset::RuleSet& rules) {
  const rules::object_type::ObjectType* type = rules.object(type_name);
  if (type == nullptr) return std::optional<GameEntity>{};
  const auto known = world.interner.get(type_name);
  // A name already interned keeps its id; only a new one is pushed, which avoids a second entry
  // for the same text.
  const intern::InternedId name = known ? *known : world.interner.push(std::string(type_name));
  auto entity = construct_resolved_runtime_techno(world, *type, name, owner, placement, rules);
  if (!entity) return std::unexpected(std::move(entity.error()));
  return std::optional<GameEntity>(std::move(*entity));
}

void stamp_building_cell_profile(GameEntity& entity, const rules::object_type::ObjectType* type) {
  // Without a type the flag keeps whatever value it had.
  if (type == nullptr) return;
  entity.seldom->type_facts.spawned_non_missile_aircraft =
      entity.category == EntityCategory::Aircraft && type->building_services.spawned && !type->combat.missile_spawn;
}

// Needs only the interner, not the whole world. The name is looked up within the entity's own
// category, and an id that was not issued gives null before its name is read.
const rules::object_type::ObjectType* entity_object_type(const intern::StringInterner& interner,
                                                         const GameEntity& entity,
                                                         const rules::ruleset::RuleSet& rules) {
  if (!interner.issued(entity.type_ref)) return nullptr;
  const auto category =
      rules::object_type::from_entity_category(static_cast<rules::object_type::EntityCategory>(entity.category));
  return rules.object_in_category(static_cast<std::uint32_t>(category), interner.name(entity.type_ref));
}

bool is_evacuation_civilian(const Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules) {
  const GameEntity* entity = world.substrate.store.get(id);
  // The object's own state is tested before its type is resolved: other categories and nominal
  // survivors are out whatever their type says.
  if (entity == nullptr || entity->category != EntityCategory::Infantry || entity->is_nominal_survivor()) return false;
  const auto* type = entity_object_type(world.interner, *entity, rules);
  return type != nullptr && type->projected.civilian;
}

// Takes over the entity and stores it off the map: the cell, height and sub-cell offsets from its
// construction are cleared, and it is marked alive, in limbo and not on a cell. The facing is left
// alone.
std::uint64_t store_spawned_limbo(Simulation& world, GameEntity entity) {
  if (world.substrate.store.contains(entity.stable_id)) {
    util::invariant_failed("a constructed object takes an id no stored object has");
  }
  entity.position.rx = 0;
  entity.position.ry = 0;
  entity.position.z = 0;
  entity.position.exact_z_leptons.reset();
  entity.position.sub_x = {};
  entity.position.sub_y = {};
  entity.lifecycle.object_alive = true;
  entity.lifecycle.in_limbo = true;
  entity.lifecycle.cell_marked = false;
  // The entity is moved into the store here, so what follows works from the returned id.
  const std::uint64_t id = world.substrate.store.insert_with_hot(std::move(entity), entity_store::HotRow{});
  // Objects made while a scenario is being set up do not raise the flag; the depth is 0 only
  // outside that set-up.
  if (world.scenario_init_depth == 0) world.spawned_during_pass = true;
  // Owned from now on: its house counts it (a house that does not exist is
  // skipped).
  house::register_object(world, id);
  return id;
}

// Constructs and stores in one call, returning the stored id. An unknown type returns before
// either name is interned, and a construction error gains the type's name as context.
util::Result<std::optional<std::uint64_t>> construct_object_limbo_at_height(Simulation& world,
                                                                            std::string_view type_name,
                                                                            std::string_view owner_name,
                                                                            const Placement& placement,
                                                                            const rules::ruleset::RuleSet& rules) {
  const auto* type = rules.object(type_name);
  if (type == nullptr) return std::optional<std::uint64_t>{};
  const intern::InternedId owner = world.interner.intern(owner_name);
  const intern::InternedId name = world.interner.intern(type_name);
  auto entity = construct_resolved_runtime_techno(world, *type, name, owner, placement, rules);
  if (!entity) return std::unexpected(std::move(entity.error()).context("cannot construct " + std::string(type_name)));
  return std::optional<std::uint64_t>(store_spawned_limbo(world, std::move(*entity)));
}

// Takes a stored object out again through the common removal path and passes on that path's
// answer.
bool discard_constructed_limbo(Simulation& world, std::uint64_t id, lifecycle::UninitContext& context) {
  return lifecycle::finalize_and_remove_common(world, id, context);
}

}  // namespace sim::world::world_spawn::construction
