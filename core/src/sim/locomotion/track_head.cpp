// Fresh track progress and the motion of track movers.

#include "sim/locomotion/track_head.h"

#include "sim/game_entity/game_entity.h"
#include "util/panic.h"

namespace sim::locomotion::track_head {
namespace {

using movement::locomotor::LocomotorState;
using rules::locomotor_type::LocomotorKind;
using track_process::TrackProgress;

bool is_track_kind(LocomotorKind kind) { return kind == LocomotorKind::Drive || kind == LocomotorKind::Ship; }

bool nonzero(const components::DriveCoord& c) { return c.x != 0 || c.y != 0 || c.z != 0; }

// The retained runtime of the locomotor's own payload, created when absent.
template <class Retained>
Retained* own_retained(LocomotorState& s, bool create) {
  if constexpr (std::is_same_v<Retained, drive_locomotion::DriveLocomotionRuntime>) {
    auto* drive = s.kind == LocomotorKind::Drive ? s.runtime_payload.get_if<drive_locomotion::DriveRuntime>() : nullptr;
    // A payload that does not match the kind yields null even with create set, so callers have to
    // expect null in both modes. A returned pointer refers into the payload itself, and writes
    // through it change the locomotor.
    if (drive == nullptr) return nullptr;
    if (!drive->retained && create) drive->retained = Retained{};
    return drive->retained ? &*drive->retained : nullptr;
  } else {
    auto* ship = s.kind == LocomotorKind::Ship ? s.runtime_payload.get_if<drive_locomotion::ShipRuntime>() : nullptr;
    if (ship == nullptr) return nullptr;
    if (!ship->retained && create) ship->retained = Retained{};
    return ship->retained ? &*ship->retained : nullptr;
  }
}

// Calls f with the runtime type that fits the kind, so f must accept a pointer to either type and
// return the same type for both. Any kind other than Ship takes the drive branch, where
// own_retained answers null unless the kind is Drive.
template <class F>
auto with_own_retained(LocomotorState& s, bool create, F&& f) {
  if (s.kind == LocomotorKind::Ship) return f(own_retained<drive_locomotion::ShipLocomotionRuntime>(s, create));
  return f(own_retained<drive_locomotion::DriveLocomotionRuntime>(s, create));
}

}  // namespace

std::optional<TrackProgress> select_fresh_progress(LocomotorState& locomotor, std::uint32_t selector) {
  if (!is_track_kind(locomotor.kind)) return std::nullopt;
  // Called only for its side effect: a missing retained runtime is created before the progress is
  // read on the next lines.
  with_own_retained(locomotor, true, [](auto*) { return 0; });
  const bool ship = locomotor.kind == LocomotorKind::Ship;
  const auto current = locomotor.track_progress(ship);
  if (!current) return std::nullopt;
  // Checked only once a progress was found, so an oversized selector on another kind gives none
  // instead of stopping the program.
  if (selector >= 64) util::invariant_failed("a fresh selector is one of the 64 from/to entries");
  // Only the row and the direction change here. With selector 10, a progress at cursor 5 with
  // residual 3 becomes row 10, cursor 5, residual 3, not reversed.
  const TrackProgress fresh{
      .turn_index = selector, .cursor = current->cursor, .reversed = false, .residual = current->residual};
  with_own_retained(locomotor, false, [&](auto* retained) {
    if (retained != nullptr) retained->track = fresh;
    return 0;
  });
  return fresh;
}

void accept_fresh_progress(LocomotorState& locomotor, std::uint32_t selector) {
  if (!is_track_kind(locomotor.kind))
    util::invariant_failed("a fresh progress is accepted by a drive or ship locomotor");
  const auto fresh = select_fresh_progress(locomotor, selector);
  if (!fresh) return;
  // Overwrites what the selection has just stored: the cursor goes back to 0 while the residual is
  // carried over, so cursor 5 with residual 3 ends as cursor 0 with residual 3.
  with_own_retained(locomotor, false, [&](auto* retained) {
    if (retained == nullptr) return 0;
    retained->track =
        TrackProgress{.turn_index = selector, .cursor = 0, .reversed = false, .residual = fresh->residual};
    retained->track_valid = true;
    return 0;
  });
}

std::optional<track_process::TrackFamily> active_track_family(const game_entity::GameEntity& entity) {
  if (!entity.locomotor) return std::nullopt;
  const auto family = track_process::track_family_from_kind(entity.locomotor->kind);
  if (!family) return std::nullopt;
  const bool ship = *family == track_process::TrackFamily::Ship;
  const auto valid = entity.locomotor->track_valid(ship);
  const auto progress = entity.locomotor->track_progress(ship);
  // This tests that both answers exist; the flag's value and the row are tested on the next line.
  if (!valid || !progress) return std::nullopt;
  if (*valid && progress->turn_index != TrackProgress::kNone) return family;
  return std::nullopt;
}

MotionState motion_state(const game_entity::GameEntity& entity, bool ship) {
  if (!entity.locomotor) return {};
  const auto destination = entity.locomotor->track_destination(ship);
  const auto head = entity.locomotor->track_head(ship);
  if (!destination || !head) return {};
  MotionState state;
  // The head is optional twice over: the outer level was checked above, the inner one says whether
  // a head is stored at all.
  state.head_set = head->has_value() && nonzero(**head);
  // Cell times 256 plus the offset within the cell, so cell 10 with offset 128 gives 2688. The
  // unsigned arithmetic wraps where signed arithmetic would overflow.
  const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(entity.position.rx) * 256u +
                                           static_cast<std::uint32_t>(entity.position.sub_x.whole()));
  const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(entity.position.ry) * 256u +
                                           static_cast<std::uint32_t>(entity.position.sub_y.whole()));
  // Height is left out: a head straight above the entity does not count as away. Testing head_set
  // first also guards the dereference of the inner optional.
  const bool away = state.head_set && ((*head)->x != x || (*head)->y != y);
  state.moving = (destination->has_value() && nonzero(**destination)) || away;
  return state;
}

}  // namespace sim::locomotion::track_head
