/*
 * Carries out one smudge request by handing its kind to the matching helper, each of which ends in
 * a try_place on the smudge grid unless it gives up earlier. The helpers share the generator in
 * the placement, so the number and order of their draws affect whatever draws next. Only a point
 * request can return a follow-up, and queueing it is left to the caller.
 */
#include "sim/combat/smudge_dispatch.h"

#include "map/resolved_terrain/grid.h"
#include "sim/combat/inviso_scatter.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/pathfinding/passability.h"
#include "sim/rng/sim_rng.h"
#include "sim/terrain/smudge_place.h"
#include "util/lepton.h"

namespace sim::combat::smudge_dispatch {

namespace {

using smudge_grid::SmudgeKind;
using smudge_request::CellSmudge;
using smudge_request::FootprintSmudge;
using smudge_request::PointSmudge;

// Moves a coordinate to the middle of its cell: 700 lies in cell 2 and becomes 640.
std::int32_t cell_centre(std::int32_t leptons) { return util::lepton::lepton_to_cell(leptons) * 256 + 128; }

std::optional<std::int32_t> place_point(const PointSmudge& request, smudge_grid::SmudgeGrid& smudges,
                                        smudge_grid::Placement& placement, SmudgeNeighbours& neighbours) {
  if (!request.scorch && !request.crater) return std::nullopt;
  bool crater = request.crater;
  if (request.scorch && request.crater) {
    // Drawn only when both marks are allowed. The threshold 2^30 halves the range almost evenly:
    // lower values burn, the rest make a crater.
    crater = placement.rng.next_range_u32_inclusive(0, 2'147'483'646) >= (1u << 30);
  }
  smudge_grid::SmudgeProducer producer;
  const smudge_grid::SimCoord at{request.x, request.y, request.z};
  if (!crater) {
    smudge_grid::try_place(smudges, SmudgeKind::Burn, at, request.limit_a, request.limit_b, false, placement,
                           &producer);
    return std::nullopt;
  }
  // Division truncates towards zero, so -255 to -1 still fall in cell 0 while -256 would give -1.
  // The bound therefore keeps both casts below from seeing a negative cell.
  if (request.x >= -255 && request.y >= -255) {
    const std::int32_t cx = request.x / 256;
    const std::int32_t cy = request.y / 256;
    if (cx < smudges.width && cy < smudges.height) {
      // A present answer ends the request before any crater is placed.
      if (auto follow_up = neighbours.reduce_tiberium(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy),
                                                      kCraterTiberium)) {
        return follow_up;
      }
    }
  }
  // Forced big craters ignore the request's own limits and set the strict flag.
  if (request.force_big_craters) {
    smudge_grid::try_place(smudges, SmudgeKind::Crater, at, 300, 300, true, placement, &producer);
  } else {
    smudge_grid::try_place(smudges, SmudgeKind::Crater, at, request.limit_a, request.limit_b, false, placement,
                           &producer);
  }
  return std::nullopt;
}

void place_footprint(const FootprintSmudge& request, smudge_grid::SmudgeGrid& smudges,
                     smudge_grid::Placement& placement) {
  if (request.width < 2 || request.height < 2) return;
  // These draws only advance the generator.
  if (request.width > 2) placement.rng.next_range_u32_inclusive(0, request.width - 2u);
  // A side of exactly 2 draws nothing, so the number of draws depends on the footprint. Dropping
  // them would shift each later result of the generator.
  if (request.height > 2) placement.rng.next_range_u32_inclusive(0, request.height - 2u);
  const std::uint32_t c = placement.rng.next_range_u32_inclusive(0, 99);
  smudge_grid::SmudgeProducer producer;
  // The mark is aimed at the centre of the request's own cell, whatever the two draws gave.
  const smudge_grid::SimCoord at{request.x * 256 + 128, request.y * 256 + 128, request.z};
  smudge_grid::try_place(smudges, c > 49 ? SmudgeKind::Crater : SmudgeKind::Burn, at, 100, 100, true, placement,
                         &producer);
}

void place_cell(const CellSmudge& request, smudge_grid::SmudgeGrid& smudges, smudge_grid::Placement& placement) {
  const auto* cell = placement.terrain.cell(request.x, request.y);
  if (cell == nullptr) return;
  // Asked for no particular mover: the test is the cell's occupation, with
  // no terrain cost (which only a speed type gives).
  const pathfinding::passability::CellPassContext context{.occupancy = &placement.occupancy};
  const auto verdict = pathfinding::passability::check_cell_passability(occupancy::CellRef::native(*cell), {}, context);
  // Only the first two alternatives of the verdict let the mark through; a refused cell has drawn
  // nothing.
  if (verdict.index() > 1) return;
  // The kind is drawn before the scatter: 0 to 49 burns, 50 to 99 makes a crater.
  const std::uint32_t c = placement.rng.next_range_u32_inclusive(0, 99);
  const auto [x, y] = inviso_scatter::random_direction_coord(placement.terrain.cell_grid().side(), placement.rng,
                                                             request.x * 256 + 128, request.y * 256 + 128, 128, false);
  smudge_grid::SmudgeProducer producer;
  // The scattered point only selects a cell, since both coordinates are moved to that cell's
  // centre.
  smudge_grid::try_place(smudges, c > 49 ? SmudgeKind::Crater : SmudgeKind::Burn, {cell_centre(x), cell_centre(y), 0},
                         100, 100, false, placement, &producer);
}

}  // namespace

std::optional<std::int32_t> dispatch_smudge_request(const SmudgeRequest& request, smudge_grid::SmudgeGrid& smudges,
                                                    smudge_grid::Placement& placement, SmudgeNeighbours& neighbours) {
  if (const auto* point = std::get_if<PointSmudge>(&request))
    return place_point(*point, smudges, placement, neighbours);
  if (const auto* footprint = std::get_if<FootprintSmudge>(&request)) {
    place_footprint(*footprint, smudges, placement);
  } else {
    // std::get throws for any other alternative, so a kind added to SmudgeRequest needs its own
    // branch above.
    place_cell(std::get<CellSmudge>(request), smudges, placement);
  }
  return std::nullopt;
}

}  // namespace sim::combat::smudge_dispatch
