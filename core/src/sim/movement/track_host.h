#pragma once

// The drive-track host: the parts of an object's retained track runtime that
// the drive-track processing reads and writes, the questions it asks of the
// world, forcing a track onto an object and the per-frame prefix of the
// drive-track step. Objects are found by id; a missing one means nothing to
// do. Every write to a track runtime follows the routing rule of
// LocomotorState's store_track_* accessors: in place on an active Drive or
// Ship layer holding its retained runtime (dropped when it holds none),
// otherwise handed down the piggyback stash (dropped without one).

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "sim/components.h"
#include "sim/locomotion/track_process.h"
#include "util/error.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::movement::track_speed {
class TrackSpeedHost;
}

namespace sim::movement::track_host {

using components::DriveCoord;
using locomotion::track_process::TrackProgress;

// Track runtime accessors; `ship` selects the ship runtime.

// head_to, or (0, 0, 0) when there is none.
DriveCoord head(const entity_store::EntityStore& store, std::uint64_t id, bool ship);
// The running track; none without a runtime or a track.
std::optional<TrackProgress> progress(const entity_store::EntityStore& store, std::uint64_t id, bool ship);
void set_head(entity_store::EntityStore& store, std::uint64_t id, bool ship, const std::optional<DriveCoord>& head);
void set_track_valid(entity_store::EntityStore& store, std::uint64_t id, bool ship, bool valid);

// World questions.

// Alive, out of limbo and not falling.
bool track_survives(const entity_store::EntityStore& store, std::uint64_t id);
// No NavCom and no attack target.
bool track_navigation_idles(const entity_store::EntityStore& store, std::uint64_t id);
bool track_occupation_enabled(const entity_store::EntityStore& store, std::uint64_t id);
// Where a track with a jump point (raw tracks 3 to 6) hands over to the next:
// the jump point transformed by the row's flags, from the origin at height
// `height`; none for a reversed progress, a ship past row 63, or past the jump point.
std::optional<std::array<std::int32_t, 3>> track_handoff_coord(bool ship, const TrackProgress& progress,
                                                               const std::array<std::int32_t, 2>& origin,
                                                               std::int32_t height);

// What forcing a track and the per-frame prefix ask of the world.
class TrackHostWorld {
 public:
  virtual ~TrackHostWorld() = default;
  // Whether the rule set is given and the cell holds a crate overlay whose
  // overlay type carries the crate flag.
  virtual bool cell_has_crate(std::uint16_t x, std::uint16_t y) const = 0;
  // Appends the crate follow-up (kind 8) for the object and cell.
  virtual void crate_follow_up(std::uint64_t id, std::uint16_t x, std::uint16_t y) = 0;
  // Applies the object's track occupation at the coordinate.
  virtual void track_apply_occupation_at(std::uint64_t id, const DriveCoord& at) = 0;
  // The object's type, null when it cannot be found.
  virtual const rules::object_type::ObjectType* type_of(const game_entity::GameEntity& entity) const = 0;
  // What the drive-track speed reads of the world.
  virtual const track_speed::TrackSpeedHost& speed_host() const = 0;
  // The chain of track followers from `first`, each object once, in order.
  virtual std::vector<std::uint64_t> track_followers(std::uint64_t first) const = 0;
  // The tube head: true when it took the object over; errors pass on.
  virtual std::expected<bool, util::Error> track_tube_head(std::uint64_t id) = 0;
};

// The crate follow-up for a packed cell (x low 16 bits, y high 16) holding a
// crate.
void leave_crate_pickup(TrackHostWorld& world, std::uint64_t id, std::uint32_t packed_cell);

// Puts the object on track `turn_index` toward `destination`; true when it
// was placed with its occupation applied.
bool force_track(entity_store::EntityStore& store, TrackHostWorld& world, std::uint64_t id, std::uint32_t turn_index,
                 const DriveCoord& destination);

// The per-frame prefix of the drive-track step: the leptons to run this
// frame; none when the object does not run its track this frame.
std::expected<std::optional<std::int32_t>, util::Error> track_process_prefix(entity_store::EntityStore& store,
                                                                             TrackHostWorld& world, std::uint64_t id);

}  // namespace sim::movement::track_host
