#pragma once

// An object's passenger record: a transport's hold, a ride inside a
// transport, or neither.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "util/native_x87.h"

namespace sim::passenger {

struct PassengerCargo {
  std::vector<std::uint64_t> passengers;
  std::vector<util::native_x87::NativeF64Bits> passenger_sizes;
  friend bool operator==(const PassengerCargo&, const PassengerCargo&) = default;
};

struct NoRole {
  friend bool operator==(NoRole, NoRole) = default;
};
struct Transport {
  PassengerCargo cargo;
  friend bool operator==(const Transport&, const Transport&) = default;
};
struct Inside {
  std::uint64_t transport_id = 0;
  bool open_topped = false;
  friend bool operator==(const Inside&, const Inside&) = default;
};

// Variant order is the saved index: None, Transport, Inside.
using Role = std::variant<NoRole, Transport, Inside>;

struct BuildingOccupants {
  friend bool operator==(const BuildingOccupants&, const BuildingOccupants&) = default;
};

struct PassengerRole {
  Role role;
  BuildingOccupants occupants;
  std::optional<std::uint64_t> transporter;

  bool is_inside_transport() const { return std::holds_alternative<Inside>(role); }
  // The passengers carried by a transport's hold; 0 for every other role.
  static std::uint32_t passenger_count(const PassengerRole& role) {
    const auto* transport = std::get_if<Transport>(&role.role);
    return transport ? static_cast<std::uint32_t>(transport->cargo.passengers.size()) : 0;
  }
  friend bool operator==(const PassengerRole&, const PassengerRole&) = default;
};

}  // namespace sim::passenger
