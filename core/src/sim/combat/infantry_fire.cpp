/*
 * Picks the animation stage and the action of an infantry shot from posture, weapon slot and the
 * sequences a set defines, and keeps the firing latch in the object's mission leaf. The selection
 * functions are pure and share one test for a usable sequence, so a missing set leads to the
 * primary entries. The member functions at the end pass requests to the action host; those that
 * change the infantry's action or driver then apply pending follow-ups before they report a
 * failure to the log.
 */
#include "sim/combat/infantry_fire.h"

#include <string_view>
#include <variant>

#include "rules/animation_sequence.h"
#include "rules/infantry_sequence.h"
#include "rules/locomotor_type.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/world_scatter.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::combat::infantry_fire {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::combat::infantry_fire";

namespace doing = movement::infantry_action::doing;
using rules::infantry_sequence::SequenceKind;

// Indexes of the type's discharge frames.
constexpr std::size_t kFireUpFrame = 0;
constexpr std::size_t kFireProneFrame = 1;
constexpr std::size_t kSecondaryFireFrame = 2;
constexpr std::size_t kSecondaryProneFrame = 3;

// A null set, an absent sequence and a sequence with a count of 0 all give false, so callers fall
// back to another entry and never select an empty animation.
bool defines(const rules::animation_sequence::SequenceSet* set, SequenceKind kind) {
  if (set == nullptr) return false;
  const auto* sequence = set->get(kind);
  return sequence != nullptr && sequence->count != 0;
}

}  // namespace

std::int32_t infantry_fire_frame(const rules::object_type::ObjectType& type,
                                 const rules::animation_sequence::SequenceSet* set, std::uint32_t slot, bool prone) {
  // Indexed by the four constants above, so the type must supply at least four entries.
  const auto& frames = type.infantry_art.discharge_frames;
  // Posture is settled first, so a missing secondary sequence falls back within the same posture:
  // prone with slot 1 and no SecondaryProne gives entry 1, not entry 0.
  if (prone) {
    return slot != 0 && defines(set, SequenceKind::SecondaryProne) ? frames[kSecondaryProneFrame]
                                                                   : frames[kFireProneFrame];
  }
  return slot != 0 && defines(set, SequenceKind::SecondaryFire) ? frames[kSecondaryFireFrame] : frames[kFireUpFrame];
}

std::int32_t infantry_fire_action(const rules::animation_sequence::SequenceSet* set, std::uint32_t slot, bool prone,
                                  bool deployed) {
  // Deployed outranks both the posture and the slot; the set is not consulted for it.
  if (deployed) return doing::kDeployedFire;
  if (slot == 0) return prone ? doing::kFireProne : doing::kFireUp;
  // The prone secondary shot has two fallbacks. With slot 1 and a set that defines only
  // SecondaryFire the result is kSecondaryFire; with a null set it is kFireProne.
  if (prone) {
    if (defines(set, SequenceKind::SecondaryProne)) return doing::kSecondaryProne;
    if (defines(set, SequenceKind::SecondaryFire)) return doing::kSecondaryFire;
    return doing::kFireProne;
  }
  return defines(set, SequenceKind::SecondaryFire) ? doing::kSecondaryFire : doing::kFireUp;
}

bool flying_for_fire(const game_entity::GameEntity& infantry) {
  if (!infantry.locomotor) return false;
  const auto& loco = *infantry.locomotor;
  // The kind alone is not enough: the payload must also hold the jump-jet runtime at this moment,
  // otherwise the infantry counts as not flying.
  return loco.kind == rules::locomotor_type::LocomotorKind::Jumpjet &&
         loco.runtime_payload.get_if<locomotion::jumpjet_movement::JumpjetRuntime>() != nullptr;
}

bool foot_firing_sequence_latch(const game_entity::GameEntity& object) {
  return std::visit(
      [](const auto& leaf) {
        // Decided at compile time for each leaf type, so a new leaf takes part simply by having a
        // member of this name.
        if constexpr (requires { leaf.firing_sequence_latch; }) {
          return leaf.firing_sequence_latch != 0;
        } else {
          return false;
        }
      },
      object.mission_leaf);
}

// Stricter than the reader: a leaf without the latch reads as false, but writing to one fails the
// invariant even when the value is false. Callers must know the object has a latch first.
void set_foot_firing_sequence(game_entity::GameEntity& object, bool latched) {
  std::visit(
      [latched](auto& leaf) {
        if constexpr (requires { leaf.firing_sequence_latch; }) {
          leaf.firing_sequence_latch = latched ? 1 : 0;
        } else {
          util::invariant_failed("Foot firing writer used for a Building");
        }
      },
      object.mission_leaf);
}

// An error stops here as a debug line; the caller gets no sign of it and carries on.
void WorldInfantryFireActions::follow_ups(std::uint64_t id) {
  if (auto applied = world::world_reads::apply_follow_ups(world_, inputs_); !applied) {
    util::log::debug(kLogTarget, "infantry {} follow-ups: {}", id, applied.error().message());
  }
}

void WorldInfantryFireActions::do_action(std::uint64_t id, std::int32_t d) {
  auto started = movement::infantry_action::infantry_do_action_from(host_, id, d, false, false);
  // Runs before the result is checked, so follow-ups queued by a start that then failed are still
  // applied.
  follow_ups(id);
  if (!started) {
    util::log::debug(kLogTarget, "infantry {} firing Do_Action {}: {}", id, d, started.error().message());
    return;
  }
  util::log::debug(kLogTarget, "\tinfantry {} firing Do_Action: {}", id, d);
}

void WorldInfantryFireActions::refused(std::uint64_t id) {
  movement::infantry_action::infantry_fire_refused_action(host_, id);
  follow_ups(id);
}

void WorldInfantryFireActions::stop_driver(std::uint64_t id) {
  // The result is held while the follow-ups run, in the same order as for an action, and only then
  // decides which line is logged.
  auto stopped = host_.stop_driver(id);
  follow_ups(id);
  if (!stopped) {
    util::log::debug(kLogTarget, "infantry {} firing Stop_Driver: {}", id, stopped.error().message());
    return;
  }
  util::log::debug(kLogTarget, "\tinfantry {} firing Stop_Driver: stopped", id);
}

bool WorldInfantryFireActions::airstrike(std::uint64_t id) const {
  return host_.default_arm_facts(id).airstrike_designation;
}

void WorldInfantryFireActions::scatter_target_cell(const movement::scatter_cell::ScatterSource& firer,
                                                   const movement::scatter_cell::ScatterSource& target) {
  if (scatter_ == nullptr) return;
  world::world_scatter::WorldInfantryScatterHost host(world_, inputs_, *scatter_);
  // Read from the ruleset on every call, so no copy of these settings is kept between shots.
  const movement::scatter_cell::ScatterRules rules{.scatter_iq = inputs_.rules.general.scatter,
                                                   .player_scatter = inputs_.rules.general.player_scatter};
  movement::scatter_cell::scatter_target_cell_from(host, firer, target, rules);
}

}  // namespace sim::combat::infantry_fire
