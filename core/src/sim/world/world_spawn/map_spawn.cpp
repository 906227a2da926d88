/*
 * Turns a list of map objects into placed entities, one by one in list order. Each object has its
 * owner and height level settled, is constructed with its components, stored in limbo, moved to
 * its map position and given its mission; a structure then gets its power state and upgrades. With
 * a table of recorded inits the whole list is checked before anything is built, and the words and
 * native ids of the listed objects come from the table. Without one they are drawn from the world,
 * so the order of steps decides which object gets which value. An error inside the loop ends the
 * pass, and objects placed before it stay in the world.
 */
#include "sim/world/world_spawn/map_spawn.h"

#include <algorithm>
#include <array>
#include <string>

#include "map/entities.h"
#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/capture_manager/manager_ops.h"
#include "sim/lifecycle/techno_components.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/spawn_manager/world_spawn.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/authored_health.h"
#include "sim/world/world_spawn/construction.h"
#include "util/ascii.h"
#include "util/log.h"

namespace sim::world::world_spawn::map_spawn {

namespace {

using generated_init::GeneratedTechnoInit;
using generated_init::GeneratedTechnoInitError;
using generated_init::InitResult;
using map::entities::EntityCategory;
using map::entities::MapEntity;
using movement::ground_pose::Position;
using rules::object_type::ObjectCategory;

constexpr std::string_view kLogTarget = "sim::world::world_spawn::map_spawn";
// Leptons per height level: level 3 stands at 312.
constexpr std::int32_t kLevelLeptons = 104;
// An aircraft whose current mission has this number keeps its action latch when its placement
// mission is committed.
constexpr std::int32_t kMissionSpyplaneApproach = 30;

// Looks only in the entity's own category. Null makes the owner step skip the object, so past that
// step a null is a broken invariant.
const rules::object_type::ObjectType* resolve_type(const rules::ruleset::RuleSet& rules, const MapEntity& entity) {
  return rules.object_in_category(static_cast<std::uint32_t>(map::entities::to_object_category(entity.category)),
                                  entity.type_name);
}

bool multiplayer_session(const Simulation& world) {
  return world.session.game_mode == scenario_session::ScenarioGameMode::Lan ||
         world.session.game_mode == scenario_session::ScenarioGameMode::Ruv;
}

// The two flags differ: a unit can be on_bridge at an assumed level, while deck_found is set only
// when the terrain gave a corrected deck level.
struct SpawnLevel {
  std::uint8_t level = 0;
  bool on_bridge = false;
  bool deck_found = false;
};

// Keeps the low eight bits: 260 becomes 4 and -1 becomes 255.
std::uint8_t low_level(std::int32_t level) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(level)); }

// terrain is the grid in effect, either the override or the world's own; terrain_override is the
// request's grid alone and may be null while terrain is not. A unit marked as on a bridge is
// always taken as on one, whereas other categories need a cell that has a bridge deck and
// otherwise fall back to the ground.
SpawnLevel spawn_level(const MapEntity& entity, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                       const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain_override) {
  const auto* cell = terrain != nullptr ? terrain->cell(entity.rx, entity.ry) : nullptr;
  const bool foot = entity.category == EntityCategory::Unit || entity.category == EntityCategory::Infantry;
  std::optional<std::int16_t> deck;
  if (entity.on_bridge && foot && terrain != nullptr) {
    deck = terrain->corrected_high_bridge_deck_level(static_cast<std::int16_t>(entity.rx),
                                                     static_cast<std::int16_t>(entity.ry));
  }
  if (entity.on_bridge && entity.category == EntityCategory::Unit) {
    if (deck) return {low_level(*deck), true, true};
    // Without a corrected deck level the unit is put four levels above its cell: a cell at level 2
    // gives 6, and no cell at all gives 4.
    return {low_level(cell != nullptr ? cell->level + 4 : 4), true, false};
  }
  if (entity.on_bridge) {
    // Only units and infantry can have a deck value here. For a structure, an aircraft or infantry
    // without one, the override grid alone is asked, so with no override the object goes to the
    // ground.
    const auto* grid = deck ? terrain : terrain_override;
    const auto* bridge_cell = grid != nullptr ? grid->cell(entity.rx, entity.ry) : nullptr;
    if (bridge_cell != nullptr && bridge_cell->has_bridge_deck) {
      return {deck ? low_level(*deck) : bridge_cell->bridge_deck_level, true, deck.has_value()};
    }
    util::log::warn(kLogTarget,
                    "Map entity {} at ({},{}) requested HIGH spawn but no bridge deck was resolved; falling back to "
                    "ground",
                    entity.type_name, entity.rx, entity.ry);
  }
  return {cell != nullptr ? low_level(cell->level) : std::uint8_t{0}, false, false};
}

