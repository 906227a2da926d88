#pragma once

// The saved form of the world record: the fields of "Simulation" the world
// holds, in their saved order, and of its object substrate "ObjectSubstrate".
// The world is saved as this record (ProxyForm<Simulation>): a save copies
// the world's saved stores into it, a read checks it and puts it into a
// world without a map; `adopt` then moves a read world's saved stores into
// a world the composition root built on the same map and rebuilds what is
// not saved. This record's field list is the byte layout; the world fields
// it holds as they are come from the world's field list
// (world::Simulation::fields) by their saved name, the rest (the entity
// map, the logic list, the path batch, the map's record, the local stage)
// are converted in simulation_saved.cpp.
//
// Stores the world has no saved form for refuse the save while they hold
// anything (planted bombs, queued deletions, a frame continuation), so a
// save never drops them quietly; so does a staged local command that does
// not decode.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/playfield.h"
#include "rules/sound_reference_saved.h"
#include "sim/anim_class/store.h"
#include "sim/combat/wave.h"
#include "sim/command_queue/do_list.h"
#include "sim/command_queue/local_stage.h"
#include "sim/entity_store/saved.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/house/alliances.h"
#include "sim/house/houses.h"
#include "sim/house/power_system.h"
#include "sim/intern/intern.h"
#include "sim/lifecycle/load_object_lifecycle.h"
#include "sim/movement/path_batch.h"
#include "sim/occupancy/air_slot_grid.h"
#include "sim/occupancy/cell_reservations.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/particles/store.h"
#include "sim/production/factory.h"
#include "sim/projectile/store.h"
#include "sim/rng/sim_rng.h"
#include "sim/rng/sim_rng_saved.h"
#include "sim/session/native_identity.h"
#include "sim/session/scenario_session.h"
#include "sim/session/scenario_session_form.h"
#include "sim/strikes/disk_laser.h"
#include "sim/strikes/ion_blast.h"
#include "sim/strikes/voxel_anim.h"
#include "sim/strikes/voxel_anim_effects.h"
#include "sim/subsystem_records/onyx_tunnel.h"
#include "sim/superweapon/registry.h"
#include "sim/terrain/ore_growth.h"
#include "sim/terrain/terrain_object.h"
#include "sim/vision/fog_state.h"
#include "sim/vision/radiation.h"
#include "sim/world/display_layers.h"
#include "sim/world/scan_batch_mark.h"
#include "sim/world/type_tech_levels.h"
#include "sim/world/world_map.h"
#include "util/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/instances.h"
#include "util/save_codec/proxy_refusal.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::snapshot::simulation_saved {

// The substrate's saved fields the world holds. The entity map is written
// from the store's record views and read as its pairs in their saved order
// (into `read_entities`, which the read turns into the store).
struct SavedSubstrate {
  std::uint64_t next_stable_object_id = 1;
  std::uint64_t next_air_tracker_order = 1;
  std::vector<std::uint64_t> logic;
  world::display_layers::DisplayLayers display;
  occupancy::OccupancyGrid occupancy;
  occupancy::RawCellOccupationGrid raw_cell_occupation;
  occupancy::HiddenOccupationGrid hidden_occupation;
  occupancy::AirSlotGrid air_slots;
  occupancy::CellReservationGrid base_reservations;
  entity_store::EntityStore entities;
  entity_store::saved::RecordList read_entities;
  voxel_anim::VoxelAnimStore voxel_anims;
  anim_class::store::AnimStore anims;
  particles::store::ParticleSystemStore particle_systems;

  static constexpr std::string_view kSavedName = "ObjectSubstrate";
  template <class V>
  void fields(V& v) {
    using util::save_codec::VisitKind;
    v.field("next_stable_object_id", next_stable_object_id);
    v.field("next_air_tracker_order", next_air_tracker_order);
    v.field("logic", logic);
    v.field("display", display);
    v.field("occupancy", occupancy);
    v.field("raw_cell_occupation", raw_cell_occupation);
    v.field("hidden_occupation", hidden_occupation);
    v.field("air_slots", air_slots);
    v.field("base_reservations", base_reservations);
    if constexpr (V::kKind == VisitKind::Write || V::kKind == VisitKind::JsonWrite || V::kKind == VisitKind::Walk) {
      const auto views = entity_store::saved::record_views(entities);
      std::map<std::uint64_t, game_entity::wire::GameEntityWireRef> map(views.begin(), views.end());
      v.field("entities", map);
    } else if constexpr (V::kKind == VisitKind::Describe) {
      entity_store::saved::Records map;
      v.field("entities", map);
    } else {
      v.field("entities", read_entities);
    }
    v.field("anims", anims);
    v.field("voxel_anims", voxel_anims);
    v.field("particle_systems", particle_systems);
  }
};

