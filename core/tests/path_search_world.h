/*
 * Builds a simulation holding terrain, zones and bounds, and supplies the services a path search
 * asks for. world_on makes the world and add_walker puts moving walkers into it. Services is then
 * constructed over that world and plays every role itself by returning the same object. Questions
 * about entry go to the world's terrain through wall, questions about a walker go to the entity
 * store, and much of the rest has fixed answers. Reported events go into a text log that tests can
 * query.
 */
#pragma once

// A small world of walkers on a generated map for the path search tests and
// benchmark: the terrain, zones and path grid are real; the services of
// subsystems the world does not hold yet answer from the map (a cell whose
// ground walk is blocked refuses entry).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/foot_path.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/foot_path_search.h"
#include "sim/world_movers/path_searches.h"
#include "util/panic.h"
#include "walk_test_support.h"

namespace path_search_world {

namespace foot_path = sim::movement::foot_path;
using foot_path::Cell;
using map::entities::EntityCategory;
using rules::locomotor_type::MovementZone;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::world::Simulation;
using util::native_x87::NativeF64Bits;

// A cell is 256 units wide, so the centre lies 128 units in: cell 6 gives 1664.
inline std::int32_t centre(std::int32_t cell) { return cell * 256 + 128; }

// Rules with a single infantry type, enough for walkers made by add_walker to have a type to refer
// to.
inline rules::ruleset::RuleSet walker_rules() {
  rules::ruleset::RuleSet rules;
  rules::object_type::ObjectType walker;
  walker.id = "Strider";
  walker.category = rules::object_type::ObjectCategory::Infantry;
  rules.objects.push_back(walker);
  // The handle table is keyed in upper case although the type's id is in mixed case. Handle 0
  // matches the type's index in objects.
  rules.type_handles.insert_or_assign("STRIDER", rules.issue<rules::ruleset::TypeHandle>(0));
  rules.general.blockage_path_delay = 45;
  return rules;
}

// Every call of a role that changes something is written to `log`.
class Services final : public sim::world::foot_path_search::FootPathSearchServices,
                       public foot_path::FootPathHost,
                       public foot_path::FootPathActions,
                       public foot_path::FootStopWorld,
                       public sim::movement::foot_mark::FootMarkHost,
                       public sim::movement::foot_coordinate::NavCoordinateHost,
                       public foot_path::FootCoreSearchWorld,
                       public foot_path::FootThreatWorld,
                       public foot_path::FootReachWorld,
                       public foot_path::FootEntryReceiver {
 public:
  // The world needs its terrain installed first, since the grid is read through a dereference
  // here. The path grid is a snapshot, while wall reads the terrain afresh on each call, so after
  // a terrain change the two can differ until path is rebuilt.
  explicit Services(const Simulation& world)
      : world(world),
        path(sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(*world.resolved_terrain_grid(),
                                                                                  nullptr)) {}

  // Null for an unknown id. The methods below turn that into an empty optional or an error.
  const GameEntity* mover(std::uint64_t id) const { return world.substrate.store.get(id); }
  // Height is left at 0, as the answers in this class treat walkers as standing on the ground.
  DriveCoord at(const GameEntity& e) const {
    const auto xy = sim::movement::ground_pose::position_world_xy(e.position);
    return DriveCoord{xy.x, xy.y, 0};
  }

  // PathSearchesServices.
  const sim::pathfinding::core::PathGrid* path_grid() const override { return grid_present ? &path : nullptr; }
  bool has_overlay_grid() const override { return true; }
  bool refresh_blocker_plane() override {
    // Counts the calls so that a test can see how often a search refreshed the plane. No plane is
    // touched.
    ++refreshes;
    return true;
  }
  // No chain of blocking walkers is offered to the search.
  const foot_path::Code2ChainWorld* chain_world() const override { return nullptr; }
  const foot_path::FootPathHost& foot_path_host() const override { return *this; }
  const foot_path::FootCoreSearchWorld& core_search_world() const override { return *this; }
  // Default facts for a known walker and an empty answer for an unknown one, so the id is still
  // checked.
  std::optional<sim::world::path_searches::OwnedKeyFacts> owned_key_facts(std::uint64_t id) const override {
    if (mover(id) == nullptr) return std::nullopt;
    return sim::world::path_searches::OwnedKeyFacts{};
  }

  // FootPathSearchServices.
  foot_path::FootPathActions& foot_path_actions() override { return *this; }
  foot_path::FootStopWorld& stop_world() override { return *this; }
  sim::movement::foot_mark::FootMarkHost& mark_host() override { return *this; }
  sim::movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override { return *this; }
  void clear_path_head(std::uint64_t id) override { note("clear head", id); }
  std::optional<std::optional<std::vector<std::int32_t>>> path_found(std::uint64_t id,
                                                                     const foot_path::FootSearchResult&) override {
    // The event is logged before the answer that the test chose in module_answer is returned.
    note("path found", id);
    return module_answer;
  }
  std::expected<void, util::Error> queue_mission_deferred(std::uint64_t id, std::int32_t mission) override {
    // The mission number is part of the text: mission 5 for walker 12 is logged as "mission 5 12".
    note("mission " + std::to_string(mission), id);
    return {};
  }

  // FootPathActions.
  util::Result<> preflight_destination(std::uint64_t, Cell) override { return {}; }
  void queue_destination_follow_up(std::uint64_t id, Cell cell) override {
    // Walker 7 sent to cell (3, 4) is logged as "destination 3,4 7".
    note("destination " + std::to_string(cell.first) + "," + std::to_string(cell.second), id);
  }
  std::optional<FailureFacts> failure_facts(std::uint64_t id) const override {
    const GameEntity* e = mover(id);
    if (e == nullptr) return std::nullopt;
    // The failure is reported at the cell the walker occupies now, worked out from its world
    // position.
    const DriveCoord c = at(*e);
    return FailureFacts{foot_path::coord_cell(c.x, c.y), false, false};
  }
  std::optional<bool> drive_hold(std::uint64_t) const override { return false; }
  // Only logged: drive_hold goes on answering false, so a hold set here does not change later
  // answers.
  void set_drive_hold(std::uint64_t id, bool) override { note("hold", id); }
  void team_remove_member(std::uint64_t id) override { note("leave team", id); }
  void queue_failure_tail_follow_up(std::uint64_t id, bool) override { note("failure tail", id); }
  void assign_null_destination(std::uint64_t id) override { note("null destination", id); }
  util::Result<> preflight_target_clear(std::uint64_t) override { return {}; }
  void queue_target_clear_follow_up(std::uint64_t) override {}
  bool owner_counts_as_human(std::uint64_t) const override { return true; }
  void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType) override { note("guard", id); }
  bool game_mode_nonzero() const override { return false; }
  std::optional<Cell> house_return_cell(std::uint64_t) const override { return std::nullopt; }
  util::Result<> leave_destination(std::uint64_t, Cell) override { return {}; }

