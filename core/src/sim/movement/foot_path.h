#pragma once

// The foot search entry: what the A* search and path finishing ask an
// infantry or ground unit about its steps, threats, code-2 chains and
// bridge markers; the code-2 chain that tells whether a cell held by moving
// objects is jammed; and the threat coefficient of a foot search.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "map/cell_grid.h"
#include "map/entities.h"
#include "map/resolved_terrain/grid.h"
#include "rules/mission_data.h"
#include "sim/components/components.h"
#include "sim/entity_store/slot.h"
#include "sim/movement/path_markers.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/direct_search_entry.h"
#include "sim/pathfinding/path_entry.h"
#include "sim/pathfinding/reachability_precheck.h"
#include "sim/pathfinding/zone_grid.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace sim::movement::path_batch {
struct PathBatch;
class PathBatchHost;
}  // namespace sim::movement::path_batch
namespace sim::movement::path_finishing {
struct SearchContext;
}
namespace sim::movement::movement_tick {
struct FootPathRequest;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::foot_path {

using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using pathfinding::core::SearchStep;
using pathfinding::zone_search::PathSearchFailure;
using util::native_x87::NativeF64Bits;

// A chain follows at most this many objects before it counts as jammed.
inline constexpr std::size_t kMostChainMembers = 10;
// The layer value that ends a chain: the next cell is off the map.
inline constexpr std::uint8_t kChainOffMap = 255;

// The answer of a code-2 chain. Bit (id mod 62) of the mask is set for every
// object met on the chain.
struct Code2Chain {
  bool jams = false;
  bool memoizable = true;  // the answer does not depend on who asked
  std::uint64_t ids = 0;
  friend bool operator==(const Code2Chain&, const Code2Chain&) = default;
};

// One object met on a chain, as the world sees it at the search's frame.
struct ChainMember {
  bool foot = false;  // a Unit or an Infantry
  NativeF64Bits foot_speed;
  std::uint8_t facing = 0;  // body facing at this frame, quantized to 8 directions
  // The first pending direction of its path queue, none when nothing is
  // pending.
  std::optional<std::uint8_t> first_pending;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  bool on_bridge = false;
};

// The objects and terrain objects the chain reads. Contract: read-only
// during a search; answers depend only on the world state.
class Code2ChainWorld {
 public:
  virtual ~Code2ChainWorld() = default;
  // The object named by a cell list entry (through its slot when known,
  // else by id); none when it is not live.
  virtual std::optional<ChainMember> member(std::uint64_t id, std::optional<entity_store::EntitySlot> slot) const = 0;
  // Whether the terrain-object store's per-cell index lists members for the
  // cell.
  virtual bool terrain_objects_at(std::uint16_t x, std::uint16_t y) const = 0;
};

struct Code2ChainQuery {
  const ResolvedTerrainGrid* terrain = nullptr;
  const occupancy::OccupancyGrid* occupancy = nullptr;
  const Code2ChainWorld* world = nullptr;
  // The requester, passed over in cell lists while its own marks are on the
  // map.
  std::optional<std::uint64_t> skip;
};

// Layer 0 the ground, 1 the bridge deck. Fails "the code-2 chain requires
// map cells" without map cells and "a cell list names a retired object"
// for an occupant that is not live.
util::Result<Code2Chain> astar_code2_chain(const Code2ChainQuery& query, std::uint16_t x, std::uint16_t y,
                                           std::uint8_t layer);

// What the threat coefficient reads of a requester. Contract: read-only.
class FootThreatWorld {
 public:
  virtual ~FootThreatWorld() = default;
  // Whether the requester's team avoids threats (false without a team).
  virtual bool member_avoids_threats(std::uint64_t id) const = 0;
  // The requester's threat avoidance coefficient; none when it is not live.
  virtual std::optional<NativeF64Bits> threat_avoidance_coefficient(std::uint64_t id) const = 0;
};

// 1.0 for a member of a team that avoids threats, else the requester's own
// coefficient. A requester that is not live is a broken invariant.
NativeF64Bits foot_path_threat_coefficient(const FootThreatWorld& world, std::uint64_t id);

// The switches of a receiver that the interior-step fast path reads.
struct EntryFactSwitches {
  bool facts = false;
  bool plain_first = false;
  bool plain_second = false;
  bool team_bit = false;
  std::uint8_t team_bit_number = 0;
};

// The requester's entry receiver of the object-entry rules. Contract:
// read-only during a search; the answers do not change within it.
class FootEntryReceiver {
 public:
  virtual ~FootEntryReceiver() = default;
  // The entry code of a step between two cells.
  virtual util::Result<std::uint8_t> classify_foot_entry_step(NativeCellIdentity from, NativeCellIdentity to,
                                                              const SearchStep& step) const = 0;
  // The full entry evaluation of an interior step.
  virtual util::Result<std::uint8_t> full_foot_entry(bool bridge_layer, std::uint32_t to_index,
                                                     const SearchStep& step) const = 0;
  virtual util::Result<std::int32_t> hierarchy_house_threat(std::int32_t zone, NativeF64Bits coefficient) const = 0;
  // The owner's threat value at a cell.
  virtual util::Result<std::int32_t> house_threat_at_cell(std::uint16_t x, std::uint16_t y) const = 0;
  virtual EntryFactSwitches fact_switches() const = 0;
};

// The per-pass cell-entry facts. Contract: plain answers do not change
// during a pass; a memoized chain answer equals what the chain computes.
class SearchEntryFacts {
 public:
  virtual ~SearchEntryFacts() = default;
  virtual std::uint32_t plain(std::uint32_t index) const = 0;
  // The chain answer of a cell and layer, memoized; `compute` runs on a
  // miss.
  virtual util::Result<Code2Chain> code2_chain(std::uint32_t index, std::uint8_t layer,
                                               const std::function<util::Result<Code2Chain>()>& compute) const = 0;
};

// The watched cell of a search run while the requester's marks are on the
// map.
struct WatchedCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::optional<std::uint32_t> regular_index;
};

struct FootSearchEntrySettings {
  std::uint64_t requester = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  std::uint16_t facing = 0;
  bool on_bridge = false;
  std::optional<pathfinding::core::TrainPose> train_pose;
  bool passive_unit = false;
  bool marks_in_place = false;
  NativeF64Bits threat_coefficient;
  std::function<bool()> keep_searching;  // none: the search never stops early
  // Builds the bridge markers on first demand; none builds an empty set.
  std::function<path_markers::BridgeMarkerSearch()> build_markers;
};

// The mover behind one foot search; lives for that search only.
class FootSearchEntry final : public pathfinding::core::SearchFootEntry,
                              public pathfinding::core::DirectSearchEntry,
                              public pathfinding::path_entry::ZonedSearchThreat {
 public:
  // The receiver, or the error that kept one from being built: every
  // callback that needs it answers that error.
  FootSearchEntry(util::Result<const FootEntryReceiver*> receiver, const ResolvedTerrainGrid* terrain,
                  const SearchEntryFacts* facts, Code2ChainQuery chains, FootSearchEntrySettings settings);

  std::expected<std::vector<pathfinding::core::LayeredPathStep>, PathSearchFailure> search_along_route(
      const pathfinding::core::PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer,
      std::int16_t goal_x, std::int16_t goal_y, const pathfinding::core::SearchRoute& route) const override;
  std::optional<pathfinding::core::TrainPose> train_pose() const override { return settings_.train_pose; }
  std::expected<std::uint8_t, PathSearchFailure> classify(const SearchStep& step) const override;
  std::expected<std::uint8_t, PathSearchFailure> classify_interior_step(std::uint32_t from_index,
                                                                        std::uint32_t to_index,
                                                                        const SearchStep& step) const override;
  std::expected<bool, PathSearchFailure> code2_chain_jams(std::uint16_t x, std::uint16_t y, bool layer) const override;
  std::expected<pathfinding::core::PreparedMarkers, PathSearchFailure> prepare_search_markers() const override;
  bool is_passive_unit() const override { return settings_.passive_unit; }
  bool keeps_searching() const override { return !settings_.keep_searching || settings_.keep_searching(); }

  std::expected<NativeF64Bits, PathSearchFailure> finishing_threat_coefficient() const override {
    return settings_.threat_coefficient;
  }
  util::Result<std::int32_t> hierarchy_house_threat(std::int32_t zone, NativeF64Bits coefficient) const override;
  std::expected<std::int32_t, PathSearchFailure> finishing_house_threat(std::uint16_t x, std::uint16_t y) const;

  const path_markers::BridgeMarkerSearch* prepared_search_markers() const { return markers_.prepared(); }
  // Whether a classified step ended on the watched cell.
  bool watched_cell_reached() const { return watched_reached_; }
  std::uint64_t requester() const { return settings_.requester; }

 private:
  NativeCellIdentity identity(std::uint16_t x, std::uint16_t y) const;

  util::Result<const FootEntryReceiver*> receiver_;
  const ResolvedTerrainGrid* terrain_ = nullptr;
  const SearchEntryFacts* facts_ = nullptr;
  Code2ChainQuery chains_;
  FootSearchEntrySettings settings_;
  std::optional<WatchedCell> watched_;
  // Per search, on the search's own thread.
  mutable bool watched_reached_ = false;
  mutable std::optional<std::pair<std::pair<std::uint16_t, std::uint16_t>, NativeCellIdentity>> last_cell_;
  mutable path_markers::DeferredBridgeMarkerSearch markers_;
};

// --- The zone-cost estimate ------------------------------------------------

// The cost meaning that no zone route exists.
inline constexpr std::int32_t kNoZoneRoute = 0x7FFFFFFF;
// Stands for the requester type's own movement zone.
inline constexpr std::uint8_t kOwnMovementZone = 254;

struct ZoneCostRequester {
  // None when the requester's type cannot be resolved.
  std::optional<rules::locomotor_type::MovementZone> type_zone;
  bool team_avoids_threats = false;
  NativeF64Bits threat_avoidance_coefficient;
};

// What the estimate reads of the requester and its house. Contract:
// read-only; may run on several workers at once.
class ZoneCostWorld {
 public:
  virtual ~ZoneCostWorld() = default;
  // None when the requester is not live.
  virtual std::optional<ZoneCostRequester> requester(std::uint64_t id) const = 0;
  // The owner house's retained threat at a cell index; fails "EstimateZoneCost
  // threat requires a live House" without a house and "native House threat
  // lookup outside retained grid at padded index {}" outside the grid.
  virtual util::Result<std::int32_t> retained_house_threat(std::uint64_t id, std::int32_t index) const = 0;
};

struct ZoneCostCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool on_bridge = false;
};

