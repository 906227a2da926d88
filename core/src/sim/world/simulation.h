#pragma once

// The whole world of one match: one record owns every store a logic frame
// reads or changes. Built once per match by construct, advanced one logic
// frame at a time by advance_app_frame, read through small accessors. The
// rules are never owned: every operation that needs them takes them.
//
// Every field is listed once in `fields`, with how it takes part in the
// world's clone, its presentation copy and its saved form
// (util/record_fields.h); a field added here is added there too. Runtime
// fields, those without a saved tag, are rebuilt on load or start empty.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/dynamic_cells.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/real_cell_bridge_flags.h"
#include "rules/sound_ini.h"
#include "sim/command_queue/do_list.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/diagnostics/frame_profile.h"
#include "sim/diagnostics/parity_digest.h"
#include "sim/house/alliances.h"
#include "sim/house/houses.h"
#include "sim/house/match_outcome.h"
#include "sim/house/power_system.h"
#include "sim/intern/intern.h"
#include "sim/intern/rule_handles.h"
#include "sim/lifecycle/expiry_listeners.h"
#include "sim/object_pass/logic_list.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/native_identity.h"
#include "sim/session/scenario_session.h"
#include "sim/strikes/disk_laser.h"
#include "sim/strikes/ion_blast.h"
#include "sim/strikes/voxel_anim_effects.h"
#include "sim/subsystem_records/bomb.h"
#include "sim/world/frame_channel.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_effects.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/map_stores_holder.h"
#include "sim/world/navigation_holders.h"
#include "sim/world/path_batch_holder.h"
#include "sim/world/scan_batch_mark.h"
#include "sim/world/sim_state_access.h"
#include "sim/world/simulation_types.h"
#include "sim/world/substrate.h"
#include "sim/world/synced_world.h"
#include "sim/world/type_tech_levels.h"
#include "util/native_x87.h"
#include "util/record_fields.h"
#include "util/state_hasher.h"

namespace sim::terrain_object {
struct TerrainObjectStore;
}
namespace sim::wave {
struct WaveStore;
}
namespace sim::overlay_grid {
struct OverlayGrid;
}
namespace sim::smudge_grid {
struct SmudgeGrid;
}

namespace sim::world {

using frame_completion::EncodedCommand;
using frame_completion::FrameCompletion;
using frame_completion::FrameContinuation;
using frame_completion::FrameStop;
using frame_completion::MasterFrameOutput;
using frame_completion::SimFrameOutput;
using frame_effects::FrameEffects;
using frame_error::FrameAdvanceError;
using frame_inputs::FrameInputs;
using frame_inputs::SessionCommandArgs;
using scenario_session::ScenarioSession;

class Simulation {
 public:
  // Saved.
  intern::StringInterner interner;
  // Saved: the tech levels map triggers changed in this match.
  type_tech_levels::TypeTechLevels type_tech_levels;
  ScenarioSession session;
  rng::SimRng scenario_rng;
  // Runtime: a freshly seeded copy of the process-wide main generator.
  rng::SimRng process_main_rng;
  rng::SimRng mapgen_rng;
  std::optional<native_identity::NativeUniqueIdCursor> native_unique_ids;
  substrate::ObjectSubstrate substrate;
  // Saved: the match's houses in their array order, and who counts whom as
  // an ally.
  house::Houses houses;
  house::HouseAlliances house_alliances;
  // Saved: each house's power account.
  house::power_system::PowerStates power_states;
  // Runtime: the local view, policy and outcome requests the houses read
  // and set.
  house::MatchOutcome match_outcome;
  // Runtime: unit voice visits prepared for one frame.
  std::map<std::uint32_t, std::pair<std::uint16_t, std::uint16_t>> unit_voice_visits;
  // Runtime: the sounds of the current frame.
  frame_channel::FrameChannel<frame_effects::SimSoundEvent> sound_events;
  // Runtime: every executed logic step adds 1, a commit that advances the
  // frame adds 2; the interface compares it with the value it saw last.
  std::uint64_t revision = 0;
  std::map<std::uint64_t, rules::sound_ini::SoundReference> object_custom_sounds;
  std::optional<map::playfield::PlayfieldBounds> playfield_bounds;
  std::optional<std::int32_t> playfield_size_height;
  std::uint64_t playfield_revision = 0;
  std::uint64_t input_delay_ticks = 0;
  // Saved: admitted commands waiting for their frame.
  command_queue::dispatch::DoList pending_commands;
  std::optional<FrameContinuation> frame_continuation;

