/*
 * Answers whether a mover may enter a cell and carries out the short moves and deploy choices an
 * infantry makes close to its target. Questions about the world go through the view, while changes
 * go through the step host, apart from the deploy flag and the random draw, which touch the store
 * and the generator directly. The admission test runs the clear-cell test between lifting and
 * restoring the mover's mark, so view reads depend on what the host has just done. Positions are
 * in leptons, 256 to a cell, and are divided down before cells are compared.
 */
#include "sim/movement/foot_approach/approach_cells.h"

#include <array>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/rng/sim_rng.h"
#include "util/log.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::movement::foot_approach {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::foot_approach";
constexpr std::int32_t kUndeploy = 31;
constexpr std::int32_t kDeployStopEvent = 32;
// The starting best distance of the cliff search: 10000.0 as a single.
constexpr std::uint32_t kCliffStartBits = 0x461C4000;

// Division truncates toward zero, so 700 gives cell 2, and everything from -255 to 255 gives cell
// 0.
std::int32_t cell_of(std::int32_t lepton) { return lepton / 256; }

std::int32_t length2(std::int32_t dx, std::int32_t dy) {
  return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{dx, dy});
}

// The cell of the TarCom: a cell with a native index, an object of the
// store, or where the ground pose finds the object.
util::Result<std::pair<std::int32_t, std::int32_t>> target_cell(const ApproachView& view, const ApproachObject& m) {
  if (!m.attack_target) return util::fail("Approach Target retired");
  if (const auto* cell = std::get_if<CellTarget>(&*m.attack_target)) {
    if (!view.cell_bridge_bit(cell->x, cell->y)) return util::fail("Approach Cell Target");
    return std::pair<std::int32_t, std::int32_t>{cell->x, cell->y};
  }
  const std::uint64_t id = std::get<EntityTarget>(*m.attack_target).id;
  // The store's position wins; the ground pose is asked only when the view has no such object.
  if (const std::optional<ApproachObject> target = view.object(id)) {
    return std::pair{cell_of(target->x), cell_of(target->y)};
  }
  if (const std::optional<DriveCoord> c = view.target_coords(id)) return std::pair{cell_of(c->x), cell_of(c->y)};
  return util::fail("Approach Target retired");
}

}  // namespace

util::Result<DriveCoord> approach_nav_center(const ApproachView& view, const NavTargetRef& reference) {
  if (const auto* object = std::get_if<NavTargetRef::Object>(&reference.value)) {
    if (std::optional<DriveCoord> c = view.target_coords(object->id)) return *c;
    return util::fail("retired Approach NavCom");
  }
  const auto& cell = std::get<NavTargetRef::Cell>(reference.value);
  const std::optional<std::int32_t> z = view.cell_centre_height(cell.rx, cell.ry);
  if (!z) return util::fail("NavCom Cell coordinate failed");
  return DriveCoord::cell(cell.rx, cell.ry, *z);
}

std::uint8_t approach_cell_passability_with_zone(const ApproachView& view, std::uint8_t speed_type,
                                                 std::int8_t movement_zone, std::uint32_t zone, std::int32_t x,
                                                 std::int32_t y) {
  return view.cell_passability(x, y, speed_type, movement_zone, zone);
}

bool approach_cell_is_clear_with_zone(const ApproachView& view, std::uint8_t speed_type, std::int8_t movement_zone,
                                      std::uint32_t zone, std::int32_t x, std::int32_t y) {
  return approach_cell_passability_with_zone(view, speed_type, movement_zone, zone, x, y) <= 1;
}

