#pragma once

// The animation sequences of infantry, buildings and SHP-drawn vehicles and
// aircraft: which frames each sequence shows, how they step with facing and
// time, and what follows a finished sequence. The catalog maps type ids to
// their sets.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rules/infantry_sequence.h"
#include "util/error.h"
#include "util/state_hasher.h"

namespace rules::ruleset {
class RuleSet;
}

namespace rules::animation_sequence {

using infantry_sequence::InfantrySequenceEntry;
using infantry_sequence::SequenceKind;

// What follows the last frame: start over, stay on it (finished), or switch
// to another sequence. Variant indexes Loop 0, Hold 1, Next 2.
struct SequenceFollow {
  enum class Kind : std::uint8_t { Loop, Hold, Next };
  Kind kind = Kind::Loop;
  SequenceKind next = SequenceKind::Stand;  // meaningful for Next only

  static constexpr SequenceFollow loop() { return {}; }
  static constexpr SequenceFollow hold() { return {Kind::Hold, SequenceKind::Stand}; }
  static constexpr SequenceFollow then(SequenceKind kind) { return {Kind::Next, kind}; }
  friend bool operator==(const SequenceFollow&, const SequenceFollow&) = default;
};

// Infantry (0) for sets made from infantry records or defaults and for
// buildings; ShpVehicle (1) for sets made from SHP vehicle frame counts.
enum class SequenceLayout : std::uint8_t { Infantry, ShpVehicle };

struct SequenceDef {
  std::uint16_t start = 0;
  std::uint16_t count = 0;
  std::uint8_t facing_count = 1;
  std::uint16_t step = 0;  // frames between the first frames of neighbouring facings
  std::uint16_t rate = 0;  // logic frames per step
  bool speed_scaled_rate = false;
  std::optional<std::uint8_t> completion_facing;
  SequenceFollow then;
  SequenceLayout layout = SequenceLayout::Infantry;
  friend bool operator==(const SequenceDef&, const SequenceDef&) = default;
};

struct ShpVehicleDeathFrames {
  std::int32_t start = 0;
  std::int32_t count = 0;
  std::int32_t rate = 1;  // at least 1

  // start + min(counter / rate, count - 1), in wrapping 32-bit arithmetic.
  std::int32_t image(std::int32_t death_counter) const;
  // [start, start + count), a negative count taken as 0, the end saturating
  // at 2^31 - 1.
  std::pair<std::int32_t, std::int32_t> images() const;
  friend bool operator==(const ShpVehicleDeathFrames&, const ShpVehicleDeathFrames&) = default;
};

struct ShpVehicleFireFrames {
  std::int32_t start = 0;
  std::int32_t frames = 0;

  // start + frames x facing + fire timer / 2, in wrapping 32-bit arithmetic.
  std::int32_t image(std::int32_t facing, std::int32_t fire_timer) const;
  friend bool operator==(const ShpVehicleFireFrames&, const ShpVehicleFireFrames&) = default;
};

struct SequenceSet {
  std::map<SequenceKind, SequenceDef> sequences;
  std::optional<std::vector<InfantrySequenceEntry>> infantry_actions;        // infantry only, 42 or 43 entries
  std::optional<std::pair<std::int32_t, std::int32_t>> shp_vehicle_cadence;  // walk rate, idle rate
  std::optional<ShpVehicleDeathFrames> shp_vehicle_death;
  std::optional<ShpVehicleFireFrames> shp_vehicle_fire;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> shp_vehicle_turret;  // start frame, frame count

  const SequenceDef* get(SequenceKind kind) const;
  // None without a list or for an action outside it.
  const InfantrySequenceEntry* infantry_action(std::int32_t action) const;

  // The fold of the rules configuration hash, fields in declaration order.
  void hash(util::state_hasher::StateHasher& hasher) const;
  friend bool operator==(const SequenceSet&, const SequenceSet&) = default;
};

// Type id to its set, ordered by id.
using AnimationSequenceCatalog = std::map<std::string, SequenceSet, std::less<>>;

// An infantry set from 42 or 43 records (the 43rd, the struggle, never
// becomes a sequence); any other count is a broken invariant.
SequenceSet build_sequence_set_from_records(std::span<const InfantrySequenceEntry> actions);
// The set of an infantry type whose art gives no frames.
SequenceSet default_infantry_sequences();

// Infantry sets from their banks, a one-frame stand for buildings, and SHP
// sets for the vehicles and aircraft whose art gives SHP frame counts; a
// later list's set replaces an earlier one of the same id. A vehicle with an
// art entry but no SHP read state (a listed name the rules passes did not
// allocate, such as "None" or one cut at 31 characters) fails with
// "registered UnitType retains its constructor/ART read state" under the
// context "vehicle type <id>".
util::Result<AnimationSequenceCatalog> build_animation_sequence_catalog(const ruleset::RuleSet& rules);

// The catalog's fold: the entry count, then per entry in id order the id
// and the set.
void hash_catalog(const AnimationSequenceCatalog& catalog, util::state_hasher::StateHasher& hasher);

}  // namespace rules::animation_sequence
