#pragma once

// Who of a cell's occupants scatters, and the neighbour cell a scattering
// object moves to. Nothing here moves anything: every decision ends as a
// scatter follow-up that the world applies after the current call.

#include <cstdint>
#include <optional>
#include <vector>

#include "util/error.h"

namespace sim::movement::scatter_cell {

struct CellXy {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(CellXy, CellXy) = default;
};

// A coordinate in leptons; all zero for a scatter without a source.
struct ScatterSource {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(ScatterSource, ScatterSource) = default;
};

// A scatter as its follow-up carries it. Forced skips the mission's Scatter
// permission and the target draw; no-kidding also scatters an object that
// still has somewhere to go.
struct ScatterRequest {
  std::uint64_t id = 0;
  ScatterSource source;
  bool forced = false;
  bool no_kidding = false;
  friend bool operator==(const ScatterRequest&, const ScatterRequest&) = default;
};

// What the admission of a cell's occupants needs of one object.
struct ScatterTechno {
  // The owner's current IQ; 0 when the owner is not found.
  std::int32_t current_iq = 0;
  // The Scatter ability at the object's veterancy.
  bool scatter_ability = false;
  // A veterancy value of at least 2 (a plain single-precision comparison).
  bool elite = false;
  friend bool operator==(const ScatterTechno&, const ScatterTechno&) = default;
};

// The rule values the admission weighs.
struct ScatterRules {
  // The IQ level from which a computer owner scatters its objects.
  std::int32_t scatter_iq = 0;
  // The player-scatter switch: every object scatters.
  bool player_scatter = false;
};

// Directions 0 to 7 clockwise from north and their cell offsets.
inline constexpr std::int32_t kNeighbourDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr std::int32_t kNeighbourDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Bit 8 of a cell's flags marks a bridge cell.
inline constexpr std::uint32_t kBridgeCellFlag = 0x100;

// The world as the cell scatter sees it. Calls answer about the world as it
// stands; nothing but queue_scatter changes it, and a queued follow-up is
// applied only after the calling operation has returned, in queue order.
class ScatterCellHost {
 public:
  virtual ~ScatterCellHost() = default;
  // The ids recorded in the cell on the layer, in the grid's order; empty for
  // a cell outside the map.
  virtual std::vector<std::uint64_t> cell_occupants(CellXy cell, std::int32_t layer) const = 0;
  // None for an id that names no live object.
  virtual std::optional<ScatterTechno> scatter_techno(std::uint64_t id) const = 0;
  virtual void queue_scatter(const ScatterRequest& request) = 0;
  // Whether the cell lies on the map.
  virtual bool is_map_cell(CellXy cell) const = 0;
  // Whether the entry code's prepared facts and the map cells are present.
  virtual bool has_entry_context() const = 0;
  // The object's navigation coordinate in leptons.
  virtual util::Result<ScatterSource> navigation_coordinate(std::uint64_t id) const = 0;
  // The height-aware playfield test of a cell.
  virtual bool in_playfield(CellXy cell) const = 0;
  // The entry code's answer for the object stepping into the cell in the
  // direction, asked with the cell's height; 0 means it may enter.
  virtual util::Result<std::int32_t> foot_can_enter(std::uint64_t id, CellXy cell, std::int32_t direction) const = 0;
  // The cell that a point projected onto the terrain falls in.
  virtual CellXy terrain_projection_cell(ScatterSource point) const = 0;
  // The cell's 32-bit flags.
  virtual std::uint32_t cell_flags(CellXy cell) const = 0;
};

// Queues a scatter follow-up for every admitted occupant of the cell's layer,
// in the grid's order: an object is admitted when its owner's IQ reaches the
// rules' level, when no-kidding is set, when the cell holds an elite object
// (noted only without no-kidding), when it has the Scatter ability, or when
// the player-scatter switch is set.
void scatter_cell_objects(ScatterCellHost& host, CellXy cell, std::int32_t layer, const ScatterSource& source,
                          bool forced, bool no_kidding, const ScatterRules& rules);

// The scatter a weapon causes in its target cell: the occupants of layer 0,
// forced, away from the firer. Nothing when the target has no coordinates or
// they map to no map cell.
void scatter_target_cell_from(ScatterCellHost& host, const ScatterSource& firer,
                              const std::optional<ScatterSource>& target, const ScatterRules& rules);

// A cell whose centre projects onto the terrain inside itself and that is no
// bridge cell.
bool preferred_surface(const ScatterCellHost& host, CellXy cell);

// The neighbour search around a cell: the directions from the start one on,
// the first candidate remembered (the cell (0, 0) counts as none), a preferred
// surface taken at once. An error of the entry check ends the search.
util::Result<std::optional<CellXy>> select_neighbor(const ScatterCellHost& host, std::uint64_t id, CellXy cell,
                                                    std::int32_t start_direction);

// The neighbour search around the object's navigation cell; not found without
// entry facts or map cells.
util::Result<std::optional<CellXy>> foot_scatter_neighbor(const ScatterCellHost& host, std::uint64_t id,
                                                          std::int32_t start_direction);

// The cell of a lepton coordinate, truncating toward zero.
CellXy cell_of(const ScatterSource& coordinate);

}  // namespace sim::movement::scatter_cell
