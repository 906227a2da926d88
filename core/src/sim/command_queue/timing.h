#pragma once

// The timing state of a lockstep network match: the host's house slot, the
// frames between command sends, the announced frame rate, the largest
// max-ahead seen and each admitted house's last reported processing time.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/error.h"

namespace sim::command_queue::timing {

struct NetworkCommandTiming {
  std::int8_t host_house = 0;
  // Never 0: 0 marks "no timing" where the timing is held optionally.
  std::uint8_t frame_send_rate = 1;
  std::uint16_t frames_per_second = 30;
  std::uint16_t max_max_ahead = 0;
  std::map<std::int8_t, std::optional<std::uint16_t>> processing_millis;

  // One processing entry per admitted house, none reported yet. A negative
  // host, an empty roster or a negative house slot is a broken invariant.
  static NetworkCommandTiming create(std::int8_t host_house, std::uint8_t frame_send_rate, std::uint16_t max_max_ahead,
                                     std::span<const std::int8_t> houses);

  friend bool operator==(const NetworkCommandTiming&, const NetworkCommandTiming&) = default;
};

// Compact JSON, keys in declared order, house slots as decimal strings.
std::string timing_to_json(const NetworkCommandTiming& timing);
// Takes the keys in any order and skips unknown ones; each of the five
// must appear exactly once.
util::Result<NetworkCommandTiming> timing_from_json(std::string_view text);

}  // namespace sim::command_queue::timing
