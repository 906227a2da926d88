/*
 * Collects the cells a path smoother should treat as marked around the cell a mover faces. The
 * build works out the layer and height of that cell, gathers movers standing on it or heading into
 * it, replays their pending steps, and then adds nearby raw ground occupants and the faced cell
 * itself. Changes to the marks go through one toggle that keeps the cell list sorted, which the
 * binary lookup relies on. The deferred holder runs such a build once and keeps its result.
 */
#include "sim/movement/path_markers.h"

#include <algorithm>
#include <cstdlib>

#include "map/resolved_terrain/tubes_in_grid.h"
#include "sim/components/components.h"
#include "sim/occupancy/cell_reference.h"
#include "util/panic.h"

namespace sim::movement::path_markers {

namespace {

using movement::locomotor::MovementLayer;
using Offsets = components::FootPathQueue;

// Cell coordinates wrap at 16 bits, as the retail cell type does.
struct Cell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;

  // Negative deltas work through unsigned wrapping: x = 5 with dx = -1 adds 65535 and comes back
  // as 4, while x = 0 becomes 65535.
  Cell offset(std::int32_t dx, std::int32_t dy) const {
    return {static_cast<std::uint16_t>(x + static_cast<std::uint16_t>(dx)),
            static_cast<std::uint16_t>(y + static_cast<std::uint16_t>(dy))};
  }
  friend bool operator==(Cell, Cell) = default;
};

std::optional<pathfinding::core::PathCell> grid_cell(const PathGrid* grid, Cell c) {
  if (grid == nullptr) return std::nullopt;
  return grid->cell(c.x, c.y);
}

// The occupants of a cell on a layer, in list order, the requester skipped
// when its own entries are still on the map.
std::vector<std::uint64_t> occupants(const BridgeMarkerWorld& world, const BridgeMarkerRequester& requester, Cell c,
                                     MovementLayer layer) {
  if (world.occupancy == nullptr) return {};
  const auto* cell = world.occupancy->get(c.x, c.y);
  if (cell == nullptr) return {};
  auto ids = cell->snapshot_layer(layer);
  // Without this the requester could seed the search with itself, since the scan around the ahead
  // cell also covers its own cell.
  if (requester.marks_in_place) std::erase(ids, requester.id);
  return ids;
}

// Leptons to cells by truncating division, as the retail test does.
bool lies_in(std::int32_t x, std::int32_t y, Cell c) { return x / 256 == c.x && y / 256 == c.y; }

bool near_height(std::int32_t z, std::int32_t height_leptons) {
  // The subtraction is done in 64 bits so that extreme heights cannot overflow. The bound is
  // inclusive: a difference of exactly 104 still counts.
  return std::llabs(std::int64_t{z} - height_leptons) <= kHeadingHeightSlack;
}

// Either point is enough, but each is paired with its own height: the track point with z, the head
// point with head_z.
bool heads_into(const PeerAtCoord& at, Cell ahead, std::int32_t height_leptons) {
  if (at.track_point_valid && lies_in(at.track_x, at.track_y, ahead) && near_height(at.z, height_leptons)) return true;
  return lies_in(at.head_x, at.head_y, ahead) && near_height(at.head_z, height_leptons);
}

MovementLayer layer_of(bool bridge) { return bridge ? MovementLayer::Bridge : MovementLayer::Ground; }

}  // namespace

void toggle_cell(BridgeMarkerSearch& markers, std::uint16_t x, std::uint16_t y) {
  const std::uint32_t key = cell_key(x, y);
  // One lower_bound serves both cases: it finds the key when present, else the place where
  // inserting it keeps the list sorted and free of duplicates.
  const auto it = std::ranges::lower_bound(markers.cells, key);
  if (it != markers.cells.end() && *it == key) {
    markers.cells.erase(it);
  } else {
    markers.cells.insert(it, key);
  }
}

bool is_marked(const BridgeMarkerSearch& markers, std::uint16_t x, std::uint16_t y) {
  return std::ranges::binary_search(markers.cells, cell_key(x, y));
}

void replay_peer_path(BridgeMarkerSearch& markers, const BridgeMarkerPeer& peer, const ResolvedTerrainGrid* terrain) {
  if (peer.pending.size() > kMostPeerSteps)
    util::invariant_failed("a bridge marker peer carries at most 24 pending steps");
  std::uint16_t x = peer.path_start_x;
  std::uint16_t y = peer.path_start_y;
  // The start cell is not toggled itself, only the cells reached from it, so it gets marked only
  // if the path comes back to it.
  for (const std::uint8_t direction : peer.pending) {
    if (direction < 8) {
      const auto [dx, dy] = Offsets::kDirectionOffsets[direction];
      x = static_cast<std::uint16_t>(x + static_cast<std::uint16_t>(dx));
      y = static_cast<std::uint16_t>(y + static_cast<std::uint16_t>(dy));
    } else if (direction == 8) {
      std::optional<std::pair<std::uint16_t, std::uint16_t>> exit;
      if (terrain != nullptr) exit = map::resolved_terrain::tubes_in_grid::step_coord_by_direction(*terrain, x, y, 8);
      x = exit ? exit->first : 0;
      y = exit ? exit->second : 0;
    } else {
      // A skipped value neither moves the position nor toggles, or the current cell would be
      // flipped a second time.
      continue;
    }
    toggle_cell(markers, x, y);
  }
}