// The height becomes the surface under the object, starting from its
// height or its level's; unchanged where no surface is found.
void set_surface_height(game_entity::GameEntity& object, const map::resolved_terrain::grid::ResolvedTerrainGrid* grid) {
  if (!object.position.exact_z_leptons) object.position.exact_z_leptons = object.position.z * kLevelLeptons;
  object.position.set_height(true, 0, grid, nullptr);
}

// follows holds the follower operands in the order the units were read, followers_linked keeps the
// linking to a single run, and count covers placed map objects as well as placed upgrades.
struct PassState {
  std::vector<std::int32_t> follows;
  bool followers_linked = false;
  std::uint32_t count = 0;
};

// Lowers the set-up depth on every path out of the pass.
class RaisedDepth {
 public:
  explicit RaisedDepth(Simulation& world) : world_(world) { ++world_.scenario_init_depth; }
  ~RaisedDepth() { --world_.scenario_init_depth; }
  // A copy would lower the depth a second time when it is destroyed.
  RaisedDepth(const RaisedDepth&) = delete;
  RaisedDepth& operator=(const RaisedDepth&) = delete;

 private:
  Simulation& world_;
};

// Places one upgrade of a placed structure at the building's cell centre.
void spawn_structure_upgrade(Simulation& world, const MapEntity& entity, std::string_view name, std::uint8_t level,
                             intern::InternedId owner, lifecycle::UninitContext& context,
                             const lifecycle::UnlimboHosts& hosts, PassState& state) {
  const construction::Placement at{.cell_x = entity.rx, .cell_y = entity.ry, .z = level, .facing = entity.facing};
  auto built =
      construction::construct_object_limbo_at_height(world, name, world.interner.name(owner), at, *context.rules);
  // Upgrades take their native id from the world's cursor even when the pass has a table, so a map
  // with upgrades needs the cursor in either case.
  if (!built) util::invariant_failed("map upgrade construction has the admitted native-ID cursor");
  // The rules do not know the type: nothing was built, so there is nothing to remove.
  if (!*built) return;
  Position centre;
  centre.rx = entity.rx;
  centre.ry = entity.ry;
  centre.z = level;
  centre.sub_x = movement::ground_pose::FixedI32::from_int(128);
  centre.sub_y = movement::ground_pose::FixedI32::from_int(128);
  const auto placed = lifecycle::unlimbo_constructed_parent(world, **built, centre, true, context, hosts);
  // Tags 0 and 1 count as placed. From 2 on the upgrade is still in limbo and has to be removed,
  // or it would stay stored without a place on the map.
  if (lifecycle::outcome_tag(placed.outcome) >= 2) {
    construction::discard_constructed_limbo(world, **built, context);
    return;
  }
  ++state.count;
}

}  // namespace

// One house with a scenario name is enough to switch the whole pass to scenario names. From then
// on a house without one can make the owner search fail.
bool scenario_named_owners(const Simulation& world, bool table_present) {
  if (table_present) return false;
  for (const intern::InternedId id : world.houses.order()) {
    const auto* house = world.houses.get(id);
    if (house != nullptr && house->native_scenario_name) return true;
  }
  return false;
}