  // Runtime.
  std::optional<type_handle_table::ResolvedRuleHandles> rule_handles;
  // Where a collapsing bridge picks its explosion, and what a bridge cell's
  // fallout publishes.
  std::array<std::vector<intern::InternedId>, 2> rule_animation_lists;
  std::array<util::native_x87::NativeF64Bits, 4> terrain_speed_factors{};
  std::optional<std::uint32_t> authored_tiberium_value_total;
  std::uint64_t hash_interval = 1;
  std::array<std::uint8_t, kCommandAdmissionBytes> command_admission{};
  bool quit_requested = false;
  // Stored beside quit_requested: holds the commit's counters while set.
  // Nothing sets it yet.
  bool hold_commit = false;
  // Saved: the frame's local command stage.
  std::vector<EncodedCommand> local_commands;
  bool local_commands_pending = false;
  // Runtime: binary frame × 1000 / 15, set by the commit.
  std::uint64_t simulated_ms = 0;
  // Runtime: what the late queue's multiplayer checksum gave this frame.
  std::optional<frame_completion::ChecksumRecord> checksum_record;
  bool separate_turn_streams_on = false;
  // Bit 0 forces the serial object pass.
  std::uint8_t serial_path = 0;
  // Runtime, not hashed: the slope-sample turns of ground movers, counted
  // by the movement pass whether or not the slope changed.
  std::uint64_t slope_samples = 0;
  // The objects that take a turn in the object pass.
  logic_list::LogicList logic;
  // Runtime: the count of nested set-up operations (the map spawning pass,
  // discards inside follow-ups); 0 in a running match.
  std::uint32_t scenario_init_depth = 0;
  // Runtime: set when an entity was constructed during the object pass;
  // cleared as it is taken.
  bool spawned_during_pass = false;
  // Runtime: who holds a reference to which object, read from the stores'
  // journals when asked; copied with the world, never saved or hashed.
  lifecycle::ExpiryListeners expiry_listeners;
  // Saved: the path batch; absent while batching is off.
  path_batch_holder::PathBatchHolder path_batch;
  // Saved: present while the world batches its target scans (a map load
  // sets it). Its answers live in the object pass and are never saved.
  std::optional<ScanBatchMark> scan_batch;
  // Runtime: the error of a frame that failed. A failed frame leaves a
  // half-advanced world, so the match has ended: every later advance or
  // resumption is refused with this error.
  std::optional<FrameAdvanceError> ended_by;
  // The work of the frame outside the driver; not saved, not hashed.
  frame_hosts::FrameHosts hosts;
  // Runtime: planted bombs keyed by the carrier's id.
  bomb::BombList bombs;
  // Saved: the ion blasts in progress, in list order (the saved list holds
  // those with forces), and the disk-laser shots.
  ion_blast::IonBlasts ion_blast_list;
  disk_laser::DiskLasers disk_lasers;
  // Saved: the voxel animation types whose damage changed in this match.
  voxel_anim_effects::VoxelTypeDamage voxel_type_damage;
  // The map's parts held so far: the resolved terrain (absent until a map
  // is installed and while a save is restored) and the map's own handle of
  // the shared dummy cell, used while there is no terrain.
  std::optional<map::resolved_terrain::grid::ResolvedTerrainGrid> resolved_terrain;
  map::resolved_terrain::native_cell::SharedCellDummy shared_cell_dummy;
  // The map's zone grid, absent until the navigation is built and in the
  // presentation copy; the world's copy of the real cells' bridge flags,
  // captured when a map is installed; the cells changed at run time.
  std::optional<pathfinding::zone_map::ZoneGrid> zone_grid;
  // Runtime, neither saved nor hashed: the path grid (absent until the
  // navigation is built), shared with the world's copies; the cells the
  // buildings block for movement.
  navigation_holders::SharedPathGrid path_grid;
  navigation_holders::StructureNavigationCells structure_navigation_cells;
  map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180 real_cell_bridge_flags_0x1180;
  map::resolved_terrain::dynamic_cells::DynamicTerrainCells dynamic_terrain_cells;
  // Saved: the terrain objects, ore growth, waves and their links, the
  // overlay and smudge grids (absent until a map is installed) and the Onyx
  // tunnels (map_stores.h).
  map_stores::MapStoresHolder map_stores;
  // Runtime: the per-area frame time totals and their switch.
  sim::frame_profile::FrameProfile profile;
  bool frame_profiling_on = false;
  // Runtime: the clock of the fresh frame being profiled; resumed frames
  // have none.
  std::optional<sim::frame_profile::FrameClock> frame_clock;

