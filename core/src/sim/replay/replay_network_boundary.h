#pragma once

// The network command boundary of a played-back replay: it answers the
// command exchange the way the recorded session did, without a network, and
// keeps the local frame checksums for the FRAMEINFO records that fall due.

#include <cstdint>
#include <span>

#include "sim/command_queue/checksum.h"
#include "sim/world/frame_effects.h"

namespace sim::replay::replay_network_boundary {

class ReplayNetworkBoundary final : public world::frame_effects::NetworkCommandBoundary {
 public:
  explicit ReplayNetworkBoundary(bool every_frame_network) : every_frame_network_(every_frame_network) {}

  // Without the every-frame flag there is no network exchange: the frame
  // hands its commands over itself and dispatches offline. With it, frame 0
  // dispatches nothing and every later frame's commands are complete.
  std::expected<std::uint8_t, world::network_commands::NetworkCommandError> exchange_commands(
      std::uint32_t frame, std::uint32_t checksum) override;
  void record_frame_checksum(std::uint32_t frame, std::uint32_t checksum) override;
  // True when compared and matched, false while warming up.
  std::expected<bool, world::network_commands::NetworkCommandError> compare_frame_info(
      std::span<const std::uint8_t> record, std::uint32_t frame) override;

  const command_queue::checksum::FrameChecksumState& checksums() const { return checksums_; }

 private:
  command_queue::checksum::FrameChecksumState checksums_;
  bool every_frame_network_ = false;
};

}  // namespace sim::replay::replay_network_boundary
