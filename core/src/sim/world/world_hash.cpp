/*
 * Folds a world into one 64-bit hash, and also into a table of digests by owner, so that a
 * difference between two worlds can be narrowed to a part. fold_state passes one hasher through
 * the sections in a fixed order, while the fog's plane digests and the per-object digests are
 * computed beside them and folded in their turn. state_hash_owners gives each owner a hasher of
 * its own and reuses the section functions. The order and width of the writes are part of the
 * result, so moving, adding or dropping one changes the hash.
 */
#include "sim/world/world_hash.h"

#include <algorithm>
#include <span>
#include <variant>
#include <vector>

#include "map/resolved_terrain/bridge_flags.h"
#include "sim/house/house_hash.h"
#include "sim/movement/path_batch.h"
#include "sim/parallel/operations.h"
#include "sim/parallel/worker_pool.h"
#include "sim/subsystem_records/onyx_tunnel.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash_dummy.h"
#include "sim/world/world_hash_entity.h"
#include "sim/world/world_hash_map_stores.h"
#include "sim/world/world_hash_stores.h"

namespace sim::world {

using util::state_hasher::StateHasher;

namespace world_hash {

namespace {

// A sequence of plain words: its length as u64, then their bytes in one
// write.
template <class Words>
void write_words(StateHasher& hasher, const Words& words) {
  hasher.write_u64(words.size());
  // Needs contiguous elements without padding, and folds them in the machine's own byte order. The
  // element in sizeof is not evaluated, so an empty sequence is allowed.
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * sizeof(words[0])));
}

}  // namespace

void fold_rng(StateHasher& hasher, const rng::SimRng& generator) {
  hasher.write_u8(generator.disabled());
  hasher.write_i32(generator.index_a());
  hasher.write_i32(generator.index_b());
  write_words(hasher, generator.table());
  // Without a side stream nothing is written, not even a mark of its absence.
  if (const auto stream = generator.side_stream()) hasher.write_u64(*stream);
}

void hash_playfield_authority(StateHasher& hasher, const std::optional<PlayfieldBounds>& bounds,
                              std::optional<std::int32_t> size_height, std::uint64_t revision) {
  // With all three at their defaults the section adds nothing. Once one is set, all are folded,
  // the optional ones behind a presence value: a revision of 1 alone gives the tag, 0, 0, 1.
  if (!bounds && !size_height && revision == 0) return;
  write_tag(hasher, "playfield-authority-v2");
  hasher.write_u8(bounds.has_value());
  if (bounds) {
    hasher.write_i32(bounds->base);
    hasher.write_i32(bounds->off_fc);
    hasher.write_i32(bounds->off_100);
    hasher.write_i32(bounds->off_104);
    hasher.write_i32(bounds->off_108);
  }
  // This presence value is a u64 where that of the bounds is a u8. The widths decide which bytes
  // are folded, so they must stay as they are.
  hasher.write_u64(size_height.has_value());
  if (size_height) hasher.write_i32(*size_height);
  hasher.write_u64(revision);
}

void hash_tile_burrowing(StateHasher& hasher, const ::map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  if (terrain == nullptr || !terrain->tile_burrowing_permissions) return;
  const std::vector<bool>& permissions = *terrain->tile_burrowing_permissions;
  write_tag(hasher, "tile-burrowing-permissions-v1");
  hasher.write_u64(permissions.size());
  // A vector of bool packs its bits and offers no byte array to write at once, so each flag goes
  // in as its own byte, 0 or 1.
  for (const bool each : permissions) hasher.write_u8(each);
}

void hash_navigation_history(StateHasher& hasher, const pathfinding::zone_map::ZoneGrid* zone_grid) {
  if (zone_grid == nullptr) return;
  // The tag is written here and not by the grid's fold. state_hash_owners calls that fold
  // directly, so its digest has no tag.
  write_tag(hasher, pathfinding::zone_map::kNavigationHistoryTag);
  zone_grid->fold_navigation_history(hasher);
}

void hash_real_cell_bridge_flags(StateHasher& hasher,
                                 const ::map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180& flags) {
  // The dimensions go in ahead of the words, so a 4 by 6 grid and a 6 by 4 grid with equal words
  // fold differently.
  hasher.write_u16(flags.width);
  hasher.write_u16(flags.height);
  write_words(hasher, flags.flags_or_unallocated);
}