// The retail EstimateZoneCost: the cells of a zone route priced without a
// cell search, at least the Chebyshev distance; kNoZoneRoute without a
// route. A movement zone override of kOwnMovementZone takes the type's.
util::Result<std::int32_t> estimate_zone_cost_in(const ZoneCostWorld& world, std::uint64_t id,
                                                 const ResolvedTerrainGrid* terrain,
                                                 const pathfinding::zone_map::ZoneGrid* zones,
                                                 const std::optional<map::playfield::PlayfieldBounds>& bounds,
                                                 ZoneCostCell source, ZoneCostCell destination,
                                                 std::uint8_t zone_override,
                                                 pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo);

// --- Foot path requests ----------------------------------------------------

using Cell = std::pair<std::int16_t, std::int16_t>;

struct Goal {
  std::int32_t x = 0;  // leptons
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(Goal, Goal) = default;
};

// The cell of a lepton pair, 256 leptons a cell, truncating.
Cell coord_cell(std::int32_t x, std::int32_t y);

// The requester of a foot path as the request steps read it.
struct FootRequester {
  std::int32_t x = 0;  // leptons
  std::int32_t y = 0;
  std::int32_t z = 0;  // its exact height, else its level x 104
  bool team_member = false;
  std::optional<std::int32_t> team_script_action;
  bool is_train = false;
  // None when its type cannot be resolved.
  std::optional<rules::locomotor_type::MovementZone> type_zone;
};

