#pragma once

// The one-byte radio vocabulary, used for messages and replies alike.

#include <cstdint>
#include <optional>
#include <variant>

namespace sim::radio {

enum class RadioMessage : std::uint8_t {
  Static = 0,
  Roger = 1,
  Hello = 2,
  OverOut = 3,
  Aboard = 5,
  Attach = 7,
  Departing = 8,
  Unloaded = 9,
  Negative = 10,
  UnderConstruction = 11,
  Complete = 12,
  AnimStop = 13,
  Docking = 14,
  CanLoad = 15,
  MoveTo = 18,
  ReadyQuery = 19,
  AlreadyThere = 20,
  Arrived = 21,
  FaceDock = 22,
  RunAway = 23,
  TetherTo = 24,
  Untether = 25,
  RepairStep = 28,
  AmmoFull = 29,
  RearmStep = 31,
  CannotAfford = 32,
  Repaired = 33,
  NeedRepair = 34,
  IsOccupied = 35,
  CanPickUp = 36,
};

// The codes that go through the object-message path: 2, 3, 8, 9, 11, 13,
// 15, 17, 19, 24, 25, 26, 27, 29, 30, 31, 34, 35 and 36.
constexpr bool is_object_message(std::uint8_t code) {
  switch (code) {
    case 2:
    case 3:
    case 8:
    case 9:
    case 11:
    case 13:
    case 15:
    case 17:
    case 19:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
    case 30:
    case 31:
    case 34:
    case 35:
    case 36:
      return true;
    default:
      return false;
  }
}

struct RadioCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const RadioCell&, const RadioCell&) = default;
};
struct RadioObject {
  std::uint64_t id = 0;
  friend bool operator==(const RadioObject&, const RadioObject&) = default;
};

// The payload every message carries; most senders pass the default.
struct RadioArgument {
  std::variant<std::monostate, RadioCell, RadioObject> target;
  // Read by the building load check: the sender need not be a contact.
  bool any_contact = false;
};

}  // namespace sim::radio
