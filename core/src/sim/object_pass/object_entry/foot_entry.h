#pragma once

// The foot entry decision: may a unit or an infantry enter a cell, and if
// not, why not, as a one-byte move code. The checks read the mover's
// snapshot (EntryMover), the target cell's layer facts and the objects
// standing there, and change nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "util/error.h"

#include "sim/object_pass/object_entry/entry_facts.h"

namespace sim::world::object_entry {

// Higher codes are worse; where blockers combine, the highest seen wins.
enum class MoveCode : std::uint8_t {
  Clear = 0,
  Cloaked = 1,
  MovingBlock = 2,
  ClosedGate = 3,
  FriendlyDestroyable = 4,
  Destroyable = 5,
  Temporary = 6,
  Blocked = 7,
};

// The narrower answer of the infantry entry: 0 clear, 1 blocked by
// something that may clear (codes 1 to 5), 2 temporary (6), 3 blocked (7).
// A code above 7 is a broken invariant.
std::uint8_t infantry_move_code(std::uint8_t code);

// The cell offset of a step direction (0 north, then clockwise); none for 8
// and above.
std::optional<std::array<std::int32_t, 2>> step_offset(std::int32_t direction);
// Whether the source is the target's neighbour opposite to the step.
bool backstep_is(std::array<std::int32_t, 2> target, std::int32_t direction, std::array<std::int32_t, 2> source);

// The snapshot of the mover every foot check reads.
struct EntryMover {
  std::uint64_t id = 0;
  std::int32_t owner = -1;
  bool is_infantry = false;
  // The type is a crusher or its veterancy grants Crusher.
  bool crusher = false;
  bool omni_crusher = false;
  bool is_train = false;
  // The first weapon slot, by veterancy, holds a weapon.
  bool has_weapon = false;
  // That weapon's damage value (a mover without weapon has 0).
  std::int32_t weapon_damage = 0;
  // The weapon has a projectile, and the projectile's flag the unit tail
  // reads; none without a projectile.
  std::optional<bool> projectile_flag{};
  // Leptons, as BlockerFacts.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t height = 0;
  std::uint8_t facing_direction = 0;
  bool tethered = false;
  bool in_playfield = true;
  // An infantry, or a unit whose type has no MovementRestrictedTo.
  bool fast_path = true;
  // The mover's speed type when it is one of 0 to 7.
  std::optional<std::uint8_t> speed_type{};
  // Whether the mover's owner is allied with a house (its own included).
  std::function<bool(std::int32_t)> allied{};
  // The context's scenario word is not 0: an infantry treats blockers of
  // other houses as allied.
  bool scenario_word_set = false;

  bool allied_with(std::int32_t house) const { return house == owner || (allied && allied(house)); }
};

// The raw occupation of the layer the mover enters.
struct LayerOccupation {
  std::uint8_t occupation = 0;
  std::optional<std::int32_t> infantry_owner{};
};

// The target cell as the foot check sees it.
struct FootCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  LayerOccupation layer{};
  bool on_deck = false;
  // Per speed type: none without a row, else whether its cost is not zero.
  std::array<std::optional<bool>, entry_facts::kSpeedTypes> speed_rows{};
  // A mover whose type has no speed type walks where the terrain lets a
  // walker through.
  bool walkable = true;
  // The occupants of the layer, in stored order.
  std::span<const entry_facts::BlockerFacts> occupants{};
};

// The unit's last step after the occupant walk.
struct WalkTail {
  std::optional<std::int32_t> infantry_owner{};
  bool crush_candidate = false;
  bool vehicle_mark = false;
  MoveCode code = MoveCode::Clear;
  std::uint8_t occupation = 0;
};
// first_unit: the first unit on the cell's ground layer, when there is one.
MoveCode unit_post_walk_tail(const EntryMover& mover, const WalkTail& tail,
                             const entry_facts::BlockerFacts* first_unit);

// The occupant walk, the speed test and the unit's or infantry's result for
// one cell. Errors: an unresolved speed row.
util::Result<MoveCode> occupant_entry(const EntryMover& mover, const FootCell& cell);

// The fast path of a step between two cells' plain words: the answer when
// the words decide it, none when the full check must. backstep: the source
// is the target's neighbour opposite to the step.
std::optional<MoveCode> plain_step_code(const EntryMover& mover, std::uint32_t target_word, std::uint32_t source_word,
                                        std::int32_t step_level, bool backstep);

}  // namespace sim::world::object_entry
