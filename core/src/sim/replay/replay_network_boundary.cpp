/*
 * Stands in for a network during playback: the answer to a command exchange follows from the
 * recorded flag and the frame number alone, while FRAMEINFO records are compared with checksums
 * that earlier record_frame_checksum calls stored in the same object.
 */
#include "sim/replay/replay_network_boundary.h"

#include <string>
#include <variant>

namespace sim::replay::replay_network_boundary {

using world::network_commands::NetworkCommandError;

std::expected<std::uint8_t, NetworkCommandError> ReplayNetworkBoundary::exchange_commands(std::uint32_t frame,
                                                                                          std::uint32_t) {
  if (!every_frame_network_) return world::frame_effects::kNoNetworkExchange;
  return frame == 0 ? world::frame_effects::kNoDispatchThisFrame : world::frame_effects::kExchanged;
}

void ReplayNetworkBoundary::record_frame_checksum(std::uint32_t frame, std::uint32_t checksum) {
  checksums_.record_frame_checksum(frame, checksum);
}

std::expected<bool, NetworkCommandError> ReplayNetworkBoundary::compare_frame_info(std::span<const std::uint8_t> record,
                                                                                   std::uint32_t frame) {
  const auto info = command_queue::checksum::FrameInfo::decode(record);
  // Bytes that do not decode are an error and not false, because false is the answer for a
  // comparison that could not yet be made.
  if (!info) return std::unexpected(NetworkCommandError(std::string("comparison requires FRAMEINFO bytes")));
  const auto outcome = checksums_.compare_frame_info(*info, static_cast<std::int32_t>(frame));
  // Only a mismatch fails; any outcome other than Matched gives false.
  if (const auto* mismatch = std::get_if<command_queue::ChecksumMismatch>(&outcome)) {
    return std::unexpected(NetworkCommandError(*mismatch));
  }
  return std::holds_alternative<command_queue::checksum::Matched>(outcome);
}

}  // namespace sim::replay::replay_network_boundary
