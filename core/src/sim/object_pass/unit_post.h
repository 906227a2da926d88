#pragma once

// A unit's facings after its fire and turn step: the body and the barrel
// are brought to what the turn step asked for. The pure form answers the
// record to write from a read-only snapshot (safe on workers); the applying
// form writes the entity only when something changes. Both rest on one
// kernel, `apply_steps`.

#include <cstdint>
#include <optional>
#include <span>

#include "sim/game_entity/motion/facing_class.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}
namespace sim::movement::turret {
struct TurretFacingRequest;
class TurretHost;
}  // namespace sim::movement::turret

namespace sim::world::unit_post {

using movement::facing_class::FacingClass;

// The turn step's request for one unit.
struct FacingUpdate {
  std::uint64_t id = 0;
  std::optional<std::uint16_t> barrel_target;
  std::optional<std::uint16_t> body_target;
  // The barrel keeps turning.
  bool turret_spin = false;
  // The barrel target is applied after the latch is read.
  bool barrel_after_latch = false;
  friend bool operator==(const FacingUpdate&, const FacingUpdate&) = default;
};

// The turn step's request as an update: an idle return's barrel target is
// applied after the latch is read; `body` is the body facing to turn to.
FacingUpdate facing_update_of(std::uint64_t id, const movement::turret::TurretFacingRequest& request,
                              std::optional<std::uint16_t> body = std::nullopt);

// What the pure form answers to write.
struct PureFacingWrite {
  FacingClass body;
  std::optional<FacingClass> barrel;
  bool facings_changed = false;
  bool latch = false;
  bool latch_changed = false;
  friend bool operator==(const PureFacingWrite&, const PureFacingWrite&) = default;
};

// The ROT a unit type without a resolved type counts as.
inline constexpr std::int32_t kUnresolvedRot = 5;

// Changes the two facings in place for the update, with the barrel's rate
// min(rot, 127) x 256; answers the new turret rotation latch.
bool apply_steps(FacingClass& body, std::optional<FacingClass>& barrel, const FacingUpdate& update, bool latch,
                 std::int32_t rot, std::int32_t frame);

// The unit type's ROT, kUnresolvedRot when the type does not resolve.
std::int32_t unit_rot(const Simulation& world, const rules::ruleset::RuleSet& rules,
                      const game_entity::GameEntity& unit);

// Applies the updates in list order; an update whose unit is gone is
// skipped, and one that changes nothing writes nothing.
void apply_unit_facing(Simulation& world, const rules::ruleset::RuleSet& rules, std::span<const FacingUpdate> updates,
                       std::int32_t frame);

// The fire tail's facing step for one unit: its turret request at the frame,
// with `body` as the body target when given, applied as apply_unit_facing
// applies it. A unit that is gone is skipped.
void turn_unit_facing(Simulation& world, const rules::ruleset::RuleSet& rules, const movement::turret::TurretHost& host,
                      std::uint64_t id, std::optional<std::uint16_t> body, std::int32_t frame);

// The record to write for the snapshot, none when nothing would change.
// With `preset`, the barrel is first set toward the preset facing at its
// own rate.
std::optional<PureFacingWrite> compute_pure_unit_facing(const game_entity::GameEntity& snapshot, bool latch,
                                                        bool preset, std::uint16_t preset_facing,
                                                        const FacingUpdate& update, std::int32_t rot,
                                                        std::int32_t frame);

// Whether the facings are at rest: not busy, nothing turning, and the
// barrel already along the body.
bool facing_rests(const FacingClass& body, const std::optional<FacingClass>& barrel, bool busy, std::int32_t rot,
                  std::int32_t frame);

}  // namespace sim::world::unit_post
