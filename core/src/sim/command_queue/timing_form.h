#pragma once

// The saved form of the network command timing, apart from its type so that
// the many readers of the scenario session do not pull in the save codec:
// include it where a record holding the timing is saved or read.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "sim/command_queue/timing.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::command_queue::timing {

// The saved form: the five fields in declared order.
struct SavedNetworkCommandTiming {
  std::int8_t host_house = 0;
  // 1 where only a layout is described.
  std::uint8_t frame_send_rate = 1;
  std::uint16_t frames_per_second = 30;
  std::uint16_t max_max_ahead = 0;
  std::map<std::int8_t, std::optional<std::uint16_t>> processing_millis;

  static constexpr std::string_view kSavedName = "NetworkCommandTiming";
  template <class V>
  void fields(V& v) {
    v.field("host_house", host_house);
    v.field("frame_send_rate", frame_send_rate);
    v.field("frames_per_second", frames_per_second);
    v.field("max_max_ahead", max_max_ahead);
    v.field("processing_millis", processing_millis);
  }
};

// The timing read back; refuses what construction forbids (a zero send
// rate, a negative host or house slot, no houses), since a save is outside
// input. Accepts anything while only a layout is described.
util::Result<void> restore_saved(NetworkCommandTiming& timing, SavedNetworkCommandTiming&& saved);

}  // namespace sim::command_queue::timing

template <>
struct util::save_codec::ProxyForm<sim::command_queue::timing::NetworkCommandTiming> {
  using Proxy = sim::command_queue::timing::SavedNetworkCommandTiming;
  static Proxy to_proxy(const sim::command_queue::timing::NetworkCommandTiming& t) {
    return {t.host_house, t.frame_send_rate, t.frames_per_second, t.max_max_ahead, t.processing_millis};
  }
  static std::expected<void, util::Error> from_proxy(sim::command_queue::timing::NetworkCommandTiming& timing,
                                                     Proxy&& saved) {
    return sim::command_queue::timing::restore_saved(timing, std::move(saved));
  }
};
