#pragma once

// The common tail of every mover's arrival in a new cell: tiberium damage,
// sensors and threat, the foot neighbour cell, the range stop, the cell's
// trigger events and line crossings, zone entry, bridge falls, leaving the
// map, deselection under shroud, cloaking, the object's own tag, playfield
// membership and open-ground discovery.
//
// The entity store, the terrain grid's cell flags, the playfield and the
// zone grid's presence are read from the world; the subsystems not held by
// the world are reached through FootCellServices. After every service that
// may queue call follow-ups the world's pending follow-ups are applied, so a
// later step sees the effects of an earlier one.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/game_entity/motion/ground_pose.h"
#include "sim/intern/intern.h"
#include "sim/movement/per_cell.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace sim::roles {
class CratesAndOverlays;
class DisplayLayers;
class MovementExtensionModules;
class FollowUps;
class MovementHouses;
class MovementMissions;
class SightAndDiscovery;
class TiberiumAndIce;
class MovementTriggers;
class WeaponsAndDamage;
}  // namespace sim::roles

namespace sim::world {
class Simulation;
}

namespace sim::world::foot_cell_process {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using movement::ground_pose::WorldCoord;
using movement::per_cell::Cell;

// Trigger events raised here.
inline constexpr std::int32_t kEventEnteredBy = 1;
inline constexpr std::int32_t kEventZoneEntryBy = 24;
inline constexpr std::int32_t kEventCrossesHorizontalLine = 25;
inline constexpr std::int32_t kEventCrossesVerticalLine = 26;
inline constexpr std::int32_t kEventComesNearWaypoint = 34;
inline constexpr std::int32_t kEventSpyAsHouse = 53;
inline constexpr std::int32_t kEventSpyAsInfantry = 54;
inline constexpr std::int32_t kEventEnteredOrOverflownBy = 59;

// Cell raw flags read here.
inline constexpr std::uint32_t kBridgeDeckBit = 0x100;
inline constexpr std::uint32_t kSecondBridgeBit = 0x400;
inline constexpr std::uint32_t kHorizontalLineBit = 0x100000;
inline constexpr std::uint32_t kVerticalLineBit = 0x200000;

// The veterancy weapon ability that keeps an object out of tiberium damage.
inline constexpr std::int32_t kTiberiumProofAbility = 7;
// The reason of the teardown follow-up of an object that left the map.
inline constexpr std::int32_t kOffMapTeardownReason = 10;

// Missions the infantry refusal reads and writes.
inline constexpr std::int32_t kMissionNone = -1;
inline constexpr std::int32_t kMissionRetreat = 4;
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionSelling = 19;
inline constexpr std::int32_t kMissionParadropApproach = 26;
inline constexpr std::int32_t kMissionParadropOverfly = 27;
inline constexpr std::int32_t kMissionDeliberate = 28;
inline constexpr std::int32_t kMissionSpyplaneApproach = 30;
inline constexpr std::int32_t kMissionSpyplaneOverfly = 31;

// The record a tag event is dispatched with.
struct TagEventRecord {
  bool source_present = true;
  std::uint64_t object = 0;
  Cell cell;
  std::uint8_t zero = 0;
  std::int32_t event = 0;
  // -1: no house.
  std::int32_t house = -1;
  friend bool operator==(const TagEventRecord&, const TagEventRecord&) = default;
};

// The Onyx damage of the tiberium under an object.
struct TiberiumDamage {
  std::int32_t amount = 0;
  // None: the rules hold no record of the named warhead.
  std::optional<intern::InternedId> warhead;
};

// One trigger of the world's zone-entry watch list: its tag and its cell.
struct ZoneWatch {
  std::uint32_t tag = 0;
  Cell cell;
};

// What the foot per-cell process reaches beyond the world's own stores: the
// roles of their owners (sim/roles/, each with its contract), and the few
// answers that are the world's own. Calls run on the simulation thread;
// each takes an object id the caller has just found stored unless said
// otherwise. Calls marked "queues follow-ups" may leave call follow-ups,
// which the caller applies next.
class FootCellServices {
 public:
  virtual ~FootCellServices() = default;

