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

#include "rules/mission_data.h"
#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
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
namespace sim::movement::track_continuation {
class TrackContinuationHost;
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

// What the arrival test asks beyond the NavCom coordinate.
class TrackArrivalHost {
 public:
  virtual ~TrackArrivalHost() = default;
  // The object's foot navigation coordinate; errors pass on.
  virtual std::expected<DriveCoord, util::Error> foot_navigation_coordinate(
      const game_entity::GameEntity& entity) const = 0;
};

// Whether the object has arrived: its NavCom coordinate (the crush pursuit
// point for a drive runtime) lies in its own cell, the runtime has a
// destination, and the object's navigation height is within 208 leptons of
// it. Coordinate lookup errors pass on.
std::expected<bool, util::Error> track_reached_destination(const entity_store::EntityStore& store,
                                                           const track_continuation::TrackContinuationHost& nav,
                                                           const TrackArrivalHost& arrival, std::uint64_t id,
                                                           bool ship);

struct OccupiedCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  locomotor::MovementLayer layer = locomotor::MovementLayer::Ground;
  friend bool operator==(const OccupiedCell&, const OccupiedCell&) = default;
};

// What the track occupation cells ask of the world.
class TrackOccupationHost {
 public:
  virtual ~TrackOccupationHost() = default;
  // The object's track occupation coordinates at the head (up to two).
  virtual std::array<std::optional<DriveCoord>, 2> track_occupation_coords(const game_entity::GameEntity& entity,
                                                                           const DriveCoord& head) const = 0;
  // The raw occupation plane of a coordinate, without requiring a
  // structural bridge.
  virtual OccupiedCell raw_occupation_plane(const DriveCoord& at) const = 0;
};

// The cells the object's track occupation covers around its head ((0, 0, 0)
// without one), in order.
std::vector<OccupiedCell> track_occupation_cleared(const entity_store::EntityStore& store,
                                                   const TrackOccupationHost& host, std::uint64_t id, bool ship);

// What a unit's idle mission depends on besides the object and its type.
struct IdleGuardFacts {
  // The owner house's current IQ; none when the owner is not among the
  // houses.
  std::optional<std::int32_t> owner_iq = std::nullopt;
  // The rule set's IQ level for area guard.
  std::int32_t guard_area_iq = 0;
  bool team_member = false;
  bool slave = false;
  bool bunkered = false;
};

// Guard or AreaGuard.
rules::mission_data::MissionType unit_idle_guard_pick(const game_entity::GameEntity* entity,
                                                      const rules::object_type::ObjectType* type,
                                                      const IdleGuardFacts& facts);

// What a harvester's idle mission depends on besides the object and type.
struct HarvesterIdleFacts {
  bool has_radio_contact = false;
  bool skip_owner_test = false;
  bool owner_known = false;
  bool owner_is_human = false;
  // The rule policy counts player control as human.
  bool player_control_is_human = false;
  bool owner_player_control = false;
  // The land type index of the object's cell, when the terrain grid is
  // given and holds the cell.
  std::optional<std::int32_t> cell_land_type = std::nullopt;
};

inline constexpr std::int32_t kLandTiberium = 5;
inline constexpr std::int32_t kLandWeeds = 11;

// Harvest, Guard, or none.
std::optional<rules::mission_data::MissionType> harvester_idle_selection(const game_entity::GameEntity* entity,
                                                                         const rules::object_type::ObjectType* type,
                                                                         const HarvesterIdleFacts& facts);

}  // namespace sim::movement::track_host
