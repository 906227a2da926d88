#pragma once

// Placing a chrono-warped object on its landing cell and dealing with what
// already stands there: the landing's marks and height, and the walk over
// the landing cell's objects, in which occupants or the warped object itself
// are killed with the C4 warhead. The walk suspends behind the call
// follow-ups its kills queue and resumes after them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/components.h"
#include "sim/locomotion/teleport_process.h"
#include "util/error.h"

namespace map::playfield {
struct PlayfieldBounds;
}

namespace sim::locomotion::teleport_chrono {

using components::DriveCoord;

// Kinds of an item of a cell's object list.
inline constexpr std::uint8_t kCellObject = 0;
inline constexpr std::uint8_t kCellTerrainObject = 1;
inline constexpr std::uint8_t kCellListEnd = 2;

struct CellItem {
  std::uint8_t kind = kCellListEnd;
  std::uint64_t id = 0;
  friend bool operator==(const CellItem&, const CellItem&) = default;
};

// The occupant walk carried from one step to the next (the payload of the
// chrono-walk follow-up, kind 30).
struct ChronoOccupantWalk {
  std::uint8_t cursor = kCellListEnd;
  std::uint64_t occupant = 0;
  std::uint64_t actor = 0;
  DriveCoord point;
  // The walk restarts after a suspension and steps past the current item.
  bool resumed = false;
  bool infantry = false;
  bool blocked = false;
  bool with_delay = false;
  friend bool operator==(const ChronoOccupantWalk&, const ChronoOccupantWalk&) = default;
};

// The chrono warp's neighbours, on the simulation thread with exclusive
// access to the world.
class ChronoHost {
 public:
  virtual ~ChronoHost() = default;

  virtual void object_raw_receiver_at(std::uint64_t object, const DriveCoord& point, bool set) = 0;
  virtual void foot_set_location_marked(std::uint64_t object, std::int32_t x, std::int32_t y) = 0;
  // The height of the surface under the object, plus the offset.
  virtual void set_object_height(std::uint64_t object, std::int32_t offset) = 0;
  virtual void techno_mark_after_object(std::uint64_t object) = 0;
  virtual void foot_place_down(std::uint64_t object) = 0;
  // The cell's object list: its terrain objects, then its occupants.
  virtual CellItem first_cell_object(std::int32_t x, std::int32_t y) = 0;
  virtual CellItem next_cell_object(std::int32_t x, std::int32_t y, CellItem item) = 0;
  virtual bool invulnerable(std::uint64_t object) = 0;
  // The type's Chronoshift.Crushable; none when the type does not resolve.
  virtual std::optional<bool> chronoshift_crushable(std::uint64_t object) = 0;
  // The type's Strength; none when the type does not resolve.
  virtual std::optional<std::int32_t> type_strength(std::uint64_t object) = 0;
  virtual std::optional<teleport_process::TypeMovement> type_movement(std::uint64_t object) = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(
      std::int32_t x, std::int32_t y, std::uint32_t zone, teleport_process::TypeMovement movement, bool bridge) = 0;
  virtual DriveCoord cell_ground_coord(std::int32_t x, std::int32_t y) = 0;
  // Moves the destination of the object's chrono warp record.
  virtual void shift_chrono_warp_destination(std::uint64_t object, const DriveCoord& delta) = 0;

  // The world's call follow-up list.
  virtual std::size_t follow_up_count() const = 0;
  // A damage follow-up (kind 9): the victim, the damage, the warhead name
  // (interned by the world), no attacker, final.
  virtual void append_damage(std::uint64_t victim, std::int32_t damage, std::string_view warhead) = 0;
  virtual void append_chrono_walk(const ChronoOccupantWalk& walk) = 0;
};

struct ChronoWorld {
  entity_store::EntityStore& store;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  const pathfinding::zone_map::ZoneGrid* zones = nullptr;
  ChronoHost& host;
  // The general rules' ChronoDelay and C4Warhead.
  std::int32_t chrono_delay = 60;
  std::string_view c4_warhead;
  // The Onyx extension is in play, with its ChronoInfantryCrush.
  bool onyx = false;
  bool chrono_infantry_crush = true;
  std::int32_t frame = 0;
};

// Moves the object's marks to the landing point, settles its bridge
// standing and the landing height into its resolved point.
void chrono_place(ChronoWorld& world, std::uint64_t object, std::int32_t x, std::int32_t y);
// Puts the object at its resolved point (or (0, 0, 0)) and places it down
// when it is neither in limbo nor marked; answers the point.
DriveCoord chrono_settle(ChronoWorld& world, std::uint64_t object);
// Starts the walk over the landing cell's objects.
void chrono_update_position(ChronoWorld& world, std::uint64_t object, const DriveCoord& point, bool with_delay);
// Runs (or resumes) the walk; a judged item that queues follow-ups
// suspends it into a chrono-walk follow-up.
void chrono_walk_resume(ChronoWorld& world, ChronoOccupantWalk walk);
// Queues the C4 kill of a victim whose type resolves.
void chrono_c4_kill(ChronoWorld& world, std::uint64_t victim);
bool chrono_owner_alive(const entity_store::EntityStore& store, std::uint64_t object);
// Clears `in_playfield` of an object whose cell lies outside the playfield.
void chrono_playfield_check(const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                            entity_store::EntityStore& store,
                            const std::optional<map::playfield::PlayfieldBounds>& bounds, std::uint64_t object);

}  // namespace sim::locomotion::teleport_chrono
