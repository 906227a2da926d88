#pragma once

// What the object that owns a locomotor asks of it: whether it is in a
// chrono warp, whether its piggyback may end, ending it, laying a Drive
// locomotor over a teleporter, and marking or clearing the cell occupation
// of whatever locomotor is in force.
//
// The runtime facts read, in the records' terms: a teleport runtime's warp
// countdown is its armed warp (`warp`, running while `warp_in_active`), its
// warp state byte the chrono record's `state` (0 idle, 2 done) and the warp's
// done flag the chrono record's `warped_out`; a Drive runtime holds no track
// without a retained track state or with no current track row; a jumpjet
// runtime is busy while `moving`; the walk runtime's flags are `moving` and
// `animation_moving`; the lift's second flag is `may_end`.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/components/components.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::locomotor_owner {

using components::DriveCoord;
using game_entity::GameEntity;
using CellXy = std::pair<std::int16_t, std::int16_t>;

// The mission a lifted computer harvester goes back to.
inline constexpr std::int32_t kMissionHarvest = 10;

// The neighbours of the locomotor owner. Every call runs on the simulation
// thread with exclusive access to the world.
class LocomotorOwnerHost {
 public:
  virtual ~LocomotorOwnerHost() = default;

  // Whether the object is moving now (the motion query of the movement pass).
  virtual bool is_moving(std::uint64_t id) = 0;
  // Whether the owner's house is controlled by a human player; none when the
  // house does not exist.
  virtual std::optional<bool> owner_is_human(std::uint64_t id) = 0;
  // Whether the object's type is a ResourceGatherer.
  virtual bool type_is_resource_gatherer(std::uint64_t id) = 0;
  // Queues the mission through the mission authority at the frame.
  virtual void queue_mission(std::uint64_t id, std::int32_t mission, std::int32_t frame) = 0;

  // Marks or clears the drive (or ship) track occupation of the object.
  virtual void track_apply_occupation(std::uint64_t id, bool ship, bool mark) = 0;
  // Clears the object's raw receiver bits at the point.
  virtual void clear_raw_receiver_at(std::uint64_t id, const DriveCoord& at) = 0;
  // The walk, teleport and jumpjet occupation held before going into limbo.
  virtual void release_walk_occupation(std::uint64_t id) = 0;
  virtual void release_teleport_occupation(std::uint64_t id) = 0;
  virtual void release_jumpjet_occupation(std::uint64_t id) = 0;
  // The cells the object's drive (or ship) track occupation cleared.
  virtual std::vector<CellXy> track_occupation_cleared(std::uint64_t id, bool ship) = 0;
};

// The world of one locomotor-owner call.
struct OwnerWorld {
  entity_store::EntityStore& store;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  LocomotorOwnerHost& host;
  std::int32_t frame = 0;
};

// Whether the object is in a chrono warp: a running warp countdown of its
// teleporter (active or the first stashed one that has a countdown), else
// its chrono state, else its `being_warped_out` flag.
bool owner_is_warping(const GameEntity& object);

// Whether the object's piggyback may end now.
bool piggyback_end_admitted(const GameEntity& object, LocomotorOwnerHost& host);

struct PiggybackEnd {
  bool ended = false;
  // A jumpjet's lift was swapping (or allowed to end) when it ended.
  bool lift_swapping = false;
  friend bool operator==(PiggybackEnd, PiggybackEnd) = default;
};

// Puts the stashed locomotor back in force on the layer the object is on,
// at the height the object had; a teleporter or jumpjet piggyback resets
// the drop credit, a jumpjet's also the lift's swap.
PiggybackEnd end_piggyback(GameEntity& object, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain);

// Ends the object's piggyback when admitted; whether one ended.
bool try_end_piggyback(OwnerWorld& world, std::uint64_t id);
// Ends the piggyback; a computer player's harvester whose lift let it go
// queues Harvest. Whether one ended.
bool end_admitted_piggyback(OwnerWorld& world, std::uint64_t id);

// Lays a fresh Drive locomotor over a teleporter (ending a piggyback that
// may end first); whether the object now drives.
bool begin_drive_for_teleporter(OwnerWorld& world, std::uint64_t id);

// Marks (or clears) the cell occupation of the locomotor in force.
void locomotor_mark_all_occupation_bits(OwnerWorld& world, std::uint64_t id, bool mark);

// The cells a drive or ship track cleared; empty for other kinds.
std::vector<CellXy> locomotor_occupation_cleared(OwnerWorld& world, std::uint64_t id);

}  // namespace sim::movement::locomotor_owner
