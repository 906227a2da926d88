#pragma once

// The overlays of an authored map at match set-up: the first sweep runs the
// overlay finalizer over the pending terrain before it is installed (every
// overlay becomes a load object, walls join their neighbours and count
// them); the second sweep, once the map's objects are placed, recalculates
// every playable cell again with the finished overlays and records the
// map's ore value.

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "map/authored_overlay.h"
#include "map/tiberium_cell.h"
#include "sim/terrain/overlay_grid.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace map::theater {
struct TheaterData;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::authored_load_host {
class LoadAnimations;
}
namespace sim::roles {
class MapTriggers;
}
namespace map::map_file {
struct MapSmudgeEntry;
}
namespace rules::smudge_type {
class SmudgeTypeRegistry;
}

namespace sim::runtime::authored_population {

struct FirstSweepInputs {
  const map::theater::TheaterData& theater;
  const assets::asset_manager::AssetStore* store = nullptr;
  const rules::ruleset::RuleSet& rules;
  // The recalculation's LAT configuration and cliff-back mode.
  bool lat = false;
  std::uint8_t cliff_back = 0;
  // The overlays whose art resolved.
  std::bitset<256> drawable;
};

// What the load keeps from the first sweep to the second.
struct AuthoredOverlayLoad {
  map::authored_overlay::LoadCellRecalcState recalc_state;
  map::authored_overlay::NativeOverlayMapShape shape;
  std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> overlays;
  map::tiberium_cell::TiberiumTypes tiberium_types;
  // The finished overlays, until the world takes them.
  overlay_grid::OverlayGrid grid;
};

// The rule set's tiberium types as the ore lookups read them.
map::tiberium_cell::TiberiumTypes tiberium_types_of(const rules::ruleset::RuleSet& rules);

// The first sweep over the pending terrain, with the world's native ids,
// stable object ids and scenario generator. The map's overlay packs are
// taken. Rules without overlay types leave every overlay out. No cell is
// taken as outside the playfield.
util::Result<AuthoredOverlayLoad> finalize_authored_overlays(world::Simulation& world,
                                                             map::authored_overlay::ResolvedTerrainGrid& pending,
                                                             map::map_file::MapFile& map,
                                                             const FirstSweepInputs& inputs,
                                                             world::authored_load_host::LoadAnimations& anims);

// What is done while the terrain and the overlay grid are out of the
// world, before the second sweep: the map's smudges, the deletion of the
// first sweep's terrain animations and the cell trigger lines.
struct BetweenSweeps {
  const std::vector<map::map_file::MapSmudgeEntry>& smudges;
  const rules::smudge_type::SmudgeTypeRegistry& smudge_types;
  roles::MapTriggers& triggers;
};

// The second sweep: takes the installed terrain and the overlay grid out of
// the world, does what lies between, recalculates every playable cell in
// the shape's order with a fresh load host, records the ore value total and
// installs both again.
util::Result<void> recalc_authored_cells(world::Simulation& world, AuthoredOverlayLoad& load,
                                         world::authored_load_host::LoadAnimations& anims,
                                         const BetweenSweeps& between);

}  // namespace sim::runtime::authored_population
