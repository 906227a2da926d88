/*
 * Carries out an authored overlay load's requests on the world, mostly by forwarding them to the
 * map stores, the pending-delete queue or the load animations. An overlay is constructed first,
 * and the token this returns is what marking and finishing take. Tubes, animations and overlays
 * share the world's one native-id cursor, so the order of the calls decides which of them gets
 * which id.
 */
#include "sim/world/authored_load_host.h"

#include <string>
#include <vector>

#include "sim/lifecycle/load_object_lifecycle.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"

namespace sim::world::authored_load_host {

namespace {

// Rebuilds a lifecycle error as a util error from its message alone; success passes through
// without a value.
util::Result<void> lifted(const load_object_lifecycle::LifecycleResult<>& done) {
  if (!done) return std::unexpected(util::Error(done.error().message()));
  return {};
}

}  // namespace

util::Result<std::int32_t> SimulationAuthoredLoadHost::draw_native_id() {
  if (!world_.native_unique_ids) return std::unexpected(util::Error(std::string(kMissingNativeIdentity)));
  return world_.native_unique_ids->take_next();
}

util::Result<std::optional<OverlayToken>> SimulationAuthoredLoadHost::try_construct_overlay(std::uint8_t,
                                                                                            std::uint16_t x,
                                                                                            std::uint16_t y) {
  // Checked before the stable object id is taken, so that a missing cursor uses up no id.
  if (!world_.native_unique_ids) return std::unexpected(util::Error(std::string(kMissingNativeIdentity)));
  const std::uint64_t handle = world_.substrate.take_stable_object_id();
  // The cursor itself is handed over instead of an id drawn here. If the construction fails, the
  // stable id already taken is not given back here.
  auto made = world_.map_stores->load_objects.construct_overlay(handle, x, y, world_.native_unique_ids);
  if (!made) return std::unexpected(util::Error(made.error().message()));
  return std::optional<OverlayToken>{OverlayToken{*made}};
}

util::Result<void> SimulationAuthoredLoadHost::begin_mark(OverlayToken token) {
  auto marked = world_.map_stores->load_objects.begin_mark(token.value, std::nullopt);
  if (!marked) return std::unexpected(util::Error(marked.error().message()));
  return {};
}

util::Result<void> SimulationAuthoredLoadHost::publish_dirty(std::uint8_t kind, const LiveCellRef& cell) {
  if (kind != 2 || cell.handle.detached()) return {};
  world_.map_stores->changed_cells.mark_cell(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y));
  return {};
}

util::Result<void> SimulationAuthoredLoadHost::finish_common(OverlayToken token) {
  // Hands over the same queue that drain_deferred empties; finish_slope_survivor is given none.
  return lifted(world_.map_stores->load_objects.finish_common(token.value, world_.substrate.pending_delete));
}

util::Result<void> SimulationAuthoredLoadHost::finish_slope_survivor(OverlayToken token) {
  return lifted(world_.map_stores->load_objects.finish_slope_survivor(token.value));
}

util::Result<void> SimulationAuthoredLoadHost::drain_deferred() {
  auto& queue = world_.substrate.pending_delete;
  if (queue.empty()) return {};
  std::vector<lifecycle::DeferredDeleteTicket> kept;
  // A ticket without its object is reported once the queue is drained.
  util::Result<void> drained;
  // All tickets are taken out at once, and the ones that are not overlays go back only after the
  // loop, in their old order. From overlay A, other B, overlay C, other D, the load destroys A and
  // C in that order and puts back B, then D.
  for (const auto& ticket : queue.take_all()) {
    if (ticket.kind == lifecycle::DeferredDeleteKind::Overlay) {
      auto destroyed = lifted(world_.map_stores->load_objects.destroy_queued_overlay(ticket.payload));
      // Only the first failure is kept, because drained then holds an error and this test no
      // longer passes. Later tickets are still handled.
      if (!destroyed && drained) drained = std::move(destroyed);
    } else {
      kept.push_back(ticket);
    }
  }
  for (const auto& ticket : kept) queue.append(ticket);
  return drained;
}

util::Result<CellAnimHandle> SimulationAuthoredLoadHost::spawn_cell_anim(OverlayToken, const CellAnimRequest& request,
                                                                         const ResolvedTerrainGrid& terrain) {
  // The id is drawn before the animation is constructed, so a construction that fails has still
  // used one up.
  auto id = draw_native_id();
  if (!id) return std::unexpected(std::move(id).error());
  return anims_.construct_overlay_cell_anim(world_, *id, request, terrain);
}

void SimulationAuthoredLoadHost::tint_cell_anim(CellAnimHandle anim, rules::tiberium_type::TiberiumTypeId type) {
  anims_.tint_overlay_cell_anim(world_, anim, type);
}

// Each call advances the world's own scenario generator, so an extra, missing or reordered call
// changes the numbers that later users draw.
std::uint32_t SimulationAuthoredLoadHost::next_scenario_raw() { return world_.scenario_rng.next_u32(); }

util::Result<std::pair<std::int32_t, bool>> SimulationAuthoredLoadHost::allocate_automatic_tube(std::uint16_t,
                                                                                                std::uint16_t,
                                                                                                std::uint8_t) {
  // Neither the cell nor the facing affects the id; the call fails only when drawing the id does.
  auto id = draw_native_id();
  if (!id) return std::unexpected(std::move(id).error());
  return std::pair<std::int32_t, bool>{*id, true};
}

util::Result<void> SimulationAuthoredLoadHost::construct_terrain_attached_anim(const TerrainTileAnimation& tile) {
  auto& interner = world_.interner;
  // For a tile naming "Fire", an interned "FIRE" is reused; if there is none, "Fire" is pushed
  // with its case unchanged.
  const auto known = interner.get(util::ascii::uppercase(tile.anim_name));
  const intern::InternedId type = known ? *known : interner.push(tile.anim_name);
  auto id = draw_native_id();
  if (!id) return std::unexpected(std::move(id).error());
  return anims_.spawn_terrain_anim(world_, *id, type, tile);
}

}  // namespace sim::world::authored_load_host
