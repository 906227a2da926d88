/*
 * Small set-up steps that write straight into the world and keep no state between them, so their
 * order is the caller's to choose. The waypoint check only reads and logs, and the two install
 * steps overwrite world fields. place_map_smudges is the only one that can fail, and it draws its
 * ids before it builds its grid.
 */
#include "sim/runtime/population_steps.h"

#include <string_view>
#include <utility>

#include "map/map_file.h"
#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "rules/ruleset/rule_set.h"
#include "rules/smudge_type.h"
#include "sim/session/native_identity.h"
#include "sim/session/scenario_session.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/smudge_place.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/log.h"
#include "util/rect.h"

namespace sim::runtime::population_steps {

namespace {

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::runtime";

}  // namespace

std::vector<std::uint32_t> report_start_waypoints_outside(const scenario_session::ScenarioSession& session) {
  std::vector<std::uint32_t> outside;
  // The result follows the order of the session's own waypoint container; nothing is sorted here.
  for (const auto& [number, cell] : session.mp_start_waypoints) {
    const auto [x, y] = cell;
    // The sizes are exclusive limits: on a map 100 wide, x = 99 is inside and x = 100 is reported.
    if (x < session.map_width && y < session.map_height) continue;
    util::log::error(kLogTarget,
                     "MP start waypoint {} at ({},{}) lies outside session bounds {}x{} \u2014 wrong coordinate frame?",
                     number, x, y, session.map_width, session.map_height);
    outside.push_back(number);
  }
  return outside;
}

void install_terrain_speed_rules(world::Simulation& world, const rules::ruleset::RuleSet& rules) {
  const auto& general = rules.general;
  // The factors are given by position, so this order has to match that of the world's record.
  world.terrain_speed_factors = {general.tracked_uphill, general.tracked_downhill, general.wheeled_uphill,
                                 general.wheeled_downhill};
}

void install_playfield_from_map_header(world::Simulation& world, const map::map_header::MapHeader& header) {
  const util::rect::Rect local{header.local_size[0], header.local_size[1], header.local_size[2], header.local_size[3]};
  world.playfield_size_height = static_cast<std::int32_t>(header.height);
  world.playfield_bounds = map::playfield::PlayfieldBounds::from_raw_local_size(
      static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(header.height), local);
  world.playfield_revision = 0;
}

util::Result<void> place_map_smudges(world::Simulation& world,
                                     const std::vector<map::map_file::MapSmudgeEntry>& entries,
                                     const rules::smudge_type::SmudgeTypeRegistry& types,
                                     const ResolvedTerrainGrid& terrain, const overlay_grid::OverlayGrid& overlays) {
  for (const auto& entry : entries) {
    // The drawn id is not kept; the loop only moves the world's id cursor on, so that later draws
    // continue after the smudges. Known, unknown and known entries move it twice.
    if (!types.find_by_name(entry.name)) continue;
    if (auto drawn = native_identity::next_native_load_id(world.native_unique_ids); !drawn) {
      // A failure here leaves the world's previous smudge grid in place.
      return std::unexpected(util::Error(drawn.error().message()).context("cannot give the map's smudges their ids"));
    }
  }
  // The full list goes in, unknown names included, so the builder gets the same entries the loop
  // above walked.
  world.map_stores->smudge_grid =
      smudge_grid::from_map_entries(entries, types, terrain, &overlays, terrain.width, terrain.height);
  return {};
}

}  // namespace sim::runtime::population_steps
