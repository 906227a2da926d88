#pragma once

// Travel through a tube under a low bridge: the entries of drive-track,
// walking and hovering movers, the first target's height, the step inside
// the tube, the exit answers and the exit facing.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "map/tube_facts.h"
#include "sim/components/components.h"
#include "sim/intern/saved_as.h"
#include "util/error.h"

namespace map::tube_facts {
struct TubeFact;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::occupancy {
class OccupancyGrid;
}

namespace sim::movement::tube_movement {

struct LowBridgeTubeMovementState {
  // The tube's index in the grid's tube list.
  std::uint16_t tube_id = 0;
  // The index of the next tube point.
  std::uint8_t cursor = 0;
  components::DriveCoord target;

  friend bool operator==(const LowBridgeTubeMovementState&, const LowBridgeTubeMovementState&) = default;

  static constexpr std::string_view kSavedName = "LowBridgeTubeMovementState";
  template <class V>
  void fields(V& v) {
    saved_as::field<map::tube_facts::TubeId>(
        v, "tube_id", tube_id, [](std::uint16_t id) { return map::tube_facts::TubeId{id}; },
        [](map::tube_facts::TubeId id) { return id.value; });
    v.field("cursor", cursor);
    v.field("target", target);
  }
};

// The tube code's neighbours. Every call runs on the simulation thread.
class TubeHost {
 public:
  virtual ~TubeHost() = default;

  // The tube of the terrain's index; null without tube facts or such a tube.
  virtual const map::tube_facts::TubeFact* tube(std::uint32_t index) = 0;
  // The tube index of the cell, -1 when it carries none.
  virtual std::int16_t cell_tube_index(std::uint16_t x, std::uint16_t y) = 0;
  // The ground height at the lepton point, or the query's error.
  virtual util::Result<std::int32_t> ground_height(std::int32_t x, std::int32_t y) = 0;
  // The supported ground height at the lepton point; none without one.
  virtual std::optional<std::int32_t> supported_ground(std::int32_t x, std::int32_t y) = 0;
  // The bridge deck's surface height at the cell.
  virtual std::int32_t bridge_deck_z(std::uint16_t x, std::uint16_t y) = 0;
  // The type's Speed; none when the object has no type.
  virtual std::optional<std::int32_t> type_speed(std::uint64_t object) = 0;
  // A structure's foundation (width, height); 1 x 1 for everything else.
  virtual std::pair<std::int32_t, std::int32_t> foundation(std::uint64_t object) = 0;
  // The object's world height in leptons.
  virtual std::int32_t world_z(std::uint64_t object) = 0;
  // Moves the object to the point.
  virtual void set_location(std::uint64_t object, const components::DriveCoord& at) = 0;

  // The terrain grid has tube facts.
  virtual bool has_tube_facts() = 0;
  // There is a terrain grid with map cells.
  virtual bool has_map_cells() = 0;
  // Removes the object's occupation marks from the map.
  virtual void foot_mark_remove(std::uint64_t object) = 0;
  // Puts the object back as a raw receiver at the point (with the rule
  // set's Onyx switch).
  virtual void object_raw_receiver_at(std::uint64_t object, const components::DriveCoord& at) = 0;
  // Stops a walking locomotor; its error is passed on.
  virtual util::Result<void> walk_stop_moving(std::uint64_t object) = 0;
  // Queues the null-destination follow-up for the object.
  virtual void queue_null_destination(std::uint64_t object) = 0;
  // The foot cell-entry answer of the object for the cell it stands in (0
  // enters), or the classification's error.
  virtual util::Result<std::int32_t> foot_can_enter_own_cell(std::uint64_t object) = 0;
};

struct TubeWorld {
  entity_store::EntityStore& store;
  const occupancy::OccupancyGrid& occupancy;
  TubeHost& host;
  std::int32_t frame = 0;
};

struct TubeAdvance {
  std::array<std::int32_t, 2> xy{};
  std::int32_t z = 0;
  friend bool operator==(const TubeAdvance&, const TubeAdvance&) = default;
};

// Tube states from this id up hold no traveller.
inline constexpr std::uint16_t kNoTubeFrom = 128;
// The low 8 bits of a cell's tube index that leave the entrant without a
// tube state.
inline constexpr std::uint16_t kUntrackedTube = 255;

// The drive-track entry of a Drive (`ship` false) or Ship mover whose foot
// path has reached a tube step: true when it entered the tube, or left its
// path because its cell carries no tube. A cell whose tube index names no
// tube in the grid is an error.
util::Result<bool> track_tube_head(TubeWorld& world, std::uint64_t object, bool ship);

// The entry of a walking or hovering mover: true when the tube step was
// handled (entered, or stopped on a cell without a tube).
util::Result<bool> walk_tube_head(TubeWorld& world, std::uint64_t object);

// The entry itself for walkers and hovers: 0 entered, 1 no tube on this
// cell, 2 a tube with an empty path.
util::Result<std::int32_t> enter_walk_or_hover_tube(TubeWorld& world, std::uint64_t object);

// Where an infantry comes out of a tube: its own point and cell.
struct TubeExit {
  components::DriveCoord at;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const TubeExit&, const TubeExit&) = default;
};
// The exit at the infantry's position when a foot entry into its own cell
// answers 0; none otherwise.
util::Result<std::optional<TubeExit>> infantry_tube_exit_admission(TubeWorld& world, std::uint64_t object);

// `step` leptons from `from` toward `to` along their facing, and the height
// z + step / N x per_cell truncated (N 256 for an even direction, 256 x
// root 2 for an odd one), in 53-bit x87 steps.
TubeAdvance advance_amount(const std::array<std::int32_t, 2>& from, std::int32_t z,
                           const std::array<std::int32_t, 2>& to, std::int32_t step, std::int32_t direction,
                           std::int32_t per_cell);
// The height of the first tube target; gives the object an exact height
// when it has none.
util::Result<std::int32_t> tube_first_z(TubeWorld& world, std::uint64_t object, const map::tube_facts::TubeFact& tube,
                                        bool hover);
// 4 for infantry; else 2 when the object's cell lists a ground occupant, 3
// otherwise.
std::int32_t tube_end(const TubeWorld& world, std::uint64_t object);
// One frame inside a tube: 0 not in a tube, 1 moved inside (or the tube is
// gone), else tube_end's answer.
std::int32_t tick_active_tube_object(TubeWorld& world, std::uint64_t object);
// Snaps the body facing to the exit direction of the tube under the object
// (direction x 8192 - 32768).
void update_unit_final_facing(TubeWorld& world, std::uint64_t object);

}  // namespace sim::movement::tube_movement
