// The residual step, the point payment, chaining and the terminal refund.

#include "sim/locomotion/track_process.h"

#include <array>

#include "sim/locomotion/drive_track.h"
#include "util/native_x87.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::locomotion::track_process {
namespace {

using util::native_x87::X87Chop53;

// The doubles nearest 1/7 and 1/11.
constexpr std::uint64_t kOneSeventh = 0x3FC2492492492492ull;
constexpr std::uint64_t kOneEleventh = 0x3FB745D1745D1746ull;

util::native_x87::X87Value constant(std::uint64_t bits) {
  const auto v = X87Chop53::load_f64(bits);
  if (!v) util::invariant_failed("a track constant is finite");
  return *v;
}

// The bound that residual_step and accept_chain both check before they index the control table.
std::size_t row_limit(bool ground_rows) {
  return ground_rows ? drive_track::kFromToRows : drive_track::kTrackControlRows;
}

// The residual's factor: 1/7 of it, stored to a single and loaded back.
constexpr util::native_x87::X87Result<util::native_x87::X87Value> residual_factor(std::int32_t residual) {
  // The product passes through a single on purpose: the narrowing changes the low bits, and the
  // coordinates computed from the factor depend on them.
  const auto seventh = X87Chop53::load_f64(kOneSeventh);
  if (!seventh) return std::unexpected(seventh.error());
  const auto single = X87Chop53::store_f32(X87Chop53::mul(*seventh, X87Chop53::load_i32(residual)));
  if (!single) return std::unexpected(single.error());
  return X87Chop53::load_f32(*single);
}

// The factors of the residuals a short budget leaves (1 to the point cost),
// worked out once.
constexpr std::array<util::native_x87::X87Value, TrackProcess::kPointCost + 1> kShortResidualFactors = [] {
  // Entry 0 keeps its default value and is never looked up, because residual_step returns early
  // for a residual of 0 or less.
  std::array<util::native_x87::X87Value, TrackProcess::kPointCost + 1> factors{};
  for (std::int32_t r = 1; r <= TrackProcess::kPointCost; ++r)
    factors[static_cast<std::size_t>(r)] = *residual_factor(r);
  return factors;
}();

// interpolate({0, 0, 0}, delta, t): the origin's products are zeros, which
// the sums return the other term for, so each coordinate is the truncated
// product of its difference and t. Only X and Y are worked out: the step
// keeps the height, so its Z is never read.
std::array<std::int32_t, 2> step_from_origin(const TrackProgress::Xyz& delta, const util::native_x87::X87Value& t) {
  std::array<std::int32_t, 2> out{};
  for (std::size_t k = 0; k < out.size(); ++k) {
    // Truncation goes toward zero on both sides: with residual 3, a difference of 100 gives 42 and
    // one of -100 gives -42.
    const auto v = X87Chop53::ftol_i64(X87Chop53::mul(X87Chop53::load_i32(delta[k]), t));
    if (!v) util::invariant_failed("finite signed-coordinate interpolation fits i64");
    out[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v)));
  }
  return out;
}

}  // namespace

std::optional<TrackProgress::ResidualStep> TrackProgress::residual_step(
    bool ground_rows, const Xyz& current, const std::array<std::int32_t, 2>& origin) const {
  // Works out the step without changing the progress. The order of the guards matters, since the
  // row bound must hold before the control table is read and the cursor bound before the point is.
  if (residual <= 0) return std::nullopt;
  if (turn_index >= row_limit(ground_rows)) return std::nullopt;
  const drive_track::TrackControlRow& row = drive_track::kTrackControl[turn_index];
  const std::uint8_t track = row.column(reversed ? 1 : 0);
  if (track == 0) return std::nullopt;
  const auto points = drive_track::raw_track_points(track);
  if (cursor >= points.size()) return std::nullopt;
  const drive_track::TrackPoint& point = points[cursor];
  // A (0, 0) point past the start marks the end of the track and gives no step; at cursor 0 it is
  // an ordinary point.
  if (point.x == 0 && point.y == 0 && cursor != 0) return std::nullopt;

  // The row's flags turn the stored point into the offset for this row, which is then added to the
  // origin rather than to the current position.
  const drive_track::TrackPoint offset = drive_track::transform_track_point(point.x, point.y, 0, row.flags);
  const Xyz target = {util::wrapping::add(origin[0], offset.x), util::wrapping::add(origin[1], offset.y), current[2]};
  const Xyz delta = {util::wrapping::sub(target[0], current[0]), util::wrapping::sub(target[1], current[1]), 0};
  // The table holds the results of the same function, so both branches agree and the larger
  // residuals are simply computed on demand.
  const auto factor = residual <= TrackProcess::kPointCost
                          ? util::native_x87::X87Result<util::native_x87::X87Value>(
                                kShortResidualFactors[static_cast<std::size_t>(residual)])
                          : residual_factor(residual);
  if (!factor) util::invariant_failed("a residual factor fits a single");
  const auto step = step_from_origin(delta, *factor);
  // With current x 1000, target x 1100 and residual 3, the x after the step is 1042.
  return ResidualStep{
      .current = current,
      .target = target,
      .after = {util::wrapping::add(current[0], step[0]), util::wrapping::add(current[1], step[1]), current[2]},
  };
}