// Decides the owner from a const world, before an id or word is drawn, so a skipped object shifts
// nothing for those after it. Scenario names are tried first if asked for, then the upper-cased
// house name, and last, in a world without houses, the bare name. The result is an error only for
// an unnamed house met during the scenario search; an unknown owner or type is a skip.
InitResult<OwnerResolution> map_entity_owner_before_constructor(const Simulation& world, const MapEntity& entity,
                                                                const rules::ruleset::RuleSet& rules,
                                                                bool table_present, bool scenario_named) {
  std::optional<OwnerResolution> owner;
  if (scenario_named) {
    for (const intern::InternedId id : world.houses.order()) {
      const auto* house = world.houses.get(id);
      if (house == nullptr) continue;
      // Only houses met before the match count. With A named and B not, in that order, owner A
      // resolves, while an owner that matches neither fails at B.
      if (!house->native_scenario_name) {
        return std::unexpected(
            GeneratedTechnoInitError(generated_init::UnnamedScenarioHouse{std::string(world.interner.name(id))}));
      }
      // Compared exactly, letter case included, unlike the upper-cased lookup further down.
      if (*house->native_scenario_name != entity.owner) continue;
      const auto index = world.houses.index_of(id);
      // Skips a structure of the current house outside multiplayer sessions, and only when the
      // rule policy asks for it. Other categories of that house are still built.
      const bool local_building = entity.category == EntityCategory::Structure && index.has_value() &&
                                  world.session.rule_policy.skips_local_player_authored_buildings() &&
                                  !multiplayer_session(world) && world.match_outcome.current_house == id;
      if (local_building) return OwnerResolution{OwnerSkip{}};
      owner = OwnerResolved{id};
      break;
    }
  }
  if (!owner) {
    std::string upper(entity.owner);
    std::ranges::transform(upper, upper.begin(), util::ascii::to_upper);
    // A lookup only: an owner name the interner does not hold gains no entry.
    const auto named = world.interner.get(upper);
    if (named && world.houses.contains(*named)) {
      owner = OwnerResolved{*named};
    } else if (!table_present && world.houses.empty()) {
      // With no houses to choose from, the owner is the map's own text, interned when the object
      // is built. With a table this case is a skip, which the check ahead of the pass turns into
      // an error.
      owner = OwnerByName{};
    } else {
      return OwnerResolution{OwnerSkip{}};
    }
  }
  // Checked last, so an unnamed house is reported even for an object whose type is unknown.
  if (resolve_type(rules, entity) == nullptr) return OwnerResolution{OwnerSkip{}};
  return *owner;
}

// Operand i belongs to the i-th unit of the registry, and its value is a position in that same
// registry, not an id. With units 40 and 41 and operands 1 and -1, unit 40 gets 41 as its
// follower, 41 is flagged as a follower, and 41 itself gets none.
void link_authored_unit_followers(entity_store::EntityStore& store, std::span<const std::int32_t> follows) {
  const std::vector<std::uint64_t> units = store.unit_registry_ids();
  // Operands past the last unit are ignored, and units past the last operand are left as they are.
  const std::size_t linked = std::min(units.size(), follows.size());
  for (std::size_t i = 0; i < linked; ++i) {
    const std::int32_t target = follows[i];
    const bool names_unit = target >= 0 && static_cast<std::size_t>(target) < units.size();
    auto* unit = store.get_mut(units[i]);
    if (unit == nullptr || unit->category != EntityCategory::Unit) {
      util::invariant_failed("the unit registry holds units");
    }
    // A negative position or one past the end clears the link.
    unit->set_unit_follower(names_unit ? std::optional<std::uint64_t>(units[static_cast<std::size_t>(target)])
                                       : std::nullopt);
    if (!names_unit) continue;
    auto* followed = store.get_mut(units[static_cast<std::size_t>(target)]);
    if (followed == nullptr || followed->category != EntityCategory::Unit) {
      util::invariant_failed("the unit registry holds units");
    }
    followed->set_is_unit_follower(true);
  }
  if (units.size() > follows.size()) {
    util::log::warn(kLogTarget,
                    "UnitReadINI743664 has {} Units but only {} initialized FOLLOWS operands; unmatched native reads "
                    "are unsupported",
                    units.size(), follows.size());
  }
}