// A null part is skipped, except the bridge state, which then folds as absent with a single 0. The
// fog digests must be the plane digests of the same fog, computed before this runs.
void fold_fog_through_projectiles(StateHasher& hasher, const MapParts& map) {
  if (map.fog != nullptr) map.fog->hash_state(map.fog_digests, hasher);
  if (map.alliances != nullptr) map.alliances->hash_state(hasher);
  hash_bridge_state(hasher, map.bridge_state != nullptr ? *map.bridge_state : std::nullopt);
  if (map.pending_bridge_collapses != nullptr) hash_pending_bridge_collapses(hasher, *map.pending_bridge_collapses);
  hash_navigation_history(hasher, map.zone_grid);
  write_tag(hasher, "real-cell-bridge-flags-v2");
  hash_real_cell_bridge_flags(hasher, map.bridge_flags);
  ::map::resolved_terrain::dynamic_cells::hash_section_tag(hasher);
  map.dynamic_cells.hash_simulation(hasher);
  if (map.ice_cracks != nullptr) hash_ice_cracks(hasher, *map.ice_cracks);
  if (map.terrain_dent != nullptr) hash_terrain_dent(hasher, *map.terrain_dent);
  hash_tile_burrowing(hasher, map.terrain);
  // The overlay and smudge grids follow, then the projectiles
  // (Simulation::fold_state).
}

void hash_logic_order(StateHasher& hasher, std::span<const std::uint64_t> ids) {
  hasher.write_u64(ids.size());
  // The ids are folded in the order given, so the lists 2, 5 and 5, 2 give different hashes.
  for (const std::uint64_t id : ids) hasher.write_u64(id);
}

// The trigger runtime holds no variables, definitions or live triggers yet:
// each part folds its empty form.
void hash_trigger_globals(StateHasher& hasher) { hasher.write_u64(0); }

void hash_trigger_locals(StateHasher& hasher) { hasher.write_u64(0); }

void hash_trigger_definitions(StateHasher& hasher) {
  // Team types, team tags, trigger types, tag types.
  for (int i = 0; i < 4; ++i) hasher.write_u64(0);
}

void hash_trigger_live(StateHasher& hasher) {
  // Tags, triggers, the four orders, house tags, attachments, cell tags.
  for (int i = 0; i < 9; ++i) hasher.write_u64(0);
  // The four dirty flags, clear.
  hasher.write_u64(4);
  // One byte for each flag, as many as the count just written.
  for (int i = 0; i < 4; ++i) hasher.write_u8(0);
  // The logic and map cursors, the prepared and classified flags; no
  // module triggers.
  hasher.write_i32(0);
  hasher.write_i32(0);
  hasher.write_u8(0);
  hasher.write_u8(0);
}

// The order of these four parts is fixed. state_hash_owners also folds each of them alone, under
// an owner of its own.
void hash_trigger_runtime(StateHasher& hasher) {
  hash_trigger_globals(hasher);
  hash_trigger_locals(hasher);
  hash_trigger_definitions(hasher);
  hash_trigger_live(hasher);
}

// No live teams, no retargets, rejoins or AI trigger records yet.
void hash_team_script_vm(StateHasher& hasher) { hasher.write_u64(0); }

void hash_bridge_state(StateHasher& hasher, const std::optional<bridge_state::BridgeRuntimeState>& state) {
  if (!state) {
    hasher.write_u8(0);
    return;
  }
  // A state that is present but has no endpoints folds as 1 and a count of 0, which keeps it apart
  // from the lone 0 of an absent one.
  hasher.write_u8(1);
  hasher.write_u64(state->endpoint_records.size());
  if (state->native_zone_source_size) {
    // The constant announces the size pair, which has no presence value. Without the pair nothing
    // is written and the records follow the count directly.
    hasher.write_u32(0x56C510);
    hasher.write_i32(state->native_zone_source_size->first);
    hasher.write_i32(state->native_zone_source_size->second);
  }
  for (const auto& record : state->endpoint_records) {
    hasher.write_u16(record.endpoint_a.first);
    hasher.write_u16(record.endpoint_a.second);
    hasher.write_u16(record.endpoint_b.first);
    hasher.write_u16(record.endpoint_b.second);
    hasher.write_u8(record.active ? 1 : 0);
    hasher.write_u64(static_cast<std::uint64_t>(record.bridge_kind));
  }
}

