/*
 * Picks which occupants of a cell scatter and which neighbouring cell a scattering object heads
 * for, reading the world only through the host. The occupant side collects facts, filters them and
 * queues requests last, so nothing moves while it decides. The neighbour side turns the object's
 * navigation coordinate into a cell and probes the eight directions around it. Neither side calls
 * the other here.
 */
#include "sim/movement/scatter_cell.h"

namespace sim::movement::scatter_cell {

// Everything from -255 to 255 leptons lands in cell 0, and 256 starts cell 1.
CellXy cell_of(const ScatterSource& coordinate) {
  return {static_cast<std::int16_t>(coordinate.x / 256), static_cast<std::int16_t>(coordinate.y / 256)};
}

void scatter_cell_objects(ScatterCellHost& host, CellXy cell, std::int32_t layer, const ScatterSource& source,
                          bool forced, bool no_kidding, const ScatterRules& rules) {
  const std::vector<std::uint64_t> ids = host.cell_occupants(cell, layer);
  std::vector<std::optional<ScatterTechno>> technos;
  technos.reserve(ids.size());
  bool elite_present = false;
  // All facts are read before anyone is judged, because an elite late in the list also admits the
  // occupants ahead of it.
  for (const std::uint64_t id : ids) {
    technos.push_back(host.scatter_techno(id));
    if (!no_kidding && technos.back() && technos.back()->elite) elite_present = true;
  }
  std::vector<std::uint64_t> kept;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto& techno = technos[i];
    if (!techno) continue;
    if (techno->current_iq >= rules.scatter_iq || no_kidding || elite_present || techno->scatter_ability ||
        rules.player_scatter) {
      kept.push_back(ids[i]);
    }
  }
  for (const std::uint64_t id : kept) host.queue_scatter({id, source, forced, no_kidding});
}

void scatter_target_cell_from(ScatterCellHost& host, const ScatterSource& firer,
                              const std::optional<ScatterSource>& target, const ScatterRules& rules) {
  if (!target) return;
  const CellXy cell = cell_of(*target);
  if (!host.is_map_cell(cell)) return;
  scatter_cell_objects(host, cell, 0, firer, true, false, rules);
}

bool preferred_surface(const ScatterCellHost& host, CellXy cell) {
  // The centre lies 128 leptons past the cell's corner, so x = 3 gives 896.
  const ScatterSource centre{cell.x * 256 + 128, cell.y * 256 + 128, 0};
  return host.terrain_projection_cell(centre) == cell && (host.cell_flags(cell) & kBridgeCellFlag) == 0;
}

util::Result<std::optional<CellXy>> select_neighbor(const ScatterCellHost& host, std::uint64_t id, CellXy cell,
                                                    std::int32_t start_direction) {
  std::optional<CellXy> remembered;
  for (std::int32_t step = 0; step < 8; ++step) {
    // The mask wraps the walk: a start of 6 visits 6, 7, 0 and on to 5, and a start of -1 begins
    // at 7.
    const std::int32_t direction =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(start_direction) + static_cast<std::uint32_t>(step)) & 7);
    const CellXy neighbour{static_cast<std::int16_t>(static_cast<std::uint16_t>(cell.x) +
                                                     static_cast<std::uint16_t>(kNeighbourDx[direction])),
                           static_cast<std::int16_t>(static_cast<std::uint16_t>(cell.y) +
                                                     static_cast<std::uint16_t>(kNeighbourDy[direction]))};
    // The offset may have wrapped past the 16-bit range or left the map, so this test comes before
    // the entry check.
    if (!host.in_playfield(neighbour)) continue;
    auto answer = host.foot_can_enter(id, neighbour, direction);
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (*answer != 0) continue;
    // The retail search keeps its first candidate in a cell value whose
    // (0, 0) doubles as "none", so a candidate at (0, 0) is never remembered.
    if (!remembered && neighbour != CellXy{0, 0}) remembered = neighbour;
    // This return bypasses the remembered value, so a preferred cell at (0, 0) can still be
    // chosen.
    if (preferred_surface(host, neighbour)) return neighbour;
  }
  return remembered;
}

util::Result<std::optional<CellXy>> foot_scatter_neighbor(const ScatterCellHost& host, std::uint64_t id,
                                                          std::int32_t start_direction) {
  // Missing context is an empty result, not an error, and the coordinate is then not asked for.
  if (!host.has_entry_context()) return std::optional<CellXy>{};
  auto coordinate = host.navigation_coordinate(id);
  if (!coordinate) return std::unexpected(std::move(coordinate.error()));
  return select_neighbor(host, id, cell_of(*coordinate), start_direction);
}

}  // namespace sim::movement::scatter_cell