  // The roles: tiberium damage and visceroids; weapon abilities, direct
  // damage and drops as bombs; sensors, threat, cloaking and shroud; the
  // overlay grid; triggers and tags; extension modules' line events;
  // leaving the map and the in-place scatter; the teardown follow-up; the
  // local player's selection; the playfield membership.
  virtual roles::TiberiumAndIce& tiberium_and_ice() = 0;
  virtual roles::WeaponsAndDamage& weapons_and_damage() = 0;
  virtual roles::SightAndDiscovery& sight_and_discovery() = 0;
  virtual roles::CratesAndOverlays& crates_and_overlays() = 0;
  virtual roles::MovementTriggers& triggers() = 0;
  virtual roles::MovementExtensionModules& extension_modules() = 0;
  virtual roles::MovementMissions& missions() = 0;
  virtual roles::FollowUps& follow_ups() = 0;
  virtual roles::MovementHouses& houses() = 0;
  virtual roles::DisplayLayers& display_layers() = 0;

  // The foot neighbour cell.
  // The object's neighbour cell, when it has one.
  virtual std::optional<Cell> foot_neighbor_position(const Simulation& world, std::uint64_t id) const = 0;
  // The neighbour cell stored in the object's record; (0, 0) for none.
  virtual Cell stored_foot_neighbor(const Simulation& world, std::uint64_t id) const = 0;
  virtual void store_foot_neighbor(Simulation& world, std::uint64_t id, Cell cell) = 0;
  // Counts (1) or uncounts (0) the cell as a neighbour source.
  virtual void adjust_foot_neighbor_source(Simulation& world, Cell cell, std::uint8_t add) = 0;

  // The cell-entry neighbours of the movement subsystem's arrival rules
  // (range stop, leaving the map, discovery, crushing); its append_ calls
  // queue follow-ups.
  virtual movement::per_cell::CellEntryHost& cell_entry(Simulation& world) = 0;

  // The infantryman's type is an Agent.
  virtual bool is_agent(const Simulation& world, std::uint64_t id) const = 0;
  // The map's local size (width, height), when it is set.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation& world) const = 0;
  // Whether the object should stand on a bridge at the coordinate.
  virtual bool navigation_should_be_on_bridge(const Simulation& world, std::uint64_t id,
                                              const WorldCoord& coordinate) const = 0;
  // Whether the zone grid connects the two cells for the movement class of
  // the object's type; none when the type does not resolve. Asked only
  // when the world holds a zone grid.
  virtual std::optional<bool> zone_connected(const Simulation& world, std::uint64_t id, Cell from, bool from_bridge,
                                             Cell to, bool to_bridge) const = 0;

  // The infantry refusal's null destination (queues follow-ups).
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The object's cell from its lepton coordinates.
Cell lepton_cell(const game_entity::GameEntity& object);

// The object's coordinate: its lepton place and its world height.
WorldCoord object_coordinate(const Simulation& world, const game_entity::GameEntity& object);

// The foot per-cell process. With `arrived` false, or for an absent
// object, nothing happens. An error of a step ends the process and travels
// up unchanged.
StepResult<> foot_per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived,
                                   FootCellServices& services);

// The refusal of an infantryman's cell entry: a null destination, Guard
// queued unless its missions keep it (below), then the in-place scatter,
// whose flag it answers; false for an absent infantryman. A scatter error
// comes back with the infantryman's id, the session's tick and the frame.
StepResult<bool> infantry_per_cell_enter_refused(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                 FootCellServices& services);

// Whether a refused infantryman keeps its missions: an aircraft-kind
// mission leaf without an airstrike record in an air mission, or Selling,
// Deliberate, or Guard with nothing or Guard queued.
bool refusal_keeps_missions(const game_entity::GameEntity& object);

// Deselects the object when it stands under the local player's shroud and
// its owner is no human player; a shroud query error keeps the selection.
void deselect_over_player_shroud(Simulation& world, std::uint64_t id, FootCellServices& services);

}  // namespace sim::world::foot_cell_process
