/*
 * Works out a move code for a mover entering a cell. The full path walks the occupants, raising
 * the code or answering Blocked at once, then tests the speed row and the occupation bits;
 * infantry are settled there, other movers in a separate tail. A fast path answers simple steps
 * from two packed cell words and gives none when those words cannot settle it.
 */
#include "sim/object_pass/object_entry/foot_entry.h"

#include <algorithm>

#include "util/direction_tables/quantize.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

#include "sim/combat/fire_error_world.h"

namespace sim::world::object_entry {

namespace {

using entry_facts::BlockerFacts;

constexpr std::uint8_t kCategoryUnit = 0;
constexpr std::uint8_t kCategoryInfantry = 1;
constexpr std::uint8_t kCategoryStructure = 2;

// Occupation byte bits, the same on ground and deck.
constexpr std::uint8_t kInfantrySpots = 0x1C;
constexpr std::uint8_t kVehicleMark = 0x20;
constexpr std::uint8_t kAnyOccupant = 0x3F;

// Two units closer than this, facing each other, block one another.
constexpr std::int32_t kHeadOnDistance = 512;

constexpr std::array<std::array<std::int32_t, 2>, 8> kStepOffsets{{
    {0, -1},
    {1, -1},
    {1, 0},
    {1, 1},
    {0, 1},
    {-1, 1},
    {-1, 0},
    {-1, -1},
}};

// Codes are compared by their order and never lowered, so occupants that only raise the code can
// come in any order.
void raise(MoveCode& code, MoveCode at_least) { code = std::max(code, at_least); }

// Crush immunity cancels only the crushable flag. An omni crusher ignores it and is stopped only
// by structures and by the store flag.
bool can_crush(const EntryMover& mover, const BlockerFacts& blocker) {
  if (blocker.crushable && !blocker.crush_immune) return true;
  return mover.omni_crusher && blocker.category != kCategoryStructure && !blocker.store_flag;
}

// The blocker faces the mover, the mover faces it, and they are close.
bool head_on(const EntryMover& mover, const BlockerFacts& blocker) {
  namespace quantize = util::direction_tables::quantize;
  const std::uint8_t blocker_direction = quantize::dir_from_facing16(blocker.facing);
  // There are eight directions, so adding 4 and masking with 7 reverses one: 6 becomes 2.
  if (((blocker_direction + 4) & 7) != mover.facing_direction) return false;
  const std::uint16_t toward = combat::fire_error_world::facing_toward({blocker.x, blocker.y}, {mover.x, mover.y});
  if (quantize::dir_from_facing16(toward) != blocker_direction) return false;
  const std::int32_t distance =
      util::native_x87::distance_3d_leptons({blocker.x, blocker.y, blocker.height}, {mover.x, mover.y, mover.height});
  return distance < kHeadOnDistance;
}

// Bit 0 of the store kind does not count for infantry, while the track slot answer counts for
// every category.
bool moving_block_mark(const BlockerFacts& blocker) {
  return ((blocker.store_kind & 1) != 0 && blocker.category != kCategoryInfantry) || blocker.track_slot_answers;
}

}  // namespace

// Folds the eight entry codes into four: 1 to 5 become 1, 6 becomes 2 and 7 becomes 3. Anything
// higher breaks an invariant.
std::uint8_t infantry_move_code(std::uint8_t code) {
  if (code == 0) return 0;
  if (code <= 5) return 1;
  if (code == 6) return 2;
  if (code == 7) return 3;
  util::invariant_failed("a foot entry answers a move code of 0 to 7");
}

std::optional<std::array<std::int32_t, 2>> step_offset(std::int32_t direction) {
  if (direction < 0 || direction >= 8) return std::nullopt;
  return kStepOffsets[static_cast<std::size_t>(direction)];
}

bool backstep_is(std::array<std::int32_t, 2> target, std::int32_t direction, std::array<std::int32_t, 2> source) {
  // The unsigned cast keeps the index in range for a negative direction: -1 wraps to 7, and
  // flipping bit 2 gives the opposite, 3.
  const auto back = kStepOffsets[static_cast<std::size_t>((static_cast<std::uint32_t>(direction) % 8) ^ 4)];
  return target[0] + back[0] == source[0] && target[1] + back[1] == source[1];
}

// Settles a code that the walk left Clear by looking at the occupation marks; a code already
// raised is returned untouched.
MoveCode unit_post_walk_tail(const EntryMover& mover, const WalkTail& tail, const BlockerFacts* first_unit) {
  if (tail.code != MoveCode::Clear) return tail.code;
  if (!tail.crush_candidate) {
    if ((tail.occupation & kAnyOccupant) == 0) return MoveCode::Clear;
    if (tail.vehicle_mark || (tail.infantry_owner && mover.allied_with(*tail.infantry_owner))) {
      return MoveCode::MovingBlock;
    }
    if (mover.crusher) return MoveCode::Clear;
    if (mover.is_train) return MoveCode::Destroyable;
    if (mover.projectile_flag) return *mover.projectile_flag ? MoveCode::Destroyable : MoveCode::Blocked;
    return MoveCode::Blocked;
  }
  if (!tail.vehicle_mark) return MoveCode::Clear;
  // The caller passes no first unit for a deck cell, so a vehicle mark there ends in MovingBlock
  // even with a crush candidate.
  if (first_unit != nullptr && can_crush(mover, *first_unit) && !mover.allied_with(first_unit->owner)) {
    return first_unit->invulnerable ? MoveCode::MovingBlock : MoveCode::Clear;
  }
  return MoveCode::MovingBlock;
}

util::Result<MoveCode> occupant_entry(const EntryMover& mover, const FootCell& cell) {
  MoveCode code = MoveCode::Clear;
  bool crush_candidate = false;
  std::int32_t standing_infantry = 0;
  std::uint8_t occupation = cell.layer.occupation;
  for (const BlockerFacts& blocker : cell.occupants) {
    if (blocker.id == mover.id) {
      // The mover's own vehicle mark must not block it, so it is taken out of the local copy of
      // the occupation byte. Infantry leave the byte as it is.
      if (!mover.is_infantry) occupation &= static_cast<std::uint8_t>(~kVehicleMark);
      continue;
    }
    const bool allied = mover.allied_with(blocker.owner);
    if (blocker.category == kCategoryStructure) {
      if (blocker.invisible_in_game) continue;
      if (blocker.gate) {
        if (blocker.open_gate) continue;
        if (allied) {
          raise(code, MoveCode::ClosedGate);
        } else if (mover.has_weapon) {
          raise(code, MoveCode::Destroyable);
        } else {
          // A closed gate of another house stops an unarmed mover at once, whatever the remaining
          // occupants are.
          return MoveCode::Blocked;
        }
        continue;
      }
      if (allied) return MoveCode::Blocked;
      if (mover.is_infantry && mover.scenario_word_set) return MoveCode::Blocked;
    } else if (!mover.is_infantry) {
      if (allied) {
        // An allied blocker at rest gives Temporary. One that moves, turns or has a destination
        // blocks outright when head on, and otherwise counts only if it has a moving block mark.
        if (!blocker.has_destination && !blocker.rotating && !blocker.moving) {
          raise(code, MoveCode::Temporary);
        } else {
          if (head_on(mover, blocker)) return MoveCode::Blocked;
          if (moving_block_mark(blocker)) raise(code, MoveCode::MovingBlock);
        }
        continue;
      }
    } else if (allied || mover.scenario_word_set) {
      if (blocker.category == kCategoryUnit) {
        if (blocker.moving || blocker.has_destination) {
          if (moving_block_mark(blocker)) raise(code, MoveCode::MovingBlock);
        } else {
          raise(code, MoveCode::Temporary);
        }
      } else if (blocker.category == kCategoryInfantry) {
        // Allied infantry do not raise the code here; those standing still are counted for the
        // full-cell test at the end.
        if (!blocker.moving) ++standing_infantry;
      } else {
        return MoveCode::Blocked;
      }
      continue;
    }
    // A blocker of another house.
    if (blocker.cloaked) {
      raise(code, MoveCode::Cloaked);
      continue;
    }
    // An invulnerable blocker is no crush candidate and falls through to the weapon tests below.
    if (!mover.is_infantry && mover.crusher && can_crush(mover, blocker) && !blocker.invulnerable && !allied) {
      crush_candidate = true;
      continue;
    }
    if (mover.is_infantry && mover.weapon_damage < 1) return MoveCode::Blocked;
    if (!mover.has_weapon && !mover.is_train) return MoveCode::Blocked;
    if (blocker.category == kCategoryStructure && blocker.bridge_repair_hut) return MoveCode::Blocked;
    // Infantry meeting undisguised infantry of another house raise nothing here; the infantry
    // owner test after the walk can still give Destroyable.
    if (!mover.is_infantry || blocker.category != kCategoryInfantry) {
      raise(code, MoveCode::Destroyable);
    } else if (blocker.disguised_to_mover) {
      raise(code, MoveCode::Temporary);
    }
  }

  // The ground's speed row does not apply on a deck or to tethered infantry. A mover without a
  // speed type needs only a walkable cell.
  if (!cell.on_deck && !(mover.is_infantry && mover.tethered)) {
    if (!mover.speed_type) {
      if (!cell.walkable) return MoveCode::Blocked;
    } else {
      const std::optional<bool> row = cell.speed_rows[*mover.speed_type % entry_facts::kSpeedTypes];
      // A missing row is an error, unlike a row with zero cost, which answers Blocked.
      if (!row) return util::fail("repair admission has no resolved speed row");
      if (!*row) return MoveCode::Blocked;
    }
  }

  const bool vehicle_mark = (occupation & kVehicleMark) != 0;
  const auto& owner = cell.layer.infantry_owner;
  if (mover.is_infantry) {
    if (code == MoveCode::Clear && vehicle_mark) return MoveCode::MovingBlock;
    const bool spots_full = (occupation & kInfantrySpots) == kInfantrySpots;
    if (owner && !mover.allied_with(*owner)) {
      if (mover.weapon_damage < 1) return MoveCode::Blocked;
      return std::max(code, MoveCode::Destroyable);
    }
    if (!spots_full) return code;
    // All three infantry spots are taken but no owner is recorded, so a Clear code becomes
    // Blocked.
    if (!owner) return code == MoveCode::Clear ? MoveCode::Blocked : code;
    if (code >= MoveCode::MovingBlock) return code;
    // Three standing infantry give Temporary; any other count gives MovingBlock.
    return standing_infantry == 3 ? MoveCode::Temporary : MoveCode::MovingBlock;
  }
  const BlockerFacts* first_unit = nullptr;
  if (!cell.on_deck) {
    for (const BlockerFacts& blocker : cell.occupants) {
      if (blocker.category == kCategoryUnit) {
        first_unit = &blocker;
        break;
      }
    }
  }
  return unit_post_walk_tail(mover,
                             WalkTail{.infantry_owner = owner,
                                      .crush_candidate = crush_candidate,
                                      .vehicle_mark = vehicle_mark,
                                      .code = code,
                                      .occupation = occupation},
                             first_unit);
}

std::optional<MoveCode> plain_step_code(const EntryMover& mover, std::uint32_t target_word, std::uint32_t source_word,
                                        std::int32_t step_level, bool backstep) {
  using namespace entry_facts;
  if (!mover.fast_path) return std::nullopt;
  // The step level must equal the target's level byte exactly, so a cell at level 2 with a step
  // level of 3 is left undecided.
  if ((target_word & kPlainClear) == 0 || static_cast<std::int32_t>(target_word & 0xFF) != step_level) {
    return std::nullopt;
  }
  if ((source_word & kPlainSimple) == 0) return std::nullopt;
  if ((target_word & kPlainWallOrCrate) != 0 || !backstep) return std::nullopt;
  if (mover.is_infantry && mover.tethered) return MoveCode::Clear;
  if (mover.speed_type && *mover.speed_type < kSpeedTypes) {
    const std::uint32_t s = *mover.speed_type;
    // For speed type 2, bit 10 tells that a row exists and bit 18 that its cost is not zero.
    // Without the row bit the answer is none, not Blocked.
    if ((target_word & (1u << (8 + s))) != 0) {
      return (target_word & (1u << (16 + s))) != 0 ? MoveCode::Clear : MoveCode::Blocked;
    }
  }
  return std::nullopt;
}

}  // namespace sim::world::object_entry