// Queues the authored mission and, for infantry and aircraft, makes it current at once. Structures
// and ids no longer stored are left alone.
void commit_map_placement_mission(Simulation& world, std::uint64_t id, std::optional<std::int32_t> mission) {
  const auto* object = world.substrate.store.get(id);
  if (object == nullptr || object->category == EntityCategory::Structure) return;
  // No mission, a negative one, 255 and 65535 all become -1, the value for an empty queue.
  const std::int32_t queued = mission && *mission != 255 && *mission != 65535 && *mission >= 0 ? *mission : -1;
  const std::uint32_t frame = world.session.binary_frame;
  auto* placed = world.substrate.store.get_mut(id);
  placed->mission.queued = queued;
  // Whether a unit's queued mission may commence is the mission
  // authority's question, which is not held yet: a unit keeps it queued,
  // as a not-ready answer would, and its first dispatch takes it up.
  if (placed->category == EntityCategory::Unit) return;
  // Stands before the empty-queue return, so the latch is cleared even for an aircraft with no
  // authored mission.
  if (placed->category == EntityCategory::Aircraft && placed->mission.current != kMissionSpyplaneApproach) {
    if (auto* leaf = std::get_if<mission::leaf::AircraftMissionLeaf>(&placed->mission_leaf)) leaf->action_latch = 0;
  }
  // Nothing queued: the current mission and its timers stay as construction left them.
  if (placed->mission.queued == -1) return;
  placed->mission.current = placed->mission.queued;
  // Emptied once the mission is current, so that it is not taken up a second time.
  placed->mission.queued = -1;
  placed->mission.movement_bypass_latch = 0;
  placed->mission.mission_start_frame = frame;
  placed->mission.ai_counter = 0;
  placed->mission.dispatch_timer = timer::CdTimer::started(static_cast<std::int32_t>(frame), 0);
}

