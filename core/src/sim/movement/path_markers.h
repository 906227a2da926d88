#pragma once

// The bridge passability markers of one foot search: the cells that nearby
// slower movers of other types are about to walk through on the
// requester's layer, and the cells around the cell the requester faces that
// hold a raw ground occupant. Every insertion toggles, so a cell stays
// marked only when it was met an odd number of times. Path finishing hands
// the marked cells to the smoother with flag 0x40000.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "rules/object_type/category.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/pathfinding/core.h"

namespace sim::movement::path_markers {

using map::playfield::PlayfieldBounds;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using pathfinding::core::BridgeMarkerSearch;
using pathfinding::core::PathGrid;
using rules::object_type::EntityCategory;

// The most pending directions a peer carries.
inline constexpr std::size_t kMostPeerSteps = 24;
// A height "at the requester's height" lies within this many leptons.
inline constexpr std::int32_t kHeadingHeightSlack = 104;

constexpr std::uint32_t cell_key(std::uint16_t x, std::uint16_t y) {
  return (std::uint32_t{x} << 16) | std::uint32_t{y};
}

// Inserts a missing cell at its sorted place and removes a present one.
void toggle_cell(BridgeMarkerSearch& markers, std::uint16_t x, std::uint16_t y);
bool is_marked(const BridgeMarkerSearch& markers, std::uint16_t x, std::uint16_t y);

// Where a peer is heading, as its at-coordinate query answers.
struct PeerAtCoord {
  bool track_point_valid = false;
  std::int32_t track_x = 0;
  std::int32_t track_y = 0;
  std::int32_t z = 0;  // the object's own height, beside the track point
  std::int32_t head_x = 0;
  std::int32_t head_y = 0;
  std::int32_t head_z = 0;
  bool drive_track = false;
};

// One mover as the marker search sees it.
struct BridgeMarkerPeer {
  std::optional<PeerAtCoord> at_coord;
  // The path queue from its cursor up to the first end mark, at most
  // kMostPeerSteps.
  std::vector<std::uint8_t> pending;
  std::uint32_t type_index = 0;
  std::int32_t speed = 0;  // the type's Speed; 0 when the type is unknown
  std::uint16_t path_start_x = 0;
  std::uint16_t path_start_y = 0;
  bool movable = false;  // not a structure
  EntityCategory category = EntityCategory::Unit;
};

// Turns an entity id into its peer record. Contract: the answer depends
// only on the world state the search reads, which nobody writes during the
// search; an id that names no live object answers none.
class BridgeMarkerPeerLookup {
 public:
  virtual ~BridgeMarkerPeerLookup() = default;
  virtual std::optional<BridgeMarkerPeer> peer(std::uint64_t id) const = 0;
};

// Walks the peer's pending directions from its path start cell and toggles
// every cell reached. Direction 8 jumps to the exit of the cell's tube, or
// to (0, 0) without one or without map cells; values above 8 are skipped.
// Coordinates wrap at 16 bits.
void replay_peer_path(BridgeMarkerSearch& markers, const BridgeMarkerPeer& peer, const ResolvedTerrainGrid* terrain);

struct BridgeMarkerRequester {
  std::uint64_t id = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t facing = 0;  // body facing quantized to 8 directions
  bool on_bridge = false;
  std::uint32_t type_index = 0;
  std::int32_t speed = 0;
  // The requester's own occupant entries are still on the map: skip them.
  bool marks_in_place = false;
};

struct BridgeMarkerWorld {
  bool enabled = true;
  const BridgeMarkerPeerLookup* peers = nullptr;
  const occupancy::OccupancyGrid* occupancy = nullptr;
  const occupancy::RawCellOccupationGrid* raw = nullptr;
  const PathGrid* path_grid = nullptr;
  const ResolvedTerrainGrid* terrain = nullptr;
  std::optional<PlayfieldBounds> bounds;
};

// Mode: the crawl value of the request (0 or 1 for an infantry that can go
// prone, 2 for any other mover).
BridgeMarkerSearch build_bridge_passability_search(const BridgeMarkerWorld& world,
                                                   const BridgeMarkerRequester& requester, std::uint8_t mode);

// The marker search of one foot search entry: empty until the first
// prepare, then fixed.
class DeferredBridgeMarkerSearch {
 public:
  const BridgeMarkerSearch& prepare(const std::function<BridgeMarkerSearch()>& build);
  const BridgeMarkerSearch* prepared() const { return built_ ? &*built_ : nullptr; }

 private:
  std::optional<BridgeMarkerSearch> built_;
  bool building_ = false;
};

}  // namespace sim::movement::path_markers