// The world's saved fields, in their saved order.
struct SimulationSaved {
  intern::StringInterner interner;
  world::type_tech_levels::TypeTechLevels type_tech_levels;
  world::voxel_anim_effects::VoxelTypeDamage voxel_type_damage;
  terrain_object::TerrainObjectStore terrain_objects;
  ore_growth::OreGrowthConfig ore_growth_config;
  ore_growth::OreGrowthState ore_growth_state;
  scenario_session::ScenarioSession session;
  rng::SimRng scenario_rng;
  rng::SimRng mapgen_rng;
  std::optional<native_identity::NativeUniqueIdCursor> native_unique_ids;
  world::load_object_lifecycle::LoadObjectLifecycle load_objects;
  house::HouseAlliances house_alliances;
  SavedSubstrate substrate;
  projectile::ProjectileStore projectiles;
  wave::WaveStore waves;
  wave::ActiveWaveLinks active_wave_links;
  std::map<std::uint64_t, rules::sound_ini::SoundReference> object_custom_sounds;
  house::Houses houses;
  std::optional<movement::path_batch::PathBatch> path_batch;
  std::optional<world::ScanBatchMark> scan_batch;
  world::world_map::WorldMap map;
  world::disk_laser::DiskLasers disk_lasers;
  std::optional<::map::playfield::PlayfieldBounds> playfield_bounds;
  std::optional<std::int32_t> playfield_size_height;
  std::uint64_t playfield_revision = 0;
  house::power_system::PowerStates power_states;
  production::factory::ProductionState production;
  std::map<intern::InternedId, std::int64_t> build_time_scales;
  superweapon::registry::SuperWeapons super_weapons;
  onyx_tunnel::OnyxTunnels onyx_tunnels;
  world::ion_blast::IonBlasts ion_blasts;
  std::uint64_t input_delay_ticks = 0;
  command_queue::dispatch::DoList pending_commands;
  command_queue::LocalCommandStage local_commands;
  vision::FogState fog;
  vision::radiation::RadiationState radiation;

  static constexpr std::string_view kSavedName = "Simulation";
  template <class V>
  void fields(V& v) {
    v.field("interner", interner);
    v.field("type_tech_levels", type_tech_levels);
    v.field("voxel_type_damage", voxel_type_damage);
    v.field("terrain_objects", terrain_objects);
    v.field("ore_growth_config", ore_growth_config);
    v.field("ore_growth_state", ore_growth_state);
    v.field("session", session);
    v.field("scenario_rng", scenario_rng);
    v.field("mapgen_rng", mapgen_rng);
    v.field("native_unique_ids", native_unique_ids);
    v.field("load_objects", load_objects);
    v.field("house_alliances", house_alliances);
    v.field("substrate", substrate);
    v.field("projectiles", projectiles);
    v.field("waves", waves);
    v.field("active_wave_links", active_wave_links);
    v.field("object_custom_sounds", object_custom_sounds);
    v.field("houses", houses);
    v.field("path_batch", path_batch);
    v.field("scan_batch", scan_batch);
    v.field("map", map);
    v.field("disk_lasers", disk_lasers);
    v.field("playfield_bounds", playfield_bounds);
    v.field("playfield_size_height", playfield_size_height);
    v.field("playfield_revision", playfield_revision);
    v.field("power_states", power_states);
    v.field("production", production);
    v.field("build_time_scales", build_time_scales);
    v.field("super_weapons", super_weapons);
    v.field("onyx_tunnels", onyx_tunnels);
    v.field("ion_blasts", ion_blasts);
    v.field("input_delay_ticks", input_delay_ticks);
    v.field("pending_commands", pending_commands);
    v.field("local_commands", local_commands);
    v.field("fog", fog);
    v.field("radiation", radiation);
  }
};

// Why the world cannot be saved as it is: the first store without a saved
// form that holds something; none when it can.
std::optional<std::string> unsaved_store(const world::Simulation& world);

// A copy of the world's saved fields.
SimulationSaved capture(const world::Simulation& world);

// The saved record's fields that neither a world field saved as held
// (world::Simulation::fields) nor the saved form's own conversions fill:
// none in a sound build.
std::vector<std::string> unfilled_record_fields();

// Puts a read record into the world: the entity records become its store
// (checked against the record's names), the map parts go through
// world_map::restore, the logic list is joined in order. A refused record
// leaves the world as it was.
util::Result<> put(world::Simulation& world, SimulationSaved record);

// Moves the saved stores of a read world into `live`, a world the
// composition root built on the same map under `rules`, and rebuilds what
// is not saved: the read zone grid is finished against the live terrain
// and the name table is bound to the rules' types. A refusal leaves `live`
// as it was.
util::Result<> adopt(world::Simulation& live, world::Simulation&& loaded, const rules::ruleset::RuleSet& rules);

}  // namespace sim::snapshot::simulation_saved

template <>
struct util::save_codec::ProxyForm<sim::world::Simulation> {
  using Proxy = sim::snapshot::simulation_saved::SimulationSaved;
  static Proxy to_proxy(const sim::world::Simulation& world) { return sim::snapshot::simulation_saved::capture(world); }
  static std::optional<std::string> refuse_write(const sim::world::Simulation& world) {
    return sim::snapshot::simulation_saved::unsaved_store(world);
  }
  static util::Result<> from_proxy(sim::world::Simulation& world, Proxy&& saved);
};

// The world record's byte writer, byte reader and layout, each compiled once
// (simulation_saved_<family>.cpp). Its JSON forms are compiled where used.
#define TILMARK_SIMULATION_SAVED_EXTERN(T)                \
  TILMARK_SAVE_CODEC_WRITE_FUNCTIONS(extern template, T); \
  TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, T);  \
  TILMARK_SAVE_CODEC_LAYOUT_FUNCTIONS(extern template, T)

TILMARK_SIMULATION_SAVED_EXTERN(sim::snapshot::simulation_saved::SimulationSaved);

// The byte readers of its largest parts, compiled on their own
// (simulation_saved_substrate_read.cpp, simulation_saved_houses_read.cpp,
// simulation_saved_objects_read.cpp).
TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, sim::snapshot::simulation_saved::SavedSubstrate);
TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, sim::house::Houses);
TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, sim::projectile::ProjectileStore);
TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, sim::terrain_object::TerrainObjectStore);
TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, sim::wave::WaveStore);
TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, sim::movement::path_batch::PathBatch);
