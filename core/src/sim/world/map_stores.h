#pragma once

// The map stores of the world: the terrain objects, ore growth, waves and
// their links, the live map's overlay and smudge grids, cracked ice, dent,
// bridges and crates, the Onyx tunnels, the superweapons, the fog and the
// overlay objects placing overlays makes. The world holds them
// through MapStoresHolder so that its header stays free of theirs; this
// header is for the code that reads or changes them.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "map/packed_overlay.h"
#include "sim/combat/wave.h"
#include "sim/lifecycle/load_object_lifecycle.h"
#include "sim/production/factory.h"
#include "sim/subsystem_records/onyx_tunnel.h"
#include "sim/superweapon/registry.h"
#include "sim/terrain/ore_growth.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/smudge_grid.h"
#include "sim/terrain/terrain_object.h"
#include "sim/vision/fog_state.h"
#include "sim/vision/light_sources.h"
#include "sim/vision/radiation.h"
#include "sim/world/dirty_cells.h"
#include "sim/world/map_stores_holder.h"
#include "sim/world/navigation_caches.h"
#include "sim/world/world_map.h"
#include "util/record_fields.h"

namespace sim::world::map_stores {

struct MapStores {
  terrain_object::TerrainObjectStore terrain_objects;
  ore_growth::OreGrowthConfig ore_growth_config;
  ore_growth::OreGrowthState ore_growth_state;
  wave::WaveStore waves;
  wave::ActiveWaveLinks active_wave_links;
  // Absent until a map is installed.
  std::optional<overlay_grid::OverlayGrid> overlay_grid;
  std::optional<smudge_grid::SmudgeGrid> smudge_grid;
  // The live map's cracked ice, pending terrain dent, bridge state (absent
  // until a map is installed), bridge cells waiting to collapse and crate
  // slots.
  std::vector<world_map::CrackedIce> ice_cracks;
  std::optional<world_map::PendingTerrainDent> terrain_dent;
  std::optional<bridge_state::BridgeRuntimeState> bridge_state;
  world_map::PendingBridgeCells pending_bridge_collapses;
  world_map::CrateAuthority crate_authority;
  onyx_tunnel::OnyxTunnels onyx_tunnels;
  // Saved: every house's superweapons. Held here, beside the world's other
  // stores kept out of its header.
  superweapon::registry::SuperWeapons super_weapons;
  // Saved: what every house sees.
  vision::FogState fog;
  // Saved: the overlay objects placing overlays made and keeps.
  load_object_lifecycle::LoadObjectLifecycle load_objects;
  // Saved: the factories with their queues, the primary factories and the
  // build-time rules changed in this match.
  production::factory::ProductionState production;
  // Saved: the build-time scale (16.16 fixed point) of each house that has
  // one, so that a loaded game builds at the same pace.
  std::map<intern::InternedId, std::int64_t> build_time_scales;
  // Saved: the radiation sites and the levels they leave on cells.
  vision::radiation::RadiationState radiation;
  // Runtime, neither saved nor hashed: the cells walls changed, for the
  // presentation and the navigation.
  dirty_cells::DirtyCells changed_cells;
  // Runtime, neither saved nor hashed: the overlay cells the last completed
  // frame changed, for its output.
  std::vector<navigation_caches::OverlayEntry> frame_overlay_changes;
  // Runtime, neither saved nor hashed: the structures' lights and the
  // lighting events the presentation has not taken yet.
  light_sources::LightingSources lighting;

  // The field list (util/record_fields.h), in declaration order.
  template <class V>
  static void fields(V& v) {
    namespace rf = util::record_fields;
    v.field("terrain_objects", &MapStores::terrain_objects, rf::kSaved);
    v.field("ore_growth_config", &MapStores::ore_growth_config, rf::kSaved);
    v.field("ore_growth_state", &MapStores::ore_growth_state, rf::kSaved);
    v.field("waves", &MapStores::waves, rf::kSaved);
    v.field("active_wave_links", &MapStores::active_wave_links, rf::kSaved);
    // The two grids are saved in the map's record (world_map.h).
    v.field("overlay_grid", &MapStores::overlay_grid, rf::kSavedInForm);
    v.field("smudge_grid", &MapStores::smudge_grid, rf::kSavedInForm);
    // So are these five.
    v.field("ice_cracks", &MapStores::ice_cracks, rf::kSavedInForm);
    v.field("terrain_dent", &MapStores::terrain_dent, rf::kSavedInForm);
    v.field("bridge_state", &MapStores::bridge_state, rf::kSavedInForm);
    v.field("pending_bridge_collapses", &MapStores::pending_bridge_collapses, rf::kSavedInForm);
    v.field("crate_authority", &MapStores::crate_authority, rf::kSavedInForm);
    v.field("onyx_tunnels", &MapStores::onyx_tunnels, rf::kSaved);
    v.field("super_weapons", &MapStores::super_weapons, rf::kSaved);
    v.field("fog", &MapStores::fog, rf::kSaved);
    v.field("load_objects", &MapStores::load_objects, rf::kSaved);
    v.field("production", &MapStores::production, rf::kSaved);
    v.field("build_time_scales", &MapStores::build_time_scales, rf::kSaved);
    v.field("radiation", &MapStores::radiation, rf::kSaved);
    v.field("changed_cells", &MapStores::changed_cells);
    v.field("frame_overlay_changes", &MapStores::frame_overlay_changes);
    v.field("lighting", &MapStores::lighting);
  }
};

// Sizes the stores to a map of width × height cells: an empty overlay grid
// and smudge grid of that size, the terrain objects' per-cell index, an
// empty fog and the ore growth state with no tiberium classes. `native_width` and
// `native_height` are the map header's size, which shapes the native map.
void size_to_map(MapStores& stores, std::uint16_t width, std::uint16_t height, std::uint16_t native_width,
                 std::uint16_t native_height);

// Lays the map's authored overlays into the overlay grid: each entry inside
// the grid sets its cell's overlay (255 stands for none) and data. Entries
// outside the grid, and a world without a grid, are left alone.
void lay_map_overlays(MapStores& stores, std::span<const map::packed_overlay::OverlayEntry> entries);

}  // namespace sim::world::map_stores
