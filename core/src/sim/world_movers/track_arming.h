#pragma once

// Arming the next drive track of a Drive or Ship unit that stands at a cell
// centre with a path in front of it: the cell test with the unit's own marks
// lifted, and what each answer leads to (accept, wait, ask the blocker to
// move, re-path, stop); the accept that selects the track and tests the
// second cell of a turning track; the delay of a cell held by a mover; the
// small clears of the unit's path and track heads; and the world's answers
// to the fresh-track pieces of the locomotion layer.

#include <cstdint>
#include <optional>

#include "map/cell_grid.h"
#include "sim/components/components.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/locomotion/track_fresh.h"
#include "sim/movement/path_batch.h"
#include "sim/world_movers/track_context.h"
#include "util/error.h"

namespace rules::overlay_types {
struct OverlayTypeFlags;
}
namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}
namespace sim::world::substrate {
struct ObjectSubstrate;
}
namespace sim::movement::track_path {
class NullDestinationHost;
}
namespace sim::world::track_requests {
class TrackRequestServices;
}

namespace sim::world::track_arming {

using components::DriveCoord;
using frame_inputs::FrameInputs;
using track_context::TrackMoveContext;

struct TrackCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(TrackCell, TrackCell) = default;
};

// A Find_Path request of a drive-track unit toward a goal; a request without
// a goal finds nothing. The foot request carries the unit's id.
struct TrackFindPath {
  movement::movement_tick::FootPathRequest request;
  std::optional<DriveCoord> goal;
  movement::path_batch::WaitingRequest kind;
};

// What arming reaches in subsystems the world does not hold yet. Every call
// names the actor the caller has just found stored.
class TrackArmingServices {
 public:
  virtual ~TrackArmingServices() = default;