  // The one field list, in declaration order (util/record_fields.h). The
  // clone copies every field; the presentation copy starts without the
  // kNotPresented ones; the saved form (snapshot/simulation_saved.h) takes
  // the saved ones, those held as they are by their saved name.
  template <class V>
  static void fields(V& v) {
    namespace rf = util::record_fields;
    // Copied as a new source of its synced parts.
    v.field("interner", &Simulation::interner, rf::kDeepCopy, rf::kSaved);
    v.field("type_tech_levels", &Simulation::type_tech_levels, rf::kSaved);
    v.field("session", &Simulation::session, rf::kSaved);
    v.field("scenario_rng", &Simulation::scenario_rng, rf::kSaved);
    v.field("process_main_rng", &Simulation::process_main_rng);
    v.field("mapgen_rng", &Simulation::mapgen_rng, rf::kSaved);
    v.field("native_unique_ids", &Simulation::native_unique_ids, rf::kSaved);
    v.field("substrate", &Simulation::substrate, rf::kParts);
    v.field("houses", &Simulation::houses, rf::kSaved);
    // The presentation copy detaches its own afterwards.
    v.field("house_alliances", &Simulation::house_alliances, rf::kSaved);
    v.field("power_states", &Simulation::power_states, rf::kSaved);
    v.field("match_outcome", &Simulation::match_outcome);
    v.field("unit_voice_visits", &Simulation::unit_voice_visits);
    v.field("sound_events", &Simulation::sound_events);
    v.field("revision", &Simulation::revision);
    v.field("object_custom_sounds", &Simulation::object_custom_sounds, rf::kSaved);
    v.field("playfield_bounds", &Simulation::playfield_bounds, rf::kSaved);
    v.field("playfield_size_height", &Simulation::playfield_size_height, rf::kSaved);
    v.field("playfield_revision", &Simulation::playfield_revision, rf::kSaved);
    v.field("input_delay_ticks", &Simulation::input_delay_ticks, rf::kSaved);
    v.field("pending_commands", &Simulation::pending_commands, rf::kSaved);
    // Not saved: a save is refused while it holds one.
    v.field("frame_continuation", &Simulation::frame_continuation);
    v.field("rule_handles", &Simulation::rule_handles);
    v.field("rule_animation_lists", &Simulation::rule_animation_lists);
    v.field("terrain_speed_factors", &Simulation::terrain_speed_factors);
    v.field("authored_tiberium_value_total", &Simulation::authored_tiberium_value_total);
    v.field("hash_interval", &Simulation::hash_interval);
    v.field("command_admission", &Simulation::command_admission);
    v.field("quit_requested", &Simulation::quit_requested);
    v.field("hold_commit", &Simulation::hold_commit);
    // Saved decoded, as the local command stage.
    v.field("local_commands", &Simulation::local_commands, rf::kSavedInForm);
    v.field("local_commands_pending", &Simulation::local_commands_pending);
    v.field("simulated_ms", &Simulation::simulated_ms);
    v.field("checksum_record", &Simulation::checksum_record);
    v.field("separate_turn_streams_on", &Simulation::separate_turn_streams_on);
    v.field("serial_path", &Simulation::serial_path);
    v.field("slope_samples", &Simulation::slope_samples);
    // Saved as its ids in order, inside the substrate's record.
    v.field("logic", &Simulation::logic, rf::kSavedInForm);
    v.field("scenario_init_depth", &Simulation::scenario_init_depth);
    v.field("spawned_during_pass", &Simulation::spawned_during_pass);
    v.field("expiry_listeners", &Simulation::expiry_listeners, rf::kNotPresented);
    // Saved as the batch it holds, if any.
    v.field("path_batch", &Simulation::path_batch, rf::kSavedInForm);
    v.field("scan_batch", &Simulation::scan_batch, rf::kSaved);
    v.field("ended_by", &Simulation::ended_by);
    v.field("hosts", &Simulation::hosts);
    // Not saved: a save is refused while it holds any.
    v.field("bombs", &Simulation::bombs);
    v.field("ion_blast_list", &Simulation::ion_blast_list, rf::SavedAs{"ion_blasts"});
    v.field("disk_lasers", &Simulation::disk_lasers, rf::kSaved);
    v.field("voxel_type_damage", &Simulation::voxel_type_damage, rf::kSaved);
    v.field("resolved_terrain", &Simulation::resolved_terrain);
    // Shared, not copied; the presentation copy forks its own afterwards.
    v.field("shared_cell_dummy", &Simulation::shared_cell_dummy);
    // The next three are saved in the map's record (world_map.h).
    v.field("zone_grid", &Simulation::zone_grid, rf::kNotPresented, rf::kSavedInForm);
    v.field("path_grid", &Simulation::path_grid);
    v.field("structure_navigation_cells", &Simulation::structure_navigation_cells);
    v.field("real_cell_bridge_flags_0x1180", &Simulation::real_cell_bridge_flags_0x1180, rf::kSavedInForm);
    v.field("dynamic_terrain_cells", &Simulation::dynamic_terrain_cells, rf::kSavedInForm);
    v.field(
        "map_stores", [](auto& w) -> auto& { return *w.map_stores; }, rf::kParts);
    v.field("profile", &Simulation::profile);
    v.field("frame_profiling_on", &Simulation::frame_profiling_on);
    v.field("frame_clock", &Simulation::frame_clock);
  }

