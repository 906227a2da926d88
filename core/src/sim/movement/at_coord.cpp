/*
 * Builds a snapshot of where a ground mover heads. The head is the locomotor's stored one or else
 * the object's own coordinate, and for Drive and Ship it is also the origin from which
 * crossing_point places the curve's hand-off point. When crossing_point gives nothing, the track
 * fields keep their defaults and track_point_valid stays false.
 */
#include "sim/movement/at_coord.h"

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_track.h"
#include "sim/movement/foot_coordinate.h"

namespace sim::movement::at_coord {

namespace {

using locomotor::LocomotorKind;
namespace drive_track = locomotion::drive_track;

// Stands for "no head": a stored head equal to it is treated as absent.
constexpr components::DriveCoord kZero{};
// The curves whose crossing point is answered.
constexpr std::uint8_t kFirstCurve = 3;
constexpr std::uint8_t kLastCurve = 6;

// The curve's crossing point: the track type is the one its row names in
// the column the progress drives; the crossing point is the type's
// hand-off point, transformed by the row's flags. The track flag read is
// the turn latch, which must be installed and clear.
std::optional<std::pair<std::int32_t, std::int32_t>> crossing_point(const locomotor::LocomotorState& loco,
                                                                    const components::DriveCoord& head) {
  const bool ship = loco.kind == LocomotorKind::Ship;
  const auto latched = loco.track_turn_latched(ship);
  const auto progress = loco.track_progress(ship);
  if (!latched || *latched || !progress) return std::nullopt;
  const std::uint32_t row_index = progress->turn_index;
  // Ships may use only the rows below kFromToRows, so both limits are tested before the table is
  // read.
  if (row_index >= drive_track::kTrackControlRows || (ship && row_index >= drive_track::kFromToRows)) {
    return std::nullopt;
  }
  const drive_track::TrackControlRow& row = drive_track::kTrackControl[row_index];
  const std::uint8_t type = row.column(progress->reversed ? 1 : 0);
  if (type < kFirstCurve || type > kLastCurve) return std::nullopt;
  const std::int16_t crossing = drive_track::kTrackSpans[type].handoff;
  const auto points = drive_track::raw_track_points(type);
  // The sign is tested before the cast, since a negative index would turn into a huge one.
  if (crossing < 0 || static_cast<std::size_t>(crossing) >= points.size()) return std::nullopt;
  // At or past the hand-off the crossing is over. With a hand-off at 10, cursor 9 still gives the
  // point and cursor 10 gives none.
  if (progress->cursor >= static_cast<std::uint32_t>(crossing)) return std::nullopt;
  const drive_track::TrackPoint raw = points[static_cast<std::size_t>(crossing)];
  const drive_track::TrackPoint point = drive_track::transform_track_point(raw.x, raw.y, raw.facing, row.flags);
  // The transformed point is an offset from the head, not a map coordinate.
  return std::pair{head.x + point.x, head.y + point.y};
}

}  // namespace

std::optional<AtCoordQuery> AtCoordQuery::from_entity(const game_entity::GameEntity& object) {
  if (!object.locomotor) return std::nullopt;
  const locomotor::LocomotorState& loco = *object.locomotor;
  switch (loco.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Hover:
    case LocomotorKind::Walk:
    case LocomotorKind::Ship:
    case LocomotorKind::Mech:
      break;
    default:
      return std::nullopt;
  }
  const components::DriveCoord here = foot_coordinate::current_coordinate(object);
  const auto stored = foot_coordinate::stored_head(object);
  const bool has_head = stored && *stored != kZero;
  const components::DriveCoord head = has_head ? *stored : here;
  AtCoordQuery q;
  q.z = here.z;
  q.head_x = head.x;
  q.head_y = head.y;
  q.head_z = head.z;
  q.track_mover = loco.kind == LocomotorKind::Drive || loco.kind == LocomotorKind::Ship;
  // The head can still be zero here, when the object's own coordinate stood in for it.
  if (q.track_mover && head != kZero) {
    if (const auto point = crossing_point(loco, head)) {
      q.track_point_valid = true;
      q.track_x = point->first;
      q.track_y = point->second;
    }
  }
  return q;
}

}  // namespace sim::movement::at_coord
