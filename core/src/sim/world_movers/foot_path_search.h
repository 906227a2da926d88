#pragma once

// The world's Find_Path for ground movers: the target and goal steps, the
// mover's batched answer or its own search, the extension modules' say on a
// found path, the path's installation with the mover's marks put back, the
// unit followers lined up behind a leading unit, and the path delay of a
// refusal.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/locomotion/movement_tick.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/foot_path.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/path_searches.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::foot_path_search {

using movement::foot_path::FindPathOutcome;
using movement::foot_path::Goal;
using movement::movement_tick::FootPathRequest;

inline constexpr std::int32_t kMoveMission = 2;

// What Find_Path reaches beyond the world's own stores, besides what the
// batched searches read. Contract: calls run on the simulation thread with
// exclusive access to the world; follow-ups they queue are applied by the
// caller.
class FootPathSearchServices : public path_searches::PathSearchesServices {
 public:
  // The failure finishing and the redirects of the request steps.
  virtual movement::foot_path::FootPathActions& foot_path_actions() = 0;
  // Stops a refused mover's driver.
  virtual movement::foot_path::FootStopWorld& stop_world() = 0;
  // The neighbours of marking a mover into the world's occupancy grid.
  virtual movement::foot_mark::FootMarkHost& mark_host() = 0;
  // What a navigation target's coordinate reads beyond the store.
  virtual movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() = 0;
  // Clears the mover's path head in the object substrate.
  virtual void clear_path_head(std::uint64_t id) = 0;
  // The extension modules that listen for path-found events, asked about a
  // found path or a plain no-path failure: none when no module listens;
  // else their answer, a direction list that replaces the result or none
  // that refuses it.
  virtual std::optional<std::optional<std::vector<std::int32_t>>> path_found(
      std::uint64_t id, const movement::foot_path::FootSearchResult& result) = 0;
  // Queues the mission for the existing object, deferred.
  virtual std::expected<void, util::Error> queue_mission_deferred(std::uint64_t id, std::int32_t mission) = 0;
};

// One Find_Path for the request's mover toward its destination. The
// request's walk_existing_first flag keeps the step in progress at the
// front of the new path. A refusal is an outcome; an error is a broken
// invariant the caller passes up.
std::expected<FindPathOutcome, util::Error> foot_find_path(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                           const FootPathRequest& request,
                                                           FootPathSearchServices& services);

// Lines up the unit followers of the request's mover behind it, starting at
// the cell of the goal and stepping against the last direction; none when
// the followers are done or there are none.
std::expected<std::optional<FindPathOutcome>, util::Error> continue_unit_follower_paths(
    Simulation& world, frame_inputs::FrameInputs& inputs, const FootPathRequest& request, Goal goal,
    std::uint8_t last_direction, FootPathSearchServices& services);

// The failure tail queued by a failed Find_Path; a value other than 0 says
// the mover was a team member.
std::expected<void, util::Error> find_path_failure_tail(Simulation& world, std::uint64_t id, std::uint32_t value,
                                                        FootPathSearchServices& services);

}  // namespace sim::world::foot_path_search
