#pragma once

// The gates between a drive-track mover's orders and its track: entry
// admission before the drive-track step, the movement gates of the ground
// movement pass, and the rest tails that zero the speed and complete a
// pending order once the mover rests.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/components/components.h"
#include "util/error.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::track_turn {

using components::DriveCoord;
using components::FootPathQueue;

// Whether the stored foot path has a direction at its cursor before the end
// mark (255, or the end of the list).
bool path_has_direction(const FootPathQueue& path);
// Whether that direction is 8, a step without a cell.
bool path_at_stop(const FootPathQueue& path);

// Whether the object may run its current track this frame. A refusal of a
// Drive or Ship mover with a running track clears the progress's residual
// (keeping its track, cursor and reversed flag) by the track routing rule.
bool admit_track_entry(game_entity::GameEntity& entity, bool turret);

// What the movement gates ask of the world.
class TrackGateHost {
 public:
  virtual ~TrackGateHost() = default;
  // The motion query's is_moving.
  virtual bool is_moving(const game_entity::GameEntity& entity) const = 0;
  // The object's NavCom resolved to a lepton coordinate; none when it does
  // not resolve.
  virtual std::optional<DriveCoord> nav_target_coordinate(const game_entity::GameEntity& entity) const = 0;
  // Issues the drive-track move toward the coordinate again.
  virtual void track_move_to(std::uint64_t id, const DriveCoord& to) = 0;
  // The foot-path zone precheck of the destination: whether it can be
  // reached; an error for a missing actor or type. A destination in cell
  // (0, 0) counts as unreachable.
  virtual std::expected<bool, util::Error> zone_precheck(const game_entity::GameEntity& entity,
                                                         const DriveCoord& destination) const = 0;
  // Drops an unreachable destination (the zone-drop follow-up).
  virtual void track_zone_drop(std::uint64_t id) = 0;
};

// Whether the object goes on moving this frame; false when it does not
// exist. A standing object with no path left re-issues its move; a moving
// one whose destination fails the zone precheck drops it.
bool track_movement_gates(const entity_store::EntityStore& store, TrackGateHost& host, std::uint64_t id);

// Zeroes the applied fraction of a mover at rest on its drive track (fetched
// for writing only then); answers whether it did.
bool track_rest_speed_tail(entity_store::EntityStore& store, std::uint64_t id);

// Completing a pending order when a drive-track mover rests.
class PendingOrderHost {
 public:
  virtual ~PendingOrderHost() = default;
  // complete_pending_order of the drive-track arms.
  virtual void complete_pending_order(std::uint64_t id) = 0;
};

// For a live Drive or Ship object, completes its pending order; answers
// whether it ran.
bool track_process_rest_tail(const entity_store::EntityStore& store, PendingOrderHost& host, std::uint64_t id);

}  // namespace sim::movement::track_turn
