#pragma once

// Foot approach planning: where a ground unit or an infantry that cannot
// fire at its TarCom from where it stands walks to. The plan only reads the
// world and may run for many movers at once; it refuses (answers none)
// every case it does not decide, and the serial approach decides those.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "sim/movement/foot_approach/approach_key.h"
#include "sim/movement/foot_approach/approach_view.h"

namespace sim::movement::foot_approach {

// The ring search's angle steps in 1/256 turn, in the order tried.
inline constexpr std::array<std::int32_t, 25> kAngleSteps = {0, 1,  -1, 2,   -2, 3,   -3, 4,   -4, 5,   -5, 6,  -6,
                                                             8, -8, 16, -16, 24, -24, 32, -32, 48, -48, 64, -64};

// A mover as the object pass recorded it.
struct ApproachCandidate {
  std::uint32_t generation = 0;
  std::uint32_t slot = 0;
  std::uint64_t id = 0;
};

// The two bounds the object pass hands to the fallback's nearby-cell search.
struct ApproachBounds {
  std::int32_t a = 0;
  std::int32_t b = 0;
};

// The threat memos a plan reads; null plans without memos.
struct PlanMemos {
  const ApproachThreatMemoCache* cache = nullptr;
  ZoneRevisions revisions{0, 0};
};

std::optional<BatchedApproach> plan_foot_approach_readonly(const ApproachView& view, const PlanMemos& memos,
                                                           const ApproachBounds& bounds,
                                                           const ApproachCandidate& candidate);

// Whether the mover could fire at the target from the point: the weapon
// reaches it, or without one the point is within 308 leptons of the
// proximity point.
util::Result<bool> approach_accepts(const ApproachView& view, std::uint64_t mover, const DriveCoord& point,
                                    const TargetKind& target, const WeaponChoice* weapon,
                                    const std::optional<DriveCoord>& proximity);

// Whether the weapon reaches the target from the point: outside the
// minimum range and within the reach, in 3D.
bool reach_admits(const WeaponReach& reach, const DriveCoord& point);

// approach_accepts over the points of one search. With `keep_reach` the
// view's weapon reach is taken at the first point that asks for it and
// kept, which holds while nothing writes the world; without it every point
// asks the view.
class ApproachTest {
 public:
  ApproachTest(const ApproachView& view, std::uint64_t mover, const TargetKind& target, const WeaponChoice* weapon,
               const std::optional<DriveCoord>& proximity, bool keep_reach = true)
      : view_(view), mover_(mover), target_(target), weapon_(weapon), proximity_(proximity) {
    if (!keep_reach) reach_.emplace();
  }

  util::Result<bool> accepts(const DriveCoord& point);

 private:
  const ApproachView& view_;
  std::uint64_t mover_;
  const TargetKind& target_;
  const WeaponChoice* weapon_;
  std::optional<DriveCoord> proximity_;
  // Outer: taken yet; inner: the view's reach, none to ask point by point.
  std::optional<std::optional<WeaponReach>> reach_;
};

// The fallback after an exhausted search: decision 1 with a passable cell
// near the last candidate, or decision 0 without one.
util::Result<std::pair<std::uint16_t, CellXy>> approach_fallback(const ApproachView& view, const ApproachBounds& bounds,
                                                                 std::uint64_t mover, CellXy last_candidate);

// True when an approach by the mover now would change nothing; false at
// once with `skip`.
bool approach_target_is_noop(const ApproachView& view, std::uint64_t mover, bool skip);

}  // namespace sim::movement::foot_approach
