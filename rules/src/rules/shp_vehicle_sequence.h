#pragma once

// A vehicle's SHP frame settings read from art.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}
namespace rules::art_data {
struct ArtEntry;
}
namespace rules::animation_sequence {
struct SequenceSet;
}

namespace rules::shp_vehicle_sequence {

// Kept across the art passes; a start frame of -1 is not yet computed.
struct UnitShpReadState {
  std::int8_t walk_frames = 12;
  std::int8_t firing_frames = 0;
  std::int32_t standing_frames = 0;
  std::int32_t death_frames = 0;
  std::int32_t death_frame_rate = 1;  // at least 1
  std::int32_t facings = 8;
  std::int32_t start_stand_frame = -1;
  std::int32_t start_walk_frame = -1;
  std::int32_t start_firing_frame = -1;
  std::int32_t start_death_frame = -1;
  std::int32_t max_death_counter = -1;

  // Reads one art pass, each key defaulting to the current value; start
  // frames still at -1 get their defaults from this pass's counts.
  static void read_pass(UnitShpReadState& state, const ini_parser::IniSection& art, bool has_turret);

  std::int8_t signed_walk_frames() const { return static_cast<std::int8_t>(walk_frames); }
  std::int8_t signed_firing_frames() const { return static_cast<std::int8_t>(firing_frames); }
  std::int32_t death_frame_count() const { return death_frames; }
  std::uint8_t firing_frame_count() const { return static_cast<std::uint8_t>(firing_frames); }
  std::int32_t max_death_count() const { return max_death_counter; }
  std::int32_t facing_count() const { return facings; }
  // Walk frames (signed) times facings when that lies in 0 to 65535.
  std::optional<std::uint16_t> onyx_turret_start_frame() const;

  static constexpr std::string_view kSavedName = "UnitShpReadState";
  template <class V>
  void fields(V& v) {
    v.field("walk_frames", walk_frames);
    v.field("firing_frames", firing_frames);
    v.field("standing_frames", standing_frames);
    v.field("death_frames", death_frames);
    v.field("death_frame_rate", death_frame_rate);
    v.field("facings", facings);
    v.field("start_stand_frame", start_stand_frame);
    v.field("start_walk_frame", start_walk_frame);
    v.field("start_firing_frame", start_firing_frame);
    v.field("start_death_frame", start_death_frame);
    v.field("max_death_counter", max_death_counter);
  }
  friend bool operator==(const UnitShpReadState&, const UnitShpReadState&) = default;
};

// The sequences of an SHP-drawn vehicle or aircraft: from the read state
// when there is one (vehicles), else from the art entry's frame counts.
// Frame values that do not fit their fields leave the sequences out: the set
// keeps its cadence, and with a read state its death frames.
animation_sequence::SequenceSet build_shp_vehicle_sequences(const art_data::ArtEntry& entry, std::int32_t walk_rate,
                                                            std::int32_t idle_rate, const UnitShpReadState* state,
                                                            bool has_turret);

}  // namespace rules::shp_vehicle_sequence
