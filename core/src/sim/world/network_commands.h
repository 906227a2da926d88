#pragma once

// What the network boundary reports: a checksum mismatch, an interruption of
// the session, or a message.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace sim::world::network_commands {

struct ChecksumMismatch {
  std::int8_t house_id = 0;
  std::int32_t event_frame = 0;
  std::uint8_t delay = 0;
  std::uint8_t history_index = 0;
  std::uint32_t local_checksum = 0;
  std::uint32_t remote_checksum = 0;

  std::string message() const;
  friend bool operator==(const ChecksumMismatch&, const ChecksumMismatch&) = default;
};

// The order is the saved variant index.
enum class NetworkInterruption : std::uint8_t {
  ScenariosDiffer,
  QueueFull,
  ConnectionFailed,
  NewerClientRequired,
  StartMismatch,
  StartCancelled,
  FederationLost,
};

std::string_view interruption_text(NetworkInterruption interruption);

struct NetworkCommandError {
  std::variant<ChecksumMismatch, NetworkInterruption, std::string> value;

  NetworkCommandError(ChecksumMismatch mismatch) : value(mismatch) {}             // NOLINT: converts by design
  NetworkCommandError(NetworkInterruption interruption) : value(interruption) {}  // NOLINT: converts by design
  explicit NetworkCommandError(std::string text) : value(std::move(text)) {}

  std::string message() const;
  friend bool operator==(const NetworkCommandError&, const NetworkCommandError&) = default;
};

}  // namespace sim::world::network_commands