void hash_pending_bridge_collapses(StateHasher& hasher, const world_map::PendingBridgeCells& pending) {
  // An empty queue adds nothing. Otherwise a constant, not a text tag, opens the section.
  if (pending.cells.empty()) return;
  hasher.write_u32(0x87F8BC);
  hasher.write_u64(pending.cells.size());
  for (const auto& cell : pending.cells) {
    hasher.write_i16(cell.point.first);
    hasher.write_i16(cell.point.second);
    // The presence value keeps a cell without a corrected level apart from one whose corrected
    // level is 0.
    hasher.write_i64(cell.corrected_deck_level ? 1 : 0);
    if (cell.corrected_deck_level) hasher.write_i16(*cell.corrected_deck_level);
  }
}

void hash_ice_cracks(StateHasher& hasher, std::span<const world_map::CrackedIce> cracks) {
  if (cracks.empty()) return;
  write_tag(hasher, "ice-cracks-v1");
  hasher.write_u64(cracks.size());
  // Cracks are folded in list order, so the same cracks listed in another order change the hash.
  for (const auto& crack : cracks) {
    hasher.write_i16(crack.cell.first);
    hasher.write_i16(crack.cell.second);
    hasher.write_i32(crack.frame);
  }
}

void hash_terrain_dent(StateHasher& hasher, const std::optional<world_map::PendingTerrainDent>& dent) {
  // No presence value is needed: the tag is there only when a dent is.
  if (!dent) return;
  write_tag(hasher, "terrain-dent-v1");
  hasher.write_i16(dent->cell.first);
  hasher.write_i16(dent->cell.second);
  hasher.write_u8(dent->mask);
  hasher.write_u32(dent->frame);
}

void hash_crate_authority(StateHasher& hasher, const world_map::CrateAuthority& crates) {
  write_tag(hasher, "crate-authority-v1");
  // Each slot is folded whatever it holds, and no count goes ahead, so a slot is known by its
  // position alone. Moving a crate's data to another slot changes the hash.
  for (const auto& slot : crates.slots) {
    hasher.write_i32(slot.start_frame);
    hasher.write_u32(static_cast<std::uint32_t>(slot.aux));
    hasher.write_i32(slot.duration);
    hasher.write_i16(slot.cell_x);
    hasher.write_i16(slot.cell_y);
  }
}

void hash_radiation(StateHasher& hasher, const vision::radiation::RadiationState& radiation) {
  radiation.hash_state(hasher);
}

void hash_production(StateHasher& hasher, const production::factory::ProductionState& production,
                     const std::map<intern::InternedId, std::int64_t>& build_time_scales,
                     const ore_growth::OreGrowthConfig& config, const ore_growth::OreGrowthState& state,
                     const terrain_object::TerrainObjectStore& objects) {
  production.hash_state(hasher);
  if (!build_time_scales.empty()) {
    write_tag(hasher, "house-build-time-scales-v1");
    hasher.write_u64(build_time_scales.size());
    // The map is walked in key order, so the order in which houses got their scales has no effect
    // on the hash.
    for (const auto& [house, scale] : build_time_scales) {
      hasher.write_u32(house.value);
      hasher.write_i64(scale);
    }
  }
  hash_ore_growth(hasher, config, state);
  hash_terrain_objects(hasher, objects);
}

void hash_onyx_tunnels(StateHasher& hasher, const onyx_tunnel::OnyxTunnels& tunnels) {
  const auto occupied = [](const onyx_tunnel::TunnelNetwork& network) { return !network.members.empty(); };
  // Networks without members leave no trace: they are skipped below, and if no network has any,
  // the tag is left out too. A tunnel that has emptied again therefore folds like one that was
  // never entered.
  if (std::ranges::none_of(tunnels.networks, occupied)) return;
  write_tag(hasher, "onyx-tunnels-v1");
  for (const onyx_tunnel::TunnelNetwork& network : tunnels.networks) {
    if (!occupied(network)) continue;
    hasher.write_u32(network.house.value);
    hasher.write_u64(network.tunnel);
    write_words(hasher, network.members);
  }
}

void hash_super_weapons(StateHasher& hasher, const onyx_tunnel::OnyxTunnels& tunnels,
                        const superweapon::registry::SuperWeapons& supers) {
  // No unit deliveries, chrono warps or firestorm houses are held yet: they
  // fold nothing.
  hash_onyx_tunnels(hasher, tunnels);
  supers.hash_state(hasher);
  // The lightning storm as freshly made; the psychic dominator at its
  // defaults folds nothing.
  hasher.write_u8(0);
}

}  // namespace world_hash

