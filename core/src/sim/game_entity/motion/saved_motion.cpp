/*
 * Refuses a loaded mover whose path or track values lie outside the ranges that movement code
 * indexes with. The path is tested first and its error returned at once, so the locomotor is
 * looked at only behind a good path, and an entity without one passes on its path alone. The
 * locomotor test follows the piggyback chain from the layer in force and stops at the first bad
 * row. Values are only read, not repaired.
 */
#include "sim/game_entity/motion/saved_motion.h"

#include "sim/locomotion/drive_track.h"

namespace sim::movement::saved_motion {
namespace {

using locomotion::track_process::TrackProgress;

util::Result<> check_row(const TrackProgress& progress) {
  // kNone has all bits set and so lies above the row count; it needs its own test to pass as "no
  // turn running".
  if (progress.turn_index == TrackProgress::kNone || progress.turn_index < locomotion::drive_track::kTrackControlRows) {
    return {};
  }
  return util::fail("track row {} is outside the {} track-control rows", progress.turn_index,
                    locomotion::drive_track::kTrackControlRows);
}

// The retained track progress of the layer's own runtime, if it has one.
const TrackProgress* layer_progress(const locomotor::LocomotorState& layer) {
  const auto& payload = layer.runtime_payload;
  // A layer of another kind, or one with no retained state, has no row to check and ends at the
  // null below.
  if (const auto* drive = payload.get_if<locomotion::drive_locomotion::DriveRuntime>(); drive && drive->retained) {
    return &drive->retained->track;
  }
  if (const auto* ship = payload.get_if<locomotion::drive_locomotion::ShipRuntime>(); ship && ship->retained) {
    return &ship->retained->track;
  }
  return nullptr;
}

}  // namespace

util::Result<> check_path_words(const components::FootPathQueue& path) {
  // The cursor may stand one past the last step (a path used up), no
  // further.
  if (path.cursor > path.directions.size()) {
    return util::fail("path cursor {} is past the path's {} steps", path.cursor, path.directions.size());
  }
  for (std::size_t i = 0; i < path.directions.size(); ++i) {
    const std::uint8_t word = path.directions[i];
    if (word <= kLastStepWord || word == components::FootPathQueue::kEnd) continue;
    return util::fail("path word {} at step {} is neither a step 0 to {} nor the end marker {}", word, i, kLastStepWord,
                      components::FootPathQueue::kEnd);
  }
  return {};
}

util::Result<> check_track_rows(const locomotor::LocomotorState& locomotor) {
  std::size_t depth = 0;
  for (const locomotor::LocomotorState* layer = &locomotor; layer != nullptr; layer = layer->piggyback.get()) {
    if (const TrackProgress* progress = layer_progress(*layer)) {
      if (auto checked = check_row(*progress); !checked) {
        // Depth 0 is the locomotor passed in; its first piggyback is reported as stashed locomotor
        // 1.
        if (depth == 0) return std::unexpected(std::move(checked.error()).context("locomotor in force"));
        return std::unexpected(std::move(checked.error()).context(fmt::format("stashed locomotor {}", depth)));
      }
    }
    ++depth;
  }
  return {};
}

util::Result<> check_loaded_motion(const components::FootPathQueue& path,
                                   const std::optional<locomotor::LocomotorState>& locomotor) {
  if (auto checked = check_path_words(path); !checked) return checked;
  if (locomotor) return check_track_rows(*locomotor);
  return {};
}

}  // namespace sim::movement::saved_motion