  // Cannot fail.
  static Simulation construct(ScenarioSession session);
  // An independent world equal to this one; synced values in it are new
  // sources, the shared immutable values (the dummy cell) are shared.
  Simulation clone() const;

  // Re-seeds the scenario and process-main generators; the map generator is
  // left as it is.
  void initialize_random_number_system(std::uint32_t seed);
  // The seed a restored game re-seeds from: derived from the restored state
  // (session seed, tick, binary frame and the scenario generator), so that
  // equal saves give equal worlds whatever the clock says.
  std::uint32_t restore_seed() const;

  // What a saved game's admission asks of the world: the world holds no
  // extension modules, so no saved module projectile path can be invalid,
  // and no planning state, so a player load has none to reset.
  bool module_projectile_paths_valid() const { return true; }
  void reset_planning_after_load() {}

  template <class Rules>
  void intern_rule_type_ids(const Rules& rules);
  template <class Rules>
  void resolve_type_handles(const Rules& rules);
  template <class Rules>
  void resolve_rule_animation_lists(const Rules& rules);

  // Accessors.
  const entity_store::EntityStore& entities() const { return substrate.store; }
  const occupancy::AirSlotGrid& air_slots() const { return substrate.air_slots; }
  const voxel_anim::VoxelAnimStore& voxel_anims() const { return substrate.voxel_anims; }
  std::uint64_t current_revision() const { return revision; }
  bool has_bomb(std::uint64_t id) const { return bombs.contains(id); }
  std::span<const ion_blast::IonBlast> ion_blasts() const { return ion_blast_list; }
  void add_dominator_ion_blast(const ion_blast::Coord& coord) {
    ion_blast::add_dominator_ion_blast(ion_blast_list, coord);
  }
  const map::resolved_terrain::grid::ResolvedTerrainGrid* resolved_terrain_grid() const {
    return resolved_terrain ? &*resolved_terrain : nullptr;
  }
  const terrain_object::TerrainObjectStore& terrain_objects() const;
  const wave::WaveStore& waves() const;
  // None until a map is installed.
  const overlay_grid::OverlayGrid* overlay_grid() const;
  const smudge_grid::SmudgeGrid* smudge_grid() const;
  template <class Rules>
  auto object_type(intern::InternedId id, const Rules& rules) const {
    return interner.object_type(id, rules);
  }
  RngViews rng_views() const;
  RngStates rng_state() const;
  rng::SimRng clone_scenario_rng() const { return scenario_rng; }
  frame_effects::ClientWorld client_world() const {
    return {session, interner, substrate.store, sound_events.events()};
  }
  void separate_turn_streams(bool on) { separate_turn_streams_on = on; }
  // A change of the switch starts the totals afresh.
  void set_frame_profiling(bool on) {
    if (on == frame_profiling_on) return;
    profile = {};
    frame_profiling_on = on;
  }
  const sim::frame_profile::FrameProfile& frame_profile() const { return profile; }