namespace {

void fold_playfield(StateHasher& hasher, const Simulation& world) {
  world_hash::hash_playfield_authority(hasher, world.playfield_bounds, world.playfield_size_height,
                                       world.playfield_revision);
}

void fold_text(StateHasher& hasher, std::string_view text) {
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // The end mark keeps neighbouring texts apart: "ab" then "c" folds differently from "a" then
  // "bc". Valid UTF-8 never holds the byte 0xFF.
  hasher.write_u8(0xFF);
}

void fold_network_mapgen(StateHasher& hasher, const Simulation& world) {
  // Outside network modes neither the tag nor the generator is folded, so a difference in the map
  // generator's state does not show in this section.
  if (!scenario_session::is_network_mode(world.session.game_mode)) return;
  world_hash::write_tag(hasher, "network-mapgen-v1");
  world_hash::fold_rng(hasher, world.mapgen_rng);
}

void fold_native_unique_ids(StateHasher& hasher, const Simulation& world) {
  // Absence is written as a 0 instead of being left out, so this section always adds at least one
  // word.
  if (!world.native_unique_ids) {
    hasher.write_u64(0);
    return;
  }
  hasher.write_u64(1);
  hasher.write_i32(world.native_unique_ids->value);
  hasher.write_i32(world.native_unique_ids->saved_after_fresh_prefix);
  hasher.write_u64(static_cast<std::uint64_t>(world.native_unique_ids->phase));
}

void fold_object_custom_sounds(StateHasher& hasher, const Simulation& world) {
  if (world.object_custom_sounds.empty()) return;
  world_hash::write_tag(hasher, "object-custom-sounds-v1");
  hasher.write_u64(world.object_custom_sounds.size());
  for (const auto& [id, sound] : world.object_custom_sounds) {
    hasher.write_u64(id);
    // The index of the held alternative goes first, so that a sound given by name and one given by
    // number cannot be mistaken for each other.
    hasher.write_u64(sound.value.index());
    if (const auto* name = std::get_if<std::string>(&sound.value)) {
      fold_text(hasher, *name);
    } else {
      // std::get throws when the value holds another alternative, so a new alternative in the
      // variant needs its own branch before this one.
      hasher.write_i32(std::get<std::int32_t>(sound.value));
    }
  }
}

// The result points into the world and into the caller's digests. Both must outlive it and stay
// unchanged while it is folded.
world_hash::MapParts map_parts_of(const Simulation& world, std::span<const std::uint64_t> fog_digests) {
  return {.terrain = world.resolved_terrain_grid(),
          .zone_grid = world.zone_grid ? &*world.zone_grid : nullptr,
          .bridge_flags = world.real_cell_bridge_flags_0x1180,
          .dynamic_cells = world.dynamic_terrain_cells,
          .alliances = &world.house_alliances,
          .fog = &world.map_stores->fog,
          .fog_digests = fog_digests,
          .bridge_state = &world.map_stores->bridge_state,
          .pending_bridge_collapses = &world.map_stores->pending_bridge_collapses,
          .ice_cracks = &world.map_stores->ice_cracks,
          .terrain_dent = &world.map_stores->terrain_dent};
}

// The overlay grid, crate authority, smudge grid and radiation.
void fold_map_objects(StateHasher& hasher, const Simulation& world) {
  // These four sections follow the terrain parts in the whole hash and also make up the
  // "map_objects" owner, so a change in their order affects both.
  world_hash::hash_overlay_grid(hasher, world.overlay_grid());
  world_hash::hash_crate_authority(hasher, world.map_stores->crate_authority);
  world_hash::hash_smudge_grid(hasher, world.smudge_grid());
  world_hash::hash_radiation(hasher, world.map_stores->radiation);
}

// Whether the dummy's digest keeps its fields: some cell anchors it or some
// object targets it.
bool dummy_retained(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  // Without terrain the dummy is not retained. The objects are searched only when no cell anchors
  // the dummy.
  return terrain != nullptr && (world_hash::cells_anchor_dummy(*terrain) ||
                                world_hash::entities_target_dummy(world.substrate.store, *terrain));
}

// The session's identity over the houses' creation order, then its pixel
// conversion bounds.
void fold_scenario_identity(StateHasher& hasher, const Simulation& world) {
  std::vector<std::uint32_t> order;
  order.reserve(world.houses.order().size());
  for (const auto id : world.houses.order()) order.push_back(id.value);
  // The identity takes the houses as plain ids in creation order, so the same houses created in
  // another order can be told apart.
  world.session.fold_identity(order, hasher);
  hasher.write_i32(world.session.pixel_conversion_bounds.width);
  hasher.write_i32(world.session.pixel_conversion_bounds.height);
}

// A pool pinned to no helper (PoolOverride with 0): the hash's halves then
// run one after the other on the calling thread, as the pinned passes do,
// instead of one of them going to a worker whenever one is free.
template <class Fold>
std::uint64_t digest(Fold&& fold) {
  // A new hasher for each call makes the digest depend on this one section and not on what was
  // folded before.
  StateHasher hasher;
  fold(hasher);
  return hasher.finish();
}

}  // namespace

