#pragma once

// Batched approach answers: before the objects' turns, the approach
// decisions of the likely movers are planned on the worker pool, sorted by
// id and kept for the frame; a mover's serial approach takes its answer only
// after checking that nothing it rested on has changed, and otherwise
// decides afresh, so a frame's result never depends on the batch.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/movement/foot_approach.h"

namespace sim::movement::foot_approach {

// The revision counters a batch is stamped with; each changes whenever its
// view changes in a way that could alter an approach decision.
struct ApproachRevisions {
  ZoneRevisions zones{0, 0};
  std::uint64_t range_view = 0;
  std::uint64_t grid_list_count = 0;
  std::uint64_t substrate = 0;
  std::uint64_t alliance = 0;
  std::uint64_t entity = 0;
  std::uint64_t passability_occupancy = 0;
  friend bool operator==(const ApproachRevisions&, const ApproachRevisions&) = default;
};

// One plan's view of the world, with its own detached copy of the terrain
// grid's shared dummy cell.
class DetachedApproachView {
 public:
  virtual ~DetachedApproachView() = default;
  virtual const ApproachView& view() const = 0;
  // Whether a stamp on the detached cell changed the coordinate it stood
  // for; a serial approach would have changed the shared cell.
  virtual bool dummy_restamped() const = 0;
};

// What the batch reads of the world besides the view. `detach` is called
// from worker threads at once while nothing writes the world.
class ApproachBatchHost {
 public:
  virtual ~ApproachBatchHost() = default;
  virtual const ApproachView& view() const = 0;
  // Whether a loaded extension module subscribed to the approach-point
  // question (hook 1065), whose modules then decide approach points.
  virtual bool approach_point_hooked() const = 0;
  virtual ApproachRevisions revisions() const = 0;
  virtual std::unique_ptr<DetachedApproachView> detach() const = 0;
};

// A validated batched answer; decision 2 carries neither flag.
struct TakenApproach {
  std::uint16_t decision = kKeepCourse;
  CellXy cell{0, 0};
  bool reset_nav_com = false;
  bool verdict_four_seen = false;
  friend bool operator==(const TakenApproach&, const TakenApproach&) = default;
};

// The frame's batch, kept in the world and never saved or hashed.
class ApproachBatch {
 public:
  using Answer = std::pair<std::uint64_t, std::optional<BatchedApproach>>;

  // Empties the batch, then plans the candidates (ids in pass order) that
  // are likely to approach and keeps their answers sorted by id.
  void answer_batched_approaches(const ApproachBatchHost& host, ApproachThreatMemoCache& memos,
                                 const ApproachBounds& bounds, std::span<const std::uint64_t> candidates, bool enabled);
  // The object's answer if it is still valid; consumed whether or not it
  // is.
  std::optional<TakenApproach> take_validated_batched_approach(const ApproachBatchHost& host, std::uint64_t id);

  const std::vector<Answer>& answers() const { return answers_; }
  const ApproachRevisions& stamps() const { return stamps_; }

 private:
  std::vector<Answer> answers_;
  ApproachRevisions stamps_;
};

}  // namespace sim::movement::foot_approach