  // gate_runtime::request_gate_open_for_cell: asks the gate standing in the
  // cell to open for the actor; false while the cell stays shut to it.
  virtual bool request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                          TrackCell cell) = 0;
  // cell_contact::uncloak_contacts_at_cell: uncloaks the objects of the cell
  // the actor touches; its error text is passed on.
  virtual util::Result<void> uncloak_contacts_at_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                                      TrackCell cell) = 0;
  // foot_mark::foot_mark_remove_with (its last flag `recalc`), foot_mark_put
  // and foot_mark_query_restore on the actor's occupation marks.
  virtual void foot_mark_remove_with(Simulation& world, std::uint64_t actor, bool recalc) = 0;
  virtual void foot_mark_put(Simulation& world, std::uint64_t actor) = 0;
  virtual void foot_mark_query_restore(Simulation& world, std::uint64_t actor) = 0;
  // Simulation::play_foot_path_scold of the walk blocking.
  virtual void play_foot_path_scold(Simulation& world, FrameInputs& inputs, std::uint64_t actor) = 0;
  // Simulation::foot_find_path of the foot path finding: searches now and
  // installs the path found; answers whether one was found.
  virtual util::Result<bool> foot_find_path(Simulation& world, FrameInputs& inputs, const TrackFindPath& request) = 0;
  // path_batch::defer_path_search_in on the world's path batch: whether the
  // batch took the request (false while batching is off).
  virtual bool defer_path_search(Simulation& world, std::uint64_t actor,
                                 const movement::path_batch::WaitingRequest& request) = 0;
  // The batch's remembered left-out requests of the actor: the urgency of
  // a Code2Ladder one (left_out_code2) and a left-out recursion
  // (left_out_recursions); none without a batch or a remembered request.
  virtual std::optional<std::int8_t> remembered_code2_urgency(const Simulation& world, std::uint64_t actor) = 0;
  virtual std::optional<movement::path_batch::WaitingRequest> left_out_recursion(const Simulation& world,
                                                                                 std::uint64_t actor) = 0;
  // foot_path::foot_path_zone_precheck: whether the zones let the actor
  // reach the goal; its error text is passed on.
  virtual util::Result<bool> foot_path_zone_precheck(Simulation& world, std::uint64_t actor,
                                                     const DriveCoord& goal) = 0;
  // pickup::pickup_crate: offers the crate of the cell to the actor; true
  // when no crate was picked up and the movement simply goes on.
  virtual bool pickup_crate(Simulation& world, FrameInputs& inputs, std::uint64_t actor, TrackCell cell) = 0;
  // The overlay type index of a cell of the map's overlay grid; none for a
  // cell without overlay.
  virtual std::optional<std::int32_t> overlay_id(const Simulation& world, std::int32_t x, std::int32_t y) = 0;
  // The map's terrain-object cell index; null when the world has none.
  virtual const pathfinding::passability::TerrainObjectCellIndex* terrain_objects(const Simulation& world) = 0;

  // The fresh-track questions the world cannot answer itself; each has the
  // contract of the TrackFreshHost method of the same name.
  virtual std::uint8_t foot_can_enter_with_facts(Simulation& world, std::uint64_t actor,
                                                 ::map::cell_grid::NativeCellIdentity cell,
                                                 const locomotion::track_fresh::EntryMoverFacts& mover) = 0;
  virtual void scatter_cell_objects(Simulation& world, FrameInputs& inputs, TrackCell cell,
                                    movement::locomotor::MovementLayer layer, std::optional<DriveCoord> source,
                                    bool first, bool second) = 0;
  virtual std::optional<occupancy::SpotCandidate> nearest_candidate(const Simulation& world, std::uint64_t id) = 0;
  virtual bool allied(const Simulation& world, intern::InternedId a, intern::InternedId b) = 0;
  virtual void mission_override_movement_blocker(Simulation& world, std::uint64_t mover,
                                                 const locomotion::track_fresh::MovementBlocker& blocker) = 0;
  virtual void publish_fresh_track_target(Simulation& world, std::uint64_t id, std::int32_t type_speed,
                                          TrackCell cell) = 0;
  virtual void clear_ion_blast_lift(Simulation& world, std::uint64_t id) = 0;
  virtual bool crate_mark_at(const Simulation& world, TrackCell cell) = 0;
  virtual void append_trigger_trace(Simulation& world, std::uint8_t kind, std::uint64_t id, TrackCell cell) = 0;
  // The track occupation marks of the track marks module.
  virtual void track_apply_occupation(Simulation& world, std::uint64_t id,
                                      locomotion::track_process::TrackFamily family) = 0;
};

// The cell-test answers and the track start read the world's own stores;
// what the world does not hold goes to the services. Built for one call.
class WorldTrackFreshHost final : public locomotion::track_fresh::TrackFreshHost {
 public:
  WorldTrackFreshHost(Simulation& world, FrameInputs& inputs, TrackArmingServices& services, std::uint64_t actor)
      : world_(world), inputs_(inputs), services_(services), actor_(actor) {}

  game_entity::GameEntity* entity(std::uint64_t id) override;
  const rules::object_type::ObjectType* object_type(const game_entity::GameEntity& entity) override;
  std::uint8_t foot_can_enter_with_facts(::map::cell_grid::NativeCellIdentity cell,
                                         const locomotion::track_fresh::EntryMoverFacts& mover) override;
  bool is_crusher(locomotion::track_fresh::VeterancyLevel level, const game_entity::GameEntity& entity) override;
  void scatter_cell_objects(std::int32_t x, std::int32_t y, movement::locomotor::MovementLayer layer,
                            std::optional<DriveCoord> source, bool first, bool second) override;
  std::optional<occupancy::SpotCandidate> nearest_candidate(std::uint64_t id) override;
  bool cell_overlay_is_wall(std::int16_t x, std::int16_t y) override;
  bool allied(intern::InternedId a, intern::InternedId b) override;
  void mission_override_movement_blocker(std::uint64_t mover,
                                         const locomotion::track_fresh::MovementBlocker& blocker) override;
  void publish_fresh_track_target(game_entity::GameEntity& entity, std::int32_t type_speed, std::int16_t x,
                                  std::int16_t y) override;
  void clear_ion_blast_lift(game_entity::GameEntity& entity) override;
  void clear_track_head(game_entity::GameEntity& entity) override;
  void track_finalize_stop(game_entity::GameEntity& entity) override;
  void track_retire_selector(game_entity::GameEntity& entity) override;
  bool crate_mark_at(std::int16_t x, std::int16_t y) override;
  void append_trigger_trace(std::uint8_t kind, std::uint64_t id, std::int16_t x, std::int16_t y) override;
  void track_apply_occupation(game_entity::GameEntity& entity, locomotion::track_process::TrackFamily family) override;

