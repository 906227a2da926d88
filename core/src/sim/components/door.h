#pragma once

// The door of a building or a gate: closed, opening, open or closing.

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/components/timer.h"
#include "util/save_codec/forms.h"

namespace sim::door {

// The order is the saved variant index.
enum class DoorPhase : std::uint8_t { ClosedStable, Opening, OpenStable, Closing };

struct DoorClass {
  timer::CdTimer timer;
  // The frames of the current (or last) movement.
  std::int32_t total_ticks = 0;
  DoorPhase phase = DoorPhase::ClosedStable;

  // A closed door whose timer starts at `frame` with nothing to run.
  static constexpr DoorClass constructed(std::int32_t frame) {
    return DoorClass{timer::CdTimer::started(frame, 0), 0, DoorPhase::ClosedStable};
  }

  // Starts opening for `rate` frames unless already open; an opening door
  // restarts its movement.
  constexpr void open(std::int32_t frame, std::int32_t rate) {
    if (phase == DoorPhase::OpenStable) return;
    begin(frame, rate, DoorPhase::Opening);
  }
  // Starts closing for `rate` frames unless already closed.
  constexpr void close(std::int32_t frame, std::int32_t rate) {
    if (phase == DoorPhase::ClosedStable) return;
    begin(frame, rate, DoorPhase::Closing);
  }
  // Completes a movement whose timer has run out.
  constexpr void settle(std::int32_t frame) {
    if (!is_moving() || timer.time_left(frame) != 0) return;
    phase = phase == DoorPhase::Opening ? DoorPhase::OpenStable : DoorPhase::ClosedStable;
  }
  // Swaps Opening and Closing, giving the new movement the frames the old
  // one had done. The start frame stays as it was.
  constexpr void reverse(std::int32_t frame) {
    if (!is_moving()) return;
    timer.duration = static_cast<std::int32_t>(static_cast<std::uint32_t>(total_ticks) -
                                               static_cast<std::uint32_t>(timer.time_left(frame)));
    phase = phase == DoorPhase::Opening ? DoorPhase::Closing : DoorPhase::Opening;
  }

  constexpr bool is_open() const { return phase == DoorPhase::OpenStable; }
  constexpr bool is_closed() const { return phase == DoorPhase::ClosedStable; }
  constexpr bool is_moving() const { return phase == DoorPhase::Opening || phase == DoorPhase::Closing; }

  friend constexpr bool operator==(const DoorClass&, const DoorClass&) = default;

  static constexpr std::string_view kSavedName = "DoorClass";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("total_ticks", total_ticks);
    v.field("phase", phase);
  }

 private:
  constexpr void begin(std::int32_t frame, std::int32_t rate, DoorPhase next) {
    total_ticks = rate;
    timer = timer::CdTimer::started(frame, rate);
    phase = next;
  }
};

}  // namespace sim::door

template <>
struct util::save_codec::EnumForm<sim::door::DoorPhase> {
  static constexpr std::string_view kName = "DoorPhase";
  static constexpr std::array<std::string_view, 4> kVariants = {"ClosedStable", "Opening", "OpenStable", "Closing"};
};