// The general rules' redirect thresholds, in leptons.
struct RedirectThresholds {
  std::int32_t close_enough = 0;
  std::int32_t stray = 0;
  std::int32_t relaxed_stray = 0;
};

// The world the request steps read. Contract: read-only; answers depend
// only on the world state.
class FootPathHost {
 public:
  virtual ~FootPathHost() = default;
  // None when the requester is not live.
  virtual std::optional<FootRequester> requester(std::uint64_t id) const = 0;
  virtual RedirectThresholds thresholds() const = 0;
  // The reachability of a navigation cell (its own errors passed on).
  virtual util::Result<bool> can_reach_navigation_cell(std::uint64_t id, Cell goal,
                                                       rules::locomotor_type::MovementZone zone,
                                                       bool is_train) const = 0;
  // Whether map cells exist; the entry code of the requester for a cell.
  virtual bool has_map_cells() const = 0;
  virtual util::Result<std::uint8_t> foot_can_enter_with_facts(std::uint64_t id, Cell cell) const = 0;
  // The nearby-passable-cell search from the goal cell in the zone class
  // (its own errors passed on); none when nothing was found.
  virtual util::Result<std::optional<Cell>> nearby_passable_cell(
      std::uint64_t id, Cell goal, rules::locomotor_type::MovementZone zone_class) const = 0;
  virtual util::Result<std::int32_t> estimate_zone_cost(std::uint64_t id, Cell from, bool from_layer, Cell to,
                                                        bool to_layer) const = 0;
  // The raw flag word of a cell (the dummy's off the map).
  virtual std::uint32_t raw_cell_flags(Cell cell) const = 0;
  // Whether a building is among the cell's ground-layer occupants.
  virtual bool ground_building_at(Cell cell) const = 0;
};