  // The grids the fresh-track pieces read: the world's terrain and
  // occupancy grids and the services' terrain objects.
  locomotion::track_fresh::FreshGrids grids();
  // The overlay grid of the services as the fresh-track pieces read it.
  const pathfinding::passability::OverlayGridHost& overlays() const { return overlays_; }
  // The head-to coordinate of the track being started: the occupation of
  // its new place puts the unit's track head there first.
  void set_fresh_head(std::optional<DriveCoord> head) { fresh_head_ = head; }

 private:
  class Overlays final : public pathfinding::passability::OverlayGridHost {
   public:
    Overlays(const Simulation& world, TrackArmingServices& services) : world_(world), services_(services) {}
    std::optional<std::int32_t> overlay_id(std::int32_t x, std::int32_t y) const override {
      return services_.overlay_id(world_, x, y);
    }

   private:
    const Simulation& world_;
    TrackArmingServices& services_;
  };

  Simulation& world_;
  FrameInputs& inputs_;
  TrackArmingServices& services_;
  std::uint64_t actor_;
  Overlays overlays_{world_, services_};
  std::optional<DriveCoord> fresh_head_;
};

// The services of both drive-track modules.
using Services = track_requests::TrackRequestServices;
using NullDestinationHost = movement::track_path::NullDestinationHost;

// Arms the track toward the neighbouring cell in `direction` (0 to 7; 8 or
// more arms nothing and answers false). Errors are broken invariants.
util::Result<bool> track_fresh_arm(Simulation& world, const TrackMoveContext& context, std::uint8_t direction,
                                   Services& services, NullDestinationHost& null_destination);

// What the arm hands its accept.
struct ArmedCell {
  std::uint8_t direction = 0;
  DriveCoord next;
  TrackCell cell;
  // The arm's height level of the next cell.
  std::int32_t level = 0;
  // The overlay of the next cell keeps the track straight.
  bool crush = false;
};
// The flags of an overlay as the drive accept reads them: indexes 0 to 255
// of the rules' registry; none outside it or without a registry.
const rules::overlay_types::OverlayTypeFlags* overlay_type_flags(const rules::ruleset::RuleSet& rules,
                                                                 std::int32_t overlay);

// Selects and starts the track once the next cell is acceptable, and tests
// the second cell of a turning track.
util::Result<bool> track_fresh_accept(Simulation& world, const TrackMoveContext& context, const ArmedCell& armed,
                                      Services& services, NullDestinationHost& null_destination);

// The next cell is held by a mover: waits, or asks for a path around it.
util::Result<bool> track_blocked_delay(Simulation& world, const TrackMoveContext& context, Services& services,
                                       NullDestinationHost& null_destination);

// The end marker 255 at the path's cursor, appended at its end.
void clear_path_head(substrate::ObjectSubstrate& substrate, std::uint64_t actor);
void clear_track_head_of(substrate::ObjectSubstrate& substrate, std::uint64_t actor);
// A selected Drive or Ship track (stashed under a piggyback too) loses its
// turn row and keeps cursor, direction and residual.
void track_retire_selector(substrate::ObjectSubstrate& substrate, std::uint64_t actor);
// Clears the track head and the scold latch and retires the selector.
void track_first_rejected_tail(substrate::ObjectSubstrate& substrate, std::uint64_t actor);
// Retires the selector, ends the path at its cursor and zeroes the applied
// speed fraction; answers false: there is no step.
bool track_finalize_stop(substrate::ObjectSubstrate& substrate, std::uint64_t actor);

}  // namespace sim::world::track_arming