  // The presentation copy: what the world shows now, for drawing and
  // picking while the next frame runs. The copy holds no objects; its synced
  // parts are brought level from the previous copy, which it consumes. This
  // world is left exactly as it was.
  Simulation presentation_copy(std::optional<intern::InternedId> viewing_house, std::optional<Simulation> previous);
  // Takes and resets the entity store's presentation touch log.
  touch_log::Touched take_looks();

  // Install, retire and load hooks (sim_state_access), over this world's
  // fields.
  void install_resolved_terrain_for_new_map(map::resolved_terrain::grid::ResolvedTerrainGrid grid);
  void record_authored_tiberium_value_total(std::uint32_t value);
  std::optional<map::resolved_terrain::grid::ResolvedTerrainGrid> take_resolved_terrain_for_load();
  void bind_shared_cell_dummy(map::resolved_terrain::native_cell::SharedCellDummy dummy);
  map::resolved_terrain::native_cell::SharedCellDummy effective_shared_cell_dummy() const;
  void install_session_admission(scenario_session::ScenarioGameMode mode);
  void install_network_timing(std::uint32_t frames);
  void install_fresh_process_main(const rng::MainRng& main) const;
  void install_mapgen_continuation(const sim_state_access::MapGenRngContinuation& continuation);
  sim_state_access::MapGenRngContinuation mapgen_continuation_for_fresh_load() const;
  void publish_scenario_started();
  void retire_scenario_started();
  void set_campaign_map_stage(std::uint16_t stage);
  std::expected<void, sim_state_access::ReplayStartupError> restore_replay_startup(
      const ScenarioSession& recorded, const sim_state_access::ReplayRngCheckpoints& checkpoints);
  void prepare_unit_voice_visits(sim_state_access::UnitVoiceVisits visits);