// Team script actions that use the relaxed stray distance.
inline constexpr std::int32_t kRelaxedStrayActions[] = {53, 54};
inline constexpr std::uint8_t kRedirectNearbyCode = 6;
inline constexpr std::uint8_t kRedirectBuildingCode = 7;

struct TargetAnswer {
  bool reachable = false;
  std::uint8_t entry_code = 0;
  friend bool operator==(TargetAnswer, TargetAnswer) = default;
};

// The zone class of the nearby-cell search; none for a movement zone it
// does not know.
std::optional<rules::locomotor_type::MovementZone> nearby_cell_zone_class(rules::locomotor_type::MovementZone zone);

util::Result<bool> foot_path_zone_precheck(const FootPathHost& host, std::uint64_t id, Goal goal);
util::Result<TargetAnswer> find_path_target_answer(const FootPathHost& host, std::uint64_t id, Goal goal);
util::Result<std::optional<Cell>> find_path_nearby_cell(const FootPathHost& host, std::uint64_t id, Cell goal);
util::Result<std::optional<Cell>> find_path_redirect(const FootPathHost& host, std::uint64_t id, Goal goal,
                                                     std::uint8_t entry_code);

// What finishing a failed Find_Path and the deferral do to the world, on
// the simulation thread. Contract: follow-ups are applied by the world in
// the order queued, after the step returns.
class FootPathActions {
 public:
  virtual ~FootPathActions() = default;
  // The mission authority's consent that the destination may become the
  // cell (its refusal text); then the destination follow-up.
  virtual util::Result<> preflight_destination(std::uint64_t id, Cell cell) = 0;
  virtual void queue_destination_follow_up(std::uint64_t id, Cell cell) = 0;

  struct FailureFacts {
    Cell cell;
    bool on_bridge = false;
    bool team_member = false;
  };
  // None when the requester is not live.
  virtual std::optional<FailureFacts> failure_facts(std::uint64_t id) const = 0;
  // The hold flag of a Drive locomotor whose state is in its first variant
  // and whose second word is not 2; none for any other locomotor.
  virtual std::optional<bool> drive_hold(std::uint64_t id) const = 0;
  virtual void set_drive_hold(std::uint64_t id, bool hold) = 0;
  virtual void team_remove_member(std::uint64_t id) = 0;
  virtual void queue_failure_tail_follow_up(std::uint64_t id, bool team_member) = 0;

  virtual void assign_null_destination(std::uint64_t id) = 0;
  virtual util::Result<> preflight_target_clear(std::uint64_t id) = 0;
  virtual void queue_target_clear_follow_up(std::uint64_t id) = 0;
  // The owner counts as human: a human house, or a player-controlled one
  // under a rule policy that counts player control as human.
  virtual bool owner_counts_as_human(std::uint64_t id) const = 0;
  virtual void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) = 0;
  virtual bool game_mode_nonzero() const = 0;
  virtual std::optional<Cell> house_return_cell(std::uint64_t id) const = 0;
  virtual util::Result<> leave_destination(std::uint64_t id, Cell cell) = 0;
};

// The goal to search for: the goal itself, or the centre of a redirect cell
// once the authority agreed and the destination follow-up is queued.
util::Result<Goal> find_path_goal_for_answer(const FootPathHost& host, FootPathActions& actions, std::uint64_t id,
                                             Goal goal, std::uint8_t entry_code);