// Writes the first half of the hash into the hasher that fold_state then continues with. It runs
// beside the computing of the fog's plane digests, so nothing here may depend on them.
void Simulation::fold_before_fog(StateHasher& hasher) const {
  hasher.write_u64(session.tick);
  hasher.write_u32(session.binary_frame);
  // Not held yet: the planning state.
  ion_blast::hash_ion_blasts(ion_blast_list, hasher);
  world_hash::fold_rng(hasher, scenario_rng);
  fold_network_mapgen(hasher, *this);
  fold_native_unique_ids(hasher, *this);
  type_tech_levels.hash_state(hasher);
  voxel_type_damage.hash_state(hasher);
  // Not held yet: the building upgrade art names.
  hasher.write_u64(substrate.next_stable_object_id);
  hasher.write_u64(substrate.next_air_tracker_order);
  world_hash::hash_trigger_runtime(hasher);
  // Not held yet: the extension modules, which fold nothing while none is
  // loaded.
  fold_object_custom_sounds(hasher, *this);
  world_hash::hash_team_script_vm(hasher);
  fold_playfield(hasher, *this);
  world_hash::hash_logic_order(hasher, logic.ids());
  substrate.display.fold_hash(hasher);
  substrate.fold_pending_delete(hasher);
  map_stores->load_objects.hash_state(hasher);
  movement::path_batch::fold_path_batch(hasher, path_batch.slot());
  // Each of these two switches is folded as a tag that is there only while the switch is on. With
  // both off, no bytes are added.
  if (scan_batch) world_hash::write_tag(hasher, "scan-batch-v1");
  if (separate_turn_streams_on) world_hash::write_tag(hasher, "turn-streams-v1");
  substrate.fold_raw_cell_occupation(hasher);
  substrate.fold_hidden_occupation(hasher);
  substrate.fold_air_slots(hasher);
  substrate.fold_base_reservations(hasher);
  substrate.occupancy.hash_memberships(hasher);
  session.fold_game_options(hasher);
  house::hash_houses(hasher, session, houses);
  // Not held yet: the terminal score snapshot, which folds nothing while
  // absent.
  world_hash::hash_production(hasher, map_stores->production, map_stores->build_time_scales,
                              map_stores->ore_growth_config, map_stores->ore_growth_state, map_stores->terrain_objects);
  power_states.hash_state(hasher);
}

void Simulation::fold_state(StateHasher& hasher) const {
  // The fog's plane digests are computed beside the first half.
  std::vector<std::uint64_t> fog_digests;
  // Only the first job writes to the hasher; the second just fills the vector. The two can overlap
  // without disturbing the order of the writes, and the digests are read after both have ended.
  parallel::alongside([&] { fold_before_fog(hasher); }, [&] { fog_digests = map_stores->fog.plane_digests(); });
  const auto objects = world_hash::stored_objects(substrate.store);
  std::vector<std::uint64_t> digests;
  bool retained = false;
  const auto* terrain = resolved_terrain_grid();
  // This job must not touch the hasher, which the sections job writes at the same time. It leaves
  // its results in digests and retained, which are read after the join.
  auto objects_part = [&] {
    digests = world_hash::entity_digests(substrate.store, bombs, session, objects);
    retained = dummy_retained(*this);
  };
  auto sections_part = [&] {
    // The one job of the pair that writes to the hasher. It reads the fog digests completed by the
    // earlier parallel step.
    world_hash::fold_fog_through_projectiles(hasher, map_parts_of(*this, fog_digests));
    fold_map_objects(hasher, *this);
    substrate.projectiles.hash_state(hasher, interner);
  };
  // The per-object digests and the dummy's cell and object searches are
  // computed beside the sections from the fog to the projectiles.
  parallel::alongside(objects_part, sections_part);
  // Has to wait for the join, because retained is set by the objects job.
  world_hash::hash_shared_cell_dummy(substrate.projectiles, terrain, shared_cell_dummy, retained, hasher);
  world_hash::hash_waves(hasher, map_stores->active_wave_links, map_stores->waves);
  disk_lasers.hash_state(hasher);
  world_hash::hash_super_weapons(hasher, map_stores->onyx_tunnels, map_stores->super_weapons);
  // No count precedes the digests: a swap of two slots changes the hash.
  for (const std::uint64_t digest : digests) hasher.write_u64(digest);
  substrate.anims.hash_state(hasher);
  substrate.voxel_anims.hash_state(hasher);
  // Not held yet: the spotlights.
  substrate.particle_systems.hash_state(hasher);
  // The last section. The interner's names have no section in this fold; the "interner" owner of
  // state_hash_owners digests them.
  fold_scenario_identity(hasher, *this);
}

