#pragma once

// A pending C4 detonation on a building.

#include <cstdint>
#include <string_view>

namespace sim::c4_plant {

struct C4Detonation {
  // Whether a charge is planted; the other fields hold only then.
  bool pending = false;
  std::uint64_t planter = 0;
  std::uint32_t planted_frame = 0;
  std::int32_t delay_frames = 0;

  friend bool operator==(const C4Detonation&, const C4Detonation&) = default;

  static constexpr std::string_view kSavedName = "C4Detonation";
  template <class V>
  void fields(V& v) {
    v.field("pending", pending);
    v.field("planter", planter);
    v.field("planted_frame", planted_frame);
    v.field("delay_frames", delay_frames);
  }
};

}  // namespace sim::c4_plant