util::Result<> redirect_find_path_destination(FootPathActions& actions, std::uint64_t id, Cell cell);
util::Result<> finish_find_path_failure(const FootPathHost& host, FootPathActions& actions, std::uint64_t id,
                                        Goal goal);
util::Result<> find_path_failure_tail(FootPathActions& actions, std::uint64_t id, bool was_team_member);

// What the deferral reads and writes of the requester, on the simulation
// thread.
class FootDeferralWorld {
 public:
  virtual ~FootDeferralWorld() = default;
  virtual bool exists(std::uint64_t id) const = 0;
  // The Doing of an Infantry that carries the infantry mission leaf; none
  // for anything else.
  virtual std::optional<std::int8_t> infantry_doing(std::uint64_t id) const = 0;
  virtual void set_doing(std::uint64_t id, std::int8_t doing) = 0;
};

// Doings a deferred walker drops: Walk, Crawl and Swim.
inline constexpr std::int8_t kWalkingDoings[] = {3, 6, 17};
inline constexpr std::int8_t kNoDoing = -1;

// True when the request runs now, false when the path batch took it. The
// request flag picks NoQueue (set) or RetryRecursion (clear) and is cleared
// when an unclaimed ready answer of kind 2 is used.
util::Result<bool> foot_path_request_runs(path_batch::PathBatch* batch, const path_batch::PathBatchHost* host,
                                          FootDeferralWorld& world, std::uint64_t id, bool& request_flag);
// --- Reachability ----------------------------------------------------------

// The map views reachability reads; each may be missing.
struct ReachabilityViews {
  const ResolvedTerrainGrid* terrain = nullptr;
  const pathfinding::zone_map::ZoneGrid* zones = nullptr;
  std::optional<map::playfield::PlayfieldBounds> bounds;
  // The map's original Size (width, height).
  std::optional<std::pair<std::int32_t, std::int32_t>> original_map_size;
};

// What the outside-playfield allowance reads of the requester.
struct EdgeFacts {
  bool in_playfield = false;
  // Set by reinforcement, paradrop and aircraft unloading.
  bool arrival = false;
  std::optional<rules::mission_data::MissionType> mission;
  std::optional<rules::mission_data::MissionType> queued_mission;
};

// What the reachability questions read of movers. Contract: read-only;
// may run inside the parallel movement pass.
class FootReachWorld {
 public:
  virtual ~FootReachWorld() = default;
  // None when the requester is not live.
  virtual std::optional<FootRequester> requester(std::uint64_t id) const = 0;
  virtual std::optional<EdgeFacts> edge_facts(std::uint64_t id) const = 0;
  // Its team's answer whether this member moves outside the playfield
  // (false without a team).
  virtual bool member_team_is_moving_outside_playfield(std::uint64_t id) const = 0;
  // The mover's navigation coordinate, or why it has none.
  virtual util::Result<components::DriveCoord> navigation_coordinate(std::uint64_t id) const = 0;
  // Whether the mover at the coordinate belongs on the bridge layer.
  virtual util::Result<bool> navigation_should_be_on_bridge(std::uint64_t id,
                                                            const components::DriveCoord& coordinate) const = 0;
};

util::Result<bool> foot_allows_outside_playfield(const FootReachWorld& world, std::uint64_t id, bool waive_team_check);
util::Result<bool> actor_can_reach_navigation_cell(const FootReachWorld& world, const ReachabilityViews& views,
                                                   std::uint64_t id, Cell goal,
                                                   rules::locomotor_type::MovementZone zone, bool is_train);
util::Result<bool> foot_can_reach_navigation_cell(const FootReachWorld& world, const ReachabilityViews& views,
                                                  std::uint64_t id, Goal goal);

// A navigation target: a cell, or an object by id.
using NavigationTarget = std::variant<Cell, std::uint64_t>;

// The zone precheck on the centre of the target's cell; an object's cell is
// that of its navigation coordinate.
util::Result<bool> foot_is_in_same_zone_as(const FootPathHost& host, const FootReachWorld& world, std::uint64_t id,
                                           NavigationTarget target);

// --- The core search and Find_Path -----------------------------------------

// The requester as the core search reads it at the search's frame.
struct CoreSearchRequester {
  map::entities::EntityCategory category = map::entities::EntityCategory::Unit;
  bool type_resolved = false;
  bool is_train = false;
  // Its type has Passive.
  bool passive = false;
  // Its body facing at the frame, quantized to 8 directions.
  std::uint8_t body_facing = 0;
  // Its exact height / 104 when it has one, else its level.
  std::int32_t level = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  std::uint16_t facing = 0;
  bool on_bridge = false;
};