std::optional<TrackFamily> track_family_from_kind(rules::locomotor_type::LocomotorKind kind) {
  using rules::locomotor_type::LocomotorKind;
  if (kind == LocomotorKind::Drive) return TrackFamily::Drive;
  if (kind == LocomotorKind::Ship) return TrackFamily::Ship;
  return std::nullopt;
}

// Pays for the point at the cursor and opens its callback phase. The cursor is left as it is, and
// the phase has to be Ready again before the next payment.
PaidPoint TrackProcess::pay_current(const TrackProgress& progress) {
  if (phase != ProcessPhase::Ready)
    util::invariant_failed("complete the paid point's callbacks before another payment");
  // The budget must exceed the cost by at least one, so a budget equal to the cost pays nothing
  // and a payment always leaves a remainder. This return and the kNoPoint ones leave budget and
  // phase untouched.
  if (budget < kPointCost + 1) return PaidPoint{.outcome = kShortOfBudget};
  if (!track) return PaidPoint{.outcome = kNoPoint};
  const auto points = drive_track::raw_track_points(*track);
  drive_track::TrackPoint point{};
  if (progress.cursor < points.size()) {
    point = points[progress.cursor];
  } else if (progress.cursor == points.size() && !points.empty()) {
    // One place past the last stored point counts as an end point at (0, 0) with the track's end
    // facing. The list is not empty, so the cursor is above 0 and the test below makes it
    // terminal. In residual_step the same cursor gives no step.
    point = drive_track::TrackPoint{0, 0, drive_track::kTrackEndFacing[*track]};
  } else {
    return PaidPoint{.outcome = kNoPoint};
  }
  budget = util::wrapping::sub(budget, kPointCost);
  const bool terminal = progress.cursor != 0 && point.x == 0 && point.y == 0;
  // The phase decides what may follow: accept_chain demands PointCallbacks and
  // adjust_terminal_budget demands TerminalCallbacks.
  phase = terminal ? ProcessPhase::TerminalCallbacks : ProcessPhase::PointCallbacks;
  return PaidPoint{
      .x = point.x,
      .y = point.y,
      .cursor = progress.cursor,
      .track = *track,
      .facing = point.facing,
      .outcome = terminal ? kPaidTerminal : kPaidPoint,
  };
}

// Moves the progress onto another row in the middle of a track. Both refusals come before the
// first write, so a false answer leaves the progress and the process unchanged. The residual and
// the budget are kept either way.
bool TrackProcess::accept_chain(TrackProgress& progress, std::uint32_t turn_index) {
  if (phase != ProcessPhase::PointCallbacks) util::invariant_failed("a chain is accepted during a point's callbacks");
  if (turn_index >= row_limit(ground_rows)) return false;
  const drive_track::TrackControlRow& row = drive_track::kTrackControl[turn_index];
  if (row.track < 3 || row.track > 6) return false;
  progress.turn_index = turn_index;
  // The cursor is set one before the chain entry, so an advance of one reaches it: entry 12 gives
  // cursor 11.
  progress.cursor =
      static_cast<std::uint32_t>(static_cast<std::int32_t>(drive_track::kTrackSpans[row.track].chain_entry) - 1);
  progress.reversed = false;
  // The process holds its own copy of the track, and pay_current reads its points from there, so
  // it has to change together with the row in the progress.
  track = row.track;
  end_facing = row.end_facing;
  return true;
}

// Adds 7 * (1 - d / 11), truncated, to the budget, where d is the sum of the x and y distances
// between the two points. For (103, 202) and (100, 200), d is 5 and 3 is added; d of 0 adds 7. The
// phase stays as it is, so a second call would adjust the budget again.
void TrackProcess::adjust_terminal_budget(const std::array<std::int32_t, 2>& a, const std::array<std::int32_t, 2>& b) {
  if (phase != ProcessPhase::TerminalCallbacks) {
    util::invariant_failed("a terminal refund is made during the end's callbacks");
  }
  const std::int32_t d = util::wrapping::add(util::wrapping::abs(util::wrapping::sub(a[0], b[0])),
                                             util::wrapping::abs(util::wrapping::sub(a[1], b[1])));
  const auto scaled = X87Chop53::mul(constant(kOneEleventh), X87Chop53::load_i32(d));
  const auto rest = X87Chop53::sub(X87Chop53::load_i32(1), scaled);
  // Beyond a distance of 11 the result turns negative and lowers the budget: d of 20 gives about
  // -5.7, truncated to -5.
  const auto refund = X87Chop53::ftol_i64(X87Chop53::mul(X87Chop53::load_i32(7), rest));
  if (!refund) util::invariant_failed("signed XY distance refund fits i64");
  budget = util::wrapping::add(
      budget, static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*refund))));
}

}  // namespace sim::locomotion::track_process