BridgeMarkerSearch build_bridge_passability_search(const BridgeMarkerWorld& world,
                                                   const BridgeMarkerRequester& requester, std::uint8_t mode) {
  BridgeMarkerSearch markers;
  markers.mode = mode;
  // These early exits keep the requested mode with no cells, unlike the mode 1 exit further down,
  // which resets the mode to 0.
  if (world.peers == nullptr || !world.enabled || mode == 0) return markers;
  if (!world.peers->peer(requester.id)) return markers;

  const auto [fdx, fdy] = Offsets::kDirectionOffsets[requester.facing & 7];
  const Cell own{requester.x, requester.y};
  const Cell ahead = own.offset(fdx, fdy);

  // The requester's layer and height on the ahead cell.
  const auto own_cell = grid_cell(world.path_grid, own);
  const auto ahead_cell = grid_cell(world.path_grid, ahead);
  // The 4 taken off here shifts the rise test below: a rise of 1 to 7 means the ahead cell lies
  // within 3 levels of the own cell.
  const std::int32_t own_level = own_cell ? std::int32_t{own_cell->level} - 4 : -4;
  const std::int32_t ahead_level = ahead_cell ? ahead_cell->level : 0;
  bool layer = false;
  std::int32_t deck = 0;
  if (ahead_cell && ahead_cell->is_bridge) {
    const std::int32_t rise = ahead_level - own_level;
    // Near its own level the requester keeps its present layer; otherwise it is put on the deck.
    // Own level 0 and ahead level 4 give a rise of 8, so the deck is chosen, while own level 4 and
    // ahead level 4 give 4, so on_bridge decides.
    layer = rise >= 1 && rise <= 7 ? requester.on_bridge : true;
    deck = layer ? 4 : 0;
  }
  const std::int32_t height = deck + ahead_level;
  // One level is 104 leptons; a deck over an ahead cell of level 2 gives height 6, or 624 leptons.
  const std::int32_t height_leptons = height * 104;

  // The seed: the ahead cell's own occupants, else the first peer around it
  // that heads into it at the requester's height.
  MovementLayer seed_layer = layer_of(layer);
  std::vector<std::uint64_t> seed_ids = occupants(world, requester, ahead, seed_layer);
  if (seed_ids.empty()) {
    bool found = false;
    for (std::int32_t dy = -2; dy <= 2 && !found; ++dy) {
      for (std::int32_t dx = -2; dx <= 2 && !found; ++dx) {
        const Cell c = ahead.offset(dx, dy);
        const auto path_cell = grid_cell(world.path_grid, c);
        // A bridge cell is searched on its deck when its level is more than 2 away from the
        // height. With height 4, a bridge cell of level 0 differs by 4 and uses the deck; with
        // height 0 it uses the ground.
        const bool deck_layer = path_cell && path_cell->is_bridge && std::abs(path_cell->level - height) > 2;
        const MovementLayer cell_layer = layer_of(deck_layer);
        const auto ids = occupants(world, requester, c, cell_layer);
        for (std::size_t i = 0; i < ids.size(); ++i) {
          const auto peer = world.peers->peer(ids[i]);
          if (!peer || !peer->movable || !peer->at_coord) continue;
          const auto& at = *peer->at_coord;
          // An all-zero head point would otherwise be read as a real position in cell (0, 0).
          if (at.drive_track && at.head_x == 0 && at.head_y == 0 && at.head_z == 0) continue;
          if (!heads_into(at, ahead, height_leptons)) continue;
          seed_layer = cell_layer;
          // The seed is the matching peer and those listed after it. The earlier ones have failed
          // the test, and the later ones are taken without it.
          seed_ids.assign(ids.begin() + static_cast<std::ptrdiff_t>(i), ids.end());
          found = true;
          break;
        }
      }
    }
  }

  bool replayed = false;
  for (const std::uint64_t id : seed_ids) {
    const auto peer = world.peers->peer(id);
    if (!peer || !peer->movable) continue;
    const bool infantry = peer->category == EntityCategory::Infantry;
    if (!infantry && peer->category != EntityCategory::Unit) continue;
    // Mode 2 accepts peers of any type and speed. In the other modes only a slower peer of another
    // type, whose path starts inside the playfield, may leave marks.
    if (mode != 2) {
      if (peer->type_index == requester.type_index || peer->speed >= requester.speed) continue;
      if (!occupancy::cell_is_in_playfield_height_aware(peer->path_start_x, peer->path_start_y, world.bounds,
                                                        world.terrain)) {
        continue;
      }
    }
    // Short paths are ignored: infantry needs at least 3 pending steps, a unit at least 2.
    if (peer->pending.size() < (infantry ? 3u : 2u)) continue;
    replay_peer_path(markers, *peer, world.terrain);
    replayed = true;
  }
  // Mode 1 gives up when no peer was replayed; the other modes go on to the raw occupants.
  if (!replayed && mode == 1) return BridgeMarkerSearch{{}, 0};

  if (world.raw != nullptr) {
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
      for (std::int32_t dx = -2; dx <= 2; ++dx) {
        const Cell c = ahead.offset(dx, dy);
        if (c == own) continue;
        if (world.raw->occupant_at(occupancy::RawCell::at(c.x, c.y), MovementLayer::Ground).bits != 0) {
          toggle_cell(markers, c.x, c.y);
        }
      }
    }
  }
  // This is a toggle too, so an ahead cell already marked by the steps above ends up unmarked.
  toggle_cell(markers, ahead.x, ahead.y);
  return markers;
}

const BridgeMarkerSearch& DeferredBridgeMarkerSearch::prepare(const std::function<BridgeMarkerSearch()>& build) {
  if (built_) return *built_;
  // Catches a build callback that calls prepare again before its own result is stored. Once a
  // result exists, later calls return it and never run their callback.
  if (building_) util::invariant_failed("the bridge marker search is built once");
  building_ = true;
  built_ = build();
  building_ = false;
  return *built_;
}

}  // namespace sim::movement::path_markers
