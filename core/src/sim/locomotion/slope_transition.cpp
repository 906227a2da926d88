// Slope transitions of drive and ship units.

#include "sim/locomotion/slope_transition.h"

#include "sim/components/timer.h"
#include "sim/game_entity/game_entity.h"

namespace sim::locomotion::slope_transition {
namespace {

using rules::locomotor_type::LocomotorKind;

// The slope state of a unit whose locomotor in force is Drive or Ship with
// its payload; null for any other object.
template <class Entity>
auto slope_of(Entity& entity)
    -> decltype(&std::declval<Entity&>()
                     .locomotor->runtime_payload.template get_if<drive_locomotion::DriveRuntime>()
                     ->slope) {
  // Structures are turned away even when they have a locomotor.
  if (entity.category == game_entity::EntityCategory::Structure || !entity.locomotor) return nullptr;
  auto& locomotor = *entity.locomotor;
  // The kind picks which record to ask for, and a payload that doesn't hold that record gives
  // null, so callers have one test for every unsuitable object.
  if (locomotor.kind == LocomotorKind::Drive) {
    auto* drive = locomotor.runtime_payload.template get_if<drive_locomotion::DriveRuntime>();
    return drive != nullptr ? &drive->slope : nullptr;
  }
  if (locomotor.kind == LocomotorKind::Ship) {
    auto* ship = locomotor.runtime_payload.template get_if<drive_locomotion::ShipRuntime>();
    return ship != nullptr ? &ship->slope : nullptr;
  }
  return nullptr;
}

}  // namespace

std::optional<SlopePhase> phase_for_entity(const game_entity::GameEntity& entity, std::int32_t frame) {
  const SlopeTransitionState* slope = slope_of(entity);
  if (slope == nullptr) return std::nullopt;
  // On a bridge the unit is level, whatever slope the state still holds.
  if (entity.on_bridge.value) return SlopePhase{Settled{0}};
  const std::int32_t remaining = timer::CdTimer::started(slope->start_frame, slope->transition_total).time_left(frame);
  // A total of 0 marks a settled state. With a total of 3 and 2 frames remaining, elapsed is 1;
  // once nothing remains, the phase settles on current_slope.
  if (slope->transition_total != 0 && remaining > 0) {
    return SlopePhase{Transitioning{
        .previous_slope = slope->previous_slope,
        .current_slope = slope->current_slope,
        .total = slope->transition_total,
        .elapsed = static_cast<std::uint8_t>(slope->transition_total - remaining),
    }};
  }
  return SlopePhase{Settled{slope->current_slope}};
}

void sample_process_entry(game_entity::GameEntity& entity, std::uint8_t slope, std::int32_t frame) {
  SlopeTransitionState* state = slope_of(entity);
  if (state == nullptr) return;
  // The state is reset on each call while on the bridge, so a unit that leaves it onto slope 4
  // starts a transition from 0 to 4.
  if (entity.on_bridge.value) {
    *state = SlopeTransitionState{.previous_slope = 0, .current_slope = 0, .start_frame = frame, .transition_total = 0};
    return;
  }
  // An unchanged slope must leave start_frame alone, or sampling every frame would keep restarting
  // the transition and it would never finish.
  if (slope == state->current_slope) return;
  // Saved before current_slope is overwritten. A change in mid-transition starts over from the
  // slope being approached: going from 2 to 5 and then meeting 7 gives 5 to 7 with the full three
  // frames.
  state->previous_slope = state->current_slope;
  state->current_slope = slope;
  state->start_frame = frame;
  state->transition_total = 3;
}

// Places the unit on its slope at once. With both slopes equal and a total of 0, the phase is
// settled, and a later sample of the same slope starts nothing.
void snap_after_successful_unlimbo(game_entity::GameEntity& entity, std::uint8_t slope, std::int32_t frame) {
  SlopeTransitionState* state = slope_of(entity);
  if (state == nullptr) return;
  const std::uint8_t settled = entity.on_bridge.value ? 0 : slope;
  *state = SlopeTransitionState{
      .previous_slope = settled, .current_slope = settled, .start_frame = frame, .transition_total = 0};
}

}  // namespace sim::locomotion::slope_transition
