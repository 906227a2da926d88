// Track selection, point transformation and the chained-curve test.

#include "sim/locomotion/drive_track.h"

#include <utility>
#include "sim/game_entity/game_entity.h"

#include "util/direction.h"

namespace sim::locomotion::drive_track {
namespace {

// Picks the control-table row for a change of direction, hands out the points of a track, and
// mirrors or swaps raw points to suit a row's flags. The row index is from-direction times 8 plus
// to-direction, both when a track is selected and when the chain test looks ahead to the next path
// step. The functions keep no state: they read the constant tables and, for the chain test, the
// entity's track progress and path.
std::int16_t wrap16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

bool chainable(std::uint8_t track) { return track >= 3 && track <= 6; }

}  // namespace

std::span<const TrackPoint> raw_track_points(std::uint8_t track) {
  // Track 0 means no track, so it is refused along with numbers past the table before the span is
  // indexed.
  if (track == 0 || track >= kTrackCount) return {};
  const TrackSpan& span = kTrackSpans[track];
  return std::span(kTrackPoints).subspan(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.count));
}

std::optional<SelectedTrack> select_drive_track(std::uint8_t current_facing, std::uint8_t wanted_facing,
                                                std::size_t column) {
  const std::uint32_t from = util::direction::direction_from_facing(current_facing);
  const std::uint32_t to = util::direction::direction_from_facing(wanted_facing);
  // Directions 2 and 3 give row 19.
  const std::uint32_t row = from * 8 + to;
  if (row >= kTrackControlRows) return std::nullopt;
  const std::uint8_t track = kTrackControl[row].column(column);
  if (track == 0 || track >= kTrackCount) return std::nullopt;
  return SelectedTrack{row, kTrackSpans[track].chain_entry};
}

TrackPoint transform_track_point(std::int16_t x, std::int16_t y, std::uint8_t facing, std::uint8_t flags) {
  // The swap must come first, because the negations act on the axes as swapped. With flags 3, (10,
  // 20) facing 0x20 becomes (20, 10) facing 0xA0, then (-20, 10) facing 0x60.
  if ((flags & kSwapXy) != 0) {
    std::swap(x, y);
    facing = static_cast<std::uint8_t>(0xC0u - facing);
  }
  if ((flags & kNegateX) != 0) {
    // Negated in 32 bits and then wrapped, so -32768 stays -32768.
    x = wrap16(-static_cast<std::int32_t>(x));
    facing = static_cast<std::uint8_t>(0u - facing);
  }
  if ((flags & kNegateY) != 0) {
    y = wrap16(-static_cast<std::int32_t>(y));
    facing = static_cast<std::uint8_t>(0x80u - facing);
  }
  return TrackPoint{x, y, facing};
}

bool occupant_slot_a4_answers_true(const game_entity::GameEntity& entity) {
  using rules::locomotor_type::LocomotorKind;
  if (!entity.locomotor) return false;
  const auto kind = entity.locomotor->kind;
  if (kind != LocomotorKind::Drive && kind != LocomotorKind::Ship) return false;
  const auto progress = entity.locomotor->track_progress(kind == LocomotorKind::Ship);
  if (!progress) return false;

  const auto& path = entity.navigation.path_replay;
  if (path.cursor >= path.directions.size()) return false;
  const std::uint8_t step = path.directions[path.cursor];
  if (step == components::FootPathQueue::kEnd || step > 7) return false;

  if (progress->turn_index >= kTrackControlRows) return false;
  const TrackControlRow& row = kTrackControl[progress->turn_index];
  const std::uint8_t track = row.column(progress->reversed ? 1 : 0);
  const std::uint8_t end_direction = util::direction::direction_from_facing(row.end_facing);
  // The cursor must equal the point count, one past the last index, and a next step in the end
  // direction is no turn.
  if (track >= kTrackCount || step == end_direction || progress->cursor == 0 ||
      progress->cursor != static_cast<std::uint32_t>(kTrackSpans[track].count)) {
    return false;
  }
  // The unit will leave from the direction this track ends in, so that direction is the "from"
  // half of the next row. Only that row's forward track is tested, even when the current progress
  // runs reversed.
  const std::uint32_t next = static_cast<std::uint32_t>(end_direction) * 8 + step;
  if (next >= kTrackControlRows || kTrackControl[next].track == 0) return false;
  return chainable(kTrackControl[next].track);
}

}  // namespace sim::locomotion::drive_track
