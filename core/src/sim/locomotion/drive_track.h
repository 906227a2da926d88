#pragma once

// The retail drive tracks: for every move from one cell to the next, the
// list of lepton offsets and body facings a drive or ship unit follows,
// chosen by the direction it faces and the direction it leaves in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::locomotion::drive_track {

inline constexpr std::size_t kTrackControlRows = 72;
// Rows 0 to 63 are from-direction x 8 + to-direction.
inline constexpr std::size_t kFromToRows = 64;
inline constexpr std::size_t kTrackCount = 16;
inline constexpr std::size_t kTrackPointCount = 492;

// Flags of a turn-table row.
inline constexpr std::uint8_t kSwapXy = 1;
inline constexpr std::uint8_t kNegateX = 2;
inline constexpr std::uint8_t kNegateY = 4;
inline constexpr std::uint8_t kTurns = 8;

struct TrackControlRow {
  // 1 to 15, 0 for no track.
  std::uint8_t track;
  // The track driven when the progress runs reversed; 0 on the straight rows.
  std::uint8_t reversed_track;
  // The facing at the end of the row's track.
  std::uint8_t end_facing;
  std::uint8_t flags;

  // Column 0 is the track, 1 the reversed track.
  constexpr std::uint8_t column(std::size_t c) const { return c == 0 ? track : reversed_track; }
};

struct TrackSpan {
  // The first point's index with all point lists end to end.
  std::int16_t start;
  std::int16_t count;
  // The point from which a chained curve is entered; 0 when the track
  // cannot be chained into.
  std::int16_t chain_entry;
  // The point the movement pass tests while a chain is active; -1 otherwise.
  std::int16_t chain_check;
  // The point at which the track occupation and hand-off take the point;
  // -1 otherwise.
  std::int16_t handoff;
};

// Lepton offsets from the track's origin (the coordinate the move ends at)
// and an 8-bit facing.
struct TrackPoint {
  std::int16_t x;
  std::int16_t y;
  std::uint8_t facing;
  friend constexpr bool operator==(const TrackPoint&, const TrackPoint&) = default;
};

extern const std::array<TrackControlRow, kTrackControlRows> kTrackControl;
extern const std::array<TrackSpan, kTrackCount> kTrackSpans;
// The facing of the virtual point one past a track's last point.
extern const std::array<std::uint8_t, kTrackCount> kTrackEndFacing;
extern const std::array<TrackPoint, kTrackPointCount> kTrackPoints;

// The points of tracks 1 to 15 in driving order; empty for any other number.
std::span<const TrackPoint> raw_track_points(std::uint8_t track);

struct SelectedTrack {
  std::uint32_t turn_index;
  std::int16_t chain_entry;
  friend constexpr bool operator==(const SelectedTrack&, const SelectedTrack&) = default;
};

// The row for the directions of the two facings and its track's chain
// entry, when the row's column (0 or 1) names a track.
std::optional<SelectedTrack> select_drive_track(std::uint8_t current_facing, std::uint8_t wanted_facing,
                                                std::size_t column);

// The row's flags applied in order: bit 0 exchanges x and y (facing
// -64 - facing), bit 1 negates x (facing -facing), bit 2 negates y (facing
// -128 - facing); coordinates wrap as signed 16-bit values, facings modulo
// 256.
TrackPoint transform_track_point(std::int16_t x, std::int16_t y, std::uint8_t facing, std::uint8_t flags);

// Whether a drive or ship unit standing exactly at the end of a track whose
// next path step turns again would chain into one of the curves 3 to 6.
bool occupant_slot_a4_answers_true(const game_entity::GameEntity& entity);

}  // namespace sim::locomotion::drive_track