// An error means the question could not be put (no mover, type, zone grids or source zone), while
// false is a real refusal. Callers must keep the two apart.
util::Result<bool> approach_cell_is_clear(const ApproachView& view, std::uint64_t mover, CellXy cell) {
  const std::optional<ApproachObject> m = view.object(mover);
  if (!m) return util::fail("Approach actor retired");
  const std::optional<ApproachType> type = view.type_of(m->type_ref);
  if (!type) return util::fail("Approach mover type absent");
  if (!view.has_zone_grids()) return util::fail("Approach requires zones");
  // The source zone comes from the navigation coordinate, not from the object's own x and y, and
  // the bridge flag goes into the lookup together with that cell.
  const util::Result<DriveCoord> coordinate = view.foot_navigation_coordinate(mover);
  if (!coordinate) return std::unexpected(coordinate.error());
  const std::optional<std::uint32_t> zone =
      view.zone_id(cell_of(coordinate->x), cell_of(coordinate->y), type->movement_zone, m->on_bridge);
  if (!zone) return util::fail("Approach source zone absent");
  return approach_cell_is_clear_with_zone(view, type->speed_type, type->movement_zone, *zone, cell.first, cell.second);
}

util::Result<bool> approach_admits(ApproachStepHost& host, const ApproachView& view, std::uint64_t mover, CellXy cell,
                                   bool lift_mark) {
  // The mark has to go before the test, or the mover's own occupation could count against the cell
  // it asks about.
  if (lift_mark) host.foot_mark_remove_with(mover);
  // The answer is held rather than returned, errors included, so that the restore below runs on
  // every path.
  util::Result<bool> answer =
      view.has_terrain_grid() ? approach_cell_is_clear(view, mover, cell) : util::fail("Approach requires map cells");
  if (lift_mark) {
    // The mover is read again after the lift, since the host may have changed it. One that is
    // gone, in limbo or already marked is left alone, which avoids placing a second mark.
    const std::optional<ApproachObject> m = view.object(mover);
    const std::optional<bool> marked = host.cell_marked(mover);
    if (m && marked && !m->in_limbo && !*marked) {
      host.set_cell_marked(mover);
      host.techno_mark_after_object(mover);
      host.foot_place_down(mover);
    }
  }
  return answer;
}

util::Result<bool> approach_close_range_spot(ApproachStepHost& host, const ApproachView& view, std::uint64_t mover) {
  if (!view.has_terrain_grid()) return util::fail("Approach requires map cells");
  const std::optional<ApproachObject> m = view.object(mover);
  if (!m) return util::fail("Approach actor retired");
  const std::int32_t mx = cell_of(m->x);
  const std::int32_t my = cell_of(m->y);

  const util::Result<std::pair<std::int32_t, std::int32_t>> target = target_cell(view, *m);
  if (!target) return std::unexpected(target.error());
  const auto [tx, ty] = *target;

  // Measured between cell centres: a side neighbour is 256 away and a diagonal one about 362, so
  // both pass the limit of 384, while two cells straight are 512 and fail.
  const std::int32_t cell_distance = length2((tx - mx) * 256, (ty - my) * 256);
  if (cell_distance > 384) return false;
  util::Result<std::optional<DriveCoord>> spot = host.place_infantry_spot_in_cell(mover);
  if (!spot) return std::unexpected(spot.error());
  const DriveCoord at = spot->value_or(DriveCoord{});
  // The spot is measured to the centre of the target's cell, not to the target itself. With the
  // mover in cell (10, 10) and the target in (11, 10), that centre is (2944, 2688); a spot at
  // (2752, 2688) is 192 away, under 256, and is taken. In the target's own cell the cell distance
  // is 0, so no spot can be nearer.
  const std::int32_t spot_distance = length2(at.x - (tx * 256 + 128), at.y - (ty * 256 + 128));
  if (spot_distance >= cell_distance) return false;
  if (util::Result<void> ordered = host.foot_force_immediate_destination(mover, at); !ordered) {
    return std::unexpected(ordered.error());
  }
  return true;
}

