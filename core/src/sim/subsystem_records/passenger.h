#pragma once

// An object's passenger record: a transport's hold, a ride inside a
// transport, or neither.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "util/native_x87.h"

#include <array>
#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::passenger {

struct PassengerCargo {
  std::vector<std::uint64_t> passengers;
  std::vector<util::native_x87::NativeF64Bits> passenger_sizes;
  friend bool operator==(const PassengerCargo&, const PassengerCargo&) = default;

  static constexpr std::string_view kSavedName = "PassengerCargo";
  template <class V>
  void fields(V& v) {
    v.field("passengers", passengers);
    v.field("passenger_sizes", passenger_sizes);
  }
};

struct NoRole {
  friend bool operator==(NoRole, NoRole) = default;
};
struct Transport {
  PassengerCargo cargo;
  friend bool operator==(const Transport&, const Transport&) = default;

  static constexpr std::string_view kSavedName = "Transport";
  template <class V>
  void fields(V& v) {
    v.field("cargo", cargo);
  }
};
struct Inside {
  std::uint64_t transport_id = 0;
  bool open_topped = false;
  friend bool operator==(const Inside&, const Inside&) = default;

  static constexpr std::string_view kSavedName = "Inside";
  template <class V>
  void fields(V& v) {
    v.field("transport_id", transport_id);
    v.field("open_topped", open_topped);
  }
};

// Variant order is the saved index: None, Transport, Inside.
using Role = std::variant<NoRole, Transport, Inside>;

// A garrisoned building's occupants in the order they entered, and the
// index of the occupant whose turn it is to fire out.
struct BuildingOccupants {
  std::vector<std::uint64_t> ids;
  std::int32_t fire_index = 0;
  friend bool operator==(const BuildingOccupants&, const BuildingOccupants&) = default;

  std::uint32_t count() const { return static_cast<std::uint32_t>(ids.size()); }
  bool is_empty() const { return ids.empty(); }
  // Takes the first occurrence of the id off the list; the fire index stays.
  void remove_expired(std::uint64_t id) {
    if (const auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) ids.erase(it);
  }

  static constexpr std::string_view kSavedName = "BuildingOccupants";
  template <class V>
  void fields(V& v) {
    v.field("ids", ids);
    v.field("fire_index", fire_index);
  }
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

  static constexpr std::string_view kSavedName = "PassengerRole";
  template <class V>
  void fields(V& v) {
    v.field("role", role);
    v.field("occupants", occupants);
    v.field("transporter", transporter);
  }
};

}  // namespace sim::passenger

template <>
struct util::save_codec::VariantForm<sim::passenger::Role> {
  static constexpr std::string_view kName = "Role";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"None", VariantKind::Unit}, {"Transport", VariantKind::Struct}, {"Inside", VariantKind::Struct}}};
};
