#pragma once

// Taking an object off the map (techno limbo) and putting it back (the
// entity reveal). Refusal is a result: a refused step changes nothing
// lasting.

#include <cstdint>
#include <optional>
#include <variant>

#include "sim/game_entity/motion/ground_pose.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {

struct UninitContext;

// Where and how an object is revealed.
struct RevealRequest {
  movement::ground_pose::Position position;
  // After a successful reveal the object joins the logic list.
  bool register_logic = true;
  // 0: do not reveal; 1: store the position, stay in limbo; else reveal and
  // place.
  std::uint8_t unlimbo_mode = 2;
};

struct Revealed {
  // 1 when the object joined the logic list, else 0.
  std::uint32_t registration = 0;
  friend bool operator==(const Revealed&, const Revealed&) = default;
};
struct Absorbed {
  friend bool operator==(const Absorbed&, const Absorbed&) = default;
};
struct NotInLimbo {
  friend bool operator==(const NotInLimbo&, const NotInLimbo&) = default;
};
// Reasons: 0 not stored; 1 already marked or mode 0; 2 placement failed
// (with mode 1 the object took the new position).
struct Refused {
  std::uint32_t reason = 0;
  friend bool operator==(const Refused&, const Refused&) = default;
};
using RevealOutcome = std::variant<Revealed, Absorbed, NotInLimbo, Refused>;

// What a reveal asks once a living object is back on the map: it enters
// idle mode as an object leaving limbo, and a queued mission that may
// commence starts at once. The context is the reveal's own.
class RevealIdle {
 public:
  virtual ~RevealIdle() = default;
  virtual void unlimbo_idle_mode(Simulation& world, const UninitContext& context, std::uint64_t id) = 0;
};

// The request that reveals a stored object where it stands; none for an id
// not stored.
std::optional<RevealRequest> current_reveal_request(const Simulation& world, std::uint64_t id);

// Places a limboed object: its position, its body facing when the context
// snaps it, out of limbo, its marks (with the context's mark host: a foot
// object's foot marks, a building's cell marks and base reservation) and,
// when asked, its logic membership. A living object placed enters idle mode
// through the context's idle entry.
RevealOutcome entity_reveal(Simulation& world, std::uint64_t id, const RevealRequest& request, UninitContext& context);

// Takes a living object off the map: its marks (with the context's mark
// host; a building releases its base reservation first), its logic
// membership, into limbo; the context's mode becomes
// 1. False when the id is not stored or the object is already in limbo.
bool techno_limbo_with_context(Simulation& world, std::uint64_t id, UninitContext& context);

}  // namespace sim::world::lifecycle