  // FootStopWorld.
  std::optional<EntityCategory> category(std::uint64_t id) const override {
    const GameEntity* e = mover(id);
    if (e == nullptr) return std::nullopt;
    return e->category;
  }
  void infantry_stop_driver(std::uint64_t id) override { note("stop driver", id); }
  void locomotor_stop_moving(std::uint64_t id) override { note("stop moving", id); }

  // FootMarkHost and NavCoordinateHost.
  bool on_ground_display_layer(const GameEntity&) const override { return true; }
  void discover_at_cell(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void foot_mark_raw(std::uint64_t, bool) override {}
  void recalc_track_cell(std::uint64_t) override {}
  void release_locomotor_occupation(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t) override {}
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return std::nullopt; }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity&, std::optional<std::uint64_t>) override {
    // The world holds no buildings, so a request for a structure's coordinate is an error and not
    // a made-up point.
    return std::unexpected(util::Error("no structure"));
  }

  void note(const std::string& what, std::uint64_t id) { log.push_back(what + " " + std::to_string(id)); }
  // Compares whole entries, so the text must be complete, numbers included: "mission" alone does
  // not match an entry "mission 5 12".
  bool logged(const std::string& what, std::uint64_t id) const {
    return std::find(log.begin(), log.end(), what + " " + std::to_string(id)) != log.end();
  }

  // FootPathHost and FootReachWorld.
  std::optional<foot_path::FootRequester> requester(std::uint64_t id) const override {
    const GameEntity* e = mover(id);
    if (e == nullptr) return std::nullopt;
    const DriveCoord c = at(*e);
    // Position comes from the entity and the rest is fixed: height 0 and the Normal movement zone.
    return foot_path::FootRequester{c.x, c.y, 0, false, std::nullopt, false, MovementZone::Normal};
  }
  foot_path::RedirectThresholds thresholds() const override { return {256, 512, 900}; }
  // Each goal is reported as reachable, so one behind a wall is not turned away at this point and
  // the search itself has to deal with it.
  util::Result<bool> can_reach_navigation_cell(std::uint64_t, Cell, MovementZone, bool) const override { return true; }
  bool has_map_cells() const override { return true; }
  util::Result<std::uint8_t> foot_can_enter_with_facts(std::uint64_t, Cell cell) const override {
    // Uses the same two codes as entry_code, 7 for a wall and 0 for a free cell, so a check before
    // the search and a step inside it agree.
    return wall(cell.first, cell.second) ? std::uint8_t{7} : std::uint8_t{0};
  }
  util::Result<std::optional<Cell>> nearby_passable_cell(std::uint64_t, Cell, MovementZone) const override {
    // A successful call that found no cell, which is different from an error. The search gets no
    // substitute for a blocked goal.
    return std::optional<Cell>{};
  }
  // A constant cost makes all zones look equally far, so this estimate cannot favour one goal over
  // another.
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t, Cell, bool, Cell, bool) const override { return 1; }
  std::uint32_t raw_cell_flags(Cell) const override { return 0; }
  bool ground_building_at(Cell) const override { return false; }
  std::optional<foot_path::EdgeFacts> edge_facts(std::uint64_t id) const override {
    if (mover(id) == nullptr) return std::nullopt;
    return foot_path::EdgeFacts{true, false, std::nullopt, std::nullopt};
  }
  bool member_team_is_moving_outside_playfield(std::uint64_t) const override { return false; }
  util::Result<DriveCoord> navigation_coordinate(std::uint64_t id) const override {
    const GameEntity* e = mover(id);
    // This role reports an unknown walker as an error, where the others answer with an empty
    // optional.
    if (e == nullptr) return util::fail("no navigation coordinate");
    return at(*e);
  }
  util::Result<bool> navigation_should_be_on_bridge(std::uint64_t, const DriveCoord&) const override { return false; }

  // FootCoreSearchWorld.
  std::optional<foot_path::CoreSearchRequester> core_requester(std::uint64_t id, std::int32_t) const override {
    const GameEntity* e = mover(id);
    if (e == nullptr) return std::nullopt;
    foot_path::CoreSearchRequester r;
    r.category = e->category;
    r.type_resolved = true;
    const DriveCoord c = at(*e);
    // Dividing by 256 turns world units into a cell, so a walker at a centre of 1664 is in cell 6.
    r.cell_x = static_cast<std::int16_t>(c.x / 256);
    r.cell_y = static_cast<std::int16_t>(c.y / 256);
    return r;
  }
  const foot_path::FootEntryReceiver& entry_receiver(std::uint64_t) const override { return *this; }
  std::function<sim::movement::path_markers::BridgeMarkerSearch()> bridge_markers(std::uint64_t) const override {
    // An empty function means that no marker search is on offer. Calling it would throw, so the
    // receiver has to test it first.
    return {};
  }
  const foot_path::FootThreatWorld& threat_world() const override { return *this; }
  const foot_path::FootReachWorld& reach_world() const override { return *this; }
  std::optional<DriveCoord> search_start(const GameEntity& e) const override {
    // A walker without a locomotor has no place to start a search from.
    if (!e.locomotor) return std::nullopt;
    return at(e);
  }
  bool member_avoids_threats(std::uint64_t) const override { return false; }
  std::optional<NativeF64Bits> threat_avoidance_coefficient(std::uint64_t) const override {
    // All bits zero is the number 0.0, so threat adds no weight to a path.
    return NativeF64Bits::from_bits(0);
  }

  // FootEntryReceiver.
  bool wall(std::int32_t x, std::int32_t y) const {
    // The range is tested before the casts below, which would wrap: -1 would become 65535 and
    // 65536 would become 0, a real column.
    if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return true;
    const auto* cell =
        world.resolved_terrain_grid()->cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    // Coordinates beyond the map have no cell and count as wall, so the edge of the map blocks
    // like rock.
    return cell == nullptr || cell->ground_walk_blocked;
  }
  // Shared by both entry checks below, so a step gets the same answer whichever one the search
  // uses. The layer and the requester play no part.
  std::uint8_t entry_code(const foot_path::SearchStep& step) const {
    return wall(step.x, step.y) ? std::uint8_t{7} : std::uint8_t{0};
  }
  util::Result<std::uint8_t> classify_foot_entry_step(foot_path::NativeCellIdentity, foot_path::NativeCellIdentity,
                                                      const foot_path::SearchStep& step) const override {
    return entry_code(step);
  }
  util::Result<std::uint8_t> full_foot_entry(bool, std::uint32_t, const foot_path::SearchStep& step) const override {
    return entry_code(step);
  }
  util::Result<std::int32_t> hierarchy_house_threat(std::int32_t, NativeF64Bits) const override { return 0; }
  util::Result<std::int32_t> house_threat_at_cell(std::uint16_t, std::uint16_t) const override { return 0; }
  foot_path::EntryFactSwitches fact_switches() const override { return {}; }

  // Held by reference, so the world has to outlive this object. Walkers added after construction
  // are still seen.
  const Simulation& world;
  sim::pathfinding::core::PathGrid path;
  // Set to false to make path_grid() answer null and test a search without a grid.
  bool grid_present = true;
  int refreshes = 0;
  // Empty by default. The outer level tells whether there is an answer at all, and the inner one
  // whether that answer carries a list.
  std::optional<std::optional<std::vector<std::int32_t>>> module_answer;
  std::vector<std::string> log;
};