std::uint64_t Simulation::state_hash() const {
  StateHasher hasher;
  fold_state(hasher);
  return hasher.finish();
}

// True when the coming tick is a multiple of the interval: with an interval of 8, tick 15 gives
// true and tick 16 gives false. An interval of 0 turns hashing off and must return before the
// remainder is taken. At the highest tick the value stays put instead of wrapping to 0, which is a
// multiple of every interval.
bool Simulation::next_frame_hashes_state() const {
  if (hash_interval == 0) return false;
  const std::uint64_t next = session.tick == UINT64_MAX ? UINT64_MAX : session.tick + 1;
  return next % hash_interval == 0;
}

std::array<OwnerDigest, kOwnerDigestCount> Simulation::state_hash_owners() const {
  // Parts of the world this record does not hold yet fold nothing: their
  // digest is that of an empty hasher.
  const std::uint64_t nothing = StateHasher().finish();
  static constexpr std::array<std::string_view, kOwnerDigestCount> kNames = {
      "fold_before_fog",    "houses",
      "entities",           "raw_occupation",
      "cell_memberships",   "hidden_occupation",
      "air_slots",          "base_reservations",
      "navigation_history", "trigger_globals",
      "trigger_locals",     "trigger_definitions",
      "trigger_live",       "team_script_vm",
      "fog_alliances",      "power",
      "planning",           "projectiles",
      "scenario_rng",       "mapgen_rng",
      "native_unique_ids",  "tech_levels",
      "playfield",          "object_order",
      "game_options",       "bridges",
      "terrain_cells",      "burrowing",
      "map_objects",        "effects",
      "super_weapons",      "shared_cell_dummy",
      "scenario_identity",  "interner"};
  // Names and digests are paired by position alone, and the assignments below do not run in index
  // order. A name missing from the list would still compile and leave an empty one at the end, so
  // the count, the list and the indices must change together.
  std::array<OwnerDigest, kOwnerDigestCount> owners{};
  // Each slot starts with its name and the empty digest. "planning", at index 16, is not assigned
  // below and keeps it.
  for (std::size_t i = 0; i < kOwnerDigestCount; ++i) owners[i] = {kNames[i], nothing};
  // This digest covers sections that also have owners of their own. A change in the houses, for
  // instance, shows both here and in "houses".
  owners[0].digest = digest([this](StateHasher& h) { fold_before_fog(h); });
  owners[2].digest = digest([this](StateHasher& h) {
    const auto objects = world_hash::stored_objects(substrate.store);
    // As in the whole hash, the object digests are folded without a count ahead of them. Here the
    // serial form computes them.
    for (const std::uint64_t each : world_hash::entity_digests_serial(substrate.store, bombs, session, objects)) {
      h.write_u64(each);
    }
  });
  owners[1].digest = digest([this](StateHasher& h) { house::hash_houses(h, session, houses); });
  owners[24].digest = digest([this](StateHasher& h) { session.fold_game_options(h); });
  owners[32].digest = digest([this](StateHasher& h) { fold_scenario_identity(h, *this); });
  owners[14].digest = digest([this](StateHasher& h) {
    // The plane digests are computed within the call, and the temporary that holds them lives
    // until the whole expression ends.
    map_stores->fog.hash_state(map_stores->fog.plane_digests(), h);
    house_alliances.hash_state(h);
  });
  owners[15].digest = digest([this](StateHasher& h) { power_states.hash_state(h); });
  owners[3].digest = digest([this](StateHasher& h) { substrate.fold_raw_cell_occupation(h); });
  owners[4].digest = digest([this](StateHasher& h) { substrate.occupancy.hash_memberships(h); });
  owners[5].digest = digest([this](StateHasher& h) { substrate.fold_hidden_occupation(h); });
  owners[6].digest = digest([this](StateHasher& h) { substrate.fold_air_slots(h); });
  owners[7].digest = digest([this](StateHasher& h) { substrate.fold_base_reservations(h); });
  owners[8].digest = digest([this](StateHasher& h) {
    // Without a zone grid nothing is folded, and the digest equals that of an empty hasher.
    if (zone_grid) zone_grid->fold_navigation_history(h);
  });
  // The bridge state, the pending collapses and the real-cell bridge flags
  // without their tag.
  owners[25].digest = digest([this](StateHasher& h) {
    world_hash::hash_bridge_state(h, map_stores->bridge_state);
    world_hash::hash_pending_bridge_collapses(h, map_stores->pending_bridge_collapses);
    world_hash::hash_real_cell_bridge_flags(h, real_cell_bridge_flags_0x1180);
  });
  // The section tag that comes before these cells in the whole hash is left out here.
  owners[26].digest = digest([this](StateHasher& h) { dynamic_terrain_cells.hash_simulation(h); });
  owners[17].digest = digest([this](StateHasher& h) { substrate.projectiles.hash_state(h, interner); });
  owners[18].digest = digest([this](StateHasher& h) { world_hash::fold_rng(h, scenario_rng); });
  // In modes other than network ones this stays the empty digest, as the fold then writes nothing.
  owners[19].digest = digest([this](StateHasher& h) { fold_network_mapgen(h, *this); });
  owners[20].digest = digest([this](StateHasher& h) { fold_native_unique_ids(h, *this); });
  owners[21].digest = digest([this](StateHasher& h) { type_tech_levels.hash_state(h); });
  owners[22].digest = digest([this](StateHasher& h) { fold_playfield(h, *this); });
  // Unlike the whole-world fold: the ids' bytes in one write.
  owners[23].digest = digest([this](StateHasher& h) {
    world_hash::write_words(h, logic.ids());
    substrate.display.fold_hash(h);
  });
  owners[27].digest = digest([this](StateHasher& h) { world_hash::hash_tile_burrowing(h, resolved_terrain_grid()); });
  owners[31].digest = digest([this](StateHasher& h) {
    // The searches behind dummy_retained are made again here, since fold_state keeps its result to
    // itself.
    world_hash::hash_shared_cell_dummy(substrate.projectiles, resolved_terrain_grid(), shared_cell_dummy,
                                       dummy_retained(*this), h);
  });
  owners[28].digest = digest([this](StateHasher& h) { fold_map_objects(h, *this); });
  // Of the effects the kamikaze tracker and the spotlights are not held yet.
  owners[29].digest = digest([this](StateHasher& h) {
    world_hash::hash_waves(h, map_stores->active_wave_links, map_stores->waves);
    disk_lasers.hash_state(h);
    substrate.anims.hash_state(h);
    substrate.voxel_anims.hash_state(h);
    substrate.particle_systems.hash_state(h);
  });
  // The trigger and team script folds take no world, so these five digests are the same for each
  // world.
  owners[9].digest = digest([](StateHasher& h) { world_hash::hash_trigger_globals(h); });
  owners[10].digest = digest([](StateHasher& h) { world_hash::hash_trigger_locals(h); });
  owners[11].digest = digest([](StateHasher& h) { world_hash::hash_trigger_definitions(h); });
  owners[12].digest = digest([](StateHasher& h) { world_hash::hash_trigger_live(h); });
  owners[13].digest = digest([](StateHasher& h) { world_hash::hash_team_script_vm(h); });
  owners[30].digest = digest([this](StateHasher& h) {
    world_hash::hash_super_weapons(h, map_stores->onyx_tunnels, map_stores->super_weapons);
  });
  // Worlds that differ only in interned names can be told apart here, even where no other section
  // shows it.
  owners[33].digest = digest([this](StateHasher& h) { interner.fold_names(h); });
  return owners;
}

}  // namespace sim::world
