#pragma once

// Track-end continuation: whether a drive-track mover whose track has run
// out keeps going (a pending order, a stored path, an infantry target it
// chases to crush), and the point a crushing vehicle drives for instead of
// its NavCom coordinate.

#include <cstdint>
#include <expected>

#include "sim/components/components.h"
#include "util/error.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::movement::track_path {
class TrackArmHost;
}

namespace sim::movement::track_continuation {

using components::DriveCoord;

// What crush pursuit and continuation ask of the world.
class TrackContinuationHost {
 public:
  virtual ~TrackContinuationHost() = default;
  // Whether the unit may crush the object.
  virtual bool object_crushable_by_unit(const game_entity::GameEntity& unit,
                                        const game_entity::GameEntity& object) const = 0;
  // The object's NavCom resolved to a lepton coordinate; errors pass on.
  virtual std::expected<DriveCoord, util::Error> nav_target_coordinate(const game_entity::GameEntity& entity) const = 0;
  // Refreshes the object's drive destination to the coordinate.
  virtual void refresh_drive_destination_coord(std::uint64_t id, const DriveCoord& to) = 0;
};

// `coordinate` (the NavCom resolved), unless the unit stands in its cell,
// moves to crush, and its NavCom names a live walking infantry in another
// cell on its own bridge level that it can crush: then that infantry's
// world coordinate.
DriveCoord crush_pursuit_coordinate(const entity_store::EntityStore& store, const TrackContinuationHost& host,
                                    const game_entity::GameEntity& unit, const DriveCoord& coordinate);

// Whether the object keeps going once its track has run out; `ship` selects
// the ship runtime. NavCom lookup errors pass on.
std::expected<bool, util::Error> begin_track_end_continuation(entity_store::EntityStore& store,
                                                              TrackContinuationHost& host,
                                                              track_path::TrackArmHost& arms, std::uint64_t id,
                                                              bool ship);

}  // namespace sim::movement::track_continuation
