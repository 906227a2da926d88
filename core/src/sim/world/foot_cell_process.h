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

#include "sim/intern.h"
#include "sim/movement/ground_pose.h"
#include "sim/movement/per_cell.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"
#include "util/native_x87.h"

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

// The subsystems the foot per-cell process reaches beyond the world's own
// stores. Calls run on the simulation thread; each takes an object id the
// caller has just found stored unless said otherwise. Calls marked "queues
// follow-ups" may leave call follow-ups, which the caller applies next.
class FootCellServices {
 public:
  virtual ~FootCellServices() = default;

  // The rules are read the Onyx way.

  // Tiberium damage.
  virtual bool onyx_tiberium_damage_on(const FrameInputs& inputs) const = 0;
  virtual bool at_tiberium_height(const Simulation& world, std::uint64_t id) const = 0;
  // Whether the type's Onyx tiberium rules make it tiberium-proof, asked
  // with the flag; none when the type does not resolve.
  virtual std::optional<bool> tiberium_proof(const Simulation& world, std::uint64_t id, bool not_infantry) const = 0;
  virtual bool has_weapon_ability(const Simulation& world, std::uint64_t id, std::int32_t ability,
                                  std::int32_t rank) const = 0;
  // The damage of the tiberium under the object for its power; none where
  // no tiberium lies.
  virtual std::optional<TiberiumDamage> tiberium_damage_under(const Simulation& world, const FrameInputs& inputs,
                                                              std::uint64_t id) const = 0;
  // The type's transmogrify chance, the general rules' value by default.
  virtual util::native_x87::NativeF64Bits transmogrify_chance(const Simulation& world, const FrameInputs& inputs,
                                                              std::uint64_t id) const = 0;
  // Commits one direct damage receiver for the object with the amount and
  // warhead at the coordinate, everything else zero; queues follow-ups.
  virtual StepResult<> commit_direct_damage(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            std::int32_t amount, intern::InternedId warhead,
                                            const WorldCoord& coordinate) = 0;
  // The visceroid type the rules name, if any.
  virtual std::optional<std::string> visceroid_type(const FrameInputs& inputs) const = 0;
  // May spawn a visceroid where a victim died; queues follow-ups.
  virtual StepResult<> spawn_visceroid(Simulation& world, FrameInputs& inputs, const WorldCoord& coordinate,
                                       const std::string& type, util::native_x87::NativeF64Bits chance) = 0;

  // Sensors, threat and the foot neighbour cell.
  // Queues follow-ups.
  virtual void refresh_sensor(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void update_spatial_threat(Simulation& world, std::uint64_t id) = 0;
  // The object's neighbour cell, when it has one.
  virtual std::optional<Cell> foot_neighbor_position(const Simulation& world, std::uint64_t id) const = 0;
  // The neighbour cell stored in the object's record; (0, 0) for none.
  virtual Cell stored_foot_neighbor(const Simulation& world, std::uint64_t id) const = 0;
  virtual void store_foot_neighbor(Simulation& world, std::uint64_t id, Cell cell) = 0;
  virtual bool has_overlay_grid(const Simulation& world) const = 0;
  // Counts (1) or uncounts (0) the cell as a neighbour source.
  virtual void adjust_foot_neighbor_source(Simulation& world, Cell cell, std::uint8_t add) = 0;
  // Uncloaks a cloaked object next to a sensor; queues follow-ups.
  virtual void uncloak_next_to_sensor(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The cell-entry neighbours of the movement subsystem's arrival rules
  // (range stop, leaving the map, discovery, crushing); its append_ calls
  // queue follow-ups.
  virtual movement::per_cell::CellEntryHost& cell_entry(Simulation& world) = 0;

  // Triggers. A tag is a live trigger instance.
  // The tag of the cell, if any.
  virtual std::optional<std::uint32_t> cell_tag(const Simulation& world, Cell cell) const = 0;
  // Whether the tag's trigger has the event.
  virtual bool tag_has_event(const Simulation& world, std::uint32_t tag, std::int32_t event) const = 0;
  // The infantryman's type is an Agent.
  virtual bool is_agent(const Simulation& world, std::uint64_t id) const = 0;
  // Springs the tag's triggers for the event and collects their effects
  // until append_collected_trigger_effects.
  virtual void dispatch_live_tag_event(Simulation& world, FrameInputs& inputs, std::uint32_t tag,
                                       const TagEventRecord& record) = 0;
  // Appends the effects collected since the last call to the world's
  // pending trigger effects, in order.
  virtual void append_collected_trigger_effects(Simulation& world) = 0;
  // The map's local size (width, height), when it is set.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation& world) const = 0;
  // The world's zone-entry watch list, in list order.
  virtual std::vector<ZoneWatch> zone_entry_watch(const Simulation& world) const = 0;
  // Whether the object should stand on a bridge at the coordinate.
  virtual bool navigation_should_be_on_bridge(const Simulation& world, std::uint64_t id,
                                              const WorldCoord& coordinate) const = 0;
  // Whether the zone grid connects the two cells for the movement class of
  // the object's type; none when the type does not resolve. Asked only
  // when the world holds a zone grid.
  virtual std::optional<bool> zone_connected(const Simulation& world, std::uint64_t id, Cell from, bool from_bridge,
                                             Cell to, bool to_bridge) const = 0;

  // Extension modules: whether one listens for event 25 or 26, and raising
  // their line events for the object at the cell (queues follow-ups).
  virtual bool modules_listen_line_events(const Simulation& world) const = 0;
  virtual void raise_module_line_events(Simulation& world, FrameInputs& inputs, std::uint64_t id, Cell cell) = 0;

  // Drops the object as a bomb; queues follow-ups.
  virtual void drop_as_bomb(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Leaving the map.
  virtual bool aircraft_may_leave_map(const Simulation& world, std::uint64_t id) const = 0;
  // Queues follow-ups.
  virtual void hunter_seeker_parting_strike(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Queues the teardown follow-up of the object with the reason.
  virtual void queue_teardown(Simulation& world, std::uint64_t id, std::int32_t reason) = 0;

  // Selection under shroud: the local player's house, if any; whether the
  // object is selected; whether a house is a human player; whether the
  // coordinate is shrouded for the house; removing the object from the
  // selection.
  virtual std::optional<intern::InternedId> local_player_house(const Simulation& world) const = 0;
  virtual bool is_selected(const Simulation& world, std::uint64_t id) const = 0;
  virtual bool house_is_human_player(const Simulation& world, intern::InternedId house) const = 0;
  virtual std::expected<bool, util::Error> coordinate_is_shrouded(const Simulation& world, intern::InternedId house,
                                                                  const WorldCoord& coordinate) const = 0;
  virtual void deselect(Simulation& world, std::uint64_t id) = 0;

  // Releases a temporal hold when the object is being warped; queues
  // follow-ups.
  virtual void temporal_release_if_warping(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Re-evaluates stock cloaking next to sensors; queues follow-ups.
  virtual void reevaluate_stock_cloak(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Raises the event on the object's own tag with the source and the cell;
  // queues follow-ups.
  virtual void dispatch_object_tag_input(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t event,
                                         std::optional<std::uint64_t> source, Cell cell) = 0;
  virtual void promote_playfield_membership(Simulation& world, std::uint64_t id) = 0;

  // The infantry refusal: a null destination (queues follow-ups), and the
  // in-place scatter with both flags set (queues follow-ups), which answers
  // its flag or an error.
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual std::expected<bool, util::Error> infantry_scatter_null(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t id) = 0;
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
