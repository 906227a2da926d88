#pragma once

// Onyx records that objects carry: an attached super weapon, a raid's former
// owner and an initial payload.

#include <optional>

#include "sim/intern.h"

namespace sim::secret_lab {

struct AttachedSuper {
  intern::InternedId owner;
  intern::InternedId sw_type;
  friend bool operator==(const AttachedSuper&, const AttachedSuper&) = default;
};

struct RaidState {
  std::optional<intern::InternedId> owner_before_raid;
  friend bool operator==(const RaidState&, const RaidState&) = default;
};

struct InitialPayloadState {
  bool created = false;
  friend bool operator==(const InitialPayloadState&, const InitialPayloadState&) = default;
};

}  // namespace sim::secret_lab
