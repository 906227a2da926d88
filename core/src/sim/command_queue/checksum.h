#pragma once

// The local frame checksums a match keeps for comparison with its peers: a
// 256-frame history with a warm-up after a frame-zero start, the FRAMEINFO
// record a peer sends, and the comparison of one with the other.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "sim/world/network_commands.h"

namespace sim::command_queue {

using world::network_commands::ChecksumMismatch;

}  // namespace sim::command_queue

namespace sim::command_queue::checksum {

inline constexpr std::uint8_t kFrameInfoKind = 28;

// Slot s holds the checksum of the last recorded frame whose number modulo
// 256 is s.
struct MultiplayerChecksumHistory {
  std::array<std::uint32_t, 256> checksums{};
  friend bool operator==(const MultiplayerChecksumHistory&, const MultiplayerChecksumHistory&) = default;
};

// A peer's FRAMEINFO record.
struct FrameInfo {
  std::int32_t frame = 0;
  std::uint32_t checksum = 0;
  std::int8_t house = 0;
  std::uint8_t delay = 0;

  // Absent unless byte 0 is the FRAMEINFO kind and the record holds the
  // bytes read (0 to 13).
  static std::optional<FrameInfo> decode(std::span<const std::uint8_t> record);
  friend bool operator==(const FrameInfo&, const FrameInfo&) = default;
};

struct NotCompared {
  friend bool operator==(NotCompared, NotCompared) = default;
};
struct Matched {
  friend bool operator==(Matched, Matched) = default;
};
using Comparison = std::variant<NotCompared, Matched, ChecksumMismatch>;

class FrameChecksumState {
 public:
  struct Anchor {
    std::uint32_t first_frame = 0;
    std::uint32_t warm_up = 0;
    friend bool operator==(const Anchor&, const Anchor&) = default;
  };

  // The first recording anchors the state; a frame-zero checksum clears the
  // history and holds comparisons back for 256 frames.
  void record_frame_checksum(std::uint32_t frame, std::uint32_t checksum);
  Comparison compare_frame_info(const FrameInfo& info, std::int32_t current_frame) const;

  const MultiplayerChecksumHistory& checksum_history() const { return history_; }
  const std::optional<Anchor>& anchor() const { return anchor_; }

 private:
  std::optional<Anchor> anchor_;
  MultiplayerChecksumHistory history_;
};

}  // namespace sim::command_queue::checksum