// Returns how many objects were placed, upgrades included, or the first error. Skipped and refused
// objects are logged or dropped without failing the pass.
InitResult<std::uint32_t> spawn_from_map_with_constructor_inits(Simulation& world, const MapSpawnRequest& request,
                                                                lifecycle::UninitContext& context,
                                                                const lifecycle::UnlimboHosts& hosts) {
  if (request.rules == nullptr) util::invariant_failed("the map spawning pass is given its rules");
  const rules::ruleset::RuleSet& rules = *request.rules;
  const auto entities = request.entities;
  const bool table_present = request.table != nullptr;
  std::vector<const GeneratedTechnoInit*> inits;
  if (table_present) {
    // The copy serves only the check. The pointers that come back lead into the table, so they
    // outlive it.
    const std::vector<MapEntity> copied(entities.begin(), entities.end());
    auto ordered = request.table->validate(copied, copied.size());
    if (!ordered) return std::unexpected(std::move(ordered.error()));
    inits = std::move(*ordered);
    // With a table a single object without owner or type refuses the whole map while the world is
    // still untouched; without one such an object is merely skipped later.
    for (std::size_t i = 0; i < entities.size(); ++i) {
      auto owner = map_entity_owner_before_constructor(world, entities[i], rules, true, false);
      if (!owner) return std::unexpected(std::move(owner.error()));
      if (std::holds_alternative<OwnerSkip>(*owner)) {
        return std::unexpected(GeneratedTechnoInitError(generated_init::UnresolvableEntity{
            .entity_index = i, .techno_type = entities[i].type_name, .owner = entities[i].owner}));
      }
    }
  }
  const bool scenario_named = scenario_named_owners(world, table_present);
  const auto* terrain = request.terrain_override != nullptr ? request.terrain_override : world.resolved_terrain_grid();
  // Rules and terrain are set on the pass's own context, not on the caller's.
  lifecycle::UninitContext pass_context = context.reborrow();
  pass_context.rules = &rules;
  pass_context.terrain_override = request.terrain_override;
  PassState state;
  std::optional<GeneratedTechnoInitError> failed;
  {
    // The depth stays raised through placing and linking and drops at the end of this block,
    // before either return.
    const RaisedDepth depth(world);
    for (std::size_t i = 0; i < entities.size(); ++i) {
      const MapEntity& entity = entities[i];
      // The first object that is not a unit ends the run of units, so they are linked here, before
      // it is built, even if it is then skipped. This relies on the units leading the list:
      // linking runs once, and units read later are not linked.
      if (!table_present && !state.followers_linked && entity.category != EntityCategory::Unit) {
        link_authored_unit_followers(world.substrate.store, state.follows);
        state.followers_linked = true;
      }
      auto owner = map_entity_owner_before_constructor(world, entity, rules, table_present, scenario_named);
      if (!owner) {
        failed = std::move(owner.error());
        break;
      }
      if (std::holds_alternative<OwnerSkip>(*owner)) {
        util::log::warn(kLogTarget, "Skipping map Techno {} owned by {} before constructor resolution",
                        entity.type_name, entity.owner);
        continue;
      }
      // Chosen before the structure is built. A name that is not a building type leaves its slot
      // empty, and the other names keep their slots.
      std::array<std::optional<std::string>, 3> upgrades;
      if (entity.category == EntityCategory::Structure) {
        for (std::size_t u = 0; u < upgrades.size(); ++u) {
          const auto& name = entity.structure.upgrades[u];
          const auto* type = name ? rules.object(*name) : nullptr;
          if (type != nullptr && type->category == ObjectCategory::Building) upgrades[u] = *name;
        }
      }
      const SpawnLevel level = spawn_level(entity, terrain, request.terrain_override);
      const auto* type = resolve_type(rules, entity);
      if (type == nullptr) util::invariant_failed("resolved map type");
      const bool voxel = construction::constructed_voxel(*type, rules);
      const std::uint16_t sight = construction::constructed_sight(type->combat.sight);
      // The stable id is taken before the word and the native id. Every object past the owner step
      // uses one, even if its placement is refused later.
      const std::uint64_t id = construction::take_constructed_stable_id(world);
      const intern::InternedId owner_id = std::holds_alternative<OwnerResolved>(*owner)
                                              ? std::get<OwnerResolved>(*owner).house
                                              : world.interner.intern(entity.owner);
      const intern::InternedId type_id = world.interner.intern(entity.type_name);
      const GeneratedTechnoInit* init = table_present ? inits[i] : nullptr;
      // A recorded word leaves the scenario generator where it was; without an init each object
      // costs one draw.
      auto word = generated_init::resolve_techno_constructor_word(world.scenario_rng, init,
                                                                  generated_init::identity_of(entity, i));
      if (!word) {
        failed = std::move(word.error());
        break;
      }
      std::int32_t native = 0;
      if (init != nullptr) {
        // The world's cursor does not move for a recorded native id.
        native = static_cast<std::int32_t>(init->native_id);
      } else {
        if (!world.native_unique_ids) {
          util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
        }
        native = world.native_unique_ids->take_next();
      }
      // Clamped to 16 bits: -5 becomes 0 and 70000 becomes 65535.
      const std::uint16_t veterancy =
          entity.veterancy ? static_cast<std::uint16_t>(std::clamp(*entity.veterancy, 0, 0xFFFF)) : std::uint16_t{0};
      game_entity::GameEntity object = game_entity::GameEntity::new_at_frame_from_constructor_word(
          id, native, entity.rx, entity.ry, level.level, entity.facing, owner_id, type->role.strength, type_id,
          entity.category, veterancy, sight, voxel, world.session.binary_frame, *word);
      if (entity.category == EntityCategory::Unit) {
        // On a bridge the start height is the level in leptons, 624 for level 6, and the surface
        // then corrects it. Off a bridge it is 0 whatever the level.
        object.position.exact_z_leptons = level.on_bridge ? level.level * kLevelLeptons : 0;
        if (level.on_bridge) object.position.set_height(true, 0, terrain, nullptr);
      }
      object.seldom->object_group = entity.group;
      if (!table_present && entity.category == EntityCategory::Unit && entity.follows) {
        state.follows.push_back(*entity.follows);
      }
      lifecycle::techno_components::install_techno_components(
          world, object, type, rules,
          {.kind = level.on_bridge ? lifecycle::techno_components::kMapPlacementOnBridge
                                   : lifecycle::techno_components::kMapPlacement,
           .level = level.level,
           .sub_cell = entity.subcell});
      spawn_manager::world_spawn::install_spawn_manager(world, object, *type, rules);
      capture_manager::manager_ops::install_capture_manager(object, *type, rules);
      // Units were raised to their surface above; infantry follow here, and only on a resolved
      // deck. It must come before the position is copied.
      if (entity.category == EntityCategory::Infantry && level.deck_found && terrain != nullptr) {
        set_surface_height(object, terrain);
      }
      // Storing puts the entity at the limbo origin, so its real position is kept here for the
      // unlimbo call.
      const Position constructed = object.position;
      const std::uint64_t stored = construction::store_spawned_limbo(world, std::move(object));
      if (entity.category == EntityCategory::Structure) {
        // A structure gets its authored health while still in limbo; the other categories get
        // theirs after placement, and only for tag 0.
        if (!authored_health::apply(world.substrate.store, stored, entity.health, type->role.strength)) {
          util::invariant_failed("constructed map Techno");
        }
      }
      const auto placed = lifecycle::unlimbo_constructed_parent(world, stored, constructed, true, pass_context, hosts);
      const std::uint8_t tag = lifecycle::outcome_tag(placed.outcome);
      if (entity.category != EntityCategory::Structure && tag == 0) {
        authored_health::apply(world.substrate.store, stored, entity.health, type->role.strength);
      }
      // A refused object leaves limbo for good: it gets no mission and no upgrades and is not
      // counted.
      if (tag >= 2) {
        construction::discard_constructed_limbo(world, stored, pass_context);
        continue;
      }
      std::optional<std::int32_t> mission;
      if (entity.mission) mission = static_cast<std::int32_t>(*entity.mission);
      commit_map_placement_mission(world, stored, mission);
      if (entity.category == EntityCategory::Structure) {
        if (auto* building = world.substrate.store.get_mut(stored); building != nullptr) {
          auto& online = building->building.write().building_online.online;
          // Powered gives Online and unpowered Offline; a structure that is unpowered and also
          // derelict ends as OfflineSincePlacement.
          online = entity.powered ? building_power::OnlineLatch::Online : building_power::OnlineLatch::Offline;
          if (!entity.powered && entity.structure.derelict && online == building_power::OnlineLatch::Offline) {
            online = building_power::OnlineLatch::OfflineSincePlacement;
          }
        }
      }
      ++state.count;
      if (entity.category == EntityCategory::Structure) {
        // Limits the authored count to the three slots: 5 becomes 3 and -1 becomes 0. A count of 1
        // with three names places the first alone.
        const auto slots = static_cast<std::size_t>(std::clamp(entity.structure.upgrade_count, 0, 3));
        for (std::size_t u = 0; u < slots; ++u) {
          if (!upgrades[u]) continue;
          spawn_structure_upgrade(world, entity, *upgrades[u], level.level, owner_id, pass_context, hosts, state);
        }
      }
    }
    // Reached unlinked when the list held nothing but units, or was empty. After an error no late
    // linking is done.
    if (!failed && !table_present && !state.followers_linked) {
      link_authored_unit_followers(world.substrate.store, state.follows);
    }
    util::log::info(kLogTarget, "Spawned {} entities", state.count);
  }
  if (failed) return std::unexpected(std::move(*failed));
  return state.count;
}

}  // namespace sim::world::world_spawn::map_spawn
