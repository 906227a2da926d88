#pragma once

// Small queries about a mover's goal (the cell it heads for, whether an
// entering object is in radio contact), drive-track destinations and the
// stop of one object's locomotor by its kind.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/components/components.h"
#include "util/error.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace sim::movement::movement_commands {

// The cell a moving object is heading for; `moving` is the object's motion
// answer. Drive and Ship movers fall back from a cell NavCom to their
// track's destination, then to the head of a current track.
std::optional<std::pair<std::uint16_t, std::uint16_t>> movement_goal_cell(const game_entity::GameEntity& object,
                                                                          bool moving);

// Entering (current or queued mission Enter) with no radio contact slot
// holding an object.
bool enter_without_contact(const game_entity::GameEntity& object);

// An entering object in contact ends its stored foot path at the cursor.
void clear_destination_path_head(game_entity::GameEntity& object);

inline constexpr std::string_view kStopLogTarget = "tilmark_core::sim::movement::navcom";

// Gives a Drive or Ship locomotor the destination, adjusted for bridge
// decks: installs the reset track state when there is none, then stores the
// destination (empty for the zero coordinate). Nothing for other kinds,
// without the kind's own runtime, while the paralysis timer runs at the
// frame or while the owner is warping (`warping`).
void track_move_to(game_entity::GameEntity& object, components::DriveCoord destination,
                   const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t frame, bool warping);

// The stops that belong to other locomotor processes.
class LocomotorStopHost {
 public:
  virtual ~LocomotorStopHost() = default;
  // The walk path's stop of a Walk or Mech locomotor; its error text.
  virtual util::Result<void> walk_stop(std::uint64_t id) = 0;
  // The fly orders' stop; false when it lacks the rules.
  virtual bool fly_stop(std::uint64_t id) = 0;
  // The jumpjet stop; false when it lacks the map or the rules.
  virtual bool jumpjet_stop(std::uint64_t id) = 0;
  virtual void tunnel_stop(std::uint64_t id) = 0;
};

// Stops one object's locomotor by its kind. Drive and Ship cap the target
// speed fraction at single-precision 0.3 and clear the track destination;
// Hover drops a destination that differs from its head and ends the stored
// path at the cursor; Teleport drops its pending move; Rocket does nothing.
// A missing object or locomotor does nothing.
util::Result<void> stop_active_locomotor(entity_store::EntityStore& store, LocomotorStopHost& host, std::uint64_t id);

// What a null destination needs of the world.
class NullDestinationHost {
 public:
  virtual ~NullDestinationHost() = default;
  // Tells the object substrate that the object's destination was nulled.
  virtual void lifted_null_destination(std::uint64_t id) = 0;
  // Stops the object's locomotor (for a train every car); the error text of
  // a failed stop.
  virtual util::Result<void> locomotor_stop_moving(std::uint64_t id) = 0;
  // The length of the world's call follow-up list.
  virtual std::size_t follow_up_count() const = 0;
  // Follow-up 5: finishes the null destination after the locomotor's own
  // follow-ups.
  virtual void queue_null_destination_finish(std::uint64_t id) = 0;
  // The general rules' BlockagePathDelay.
  virtual std::int32_t blockage_path_delay() const = 0;
};

// Clears NavCom and stops the object, except an aircraft attacking a
// target, which keeps its locomotor running; then restarts the path timers
// at the frame. A stop that queued follow-ups is finished later by
// follow-up 5. A failed stop is a broken invariant.
void foot_null_destination(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                           std::int32_t frame);

// What a move order needs of the other locomotor processes.
class MoveToHost {
 public:
  virtual ~MoveToHost() = default;
  // The hover move-to: 0 when the object is no hover, 1 when it stored the
  // destination, 2 when it stored it and restarted its hover.
  virtual std::uint8_t hover_move_to(std::uint64_t id, const components::DriveCoord& destination) = 0;
  // Whether the owner is warping.
  virtual bool owner_is_warping(std::uint64_t id) = 0;
};

// A move order: publishes the target as NavCom and starts the locomotor by
// kind toward the destination (bridge decks adjusted). True only when a
// hover stored the destination and restarted its hover.
bool ground_foot_move_to(entity_store::EntityStore& store, MoveToHost& host,
                         const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t frame,
                         std::uint64_t id, const components::NavTargetRef& target, components::DriveCoord destination);

}  // namespace sim::movement::movement_commands
