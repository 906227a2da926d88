/*
 * Defines plain records that hold the radar's state between the running game and a save, and tells
 * the codec how to store them. Each record hands its fields to a visitor in a fixed order, while
 * the enums get their names from tables matched by position. The housing frame is the one value
 * with a range: it travels as a single byte through a proxy that checks it in both directions.
 * Markers and housing are separate records and share no state.
 */
#pragma once

// The radar's saved state: the event markers drawn on the radar picture and
// the housing that opens and closes around it. The five scalars of a marker
// are the raw bits of singles and are never converted here.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::snapshot::saved_radar {

// The kind of a radar event, saved as its index.
enum class RadarEventType : std::uint8_t {
  // The enumerators carry no explicit values, so position decides the saved index, from Combat at
  // 0 to AllyUnderAttack at 16. Inserting or reordering one changes the meaning of indices already
  // saved, and the name table below must change with it.
  Combat,
  Noncombat,
  Dropzone,
  BaseUnderAttack,
  HarvesterUnderAttack,
  EnemyObjectSensed,
  UnitReady,
  UnitLost,
  UnitRepaired,
  SpyInfiltration,
  BuildingCaptured,
  BeaconPlaced,
  ConstructionComplete,
  ImpactSilent,
  BridgeRepaired,
  StructureAbandoned,
  AllyUnderAttack,
};

struct SavedRadarEvent {
  RadarEventType event_type = RadarEventType::Combat;
  std::pair<std::uint16_t, std::uint16_t> cell{};
  std::pair<std::int32_t, std::int32_t> radar_pixel{};
  std::uint64_t created_frame = 0;
  // This and the next four fields hold bits, not whole numbers: 1.0 is stored as 0x3F800000. The
  // defaulted comparison therefore compares bits, so 0.0 and -0.0 (0x80000000) count as different.
  std::uint32_t radius = 0;
  std::uint32_t rotation = 0;
  std::uint32_t rotation_speed = 0;
  std::uint32_t fade = 0;
  std::uint32_t fade_speed = 0;
  bool expanding = false;
  bool needs_draw = false;
  // Optional so that a phase with no recorded start stays distinct from one started at frame 0.
  std::optional<std::uint64_t> phase_started_frame;

  friend bool operator==(const SavedRadarEvent&, const SavedRadarEvent&) = default;

  static constexpr std::string_view kSavedName = "SavedRadarEvent";
  // The order of these calls is the order in which a visitor meets the fields, so it belongs to
  // the saved form and is not free to change.
  template <class V>
  void fields(V& v) {
    v.field("event_type", event_type);
    v.field("cell", cell);
    v.field("radar_pixel", radar_pixel);
    v.field("created_frame", created_frame);
    v.field("radius", radius);
    v.field("rotation", rotation);
    v.field("rotation_speed", rotation_speed);
    v.field("fade", fade);
    v.field("fade_speed", fade_speed);
    v.field("expanding", expanding);
    v.field("needs_draw", needs_draw);
    v.field("phase_started_frame", phase_started_frame);
  }
};

// The markers in the radar's list order; without a minimap, none and no
// advance.
struct SavedRadarEvents {
  std::vector<SavedRadarEvent> events;
  std::optional<std::uint64_t> last_advanced_frame;

  friend bool operator==(const SavedRadarEvents&, const SavedRadarEvents&) = default;

  static constexpr std::string_view kSavedName = "SavedRadarEvents";
  template <class V>
  void fields(V& v) {
    v.field("events", events);
    v.field("last_advanced_frame", last_advanced_frame);
  }
};

// Saved through the name tables below, which follow the order of these enumerators; Offline is 0
// and MovieRestoring 5.
enum class SavedRadarPhase : std::uint8_t { Offline, Opening, Online, Closing, MovieOpening, MovieRestoring };
enum class SavedRadarMovie : std::uint8_t { WaitAnnouncement, WaitStreams, Playback };

// The housing's animation frame: 0 closed to 32 fully open. The housing's
// art has one picture per frame, so a frame past 32 is refused when it is
// read, and when it would be written.
struct HousingFrame {
  static constexpr std::uint8_t kOpen = 32;
  // Nothing in the struct itself enforces the range. Code that sets a value above kOpen gets no
  // error here, only when the frame is saved.
  std::uint8_t value = 0;
  friend bool operator==(const HousingFrame&, const HousingFrame&) = default;
};

// A default housing is offline and closed, with its timer stopped, no movie stage and the radar
// unavailable.
struct SavedRadarHousing {
  SavedRadarPhase phase = SavedRadarPhase::Offline;
  HousingFrame frame;
  // Start (-1 when stopped), then duration.
  std::array<std::int32_t, 2> timer{-1, 0};
  std::optional<SavedRadarMovie> movie;
  bool available = false;

  friend bool operator==(const SavedRadarHousing&, const SavedRadarHousing&) = default;

  static constexpr std::string_view kSavedName = "SavedRadarHousing";
  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("frame", frame);
    v.field("timer", timer);
    v.field("movie", movie);
    v.field("available", available);
  }
};

}  // namespace sim::snapshot::saved_radar

template <>
struct util::save_codec::EnumForm<sim::snapshot::saved_radar::RadarEventType> {
  static constexpr std::string_view kName = "RadarEventType";
  // Entry n names enumerator n. The size is written out, so a surplus name fails to compile, but a
  // missing one compiles and leaves an empty name at the end.
  static constexpr std::array<std::string_view, 17> kVariants = {"Combat",
                                                                 "Noncombat",
                                                                 "Dropzone",
                                                                 "BaseUnderAttack",
                                                                 "HarvesterUnderAttack",
                                                                 "EnemyObjectSensed",
                                                                 "UnitReady",
                                                                 "UnitLost",
                                                                 "UnitRepaired",
                                                                 "SpyInfiltration",
                                                                 "BuildingCaptured",
                                                                 "BeaconPlaced",
                                                                 "ConstructionComplete",
                                                                 "ImpactSilent",
                                                                 "BridgeRepaired",
                                                                 "StructureAbandoned",
                                                                 "AllyUnderAttack"};
};

template <>
struct util::save_codec::EnumForm<sim::snapshot::saved_radar::SavedRadarPhase> {
  static constexpr std::string_view kName = "SavedRadarPhase";
  static constexpr std::array<std::string_view, 6> kVariants = {"Offline", "Opening",      "Online",
                                                                "Closing", "MovieOpening", "MovieRestoring"};
};

template <>
struct util::save_codec::EnumForm<sim::snapshot::saved_radar::SavedRadarMovie> {
  static constexpr std::string_view kName = "SavedRadarMovie";
  static constexpr std::array<std::string_view, 3> kVariants = {"WaitAnnouncement", "WaitStreams", "Playback"};
};

// Gives the frame the saved form of a bare byte instead of a record with named fields, which is
// why HousingFrame has no fields method.
template <>
struct util::save_codec::ProxyForm<sim::snapshot::saved_radar::HousingFrame> {
  using Frame = sim::snapshot::saved_radar::HousingFrame;
  using Proxy = std::uint8_t;
  // Returns the reason a frame may not be written, or nothing when it may. The conversion in
  // to_proxy does not check, so the range on writing rests on this function.
  static std::optional<std::string> refuse_write(const Frame& frame);
  static Proxy to_proxy(const Frame& frame) { return frame.value; }
  // Fails with an error, rather than clamping, when the byte read is past the open frame.
  static util::Result<> from_proxy(Frame& frame, Proxy&& value);
};