// What the core search reads beyond the store. Contract: read-only during
// the search; calls run on the thread that answers the request.
class FootCoreSearchWorld {
 public:
  virtual ~FootCoreSearchWorld() = default;
  // None when the requester is not live.
  virtual std::optional<CoreSearchRequester> core_requester(std::uint64_t id, std::int32_t frame) const = 0;
  // The requester's entry receiver; asked only for a live Unit or Infantry
  // with a resolved type on a map with cells.
  virtual const FootEntryReceiver& entry_receiver(std::uint64_t id) const = 0;
  // Builds the bridge markers from the live peers of its bridge-marker peer;
  // none without a peer.
  virtual std::function<path_markers::BridgeMarkerSearch()> bridge_markers(std::uint64_t id) const = 0;
  virtual const FootThreatWorld& threat_world() const = 0;
  virtual const FootReachWorld& reach_world() const = 0;
  // The navigation coordinate the search starts from; none without an
  // active locomotor.
  virtual std::optional<components::DriveCoord> search_start(const game_entity::GameEntity& mover) const = 0;
};

struct CoreSearchOptions {
  // Set by the path batch, whose searches run while the requester's own
  // marks are on the map.
  bool marks_in_place = false;
  std::function<bool()> keep_searching;
  const SearchEntryFacts* facts = nullptr;
  // The occupancy and chain world of the code-2 chains.
  Code2ChainQuery chains;
};

struct CoreSearchViews {
  const entity_store::EntityStore* store = nullptr;
  // The path grid, zones, terrain and bounds of the search.
  const path_finishing::SearchContext* context = nullptr;
};

using FootSearchResult = std::expected<std::vector<std::int32_t>, PathSearchFailure>;

// The request's search toward the goal with a foot search entry around the
// requester. A requester that is not live is a broken invariant.
FootSearchResult foot_core_search(const FootCoreSearchWorld& world, const movement_tick::FootPathRequest& request,
                                  Goal goal, std::int32_t frame, const CoreSearchOptions& options,
                                  const CoreSearchViews& views);

// What the stop of a driver reaches.
class FootStopWorld {
 public:
  virtual ~FootStopWorld() = default;
  // None when the requester is not live.
  virtual std::optional<map::entities::EntityCategory> category(std::uint64_t id) const = 0;
  virtual void infantry_stop_driver(std::uint64_t id) = 0;
  virtual void locomotor_stop_moving(std::uint64_t id) = 0;
};

util::Result<> foot_stop_driver(FootStopWorld& world, std::uint64_t id);

// The world's side of one Find_Path, on the simulation thread.
class FindPathWorld : public FootStopWorld {
 public:
  // The stop marker 255 at the path queue's cursor.
  virtual void put_stop_marker(std::uint64_t id) = 0;
  // Applies the queued follow-ups in order.
  virtual void apply_follow_ups() = 0;
  // The requester's occupation marks.
  virtual void lift_marks(std::uint64_t id) = 0;
  virtual void put_marks(std::uint64_t id) = 0;
  // The path batch's ready answer for the requester, claimed; none when it
  // has none.
  virtual std::optional<std::vector<std::int32_t>> take_ready_answer(std::uint64_t id) = 0;
  // The core search toward the goal with the requester's marks lifted.
  virtual FootSearchResult core_search(std::uint64_t id, Goal goal) = 0;
  virtual void install_path(std::uint64_t id, const std::vector<std::int32_t>& directions) = 0;
  // A unit's followers get their paths.
  virtual void follower_paths(std::uint64_t id) = 0;
  // Starts the path movement timer with the path delay.
  virtual void start_path_timer(std::uint64_t id) = 0;
};

enum class FindPathOutcome : std::uint8_t { Unreachable, Found, Refused };

// One Find_Path for a foot requester: the target answer, the goal for it,
// the search (or a ready answer) and the path's installation, or the
// failure finishing. A refusal is an outcome, not an error.
util::Result<FindPathOutcome> foot_find_path(const FootPathHost& host, FootPathActions& actions, FindPathWorld& world,
                                             std::uint64_t id, Goal goal);
}  // namespace sim::movement::foot_path
