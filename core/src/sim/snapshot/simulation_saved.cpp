#include "sim/snapshot/simulation_saved.h"

#include <fmt/format.h>
#include <type_traits>

#include "rules/ruleset/rule_set.h"
#include "sim/command/command.h"
#include "sim/game_entity/attach_effect_receiver.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/intern/rule_set_types.h"
#include "sim/locomotion/fly_height.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/match/world_attach_effects.h"
#include "sim/movement/path_batch.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/save_codec/layout.h"

namespace sim::snapshot::simulation_saved {
namespace {

using world::Simulation;

constexpr std::uint64_t kF64Exponent = 0x7FF0000000000000ull;

// The world's saved fields, copied or (Move) moved out of it.
template <bool Move, class World>
SimulationSaved gather(World& world) {
  static_assert(!Move || !std::is_const_v<World>, "only a world for writing is moved out of");
  auto take = [](auto& member) {
    using T = std::remove_cvref_t<decltype(member)>;
    if constexpr (Move) {
      return T(std::move(member));
    } else {
      return T(member);
    }
  };
  SimulationSaved r;
  auto& stores = *world.map_stores;
  r.interner = take(world.interner);
  r.type_tech_levels = take(world.type_tech_levels);
  r.voxel_type_damage = take(world.voxel_type_damage);
  r.terrain_objects = take(stores.terrain_objects);
  r.ore_growth_config = take(stores.ore_growth_config);
  r.ore_growth_state = take(stores.ore_growth_state);
  r.session = take(world.session);
  r.scenario_rng = take(world.scenario_rng);
  r.mapgen_rng = take(world.mapgen_rng);
  r.native_unique_ids = take(world.native_unique_ids);
  r.load_objects = take(stores.load_objects);
  r.house_alliances = take(world.house_alliances);
  SavedSubstrate& s = r.substrate;
  auto& substrate = world.substrate;
  s.next_stable_object_id = substrate.next_stable_object_id;
  s.next_air_tracker_order = substrate.next_air_tracker_order;
  s.logic = world.logic.ids();
  s.occupancy = take(substrate.occupancy);
  s.raw_cell_occupation = take(substrate.raw_occupation);
  s.hidden_occupation = take(substrate.hidden_occupation);
  s.air_slots = take(substrate.air_slots);
  s.base_reservations = take(substrate.base_reservations);
  if constexpr (Move) {
    s.entities = std::move(substrate.store);
  } else {
    s.entities = substrate.store.clone();
  }
  s.voxel_anims = take(substrate.voxel_anims);
  r.projectiles = take(substrate.projectiles);
  r.waves = take(stores.waves);
  r.active_wave_links = take(stores.active_wave_links);
  r.object_custom_sounds = take(world.object_custom_sounds);
  r.houses = take(world.houses);
  r.path_batch = take(world.path_batch.slot());
  r.map = world::world_map::capture(world);
  r.disk_lasers = take(world.disk_lasers);
  r.playfield_bounds = world.playfield_bounds;
  r.playfield_size_height = world.playfield_size_height;
  r.playfield_revision = world.playfield_revision;
  r.power_states = take(world.power_states);
  r.onyx_tunnels = take(stores.onyx_tunnels);
  r.ion_blasts = take(world.ion_blast_list);
  r.input_delay_ticks = world.input_delay_ticks;
  r.pending_commands = take(world.pending_commands);
  // The world stages its local commands as their encoded envelopes; the
  // saved stage holds them decoded (unsaved_store refuses one that does not
  // decode).
  for (const auto& staged : world.local_commands) {
    if (auto envelope = command::decode(staged.bytes)) {
      r.local_commands.try_push_bounded(command_queue::SemanticCommand{std::move(*envelope), false},
                                        command_queue::kLocalStageCapacity);
    }
  }
  return r;
}

// The store of read entity records, each under its own id, none twice.
util::Result<entity_store::EntityStore> read_store(entity_store::saved::RecordList list,
                                                   const intern::StringInterner& interner) {
  entity_store::saved::Records records;
  for (auto& [id, record] : list) {
    if (!records.emplace(id, std::move(record)).second) {
      return std::unexpected(util::Error(fmt::format("the saved entity map holds a second record for id {}", id)));
    }
  }
  auto store = entity_store::saved::from_records(std::move(records), interner);
  if (!store) return std::unexpected(util::Error(store.error().message()));
  return std::move(*store);
}

}  // namespace

std::optional<std::string> unsaved_store(const Simulation& world) {
  if (!world.bombs.empty()) return "the world holds planted bombs, which its saved form cannot keep yet";
  if (!world.substrate.pending_delete.empty()) {
    return "the world holds queued deletions, which its saved form cannot keep yet";
  }
  if (world.frame_continuation) return "the world holds a frame continuation, which its saved form cannot keep yet";
  std::uint64_t slots = 0;
  for (const auto& staged : world.local_commands) {
    auto envelope = command::decode(staged.bytes);
    if (!envelope) return "the world holds a staged local command that does not decode: " + envelope.error().message();
    if (command_queue::kind_consumes_slot(command::kind_index(envelope->payload))) ++slots;
  }
  if (slots > command_queue::kLocalStageCapacity) return "the world holds more staged local commands than it can save";
  return std::nullopt;
}

SimulationSaved capture(const Simulation& world) { return gather<false>(world); }

util::Result<> put(Simulation& world, SimulationSaved record) {
  SavedSubstrate& s = record.substrate;
  if (!s.read_entities.empty()) {
    auto store = read_store(std::move(s.read_entities), record.interner);
    if (!store) return std::unexpected(std::move(store.error()));
    s.entities = std::move(*store);
  }
  world::logic_list::LogicList logic;
  for (const std::uint64_t id : s.logic) {
    if (!logic.join(id)) {
      return std::unexpected(util::Error(fmt::format("the saved logic list holds id {} twice", id)));
    }
  }
  std::vector<world::EncodedCommand> local;
  for (const auto& entry : record.local_commands.entries()) {
    const auto* semantic = std::get_if<command_queue::SemanticCommand>(&entry);
    if (semantic == nullptr) {
      return std::unexpected(util::Error("a saved local command holds a native record, which the stage cannot take"));
    }
    local.push_back({command::encode(semantic->envelope)});
  }
  if (auto restored = world::world_map::restore(world, std::move(record.map)); !restored) return restored;

  auto& stores = *world.map_stores;
  world.interner = std::move(record.interner);
  world.type_tech_levels = std::move(record.type_tech_levels);
  world.voxel_type_damage = std::move(record.voxel_type_damage);
  stores.terrain_objects = std::move(record.terrain_objects);
  stores.ore_growth_config = std::move(record.ore_growth_config);
  stores.ore_growth_state = std::move(record.ore_growth_state);
  world.session = std::move(record.session);
  world.scenario_rng = std::move(record.scenario_rng);
  world.mapgen_rng = std::move(record.mapgen_rng);
  world.native_unique_ids = std::move(record.native_unique_ids);
  stores.load_objects = std::move(record.load_objects);
  world.house_alliances = std::move(record.house_alliances);
  auto& substrate = world.substrate;
  substrate.next_stable_object_id = s.next_stable_object_id;
  substrate.next_air_tracker_order = s.next_air_tracker_order;
  world.logic = std::move(logic);
  substrate.occupancy = std::move(s.occupancy);
  substrate.raw_occupation = std::move(s.raw_cell_occupation);
  substrate.hidden_occupation = std::move(s.hidden_occupation);
  substrate.air_slots = std::move(s.air_slots);
  substrate.base_reservations = std::move(s.base_reservations);
  substrate.store = std::move(s.entities);
  substrate.voxel_anims = std::move(s.voxel_anims);
  substrate.projectiles = std::move(record.projectiles);
  stores.waves = std::move(record.waves);
  stores.active_wave_links = std::move(record.active_wave_links);
  world.object_custom_sounds = std::move(record.object_custom_sounds);
  world.houses = std::move(record.houses);
  world.path_batch.slot() = std::move(record.path_batch);
  world.disk_lasers = std::move(record.disk_lasers);
  world.playfield_bounds = record.playfield_bounds;
  world.playfield_size_height = record.playfield_size_height;
  world.playfield_revision = record.playfield_revision;
  world.power_states = std::move(record.power_states);
  stores.onyx_tunnels = std::move(record.onyx_tunnels);
  world.ion_blast_list = std::move(record.ion_blasts);
  world.input_delay_ticks = record.input_delay_ticks;
  world.pending_commands = std::move(record.pending_commands);
  world.local_commands = std::move(local);
  return {};
}

util::Result<> adopt(Simulation& live, Simulation&& loaded, const rules::ruleset::RuleSet& rules) {
  if (rules.onyx_form()) {
    // Attached statistics must follow from their effects under these rules.
    const match::world_attach_effects::WorldAttachEffectSettings settings(loaded, rules);
    const auto& pending = loaded.substrate.pending_delete;
    const auto deletion_pending = [&pending](std::uint64_t id) {
      return pending.holds({world::lifecycle::DeferredDeleteKind::Object, id});
    };
    if (auto bad = game_entity::attach_effect::validate_attached_stats_after_restore(loaded.substrate.store,
                                                                                     deletion_pending, settings)) {
      return std::unexpected(util::Error(fmt::format("saved object {}: {}", bad->first, bad->second)));
    }
  }
  // Saved reals read back bit for bit; the Fly step takes finite speeds only.
  for (const auto& entity : loaded.substrate.store.values()) {
    if (!entity.locomotor) continue;
    const auto* fly = entity.locomotor->runtime_payload.get_if<locomotion::fly_height::FlyRuntime>();
    if (fly == nullptr) continue;
    for (const auto speed : {fly->current_speed_bits, fly->target_speed_bits}) {
      if ((speed.bits() & kF64Exponent) == kF64Exponent) {
        return std::unexpected(
            util::Error(fmt::format("saved object {}: a Fly speed is not finite", entity.stable_id)));
      }
    }
  }
  SimulationSaved record = gather<true>(loaded);
  auto& zone_grid = record.map.zone_grid;
  if (zone_grid && zone_grid->native_load_pending()) {
    const auto* terrain = live.resolved_terrain_grid();
    if (terrain == nullptr)
      return std::unexpected(util::Error("the world has no map to finish the saved zone grid on"));
    if (auto finished = zone_grid->finish_native_load(*terrain, {}, record.playfield_bounds); !finished) {
      return std::unexpected(std::move(finished.error()).context("cannot finish the saved zone grid"));
    }
  }
  if (auto put_in = put(live, std::move(record)); !put_in) return put_in;
  live.interner.bind_types(intern::rule_set_types::RuleSetTypes(rules));
  return {};
}

}  // namespace sim::snapshot::simulation_saved

util::Result<> util::save_codec::ProxyForm<sim::world::Simulation>::from_proxy(sim::world::Simulation& world,
                                                                               Proxy&& saved) {
  // The describer reads placeholders: nothing to check or keep.
  if (util::save_codec::layout::describing()) return {};
  return sim::snapshot::simulation_saved::put(world, std::move(saved));
}
