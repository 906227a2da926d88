/*
 * Groups three small records that do not refer to each other, each with equality and its own saved
 * name. Owners and types are held as interned ids, so they have meaning only together with the
 * interner that issued them.
 */
#pragma once

// Onyx records that objects carry: an attached super weapon, a raid's former
// owner and an initial payload.

#include <optional>
#include <string_view>

#include "sim/intern/intern.h"

namespace sim::secret_lab {

struct AttachedSuper {
  intern::InternedId owner;
  intern::InternedId sw_type;
  friend bool operator==(const AttachedSuper&, const AttachedSuper&) = default;

  static constexpr std::string_view kSavedName = "AttachedSuper";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("sw_type", sw_type);
  }
};

struct RaidState {
  // Empty means that no former owner is recorded; no interned id has to be set aside for that
  // case.
  std::optional<intern::InternedId> owner_before_raid;
  friend bool operator==(const RaidState&, const RaidState&) = default;

  static constexpr std::string_view kSavedName = "RaidState";
  template <class V>
  void fields(V& v) {
    v.field("owner_before_raid", owner_before_raid);
  }
};

struct InitialPayloadState {
  // Starts false and is saved, so a loaded object still knows whether its payload was made.
  bool created = false;
  friend bool operator==(const InitialPayloadState&, const InitialPayloadState&) = default;

  static constexpr std::string_view kSavedName = "InitialPayloadState";
  template <class V>
  void fields(V& v) {
    v.field("created", created);
  }
};

}  // namespace sim::secret_lab
