#pragma once

// A vehicle's place on a drive track and the payment of its movement budget
// point by point.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/locomotor_type.h"
#include "sim/intern/saved_as.h"
#include "util/state_hasher.h"

namespace sim::locomotion::track_process {

struct TrackProgress {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // The turn-table row being driven; all bits set when none.
  std::uint32_t turn_index = kNone;
  // The index of the current point of the row's track.
  std::uint32_t cursor = kNone;
  // Drives the row's reversed-track column instead of its track column.
  bool reversed = false;
  // The budget left over for the residual step.
  std::int32_t residual = 0;

  using Xyz = std::array<std::int32_t, 3>;
  struct ResidualStep {
    Xyz current;
    // The point's target at the current height.
    Xyz target;
    // Where the residual budget moves the vehicle toward the target.
    Xyz after;
    friend bool operator==(const ResidualStep&, const ResidualStep&) = default;
  };
  // Moves part of the way to the current point with the leftover budget (7
  // covers a whole point step); none without a residual, a row, a track or
  // a point there. The ground-rows flag admits only the 64 from/to rows.
  std::optional<ResidualStep> residual_step(bool ground_rows, const Xyz& current,
                                            const std::array<std::int32_t, 2>& origin) const;

  // turn_index, cursor (signed 32-bit), reversed (unsigned 8-bit), residual.
  void fold_hash(util::state_hasher::StateHasher& h) const {
    h.write_i32(static_cast<std::int32_t>(turn_index));
    h.write_i32(static_cast<std::int32_t>(cursor));
    h.write_u8(reversed);
    h.write_i32(residual);
  }

  friend bool operator==(const TrackProgress&, const TrackProgress&) = default;

  static constexpr std::string_view kSavedName = "TrackProgress";
  template <class V>
  void fields(V& v) {
    saved_as::integer_field<std::int32_t>(v, "turn_index", turn_index);
    saved_as::integer_field<std::int32_t>(v, "cursor", cursor);
    v.field("reversed", reversed);
    v.field("residual", residual);
  }
};

enum class ProcessPhase : std::uint8_t { Ready, PointCallbacks, TerminalCallbacks };

enum class TrackFamily : std::uint8_t { Drive, Ship };

// Drive and Ship have track families; every other kind none.
std::optional<TrackFamily> track_family_from_kind(rules::locomotor_type::LocomotorKind kind);

// Outcomes of paying a point.
inline constexpr std::uint8_t kPaidPoint = 0;
inline constexpr std::uint8_t kPaidTerminal = 1;
inline constexpr std::uint8_t kShortOfBudget = 2;
inline constexpr std::uint8_t kNoPoint = 255;

struct PaidPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint32_t cursor = 0;
  std::uint8_t track = 0;
  std::uint8_t facing = 0;
  std::uint8_t outcome = kNoPoint;
  friend bool operator==(const PaidPoint&, const PaidPoint&) = default;
};

// The payment of one movement step: each point costs 7 budget units. The
// caller runs a paid point's callbacks and then returns the phase to Ready.
struct TrackProcess {
  static constexpr std::int32_t kPointCost = 7;

  std::int32_t budget = 0;
  ProcessPhase phase = ProcessPhase::Ready;
  // The track of the point being paid.
  std::optional<std::uint8_t> track;
  // The facing at the end of the accepted row.
  std::uint8_t end_facing = 0;
  // Only the 64 from/to rows may be accepted.
  bool ground_rows = false;

  // Pays the point at the progress's cursor, or the virtual end point one
  // past the last (0, 0, with the track's end facing; outcome terminal). A
  // budget below 8 pays nothing (outcome 2); no point there gives 255. Only
  // in phase Ready.
  PaidPoint pay_current(const TrackProgress& progress);
  // Chains into the curve of the row (tracks 3 to 6 only) at the point
  // before its chain entry; only during a point's callbacks.
  bool accept_chain(TrackProgress& progress, std::uint32_t turn_index);
  // Refunds trunc(7 x (1 - d / 11)) for a final step of d leptons
  // (|dx| + |dy|); negative from 13 leptons on. Only during the end's
  // callbacks.
  void adjust_terminal_budget(const std::array<std::int32_t, 2>& a, const std::array<std::int32_t, 2>& b);
};

}  // namespace sim::locomotion::track_process
