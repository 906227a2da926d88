#pragma once

// Sprite sequences of vehicles, aircraft and buildings drawn from SHP art:
// the running sequence of an entity, its step through a sequence definition,
// and the pure functions that turn a sequence step and a facing into a
// sprite frame. Infantry sequences are stepped by the movement code; their
// frames are still resolved here.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/infantry_sequence.h"
#include "sim/game_entity/motion/facing_class.h"
#include "util/save_codec/forms.h"

namespace sim::animation {

using rules::infantry_sequence::SequenceKind;
inline constexpr std::size_t kSequenceKindCount = rules::infantry_sequence::kKindCount;

// End codes of a sequence beyond the kinds 0 to 36.
inline constexpr std::uint8_t kEndLoop = 37;
inline constexpr std::uint8_t kEndHold = 38;
// Names no sequence kind: the sequence starts over from its first step.
inline constexpr std::uint8_t kEndRestart = 39;

// One sequence of a type's art.
struct SequenceDef {
  bool completion_facing_flag = false;
  // In 256ths of a turn.
  std::uint8_t completion_facing = 0;
  std::uint16_t start_frame = 0;
  std::uint16_t frame_count = 0;
  // Frames per facing.
  std::uint16_t facing_multiplier = 0;
  // Frames per step.
  std::uint16_t rate = 0;
  bool rate_follows_speed = false;
  bool eight_way = false;
  std::uint8_t end_code = kEndLoop;
  std::uint8_t facings = 1;
  friend bool operator==(const SequenceDef&, const SequenceDef&) = default;
};

// One entry of an infantry sequence bank, as the frame functions read it.
struct InfantrySequenceEntry {
  std::uint16_t start_frame = 0;
  std::uint16_t frame_count = 0;
  std::uint16_t facing_multiplier = 0;
  bool eight_way = false;
  std::uint8_t facings = 1;
  friend bool operator==(const InfantrySequenceEntry&, const InfantrySequenceEntry&) = default;
};

// The SHP-vehicle data of a sequence set.
struct ShpVehicleCadence {
  // The body stays on its walk frames even when standing.
  bool walks = false;
  friend bool operator==(const ShpVehicleCadence&, const ShpVehicleCadence&) = default;
};
struct ShpVehicleFireFrames {
  std::uint16_t start_frame = 0;
  std::uint16_t facing_multiplier = 0;
  constexpr std::int64_t image(std::int32_t slot, std::int32_t step) const {
    return std::int64_t{start_frame} + std::int64_t{slot} * facing_multiplier + step / 2;
  }
  friend bool operator==(const ShpVehicleFireFrames&, const ShpVehicleFireFrames&) = default;
};
struct ShpVehicleDeathFrames {
  std::uint16_t start_frame = 0;
  constexpr std::int64_t image(std::int32_t step) const { return std::int64_t{start_frame} + step; }
  friend bool operator==(const ShpVehicleDeathFrames&, const ShpVehicleDeathFrames&) = default;
};

// The sequences of one art entry.
struct SequenceSet {
  std::array<std::optional<SequenceDef>, kSequenceKindCount> defs{};
  std::optional<ShpVehicleCadence> shp_vehicle_cadence;
  std::optional<ShpVehicleFireFrames> shp_vehicle_fire;
  std::optional<ShpVehicleDeathFrames> shp_vehicle_death;

  const SequenceDef* get(SequenceKind kind) const {
    const auto& def = defs[static_cast<std::size_t>(kind)];
    return def ? &*def : nullptr;
  }
};

// Art names to their sequence sets, ordered by name.
using SequenceCatalog = std::map<std::string, SequenceSet, std::less<>>;

// The image name of a type's rules record, none when the rules know no such
// type.
using ImageOfType = std::function<std::optional<std::string_view>(std::string_view)>;

// The stored game speed, 0 to 7 (8 counts as 1).
struct SpeedContext {
  std::uint8_t game_speed = 0;
};

// The running sequence of an entity.
struct Animation {
  SequenceKind sequence_ = SequenceKind::Stand;
  // The step within the sequence.
  std::uint16_t frame_index_ = 0;
  // Frames counted towards the next step; saturates at 65535.
  std::uint16_t elapsed_frames = 0;
  // The sequence ended by holding its last frame.
  bool finished = false;

  constexpr std::uint16_t frame_index() const { return frame_index_; }
  constexpr SequenceKind sequence() const { return sequence_; }

  friend bool operator==(const Animation&, const Animation&) = default;

  static constexpr std::string_view kSavedName = "Animation";
  template <class V>
  void fields(V& v) {
    v.field("sequence", sequence_);
    v.field("frame_index", frame_index_);
    v.field("elapsed_frames", elapsed_frames);
    v.field("finished", finished);
  }
};

// A vehicle's death-frame step counter; −1 while it is not dying.
struct UnitDeathCounter {
  std::int32_t value = -1;
  constexpr std::int32_t get() const { return value; }
  friend bool operator==(const UnitDeathCounter&, const UnitDeathCounter&) = default;
};

// A frame definition of either kind, for the frame functions.
using ShpFrameDefinition = std::variant<const SequenceDef*, const InfantrySequenceEntry*>;

// The definition's rate at the stored game speed. A stored speed above 8 is
// a broken invariant.
std::uint16_t effective_rate(const SequenceDef& def, SpeedContext speed);

// Steps the animation through its definition; answers the sequence kind to
// continue with when the sequence ended by switching.
std::optional<SequenceKind> advance_animation(Animation& animation, const SequenceDef& def, SpeedContext speed);

// The set of a type: its own name first, then its rules record's image.
const SequenceSet* sequence_set_for_type(const SequenceCatalog& catalog, const ImageOfType& image_of,
                                         std::string_view type_name);

// Turns the facing to the completion facing at the frame.
void snap_completion_facing(movement::facing_class::FacingClass& facing, std::uint8_t completion_facing,
                            std::uint32_t frame);

std::uint8_t infantry_facing_slot(std::uint8_t facing);
// `facing` is a 16-bit facing.
std::int32_t shp_vehicle_facing_slot(std::int32_t facings, std::uint16_t facing, bool locked, bool extension_facings);

std::int32_t resolve_shp_frame_parts(std::int32_t start, std::int32_t count, std::int32_t multiplier, std::int32_t slot,
                                     std::int32_t step);
std::int32_t resolve_generic_shp_frame(ShpFrameDefinition def, std::uint8_t facing, std::int32_t step);
// None without SHP-vehicle data or when the frame leaves 0 to 65535.
std::optional<std::uint16_t> resolve_shp_vehicle_body_frame(const SequenceSet& set, std::int32_t slot,
                                                            std::int32_t walk_step, std::int32_t fire_step,
                                                            std::int32_t death_step, bool moving, bool stands);

}  // namespace sim::animation
