/*
 * Reads a peer's frame checksum record and compares it with the checksums this side recorded for
 * its own frames. Recording fills a ring of 256 slots and sets the anchor; comparing only reads
 * both, so the local checksum has to be recorded before the peer's record for it is compared.
 */
#include "sim/command_queue/checksum.h"

namespace sim::command_queue::checksum {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::optional<FrameInfo> FrameInfo::decode(std::span<const std::uint8_t> record) {
  if (record.size() < 14 || record[0] != kFrameInfoKind) return std::nullopt;
  return FrameInfo{.frame = static_cast<std::int32_t>(le32(record, 3)),
                   .checksum = le32(record, 7),
                   .house = static_cast<std::int8_t>(record[2]),
                   .delay = record[13]};
}

void FrameChecksumState::record_frame_checksum(std::uint32_t frame, std::uint32_t checksum) {
  if (!anchor_) anchor_ = Anchor{.first_frame = frame, .warm_up = 0};
  history_.checksums[frame % 256] = checksum;
  // Runs after the store above, so the checksum of frame zero itself is wiped too, and an earlier
  // anchor is replaced.
  if (frame == 0) {
    history_ = {};
    anchor_ = Anchor{.first_frame = 0, .warm_up = 256};
  }
}

Comparison FrameChecksumState::compare_frame_info(const FrameInfo& info, std::int32_t current_frame) const {
  if (anchor_) {
    // Signed 32-bit difference, wrapping as the native frame counter does.
    const auto since = static_cast<std::int32_t>(static_cast<std::uint32_t>(current_frame) - anchor_->first_frame);
    if (since < static_cast<std::int32_t>(anchor_->warm_up)) return NotCompared{};
  }
  // The checksum belongs to the frame `delay` frames before the record's own, and the cast reduces
  // it modulo 256: frame 300 with delay 10 gives 290, slot 34, while frame 5 with delay 10 wraps
  // to slot 251.
  const auto slot =
      static_cast<std::uint8_t>(static_cast<std::uint32_t>(info.frame) - static_cast<std::uint32_t>(info.delay));
  const std::uint32_t local = history_.checksums[slot];
  if (local == info.checksum) return Matched{};
  return ChecksumMismatch{.house_id = info.house,
                          .event_frame = info.frame,
                          .delay = info.delay,
                          .history_index = slot,
                          .local_checksum = local,
                          .remote_checksum = info.checksum};
}

}  // namespace sim::command_queue::checksum
