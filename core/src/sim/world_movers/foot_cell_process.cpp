// The foot per-cell process.

#include "sim/world_movers/foot_cell_process.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/mission/leaf.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/display_layers.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/follow_ups.h"
#include "sim/roles/houses.h"
#include "sim/roles/missions.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/simulation.h"

namespace sim::world::foot_cell_process {
namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;

// Plays out the effects of an object's arrival in a cell as one fixed sequence of steps, and holds
// the smaller rules for a refused infantry entry and for deselection under shroud. One Process
// lives for one call and carries the world, the frame inputs, the object's id and the services;
// run() drives its private steps. The object is looked up anew by id after work that may remove
// it, so don't carry a pointer across a follow-up pass. A step that finishes the object answers
// true and ends the run successfully, while an error is handed up.
FrameAdvanceError error_at(const Simulation& world, std::string cause, std::uint64_t id) {
  return FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// The raw flags of a cell; 0 without a terrain grid.
std::uint32_t cell_flags(const Simulation& world, Cell cell) {
  const auto* terrain = world.resolved_terrain_grid();
  // With no grid the bit tests below all fail: no bridge, no line, no deck.
  if (terrain == nullptr) return 0;
  const auto query = NativeCellQuery::canonical(*terrain);
  return query.flags(query.lookup(static_cast<std::int16_t>(cell.x), static_cast<std::int16_t>(cell.y)));
}

// Exclusive bound for the row and column walks: the last index is 65535, the largest that still
// fits a 16-bit cell coordinate.
constexpr std::int32_t kCoordinateLimit = 0x10000;

// Integer division drops the remainder, so a stored value of 250 gives rank 2.
std::int32_t rank_of(const GameEntity& e) { return e.veterancy_rank_value() / 100; }

class Process {
 public:
  Process(Simulation& world, FrameInputs& inputs, std::uint64_t id, FootCellServices& services)
      : world_(world), inputs_(inputs), id_(id), services_(services) {}

  StepResult<> run();

 private:
  const GameEntity* entity() const { return world_.substrate.store.get(id_); }
  StepResult<> follow_ups() { return frame_hosts::apply_pending_follow_ups(world_, inputs_); }
  // True when the tiberium killed the object and the process ends.
  StepResult<bool> tiberium_damage();
  StepResult<> neighbour_cell();
  void cell_tag_events();
  void line_crossings();
  void zone_entry();
  StepResult<bool> leave_map();
  // Sends one event with this object as its source and no house (-1). The cell is the caller's
  // choice and need not be the cell that carries the tag.
  void dispatch(std::uint32_t tag, std::int32_t event, Cell cell) {
    services_.triggers().dispatch_live_tag_event(world_, inputs_, tag, TagEventRecord{true, id_, cell, 0, event, -1});
  }

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  FootCellServices& services_;
};

StepResult<bool> Process::tiberium_damage() {
  // Short-circuits from the rules flag to the damage switch to the object's height, so the later
  // services are asked only when the earlier tests pass.
  if (!inputs_.rules.reads_onyx_way || !services_.tiberium_and_ice().onyx_tiberium_damage_on(inputs_) ||
      !services_.tiberium_and_ice().at_tiberium_height(world_, id_)) {
    return false;
  }
  const GameEntity* e = entity();
  if (e == nullptr) return false;
  const auto proof = services_.tiberium_and_ice().tiberium_proof(world_, id_, e->category != EntityCategory::Infantry);
  // An unanswered proof query counts as proof, as does the weapon ability at the object's rank. An
  // object already below 1 health takes no further damage here.
  if (!proof || *proof ||
      services_.weapons_and_damage().has_weapon_ability(world_, id_, kTiberiumProofAbility, rank_of(*e)) ||
      e->health.current < 1) {
    return false;
  }
  const auto damage = services_.tiberium_and_ice().tiberium_damage_under(world_, inputs_, id_);
  if (!damage || !damage->warhead || damage->amount == 0) return false;
  // The chance and the coordinate are taken before the damage, because the follow-ups may remove
  // the object and the visceroid needs both afterwards.
  const auto chance = services_.tiberium_and_ice().transmogrify_chance(world_, inputs_, id_);
  const WorldCoord coordinate = object_coordinate(world_, *e);
  if (auto hit = services_.weapons_and_damage().commit_direct_damage(world_, inputs_, id_, damage->amount,
                                                                     *damage->warhead, coordinate);
      !hit) {
    return std::unexpected(hit.error());
  }
  if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  // Death is judged only after the follow-ups have run. A survivor answers false, and the process
  // goes on with its next step.
  if (movement::per_cell::per_cell_owner_alive(world_.substrate.store, id_)) return false;
  // Without a visceroid type nothing is spawned, but the object is still dead and the answer below
  // stays true.
  if (const auto type = services_.tiberium_and_ice().visceroid_type(inputs_)) {
    if (auto spawned = services_.tiberium_and_ice().spawn_visceroid(world_, inputs_, coordinate, *type, chance);
        !spawned) {
      return std::unexpected(spawned.error());
    }
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  }
  return true;
}

// Moves the object's neighbour source from the stored cell to the present one: uncount the old,
// store the new, count the new. The two adjustments must stay paired, or the overlay side keeps a
// source for a cell the object has left.
StepResult<> Process::neighbour_cell() {
  if (!services_.foot_neighbor_position(world_, id_)) return {};
  const Cell old = services_.stored_foot_neighbor(world_, id_);
  // (0, 0) stands for no stored neighbour, so there is nothing to move and no first cell is stored
  // here.
  if (old == Cell{}) return {};
  if (entity() == nullptr) return std::unexpected(error_at(world_, "Foot neighbour cell owner disappeared", id_));
  const bool overlays = services_.crates_and_overlays().has_overlay_grid(world_);
  if (overlays) services_.adjust_foot_neighbor_source(world_, old, 0);
  // Asked again after the old cell is uncounted. The first call served only as a gate, so an empty
  // answer now is reported as an error rather than skipped.
  const auto now = services_.foot_neighbor_position(world_, id_);
  if (!now) return std::unexpected(error_at(world_, "Foot neighbour position answered once", id_));
  services_.store_foot_neighbor(world_, id_, *now);
  if (overlays) services_.adjust_foot_neighbor_source(world_, *now, 1);
  return {};
}

void Process::cell_tag_events() {
  const GameEntity* e = entity();
  if (e == nullptr) return;
  const Cell cell = lepton_cell(*e);
  // On a bridge cell only an object on the deck springs the cell's tag.
  const bool bridge_cell = (cell_flags(world_, cell) & (kBridgeDeckBit | kSecondBridgeBit)) != 0;
  if (bridge_cell && !e->on_bridge.value) return;
  const auto tag = services_.triggers().cell_tag(world_, cell);
  if (!tag) return;
  // Settled before the first dispatch, so the entity pointer is not needed once events start to
  // fire.
  const bool agent = e->category == EntityCategory::Infantry && services_.is_agent(world_, id_);
  dispatch(*tag, kEventEnteredBy, cell);
  dispatch(*tag, kEventEnteredOrOverflownBy, cell);
  if (agent) {
    dispatch(*tag, kEventSpyAsHouse, cell);
    dispatch(*tag, kEventSpyAsInfantry, cell);
  }
}

void Process::line_crossings() {
  const GameEntity* e = entity();
  if (e == nullptr) return;
  const Cell own = lepton_cell(*e);
  // The map's local size wins over the terrain grid's. With neither, both stay 0 and the walks
  // visit no cell.
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (const auto size = services_.map_local_size(world_)) {
    std::tie(width, height) = *size;
  } else if (const auto* terrain = world_.resolved_terrain_grid()) {
    width = terrain->width;
    height = terrain->height;
  }
  // The cell whose flags the next line test reads: the object's own cell,
  // or the last cell of a row walk. A walk of no cells leaves it as it was.
  Cell current = own;
  // Visits indices 1 to count - 1, so a width of 5 looks at x = 1, 2, 3 and 4 and never at 0. A
  // tag is dispatched only when it has the event, and the record names the object's own cell, not
  // the tagged one.
  const auto walk = [&](std::int32_t event, std::int32_t count, auto cell_at) {
    // No cell lies beyond the 16-bit coordinates.
    count = std::min(count, kCoordinateLimit);
    for (std::int32_t i = 1; i < count; ++i) {
      const Cell cell = cell_at(i);
      current = cell;
      const auto tag = services_.triggers().cell_tag(world_, cell);
      if (tag && services_.triggers().tag_has_event(world_, *tag, event)) dispatch(*tag, event, own);
    }
  };
  if ((cell_flags(world_, current) & kHorizontalLineBit) != 0) {
    walk(kEventCrossesHorizontalLine, width, [&](std::int32_t x) {
      return Cell{static_cast<std::uint16_t>(x), own.y};
    });
  }
  // After a horizontal walk of width 5 these flags come from (4, own.y), yet the column walked is
  // still the object's own. Swapping the two tests would change which cell decides the second.
  if ((cell_flags(world_, current) & kVerticalLineBit) != 0) {
    walk(kEventCrossesVerticalLine, height, [&](std::int32_t y) { return Cell{own.x, static_cast<std::uint16_t>(y)}; });
  }
}

void Process::zone_entry() {
  for (const ZoneWatch& watch : services_.triggers().zone_entry_watch(world_)) {
    if (!services_.triggers().tag_has_event(world_, watch.tag, kEventZoneEntryBy)) continue;
    // Worked out again for each watch that has the event, since an earlier dispatch may have
    // changed the object. A missing coordinate ends the whole list, whereas the other failures
    // below skip one watch.
    const auto coordinate = movement::foot_coordinate::foot_navigation_coordinate(world_.substrate.store,
                                                                                  world_.resolved_terrain_grid(), id_);
    if (!coordinate) return;
    const WorldCoord at{coordinate->x, coordinate->y, coordinate->z};
    const bool on_bridge = services_.navigation_should_be_on_bridge(world_, id_, at);
    const bool watch_bridge = (cell_flags(world_, watch.cell) & kBridgeDeckBit) != 0;
    const GameEntity* e = entity();
    if (e == nullptr || !world_.zone_grid) continue;
    const Cell own = lepton_cell(*e);
    const auto connected = services_.zone_connected(world_, id_, own, on_bridge, watch.cell, watch_bridge);
    // No answer, meaning the object's type did not resolve, counts as not connected.
    if (!connected || !*connected) continue;
    // Whole cells of 256 leptons: x = 1000 gives cell 3. The event reports this navigation cell,
    // while the connection was tested from the cell of the object's position.
    const Cell navigation{static_cast<std::uint16_t>(at.x / 256), static_cast<std::uint16_t>(at.y / 256)};
    dispatch(watch.tag, kEventZoneEntryBy, navigation);
  }
}

// Answers true once the object's teardown has been queued and applied. Inside the playfield,
// without bounds, or when its category may not leave, it answers false and changes nothing.
StepResult<bool> Process::leave_map() {
  const GameEntity* e = entity();
  if (e == nullptr || !world_.playfield_bounds) return false;
  const Cell cell = lepton_cell(*e);
  const auto* terrain = world_.resolved_terrain_grid();
  // Kept in a local optional so the pointer passed to the playfield test stays valid for the call;
  // without terrain that pointer is null.
  std::optional<NativeCellQuery> query;
  if (terrain != nullptr) query = NativeCellQuery::canonical(*terrain);
  if (occupancy::cell_is_in_playfield_height_aware_in_query(cell.x, cell.y, world_.playfield_bounds, terrain,
                                                            query ? &*query : nullptr)) {
    return false;
  }
  // Being outside the playfield is not enough: foot units and aircraft each have a further test,
  // and a structure never leaves this way.
  bool leaves = false;
  switch (e->category) {
    case EntityCategory::Unit:
    case EntityCategory::Infantry:
      leaves = movement::per_cell::foot_is_leaving_map(world_.substrate.store, services_.cell_entry(world_), id_);
      break;
    case EntityCategory::Aircraft:
      leaves = services_.missions().aircraft_may_leave_map(world_, id_);
      break;
    case EntityCategory::Structure:
      break;
  }
  if (!leaves) return false;
  if (inputs_.rules.reads_onyx_way) {
    // The strike and its follow-ups come before the teardown is queued, while the object can still
    // act as the source.
    services_.weapons_and_damage().hunter_seeker_parting_strike(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  }
  services_.follow_ups().queue_teardown(world_, id_, kOffMapTeardownReason);
  if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  return true;
}

StepResult<> Process::run() {
  // An absent object is a success with no effect, not an error.
  if (entity() == nullptr) return {};
  // 2
  const auto killed = tiberium_damage();
  if (!killed) return std::unexpected(killed.error());
  if (*killed) return {};
  // 3, 4
  services_.sight_and_discovery().refresh_sensor(world_, inputs_, id_);
  if (auto ran = follow_ups(); !ran) return ran;
  services_.sight_and_discovery().update_spatial_threat(world_, id_);
  // 5, 6
  if (auto moved = neighbour_cell(); !moved) return moved;
  services_.sight_and_discovery().uncloak_next_to_sensor(world_, inputs_, id_);
  if (auto ran = follow_ups(); !ran) return ran;
  // 7
  movement::per_cell::per_cell_range_stop(world_.substrate.store, services_.cell_entry(world_), id_);
  if (auto ran = follow_ups(); !ran) return ran;
  // 8 to 11
  cell_tag_events();
  line_crossings();
  zone_entry();
  services_.triggers().append_collected_trigger_effects(world_);
  // 12
  if (services_.extension_modules().modules_listen_line_events(world_)) {
    if (const GameEntity* e = entity()) {
      services_.extension_modules().raise_module_line_events(world_, inputs_, id_, lepton_cell(*e));
      if (auto ran = follow_ups(); !ran) return ran;
    }
  }
  // 13
  if (const GameEntity* e = entity(); e != nullptr && e->on_bridge.value) {
    if (const auto* terrain = world_.resolved_terrain_grid()) {
      const auto query = NativeCellQuery::canonical(*terrain);
      const auto xy = movement::ground_pose::position_world_xy(e->position);
      if ((query.flags(query.lookup_world(xy.x, xy.y)) & kBridgeDeckBit) == 0) {
        services_.weapons_and_damage().drop_as_bomb(world_, inputs_, id_);
        if (auto ran = follow_ups(); !ran) return ran;
      }
    }
  }
  // 14, 15
  if (!movement::per_cell::per_cell_owner_alive(world_.substrate.store, id_)) return {};
  const auto left = leave_map();
  if (!left) return std::unexpected(left.error());
  if (*left) return {};
  // 16
  deselect_over_player_shroud(world_, id_, services_);
  services_.sight_and_discovery().temporal_release_if_warping(world_, inputs_, id_);
  if (auto ran = follow_ups(); !ran) return ran;
  // 17: the cell discovery looks at is the one the object stood in now.
  std::optional<Cell> discovery_cell;
  // Taken before the cloak and tag follow-ups, which may move or remove the object. If it is
  // already gone the cell stays empty and discovery is skipped.
  if (const GameEntity* e = entity()) discovery_cell = lepton_cell(*e);
  services_.sight_and_discovery().reevaluate_stock_cloak(world_, inputs_, id_);
  if (auto ran = follow_ups(); !ran) return ran;
  // 18 to 20
  services_.triggers().dispatch_object_tag_input(world_, inputs_, id_, kEventComesNearWaypoint, id_, Cell{});
  if (auto ran = follow_ups(); !ran) return ran;
  services_.display_layers().promote_playfield_membership(world_, id_);
  if (discovery_cell) {
    movement::per_cell::discover_on_open_ground_after_cell_entry(services_.cell_entry(world_), id_, *discovery_cell);
  }
  return {};
}

}  // namespace

// Integer division by 256 leptons a cell: x = 700, y = 256 gives cell (2, 1).
Cell lepton_cell(const GameEntity& object) {
  const auto xy = movement::ground_pose::position_world_xy(object.position);
  return Cell{static_cast<std::uint16_t>(xy.x / 256), static_cast<std::uint16_t>(xy.y / 256)};
}

// The height depends on the bridge flag and the category as well as the position, so two objects
// at one x and y can differ in z.
WorldCoord object_coordinate(const Simulation& world, const GameEntity& object) {
  const auto xy = movement::ground_pose::position_world_xy(object.position);
  const movement::ground_pose::PoseFacts pose{object.position, object.on_bridge.value, object.category};
  return WorldCoord{xy.x, xy.y, movement::ground_pose::object_world_z_leptons(pose, world.resolved_terrain_grid())};
}

StepResult<> foot_per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived,
                                   FootCellServices& services) {
  if (!arrived) return {};
  return Process(world, inputs, id, services).run();
}

bool refusal_keeps_missions(const GameEntity& object) {
  const auto& m = object.mission;
  const bool air_mission = m.current == kMissionRetreat || m.current == kMissionParadropApproach ||
                           m.current == kMissionParadropOverfly || m.current == kMissionSpyplaneApproach ||
                           m.current == kMissionSpyplaneOverfly;
  // The leaf test comes first, so the airstrike record is consulted only for an aircraft leaf. The
  // air missions alone do not keep the missions of another kind of object.
  if (std::holds_alternative<mission::leaf::AircraftMissionLeaf>(object.mission_leaf) &&
      !object.seldom->airstrike.is_present() && air_mission) {
    return true;
  }
  if (m.current == kMissionSelling || m.current == kMissionDeliberate) return true;
  // Guard with another mission waiting is not kept: current 5 with queued 4 answers false, and the
  // caller then overwrites the queue with Guard.
  return m.current == kMissionGuard && (m.queued == kMissionNone || m.queued == kMissionGuard);
}

StepResult<bool> infantry_per_cell_enter_refused(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                 FootCellServices& services) {
  if (world.substrate.store.get(id) == nullptr) return false;
  services.assign_null_destination(world, inputs, id);
  if (auto ran = frame_hosts::apply_pending_follow_ups(world, inputs); !ran) return std::unexpected(ran.error());
  // Fetched only after the follow-ups of the null destination, which may have removed the
  // infantryman or changed the missions this test reads.
  if (GameEntity* e = world.substrate.store.get_mut(id); e != nullptr && !refusal_keeps_missions(*e)) {
    e->mission.queued = kMissionGuard;
    e->mission.movement_bypass_latch = 0;
  }
  const auto scattered = services.missions().infantry_scatter_null(world, inputs, id);
  // Only the message of the scatter error survives; it is wrapped anew with the id, tick and
  // frame.
  if (!scattered) return std::unexpected(error_at(world, scattered.error().message(), id));
  if (auto ran = frame_hosts::apply_pending_follow_ups(world, inputs); !ran) return std::unexpected(ran.error());
  return *scattered;
}

void deselect_over_player_shroud(Simulation& world, std::uint64_t id, FootCellServices& services) {
  if (world.resolved_terrain_grid() == nullptr) return;
  const auto house = services.houses().local_player_house(world);
  if (!house) return;
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !services.houses().is_selected(world, id)) return;
  // A human player's object stays selected even under shroud.
  if (services.houses().house_is_human_player(world, e->owner)) return;
  const auto shrouded =
      services.sight_and_discovery().coordinate_is_shrouded(world, *house, object_coordinate(world, *e));
  // The first test is for an answer, the second for its value.
  if (shrouded && *shrouded) services.houses().deselect(world, id);
}

}  // namespace sim::world::foot_cell_process