// A world on the terrain with its zones and bounds installed.
inline Simulation world_on(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain) {
  // A fixed seed gives each test world the same starting state.
  Simulation world = Simulation::construct(sim::scenario_session::ScenarioSession{.seed = 1});
  const auto path = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  const map::playfield::PlayfieldBounds bounds{0, -100, -1, 1000, 1000};
  // The zones come from the same terrain and bounds that are stored below, so the three agree. The
  // path grid is needed only for this step and is not kept; Services builds its own.
  auto zones =
      sim::pathfinding::zone_map::ZoneGrid::build_with_native_map_context(path, terrain, {}, std::nullopt, bounds);
  // A failure here means that the test map itself is unusable, so it stops at once instead of
  // handing back a world without zones.
  if (!zones) util::invariant_failed("the zones of a test map build");
  world.zone_grid = std::move(*zones);
  world.resolved_terrain = terrain;
  world.playfield_bounds = bounds;
  return world;
}

// Takes the map as text, one string per row, in the characters that grid_from_rows reads.
inline Simulation world_on(const std::vector<std::string_view>& rows) {
  return world_on(path_grid_support::grid_from_rows(rows));
}

// A walker of the rules' type standing at the centre of the cell and
// walking toward the centre of the goal cell.
inline std::uint64_t add_walker(Simulation& world, std::uint64_t id, Cell at, Cell goal) {
  GameEntity e = walk_fake::walker(id, rules::locomotor_type::LocomotorKind::Walk,
                                   DriveCoord{centre(at.first), centre(at.second), 0});
  // Spelled like the id of the type in walker_rules, so the entity refers to that type.
  e.type_ref = world.interner.intern("Strider");
  e.in_playfield.value = true;
  // The goal lives in the state of the Walk locomotor, which is why the entity is made with that
  // kind. Destination and moving flag are set together so that the walker is already under way.
  auto* walk = e.locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>();
  walk->destination = DriveCoord{centre(goal.first), centre(goal.second), 0};
  walk->moving = true;
  // The entity is moved into the store, so later changes have to go through the store by id.
  return walk_fake::insert(world.substrate.store, std::move(e));
}

}  // namespace path_search_world
