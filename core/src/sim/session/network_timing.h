#pragma once

// The session's lockstep command timing: installing it once a max-ahead is
// admitted, and applying the host's timing and processing-time records.
// Peer values never wrap: the fog-of-war reduction of a record's max-ahead
// stops at 0, and a retime window that would leave the signed 32-bit range
// refuses the record.

#include <cstdint>
#include <span>
#include <utility>

namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

enum class NetworkTimingRecordKind : std::uint8_t { Timing = 32, ProcessingTime = 33 };

// The fields of a native timing (32) or processing-time (33) command record:
// its sender byte, its frame, bytes 7..8 (frames per second, or the
// processing milliseconds), bytes 9..10 (max-ahead) and byte 11 (frame send
// rate).
struct NetworkTimingRecord {
  NetworkTimingRecordKind kind = NetworkTimingRecordKind::Timing;
  std::int8_t source = 0;
  std::int32_t frame = 0;
  std::uint16_t word_7 = 0;
  std::uint16_t max_ahead = 0;
  std::uint8_t frame_send_rate = 0;
};

// Replaces the timing with a fresh one for the host, the send rate and the
// sources, its max-max-ahead the admitted max-ahead (a value above 65535
// stands as 65535). Without an admitted max-ahead: a broken invariant.
void install_network_command_timing(scenario_session::ScenarioSession& session, std::int8_t host_house,
                                    std::uint8_t frame_send_rate, std::span<const std::int8_t> sources);

// Applies one record to the installed timing; true when it was taken. A
// taken timing record sets `window` to (frame, the first multiple of the new
// rate at or after frame + max-ahead) when the rate or the max-ahead grows,
// else to (0, 0).
bool apply_network_timing_record(scenario_session::ScenarioSession& session, const NetworkTimingRecord& record,
                                 std::pair<std::int32_t, std::int32_t>& window, bool host_known,
                                 std::int8_t host_source);

}  // namespace sim::session
