#pragma once

// The rate-of-fire countdown and the rearm delay after a shot.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/timer.h"

namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::rng {
class SimRng;
}

namespace sim::combat::rof {

struct RearmTimer {
  timer::CdTimer timer;
  friend bool operator==(const RearmTimer&, const RearmTimer&) = default;

  std::int32_t start_frame() const { return timer.start_frame; }
  std::int32_t duration() const { return timer.duration; }
  // The duration while stopped; 0 once run out.
  std::uint32_t remaining(std::int32_t frame) const { return static_cast<std::uint32_t>(timer.time_left(frame)); }

  static constexpr std::string_view kSavedName = "RearmTimer";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
  }
};

// What the rearm delay of one shot reads; the caller fills it.
struct RofInputs {
  // Present when Onyx plays.
  std::optional<double> onyx_rof_multiplier;
  bool building_with_ammo = false;
  std::int32_t building_ammo = 0;
  // A garrisoned building's occupant count.
  std::optional<std::int32_t> garrison;
  const rules::weapon_type::WeaponType* weapon = nullptr;
  double house_rof_bias = 1.0;
  double object_rof_factor = 1.0;
  double veteran_rof = 1.0;
  // Units only; -1 marks an unset delay.
  std::optional<std::array<std::int32_t, 4>> burst_delays;
  // The shots of the current burst including this one.
  std::int32_t burst_index = 1;
  // As the 32-bit floats' bits.
  std::uint32_t occupy_rof_multiplier = 0;
  std::uint32_t bunker_rof_multiplier = 0;
  bool continuous_veteran = false;
  bool spark_active = false;
  bool fire_active = false;
  bool railgun_active = false;
  bool veteran_rof_ability = false;
  bool in_bunker = false;
};

// The rearm delay in frames. Draws 3..5 within a burst and 0..2 for the full
// rearm from the generator; a continuous-effect weapon draws nothing.
std::int32_t get_rof(const RofInputs& inputs, rng::SimRng& rng);

}  // namespace sim::combat::rof
