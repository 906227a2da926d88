#pragma once

// Who is credited with a kill, and the recording of the destruction.

#include <cstdint>
#include <optional>

#include "sim/game_entity/combat/record_kill.h"
#include "sim/intern/intern.h"

namespace sim::combat::record_kill {

// The killer: a house, an object (which may be gone), or nobody.
struct KillerRef {
  std::optional<intern::InternedId> house{};
  std::optional<std::uint64_t> object{};
  friend bool operator==(const KillerRef&, const KillerRef&) = default;
};

// Marks the destruction recorded; a record already marked keeps its first
// credit and reports false.
inline bool record_kill(KillRecord& record, const KillerRef&) {
  if (record.destruction_recorded) return false;
  record.destruction_recorded = true;
  return true;
}

}  // namespace sim::combat::record_kill