  // The frame driver.
  std::expected<SimFrameOutput, FrameAdvanceError> advance_app_frame(std::span<const EncodedCommand> commands,
                                                                     const rules::ruleset::RuleSet& rules,
                                                                     std::uint32_t tick_ms, bool skip_session_commands,
                                                                     FrameEffects effects);
  std::expected<MasterFrameOutput, FrameAdvanceError> run_logic_suffix(FrameInputs& inputs,
                                                                       const SessionCommandArgs& session_args,
                                                                       FrameCompletion completion, std::size_t start,
                                                                       LogicResume resume);
  std::expected<void, FrameAdvanceError> run_logic_step(frame_step::FrameStep step, FrameInputs& inputs,
                                                        const SessionCommandArgs& session_args,
                                                        FrameCompletion& completion);

  // Frame completion.
  MasterFrameOutput complete_or_suspend_frame(FrameStop stop, FrameCompletion completion, FrameInputs& inputs);
  SimFrameOutput collect_frame_output(MasterFrameOutput master, const FrameEffects& effects);
  bool trigger_movie_waiting() const;
  std::optional<frame_effects::HouseOutcomeKind> pending_outcome_wait() const;
  std::optional<network_commands::ChecksumMismatch> pending_network_failure() const;
  bool pending_network_wait() const;
  std::optional<network_commands::NetworkInterruption> pending_network_interruption() const;
  bool interrupt_network_wait(network_commands::NetworkInterruption interruption);
  using FrameResult = std::expected<SimFrameOutput, FrameAdvanceError>;
  FrameResult resume_network_wait(const rules::ruleset::RuleSet& rules, FrameEffects effects);
  FrameResult leave_network_wait(const rules::ruleset::RuleSet& rules, FrameEffects effects);
  FrameResult resume_after_network_failure(const rules::ruleset::RuleSet& rules, FrameEffects effects);
  FrameResult resume_outcome_wait(const rules::ruleset::RuleSet& rules, FrameEffects effects);
  FrameResult resume_after_trigger_movie(const rules::ruleset::RuleSet& rules, FrameEffects effects);

  // The state hash.
  void hash_state_every(std::uint64_t interval) { hash_interval = interval; }
  bool next_frame_hashes_state() const;
  std::uint64_t state_hash() const;
  void fold_state(util::state_hasher::StateHasher& hasher) const;
  void fold_before_fog(util::state_hasher::StateHasher& hasher) const;
  std::array<OwnerDigest, kOwnerDigestCount> state_hash_owners() const;
  // The per-frame parity record; the world holds no houses yet, so it lists
  // no credits.
  parity_digest::ParityDigest parity_digest() const;

 private:
  FrameAdvanceError frame_error(std::string cause) const;
  std::unexpected<FrameAdvanceError> fail(FrameAdvanceError error);
  FrameAdvanceError match_ended_error() const;
  MasterFrameOutput suspend(FrameStop stop, FrameCompletion completion, FrameInputs& inputs);
  FrameResult finish_aborted_network_frame(FrameInputs& inputs, FrameCompletion completion,
                                           const FrameEffects& effects);
  std::expected<MasterFrameOutput, FrameAdvanceError> complete_stop(std::expected<FrameStop, FrameAdvanceError> stop,
                                                                    FrameCompletion completion, FrameInputs& inputs);
};

// Checks a loaded continuation before the world takes it: only an outcome
// wait is checked; the message tells why it is refused.
std::optional<std::string> validate_frame_continuation_for_restore(const ScenarioSession& session,
                                                                   const frame_hosts::RestoredHouses& houses,
                                                                   const FrameContinuation& continuation);

}  // namespace sim::world

#include "sim/world/sim_construction.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {

template <class Rules>
void Simulation::intern_rule_type_ids(const Rules& rules) {
  sim_construction::intern_rule_type_ids(interner, rules);
}
template <class Rules>
void Simulation::resolve_type_handles(const Rules& rules) {
  sim_construction::resolve_type_handles(interner, rule_handles, rules);
}
template <class Rules>
void Simulation::resolve_rule_animation_lists(const Rules& rules) {
  sim_construction::resolve_rule_animation_lists(interner, rule_animation_lists, rules);
}

}  // namespace sim::world
