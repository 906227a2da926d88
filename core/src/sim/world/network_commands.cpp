/*
 * Turns the failures of networked play into text: a checksum mismatch is formatted with its
 * values, an interruption is looked up in a table, and a plain string passes through.
 */
#include "sim/world/network_commands.h"

#include <array>

#include <fmt/format.h>

namespace sim::world::network_commands {

std::string ChecksumMismatch::message() const {
  // The width of ten includes the 0x prefix, so 255 prints as 0x000000ff.
  return fmt::format(
      "multiplayer checksum mismatch for house {} at frame {}: local {:#010x}, remote {:#010x}, history[{}] with "
      "delay {}",
      house_id, event_frame, local_checksum, remote_checksum, history_index, delay);
}

std::string_view interruption_text(NetworkInterruption interruption) {
  static constexpr std::array<std::string_view, 7> kTexts = {
      "network scenario initialization differs",
      "synchronized network event queue is full",
      "network connection stopped responding",
      "this online match needs a newer TILMARK",
      "this game's match start differs from another player's",
      "another player left before the match started",
      "the game servers lost contact with each other",
  };
  // The enumerator's value is the unchecked index, so the enum and the table must keep the same
  // order.
  return kTexts[static_cast<std::size_t>(interruption)];
}

std::string NetworkCommandError::message() const {
  if (const auto* mismatch = std::get_if<ChecksumMismatch>(&value)) return mismatch->message();
  if (const auto* interruption = std::get_if<NetworkInterruption>(&value)) {
    return std::string(interruption_text(*interruption));
  }
  // Whatever is left must be the string, otherwise std::get throws.
  return std::get<std::string>(value);
}

}  // namespace sim::world::network_commands