void approach_infantry_deploy_arm(ApproachStepHost& host, const ApproachView& view, entity_store::EntityStore& store,
                                  rng::SimRng& rng, std::uint64_t mover) {
  const std::optional<ApproachObject> m = view.object(mover);
  if (!m) return;
  // Only movers whose owner is not human get an automatic deploy decision.
  if (owner_is_human(view, m->owner)) return;
  const std::optional<ApproachType> type = view.type_of(m->type_ref);
  if (!type || !type->deployer || !type->deploy_fire) return;
  const std::int32_t weapon = type->deploy_fire_weapon;
  // Having no target counts as being able to fire, so such an infantry stays deployed or goes on
  // to deploy.
  const bool can_fire = !m->attack_target || host.can_fire_at(mover, *m->attack_target, weapon);
  const std::optional<bool> area_fire = host.weapon_is_area_fire(mover, weapon);
  // An area-fire weapon, or none at that index, leaves the deploy state untouched.
  if (!area_fire || *area_fire) return;

  // Already deployed: it stays so while it can fire and is told to undeploy once it cannot.
  if (m->infantry_deploy_doing) {
    if (can_fire) return;
    if (util::Result<void> r = host.infantry_do_action_from(mover, kUndeploy); !r) {
      util::log::debug(kLogTarget, "\tinfantry {} Approach undeploy: {}", mover, r.error().message());
    }
    return;
  }
  if (!can_fire) return;
  if (host.is_moving(mover)) {
    // The count before the stop shows whether stopping queued events. If not, the deploy tail runs
    // at once; if so, the follow-up event is appended behind them. A failed stop is only logged,
    // and the comparison still decides.
    const std::size_t before = host.pending_event_count();
    if (util::Result<void> r = host.locomotor_stop_moving(mover); !r) {
      util::log::debug(kLogTarget, "\tinfantry {} Approach deploy stop: {}", mover, r.error().message());
    }
    if (host.pending_event_count() == before) {
      approach_deploy_tail(store, rng, mover);
    } else {
      host.append_pending_event(kDeployStopEvent, mover);
    }
    return;
  }
  if (util::Result<void> r = host.infantry_request_deploy(mover); !r) {
    util::log::debug(kLogTarget, "\tinfantry {} Approach deploy: {}", mover, r.error().message());
  }
}

std::uint32_t approach_deploy_tail(entity_store::EntityStore& store, rng::SimRng& rng, std::uint64_t mover) {
  game_entity::GameEntity* infantry = store.get_mut(mover);
  // The caller must pass an infantry that is still in the store; a missing one halts here instead
  // of skipping the draw.
  if (infantry == nullptr) util::invariant_failed("live deploy-tail infantry");
  infantry->infantry_mission_leaf_mut().pending_deploy = 1;
  return rng.next_range_u32_inclusive(0, 2);
}

CellXy destroyable_cliff_nearest_cell(const CliffCells& cells, std::int32_t x, std::int32_t y, std::int32_t point_x,
                                      std::int32_t point_y) {
  const std::optional<CliffTile> tile = cells.destroyable_cliff_tile(x, y);
  CellXy best_cell{0, 0};
  if (!tile) return best_cell;
  // Distances are in cells and must be strictly below this start, so a cell 10000 or more away is
  // never chosen.
  std::uint32_t best = kCliffStartBits;
  for (std::int32_t r = 0; r < tile->height; ++r) {
    for (std::int32_t c = 0; c < tile->width; ++c) {
      if (!tile->image_at(c, r)) continue;
      const std::int32_t cx = tile->x0 + c;
      const std::int32_t cy = tile->y0 + r;
      const std::optional<bool> inside = cells.playfield_contains(cx, cy);
      // Without playfield bounds the whole search gives up, dropping any best cell already found.
      if (!inside) return {0, 0};
      if (!*inside) continue;
      const std::int64_t dy = static_cast<std::int64_t>(cy) - point_y;
      const std::int64_t dx = static_cast<std::int64_t>(cx) - point_x;
      // The sum is formed in 64 bits and cut to its low 32 before the root; dx 3 and dy 4 give 25,
      // a distance of about 5.
      const auto squares = static_cast<std::int32_t>(static_cast<std::uint32_t>(dy * dy + dx * dx));
      const util::native_x87::X87Result<std::uint32_t> root =
          util::native_x87::sqrt_approx_f32(util::native_x87::X87Chop53::load_i32(squares));
      if (!root) util::invariant_failed("finite cliff distance");
      // Both are finite non-negative singles, which order as their bits.
      if (*root < best) {
        best = *root;
        best_cell = {static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)};
      }
    }
  }
  return best_cell;
}

}  // namespace sim::movement::foot_approach
