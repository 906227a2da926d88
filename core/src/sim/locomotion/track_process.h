#pragma once

// A vehicle's place on a drive track and the payment of its movement budget
// point by point.

#include <cstdint>
#include <string_view>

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
    v.field("turn_index", turn_index);
    v.field("cursor", cursor);
    v.field("reversed", reversed);
    v.field("residual", residual);
  }
};

}  // namespace sim::locomotion::track_process
