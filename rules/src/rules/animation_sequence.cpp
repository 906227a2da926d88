/*
 * Turns infantry records, fixed defaults and SHP vehicle art into sequence sets, answers frame
 * lookups on those sets, and folds them into a state hash. The catalog builder goes through
 * infantry, buildings, vehicles and aircraft in that order, picks a source of frames for each
 * type, and stores the finished set under the type's id. The builders share no state and return
 * their sets by value, so a set depends only on what was passed in. The hash functions write
 * fields in a fixed order, which makes that order part of the resulting value.
 */
#include "rules/animation_sequence.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "rules/art_data.h"
#include "rules/ruleset/rule_set.h"
#include "rules/shp_vehicle_sequence.h"
#include "util/panic.h"

namespace rules::animation_sequence {

namespace {

using K = SequenceKind;
using object_type::ObjectCategory;

// Passed over when sequences are built from records, though its record is still kept in the set's
// raw action list.
constexpr std::int32_t kGuardAction = 1;
// The largest value the 16-bit fields of SequenceDef can hold.
constexpr std::int32_t kMaxFrameValue = 0xFFFF;

// What follows each kind of an infantry set, and whether the simulation
// scales its rate by game speed.
struct KindRule {
  SequenceFollow then;
  bool speed_scaled = false;
};

// The kinds named here as followers (Stand, Prone, Deployed, Fly, Swim) all fall to the default
// and loop, so a one-shot sequence settles after a single switch. A kind added to the enum without
// a case here also loops, at an unscaled rate.
constexpr KindRule kind_rule(SequenceKind kind) {
  switch (kind) {
    case K::Hover:
      return {SequenceFollow::loop(), true};
    case K::Attack:
    case K::FireProne:
    case K::Up:
    case K::Undeploy:
    case K::SecondaryFire:
    case K::SecondaryProne:
      return {SequenceFollow::then(K::Stand), false};
    case K::Idle1:
    case K::Idle2:
    case K::Cheer:
      return {SequenceFollow::then(K::Stand), true};
    case K::Down:
      return {SequenceFollow::then(K::Prone), false};
    case K::Die1:
    case K::Die2:
    case K::Die3:
    case K::Die4:
    case K::Die5:
    case K::Paradrop:
    case K::AirDeathStart:
    case K::AirDeathFalling:
    case K::AirDeathFinish:
      return {SequenceFollow::hold(), false};
    case K::Deploy:
    case K::DeployedFire:
    case K::DeployedIdle:
      return {SequenceFollow::then(K::Deployed), false};
    case K::FireFly:
      return {SequenceFollow::then(K::Fly), false};
    case K::WetAttack:
      return {SequenceFollow::then(K::Swim), false};
    case K::WetIdle1:
    case K::WetIdle2:
      return {SequenceFollow::then(K::Swim), true};
    default:
      return {SequenceFollow::loop(), false};
  }
}

// Must pass before a record value is narrowed to 16 bits: 65535 is kept, while 65536 would turn
// into 0 in the cast.
bool frame_value(std::int32_t value) { return value >= 0 && value <= kMaxFrameValue; }

// Together with u() this does 32-bit sums in unsigned arithmetic, where overflow wraps instead of
// being undefined as it is for signed integers.
std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t u(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The presence flag goes in before the optional value, so a missing hint and a hint of value 0
// feed different data to the hasher.
void hash_entry(util::state_hasher::StateHasher& h, const InfantrySequenceEntry& entry) {
  h.write_i32(entry.start_frame);
  h.write_i32(entry.frames_per_facing);
  h.write_i32(entry.facings);
  h.write_i64(entry.facing_hint ? 1 : 0);
  if (entry.facing_hint) h.write_i64(static_cast<std::int64_t>(*entry.facing_hint));
}

void hash_def(util::state_hasher::StateHasher& h, const SequenceDef& def) {
  h.write_u16(def.start);
  h.write_u16(def.count);
  h.write_u8(def.facing_count);
  h.write_u16(def.step);
  h.write_u16(def.rate);
  h.write_u8(def.speed_scaled_rate ? 1 : 0);
  h.write_i64(def.completion_facing ? 1 : 0);
  if (def.completion_facing) h.write_u8(*def.completion_facing);
  h.write_i64(static_cast<std::int64_t>(def.then.kind));
  // The follower is written only for Next, since Loop and Hold give it no meaning.
  if (def.then.kind == SequenceFollow::Kind::Next) h.write_i64(static_cast<std::int64_t>(def.then.next));
  h.write_i64(static_cast<std::int64_t>(def.layout));
}

// One facing and a step of 0 mean that frame 0 serves whichever way the building faces. The raw
// action list stays empty, so infantry_action() returns null for these sets.
SequenceSet building_sequences() {
  SequenceSet set;
  set.sequences[K::Stand] = SequenceDef{.start = 0,
                                        .count = 1,
                                        .facing_count = 1,
                                        .step = 0,
                                        .rate = 1,
                                        .speed_scaled_rate = false,
                                        .completion_facing = std::nullopt,
                                        .then = SequenceFollow::loop(),
                                        .layout = SequenceLayout::Infantry};
  return set;
}

}  // namespace

// Steps forward once every `rate` counts and then stays on the last frame. With start 100, count
// 10 and rate 3, counter 7 gives step 2 and frame 102, while counter 60 gives step 20, cut to 9,
// and frame 109.
std::int32_t ShpVehicleDeathFrames::image(std::int32_t death_counter) const {
  // The rate is at least 1 in every set the builder makes.
  const std::int32_t step = death_counter / std::max(rate, 1);
  return wrap(u(start) + u(std::min(step, wrap(u(count) - 1u))));
}

std::pair<std::int32_t, std::int32_t> ShpVehicleDeathFrames::images() const {
  // Summed in 64 bits so the end can be clamped rather than overflow: start 2147483640 with count
  // 20 reaches 2147483660 and is returned as 2147483647.
  const std::int64_t end = std::int64_t{start} + std::max(count, 0);
  return {start, static_cast<std::int32_t>(std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max()))};
}

// Each frame lasts two timer values. With start 20 and 6 frames per facing, facing 3 and timer 5
// give 20 + 18 + 2 = 40. Nothing is clamped here, so the timer must stay below twice `frames` for
// the result to remain within its facing's block.
std::int32_t ShpVehicleFireFrames::image(std::int32_t facing, std::int32_t fire_timer) const {
  return wrap(u(start) + u(frames) * u(facing) + u(fire_timer / 2));
}

// The pointer refers into the map, so it lasts only as long as the set and that entry do.
const SequenceDef* SequenceSet::get(SequenceKind kind) const {
  const auto it = sequences.find(kind);
  return it == sequences.end() ? nullptr : &it->second;
}

// The pointer refers into the set's own vector and is invalid once that list is replaced or the
// set is gone.
const InfantrySequenceEntry* SequenceSet::infantry_action(std::int32_t action) const {
  if (!infantry_actions || action < 0 || static_cast<std::size_t>(action) >= infantry_actions->size()) return nullptr;
  return &(*infantry_actions)[static_cast<std::size_t>(action)];
}

// Sizes precede the lists and a flag precedes each optional part, so sets that differ only in
// which parts they have still write different data. The map iterates by kind, which keeps
// insertion order out of the hash.
void SequenceSet::hash(util::state_hasher::StateHasher& h) const {
  h.write_u64(sequences.size());
  for (const auto& [kind, def] : sequences) {
    h.write_i64(static_cast<std::int64_t>(kind));
    hash_def(h, def);
  }
  h.write_i64(infantry_actions ? 1 : 0);
  if (infantry_actions) {
    h.write_u64(infantry_actions->size());
    for (const InfantrySequenceEntry& entry : *infantry_actions) hash_entry(h, entry);
  }
  h.write_i64(shp_vehicle_cadence ? 1 : 0);
  if (shp_vehicle_cadence) {
    h.write_i32(shp_vehicle_cadence->first);
    h.write_i32(shp_vehicle_cadence->second);
  }
  h.write_i64(shp_vehicle_death ? 1 : 0);
  if (shp_vehicle_death) {
    h.write_i32(shp_vehicle_death->start);
    h.write_i32(shp_vehicle_death->count);
    h.write_i32(shp_vehicle_death->rate);
  }
  h.write_i64(shp_vehicle_fire ? 1 : 0);
  if (shp_vehicle_fire) {
    h.write_i32(shp_vehicle_fire->start);
    h.write_i32(shp_vehicle_fire->frames);
  }
  h.write_i64(shp_vehicle_turret ? 1 : 0);
  if (shp_vehicle_turret) {
    h.write_u16(shp_vehicle_turret->first);
    h.write_u16(shp_vehicle_turret->second);
  }
}

SequenceSet build_sequence_set_from_records(std::span<const InfantrySequenceEntry> actions) {
  if (actions.size() != infantry_sequence::kSequenceKindCount &&
      actions.size() != infantry_sequence::kSequenceKindCount + 1) {
    util::invariant_failed("assertion failed: matches!(actions.len(), 42 | 43)");
  }
  SequenceSet set;
  // Every record is copied, including those that yield no sequence below, so infantry_action() can
  // still return them.
  set.infantry_actions.emplace(actions.begin(), actions.end());
  // Stops at kSequenceKindCount even when one more record was given; that extra record lives only
  // in the raw list.
  for (std::int32_t action = 0; action < static_cast<std::int32_t>(infantry_sequence::kSequenceKindCount); ++action) {
    if (action == kGuardAction) continue;
    const std::optional<SequenceKind> kind =
        infantry_sequence::sequence_kind_from_ini_key(infantry_sequence::action_key(static_cast<std::size_t>(action)));
    // The first usable action claims a kind and later ones mapping to it are ignored. An action
    // rejected by the range check below claims nothing, so a later one may still supply the kind.
    if (!kind || set.sequences.contains(*kind)) continue;
    const InfantrySequenceEntry& entry = actions[static_cast<std::size_t>(action)];
    if (!frame_value(entry.start_frame) || !frame_value(entry.frames_per_facing) || !frame_value(entry.facings)) {
      continue;
    }
    const KindRule rule = kind_rule(*kind);
    const auto record = infantry_sequence::action_record(infantry_sequence::action_id(*kind));
    SequenceDef def;
    def.start = static_cast<std::uint16_t>(entry.start_frame);
    def.count = static_cast<std::uint16_t>(entry.frames_per_facing);
    def.step = static_cast<std::uint16_t>(entry.facings);
    // A zero `facings` value means one block of frames shared by all directions; any other value
    // is the distance between the blocks of 8 facings. A record with start 8, 6 frames and
    // `facings` 6 puts the block of facing 3 at 8 + 3 x 6 = 26.
    def.facing_count = entry.facings == 0 ? 1 : 8;
    // The rate comes from the action's fixed record, not from the entry, and is 0 when there is no
    // such record.
    def.rate = record ? record->rate : 0;
    def.speed_scaled_rate = rule.speed_scaled;
    def.then = rule.then;
    if (entry.facing_hint) {
      def.completion_facing = infantry_sequence::completion_facing(static_cast<std::int32_t>(*entry.facing_hint));
    }
    def.layout = SequenceLayout::Infantry;
    set.sequences.emplace(*kind, def);
  }
  return set;
}

SequenceSet default_infantry_sequences() {
  struct Row {
    SequenceKind kind;
    // Here step comes before facing_count, the reverse of SequenceDef, so the rows below must
    // follow this order.
    std::uint16_t start, count, step;
    std::uint8_t facing_count;
    std::uint16_t rate;
    bool speed_scaled;
    SequenceFollow then;
  };
  // The rows cover frames 0 to 115 without gaps: Stand takes 8 x 1 frames (0-7), Walk 8 x 6
  // (8-55), and the other four 15 each from 56. Changing a count or step moves the start of every
  // later row.
  static constexpr std::array<Row, 6> kRows{{
      {K::Stand, 0, 1, 1, 8, 1, false, SequenceFollow::loop()},
      {K::Walk, 8, 6, 6, 8, 3, false, SequenceFollow::loop()},
      {K::Idle1, 56, 15, 0, 1, 3, true, SequenceFollow::then(K::Stand)},
      {K::Idle2, 71, 15, 0, 1, 3, true, SequenceFollow::then(K::Stand)},
      {K::Die1, 86, 15, 0, 1, 1, false, SequenceFollow::hold()},
      {K::Die2, 101, 15, 0, 1, 1, false, SequenceFollow::hold()},
  }};
  SequenceSet set;
  // Fills the list with default entries, so a valid action index yields an entry rather than null
  // even though no records were read.
  set.infantry_actions.emplace(infantry_sequence::kSequenceKindCount);
  for (const Row& row : kRows) {
    set.sequences[row.kind] = SequenceDef{.start = row.start,
                                          .count = row.count,
                                          .facing_count = row.facing_count,
                                          .step = row.step,
                                          .rate = row.rate,
                                          .speed_scaled_rate = row.speed_scaled,
                                          .completion_facing = std::nullopt,
                                          .then = row.then,
                                          .layout = SequenceLayout::Infantry};
  }
  return set;
}

util::Result<AnimationSequenceCatalog> build_animation_sequence_catalog(const ruleset::RuleSet& rules) {
  AnimationSequenceCatalog catalog;
  const auto row = [](ObjectCategory category) { return static_cast<std::uint32_t>(category); };
  const auto put = [&catalog](std::string_view id, SequenceSet set) {
    catalog.insert_or_assign(std::string(id), std::move(set));
  };

  for (const std::string& id : rules.type_array_ids(ObjectCategory::Infantry)) {
    const object_type::ObjectType* type = rules.object_in_category(row(ObjectCategory::Infantry), id);
    if (type == nullptr) continue;
    // A type the passes never reached keeps the bank it was made with.
    put(id, type->bound.infantry_sequence_bank ? type->bound.infantry_sequence_bank->sequence_set()
                                               : infantry_sequence::InfantrySequenceBank{}.sequence_set());
  }
  for (const std::string& id : rules.type_array_ids(ObjectCategory::Building)) {
    if (rules.object_in_category(row(ObjectCategory::Building), id) != nullptr) put(id, building_sequences());
  }
  for (const ObjectCategory category : {ObjectCategory::Vehicle, ObjectCategory::Aircraft}) {
    for (const std::string& id : rules.type_array_ids(category)) {
      const object_type::ObjectType* type = rules.object_in_category(row(category), id);
      if (type == nullptr) continue;
      const art_data::ArtEntry* entry = rules.art().resolve_metadata_entry(type->id, type->image);
      // Having no art entry is not an error; the type just gets no set. This comes before the read
      // state check, so a vehicle without art cannot fail the build.
      if (entry == nullptr) continue;
      const bool vehicle = type->category == ObjectCategory::Vehicle;
      // Aircraft need non-voxel art with walk or firing frames to get a set. Vehicles are not
      // filtered here and go on to the builder even when their art is voxel.
      if (!vehicle && (entry->voxel || (!entry->walk_frames && !entry->firing_frames))) continue;
      // Stays null for aircraft, so the SHP sequence builder has to accept a null state.
      const shp_vehicle_sequence::UnitShpReadState* state = nullptr;
      if (vehicle) {
        state = rules.unit_shp_read_state_of(*type);
        // One such vehicle abandons the whole catalog; the sets gathered so far are discarded with
        // it.
        if (state == nullptr) {
          return std::unexpected(util::Error("registered UnitType retains its constructor/ART read state")
                                     .context(fmt::format("vehicle type {}", id)));
        }
      }
      put(id, shp_vehicle_sequence::build_shp_vehicle_sequences(*entry, type->movement.walk_rate,
                                                                type->movement.idle_rate, state, type->combat.turret));
    }
  }
  return catalog;
}

// The map is ordered by id, so the order in which types were added does not affect the result.
void hash_catalog(const AnimationSequenceCatalog& catalog, util::state_hasher::StateHasher& h) {
  h.write_u64(catalog.size());
  for (const auto& [id, set] : catalog) {
    util::state_hasher::hash_value(h, std::string_view(id));
    set.hash(h);
  }
}

}  // namespace rules::animation_sequence
