#include "sim/world/simulation.h"

#include "sim/movement/path_batch.h"
#include "sim/world/map_stores.h"

namespace sim::world {

// Field by field in declaration order. Synced values (the interner's parts,
// the terrain's chunked cells and synced containers) are copied as new
// sources, so that a copy synced from this world takes everything once from
// the clone; the shared dummy cell is shared, not copied.
Simulation Simulation::clone() const {
  Simulation copy;
  copy.interner = interner.clone();
  copy.type_tech_levels = type_tech_levels;
  copy.session = session;
  copy.scenario_rng = scenario_rng;
  copy.process_main_rng = process_main_rng;
  copy.mapgen_rng = mapgen_rng;
  copy.native_unique_ids = native_unique_ids;
  copy.substrate.store = substrate.store.clone();
  copy.substrate.occupancy = substrate.occupancy;
  copy.substrate.raw_occupation = substrate.raw_occupation;
  copy.substrate.hidden_occupation = substrate.hidden_occupation;
  copy.substrate.air_slots = substrate.air_slots;
  copy.substrate.base_reservations = substrate.base_reservations;
  copy.substrate.next_air_tracker_order = substrate.next_air_tracker_order;
  copy.substrate.miners = substrate.miners;
  copy.substrate.voxel_anims = substrate.voxel_anims;
  copy.substrate.pending_delete = substrate.pending_delete;
  copy.substrate.next_stable_object_id = substrate.next_stable_object_id;
  copy.substrate.projectiles = substrate.projectiles;
  copy.houses = houses;
  copy.house_alliances = house_alliances;
  copy.power_states = power_states;
  copy.match_outcome = match_outcome;
  copy.unit_voice_visits = unit_voice_visits;
  copy.sound_events = sound_events;
  copy.revision = revision;
  copy.object_custom_sounds = object_custom_sounds;
  copy.playfield_bounds = playfield_bounds;
  copy.playfield_size_height = playfield_size_height;
  copy.playfield_revision = playfield_revision;
  copy.input_delay_ticks = input_delay_ticks;
  copy.pending_commands = pending_commands;
  copy.frame_continuation = frame_continuation;
  copy.rule_handles = rule_handles;
  copy.rule_animation_lists = rule_animation_lists;
  copy.terrain_speed_factors = terrain_speed_factors;
  copy.authored_tiberium_value_total = authored_tiberium_value_total;
  copy.hash_interval = hash_interval;
  copy.command_admission = command_admission;
  copy.quit_requested = quit_requested;
  copy.hold_commit = hold_commit;
  copy.local_commands = local_commands;
  copy.local_commands_pending = local_commands_pending;
  copy.simulated_ms = simulated_ms;
  copy.checksum_record = checksum_record;
  copy.separate_turn_streams_on = separate_turn_streams_on;
  copy.serial_path = serial_path;
  copy.slope_samples = slope_samples;
  copy.logic = logic;
  copy.scenario_init_depth = scenario_init_depth;
  copy.spawned_during_pass = spawned_during_pass;
  copy.expiry_listeners = expiry_listeners;
  copy.path_batch = path_batch;
  copy.ended_by = ended_by;
  copy.hosts = hosts;
  copy.bombs = bombs;
  copy.ion_blast_list = ion_blast_list;
  copy.disk_lasers = disk_lasers;
  copy.voxel_type_damage = voxel_type_damage;
  copy.resolved_terrain = resolved_terrain;
  copy.shared_cell_dummy = shared_cell_dummy;
  copy.zone_grid = zone_grid;
  copy.path_grid = path_grid;
  copy.structure_navigation_cells = structure_navigation_cells;
  copy.real_cell_bridge_flags_0x1180 = real_cell_bridge_flags_0x1180;
  copy.dynamic_terrain_cells = dynamic_terrain_cells;
  copy.map_stores = map_stores;
  copy.profile = profile;
  copy.frame_profiling_on = frame_profiling_on;
  copy.frame_clock = frame_clock;
  return copy;
}

}  // namespace sim::world
