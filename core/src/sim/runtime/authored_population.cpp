/*
 * Carries a map's overlays through two sweeps that hand one AuthoredOverlayLoad from the first to
 * the second. finalize_authored_overlays fills it from the rules and the map while the terrain is
 * still the caller's pending grid. recalc_authored_cells then works on the terrain and overlay
 * grid it takes from the world, not on load.grid, so both have to be installed in between. The
 * recalculation state, map shape, overlay registry and tiberium types pass through the load, which
 * keeps the two sweeps on the same rules and the same cells.
 */
#include "sim/runtime/authored_population.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/cell_grid.h"
#include "map/resolved_terrain/recalc.h"
#include "rules/ruleset/rule_set.h"
#include "sim/roles/triggers.h"
#include "sim/runtime/population_steps.h"
#include "sim/terrain/overlay_grid_finalized.h"
#include "sim/world/authored_load_host.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::runtime::authored_population {

namespace {

namespace ao = map::authored_overlay;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::runtime";

// Caps a side at 2147483647 so that it stays positive when read as a signed 32-bit number:
// 3000000000 becomes 2147483647, and 100 stays 100.
std::uint32_t clamped(std::uint32_t side) {
  return std::min<std::uint32_t>(side, std::numeric_limits<std::int32_t>::max());
}

// The index of (x, y) in the terrain; none when the cell is not held.
std::optional<std::size_t> terrain_index(const ao::ResolvedTerrainGrid& terrain, std::uint16_t x, std::uint16_t y) {
  const std::uint16_t width = terrain.width;
  const std::uint16_t height = terrain.height;
  std::size_t index = 0;
  // Inside a terrain of at most 1024 by 1024 the index is plain row order: with a width of 100,
  // (5, 2) gives 2 * 100 + 5 = 205.
  if (x < width && y < height && width <= 1024 && height <= 1024) {
    index = std::size_t{y} * width + x;
  } else {
    // A coordinate outside the terrain, or any coordinate on a terrain with a longer side, goes
    // through the cell numbering first. It may come back as a different cell, so the result is
    // checked against the terrain's sides again.
    const auto coord = map::cell_grid::CellGrid::for_extent(width, height)
                           .canonical_coord(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    if (!coord || coord->first >= width || coord->second >= height) return std::nullopt;
    index = std::size_t{coord->second} * width + coord->first;
  }
  // The cell store is checked separately from the sides, so a store shorter than width times
  // height is not read past its end.
  if (index >= terrain.cells.len()) return std::nullopt;
  return index;
}

}  // namespace

// Keeps the order of the rules, so a type has the same position in both lists, and turns the
// rules' unusable flag into its opposite.
map::tiberium_cell::TiberiumTypes tiberium_types_of(const rules::ruleset::RuleSet& rules) {
  std::vector<map::tiberium_cell::TiberiumTypes::Type> types;
  for (const auto& type : rules.tiberiums.types()) {
    types.push_back({.image = {.id = type.id, .image = type.image, .usable = !type.unusable}, .value = type.value});
  }
  return map::tiberium_cell::TiberiumTypes(std::move(types));
}

util::Result<AuthoredOverlayLoad> finalize_authored_overlays(world::Simulation& world, ao::ResolvedTerrainGrid& pending,
                                                             map::map_file::MapFile& map,
                                                             const FirstSweepInputs& inputs,
                                                             world::authored_load_host::LoadAnimations& anims) {
  AuthoredOverlayLoad load;
  // The load shares ownership of the registry, and the raw pointer below borrows from it. It is
  // null when the rules have no overlay types, which the steps below have to allow for.
  load.overlays = inputs.rules.retain_overlay_registry();
  load.tiberium_types = tiberium_types_of(inputs.rules);
  const auto* overlays = load.overlays.get();
  load.recalc_state = map::resolved_terrain::recalc::for_authored_load(
      map.header, inputs.theater, inputs.store, &inputs.rules.land, overlays, inputs.lat, inputs.cliff_back,
      pending.cells.len(), world.session.pixel_conversion_bounds);
  // Every cell counts as inside the playfield: marking the cells outside
  // the map's LocalSize as out of bounds (zone type 7) changes the ground
  // every built match stands on, which the match's other answers do not
  // yet expect (an infantry's attack order is lost on such a map).
  load.recalc_state.playfield.reset();
  load.shape = {clamped(map.header.width), clamped(map.header.height)};
  auto packs = map.take_authored_overlay_packs();
  if (!packs) return std::unexpected(util::Error(packs.error().message()));
  // Without overlay types no overlay can be placed: the packs are taken
  // and the cells are recalculated as if the map had none.
  if (overlays == nullptr)
    *packs = map::map_file::AuthoredOverlayPackReceipt(map::packed_overlay::AuthoredOverlayPacks{});
  // Takes the place of a missing registry, so that the finalizer is given one in either case.
  const auto empty = rules::overlay_types::OverlayTypeRegistry::empty();
  world::authored_load_host::SimulationAuthoredLoadHost host(world, anims);
  const bool skip_crates = world.session.rule_policy.crates() == rules::rule_policy::AuthoredCratePolicy::Skip;
  // The finalizer consumes the packs, so they are gone from the map even when this call fails. A
  // map that does not state its format counts as format 0.
  auto payload =
      ao::AuthoredOverlayFinalizer{
          .terrain = pending,
          .recalc_state = load.recalc_state,
          .overlay_registry = overlays != nullptr ? *overlays : empty,
          .tiberium_types = &load.tiberium_types,
          .drawable_overlays = inputs.drawable,
          .host = host,
          .map_shape = load.shape,
          .map_format = map.basic.new_ini_format.value_or(0),
          .crates_by_rule = skip_crates,
      }
          .run(std::move(*packs));
  if (!payload) return std::unexpected(util::Error(payload.error().message()));
  auto grid = overlay_grid::from_finalized_map_payload(std::move(*payload));
  if (!grid) return std::unexpected(std::move(grid.error()));
  load.grid = std::move(*grid);
  return load;
}

util::Result<void> recalc_authored_cells(world::Simulation& world, AuthoredOverlayLoad& load,
                                         world::authored_load_host::LoadAnimations& anims,
                                         const BetweenSweeps& between) {
  auto terrain = world.take_resolved_terrain_for_load();
  // Missing terrain or overlays are a broken precondition of the caller and stop the program; they
  // are not returned as an error.
  if (!terrain) util::invariant_failed("authored object population keeps the live terrain installed");
  auto& held = world.map_stores->overlay_grid;
  if (!held) util::invariant_failed("authored object population keeps the live overlay installed");
  // Moving the grid out leaves the optional engaged with a moved-from value, so it is reset as
  // well. The reference stays on the world's slot and receives the grid again at the end. An error
  // return before that leaves the world without both grids.
  overlay_grid::OverlayGrid grid = std::move(*held);
  held.reset();

  // The smudges are placed against the overlays as the first sweep left them, before the loop
  // below rewrites any.
  TILMARK_TRY_VOID(population_steps::place_map_smudges(world, between.smudges, between.smudge_types, *terrain, grid));
  // Has to run before the loop, whose host is given the same anims and may add to them.
  if (const std::uint32_t deleted = anims.delete_load_terrain_anims(world); deleted != 0)
    util::log::info(kLogTarget, "Scalar-deleted {} first-sweep terrain animations", deleted);
  between.triggers.initialize_cell_trigger_lines(world, *terrain);

  const auto empty = rules::overlay_types::OverlayTypeRegistry::empty();
  const auto& overlays = load.overlays ? *load.overlays : empty;
  world::authored_load_host::SimulationAuthoredLoadHost host(world, anims);
  ao::TerrainAnimHostAdapter adapter(host);
  std::uint32_t total = 0;
  for (const auto& [x, y] : load.shape.recalc_cells()) {
    const auto index = terrain_index(*terrain, x, y);
    // A coordinate without a terrain cell is passed over: it is not recalculated and adds no ore
    // value.
    if (!index) continue;
    // The state still carries what the first sweep left in it, so the cell's latch is cleared
    // before the cell is recalculated.
    load.recalc_state.clear_terrain_anim_latch(*index);
    // The overlay of the terrain cell the coordinate numbers: on a map
    // whose Size reaches past the terrain's rows the coordinate runs on
    // into a later row, as the cell numbering does.
    const auto column = static_cast<std::int32_t>(*index % terrain->width);
    // With a width of 100, index 205 is column 5 of row 2. Where the coordinate ran on into a
    // later row these differ from x and y, so the overlay is both read and written by column and
    // row.
    const auto row = static_cast<std::int32_t>(*index / terrain->width);
    const auto cell = overlay_grid::finalized_map_cell(grid, column, row);
    if (!cell) util::invariant_failed("final authored iterator coordinate remains in the live overlay grid");
    const auto overlay = cell->overlay_id();
    // The value comes from the overlay as it stood before this recalculation. An absent overlay is
    // passed as id 0, so the separate flag is what tells it from a real overlay 0.
    auto value = map::tiberium_cell::tiberium_value(overlay.has_value(), overlay.value_or(0), cell->state, overlays,
                                                    load.tiberium_types);
    if (!value) return std::unexpected(util::Error(value.error().message()));
    auto outcome =
        map::resolved_terrain::recalc::recalc_authored_load_cell(*terrain, load.recalc_state, *index, *cell, adapter);
    if (!outcome) return std::unexpected(util::Error(outcome.error().message()));
    total += static_cast<std::uint32_t>(*value);
    // The recalculation hands back an overlay of its own, which replaces the one read above in the
    // same place.
    overlay_grid::write_finalized_map_cell(grid, column, row, outcome->overlay);
  }
  // Reached only when no cell failed, so a partial total is never recorded.
  world.record_authored_tiberium_value_total(total);
  world.install_resolved_terrain_for_new_map(std::move(*terrain));
  held = std::move(grid);
  return {};
}

}  // namespace sim::runtime::authored_population
