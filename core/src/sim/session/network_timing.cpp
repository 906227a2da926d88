/*
 * Sets up a session's network command timing and then applies timing records to it. Installation
 * must come first, since a record is refused while the session has no timing. Processing-time
 * records update one source's entry; the other records come from the host and change the send
 * rate, the look-ahead and the caller's window together.
 */
#include "sim/session/network_timing.h"

#include <algorithm>
#include <limits>

#include "sim/session/scenario_session.h"
#include "util/panic.h"

namespace sim::session {

void install_network_command_timing(scenario_session::ScenarioSession& session, std::int8_t host_house,
                                    std::uint8_t frame_send_rate, std::span<const std::int8_t> sources) {
  if (!session.network_max_ahead_frames) util::invariant_failed("admitted network timing");
  // Capped before the narrowing cast, so 70000 becomes 65535 instead of wrapping to 4464.
  const auto max_ahead = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(*session.network_max_ahead_frames, std::numeric_limits<std::uint16_t>::max()));
  auto timing = command_queue::timing::NetworkCommandTiming::create(host_house, frame_send_rate, max_ahead, sources);
  // The timing's announced rate starts at 30 frames per second.
  timing.frames_per_second = 30;
  session.network_command_timing = std::move(timing);
}

bool apply_network_timing_record(scenario_session::ScenarioSession& session, const NetworkTimingRecord& record,
                                 std::pair<std::int32_t, std::int32_t>& window, bool host_known,
                                 std::int8_t host_source) {
  if (!session.network_command_timing) return false;
  auto& timing = *session.network_command_timing;
  if (record.kind == NetworkTimingRecordKind::ProcessingTime) {
    // Only sources already in the table are updated; a record from another source is refused and
    // adds no entry.
    const auto entry = timing.processing_millis.find(record.source);
    if (entry == timing.processing_millis.end()) return false;
    entry->second = record.word_7;
    return true;
  }
  // A zero rate must be refused here because the rate is a divisor below.
  if (record.frame_send_rate == 0 || !host_known || record.source != host_source) return false;
  if (!session.network_max_ahead_frames) util::invariant_failed("admitted timing");
  const std::int32_t rate = record.frame_send_rate;
  const std::int32_t frame = record.frame;
  const std::uint16_t reduction = session.game_options.fog_of_war ? 10 : 0;
  // Fog of war takes 10 off the look-ahead, stopping at 0: 25 becomes 15 and 8 becomes 0.
  const std::uint16_t max_ahead = record.max_ahead > reduction ? record.max_ahead - reduction : 0;
  std::pair<std::int32_t, std::int32_t> next{0, 0};
  const auto admitted_low = static_cast<std::uint16_t>(*session.network_max_ahead_frames & 0xFFFF);
  // A window is opened only when the rate or the look-ahead grows; otherwise it is reset to 0, 0.
  // Its end is rounded to a multiple of the rate: rate 10, frame 95 and look-ahead 20 give 124,
  // which becomes 120.
  if (rate > timing.frame_send_rate || max_ahead > admitted_low) {
    // Truncating division, as the 32-bit form computes it, on 64 bits.
    const std::int64_t end = (std::int64_t{rate} + frame + max_ahead - 1) / rate * rate;
    // The last refusal, still ahead of every write, so a false result leaves both session and
    // window unchanged.
    if (end > std::numeric_limits<std::int32_t>::max() || end < std::numeric_limits<std::int32_t>::min()) return false;
    next = {frame, static_cast<std::int32_t>(end)};
  }
  window = next;
  session.network_max_ahead_frames = max_ahead;
  timing.frames_per_second = record.word_7;
  timing.frame_send_rate = record.frame_send_rate;
  // Keeps the largest look-ahead seen, so a later smaller one does not lower it.
  timing.max_max_ahead = std::max(timing.max_max_ahead, max_ahead);
  return true;
}

}  // namespace sim::session
