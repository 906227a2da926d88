#pragma once

// An object's airstrike link.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/airstrike.h"

namespace sim::airstrike {

// A strike owner's strike.
struct AirstrikeManager {
  // The owner type's settings when the owner was built.
  rules::airstrike::AirstrikeSettings settings;
  // The aircraft of the current or last strike.
  std::vector<std::uint64_t> aircraft;
  std::int32_t remaining = 0;
  bool busy = false;
  bool active = false;
  std::optional<std::uint64_t> target;
  // When the last aircraft of the last strike came back or was lost.
  std::optional<std::int32_t> returned_at;
  friend bool operator==(const AirstrikeManager&, const AirstrikeManager&) = default;

  static constexpr std::string_view kSavedName = "AirstrikeManager";
  template <class V>
  void fields(V& v) {
    v.field("settings", settings);
    v.field("aircraft", aircraft);
    v.field("remaining", remaining);
    v.field("busy", busy);
    v.field("active", active);
    v.field("target", target);
    v.field("returned_at", returned_at);
  }
};

struct AirstrikeState {
  // The owner itself on a strike owner, the owner on its aircraft, the
  // designator on a marked structure.
  std::optional<std::uint64_t> link;
  // On a marked object: the designator whose mark it carries.
  std::optional<std::uint64_t> marker_owner;
  // Present on a strike owner only.
  std::unique_ptr<AirstrikeManager> manager;

  AirstrikeState() = default;
  AirstrikeState(const AirstrikeState& other)
      : link(other.link),
        marker_owner(other.marker_owner),
        manager(other.manager ? std::make_unique<AirstrikeManager>(*other.manager) : nullptr) {}
  AirstrikeState& operator=(const AirstrikeState& other) {
    if (this != &other) *this = AirstrikeState(other);
    return *this;
  }
  AirstrikeState(AirstrikeState&&) noexcept = default;
  AirstrikeState& operator=(AirstrikeState&&) noexcept = default;
  ~AirstrikeState() = default;
  friend bool operator==(const AirstrikeState& a, const AirstrikeState& b) {
    if (a.link != b.link || a.marker_owner != b.marker_owner) return false;
    if (!a.manager || !b.manager) return !a.manager && !b.manager;
    return *a.manager == *b.manager;
  }

  static constexpr std::string_view kSavedName = "AirstrikeState";
  template <class V>
  void fields(V& v) {
    v.field("link", link);
    v.field("marker_owner", marker_owner);
    v.field("manager", manager);
  }
};

}  // namespace sim::airstrike
