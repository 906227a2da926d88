#pragma once

// The world's side of movement's Find_Path driver (foot_path::foot_find_path)
// over the steps of the world's own Find_Path (foot_path_search): the path
// queue, the follow-ups, the occupation marks, the path batch's answer, the
// search over the path grid the world holds, the unit followers and the
// movement timer. One adapter serves one Find_Path.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/movement/foot_path.h"
#include "sim/world_movers/foot_path_search.h"
#include "util/error.h"

namespace sim::match::world_find_path {

using movement::foot_path::FootSearchResult;
using movement::foot_path::Goal;
using world::Simulation;
using world::foot_path_search::FootPathSearchServices;
using world::frame_inputs::FrameInputs;

class WorldFindPath final : public movement::foot_path::FindPathWorld {
 public:
  // `goal` is the Find_Path's own; the followers line up from the goal last
  // searched for, else from it.
  WorldFindPath(Simulation& world, FrameInputs& inputs, FootPathSearchServices& services, Goal goal)
      : world_(world), inputs_(inputs), services_(services), goal_(goal) {}

  std::optional<map::entities::EntityCategory> category(std::uint64_t id) const override;
  void infantry_stop_driver(std::uint64_t id) override;
  void locomotor_stop_moving(std::uint64_t id) override;
  void put_stop_marker(std::uint64_t id) override;
  // The driver cannot be told of a failure here: the first is kept for
  // failure(), and later steps go on.
  void apply_follow_ups() override;
  void lift_marks(std::uint64_t id) override;
  void put_marks(std::uint64_t id) override;
  // A batched failure is claimed too: it answers none here, and the next
  // core_search for the requester answers it without searching.
  std::optional<std::vector<std::int32_t>> take_ready_answer(std::uint64_t id) override;
  FootSearchResult core_search(std::uint64_t id, Goal goal) override;
  void install_path(std::uint64_t id, const std::vector<std::int32_t>& directions) override;
  void follower_paths(std::uint64_t id) override;
  void start_path_timer(std::uint64_t id) override;

  // The first step that failed, if any.
  const std::optional<util::Error>& failure() const { return failure_; }

 private:
  void keep(util::Error error);

  Simulation& world_;
  FrameInputs& inputs_;
  FootPathSearchServices& services_;
  Goal goal_;
  std::optional<util::Error> failure_;
  std::optional<std::pair<std::uint64_t, FootSearchResult>> claimed_failure_;
  std::optional<std::uint8_t> last_direction_;
};

}  // namespace sim::match::world_find_path
