// Sequence stepping and SHP frame numbers.

#include "sim/animation/animation.h"

#include <algorithm>
#include <limits>

#include "sim/game_entity/game_entity.h"
#include "sim/subsystem_records/building_construction.h"
#include "util/direction.h"
#include "util/direction_tables/quantize.h"
#include "util/panic.h"

namespace sim::animation {
namespace {

// Each slot owns four neighbouring steps of the 32, and slot numbers fall as the step rises. Slot
// 7 straddles the wrap: it takes steps 30, 31, 0 and 1, which is why it stands at both ends of the
// table.
constexpr std::array<std::uint8_t, 32> kInfantrySlots = {7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3,
                                                         3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 7, 7};

// A count below 2 counts as 1; the remainder is signed.
constexpr std::int32_t step_in(std::int32_t step, std::int32_t count) { return step % std::max(count, 1); }

}  // namespace

std::uint16_t effective_rate(const SequenceDef& def, SpeedContext speed) {
  if (!def.rate_follows_speed) return def.rate;
  // The stored rate field keeps the low 16 bits of a long rate at a fast speed.
  return static_cast<std::uint16_t>(building_construction::speed_normalize(def.rate, speed.game_speed));
}

// Counts one frame and moves the index only once the count reaches the rate. The sequence kind
// itself is never changed here: on a switch the index and count go back to 0 and the caller has to
// store the answered kind.
std::optional<SequenceKind> advance_animation(Animation& animation, const SequenceDef& def, SpeedContext speed) {
  const std::uint32_t rate = effective_rate(def, speed);
  const std::uint32_t n = def.frame_count;
  // A rate of 0 has to leave here, since subtracting it in the loops below would never bring the
  // count under the rate.
  if (rate == 0 || animation.finished || n == 0) return std::nullopt;
  std::uint32_t elapsed = animation.elapsed_frames;
  // The count stops at 65535 so that storing it in 16 bits cannot wrap it back to 0.
  if (elapsed < std::numeric_limits<std::uint16_t>::max()) ++elapsed;
  animation.elapsed_frames = static_cast<std::uint16_t>(elapsed);
  if (elapsed < rate) return std::nullopt;

  std::uint32_t index = animation.frame_index_;
  std::optional<SequenceKind> answer;
  const std::uint8_t code = def.end_code;
  // Several steps may fall in one call when the rate has dropped since the frames were counted.
  // With a count of 5 and a rate now 2, the count becomes 6 and the index moves three steps.
  if (code == kEndLoop) {
    do {
      elapsed -= rate;
      index = index + 1 >= n ? 0 : index + 1;
    } while (elapsed >= rate);
  } else if (code > kEndRestart) {
    // Codes above the restart code have no end: the index runs past the frame count and is cut to
    // 16 bits when stored below.
    do {
      elapsed -= rate;
      ++index;
    } while (elapsed >= rate);
  } else {
    // A switch (a kind), a hold, or a restart: the step that reaches the end
    // settles the sequence.
    while (true) {
      ++index;
      if (index >= n) {
        // Frames left over beyond the last step are dropped, so whatever follows starts with a
        // full step.
        elapsed = 0;
        if (code == kEndHold) {
          index = n - 1;
          animation.finished = true;
        } else {
          index = 0;
          // The restart code is not below the kind count, so it goes back to index 0 and answers
          // nothing.
          if (code < kSequenceKindCount) answer = static_cast<SequenceKind>(code);
        }
        break;
      }
      elapsed -= rate;
      if (elapsed < rate) break;
    }
  }
  animation.frame_index_ = static_cast<std::uint16_t>(index);
  animation.elapsed_frames = static_cast<std::uint16_t>(elapsed);
  return answer;
}

// The answer points into the catalog, so it lasts only as long as that entry. An empty `image_of`
// counts as knowing no image, and null means that neither name has an entry.
const SequenceSet* sequence_set_for_type(const SequenceCatalog& catalog, const ImageOfType& image_of,
                                         std::string_view type_name) {
  if (const auto found = catalog.find(type_name); found != catalog.end()) return &found->second;
  const auto image = image_of ? image_of(type_name) : std::nullopt;
  if (!image) return nullptr;
  const auto found = catalog.find(*image);
  return found == catalog.end() ? nullptr : &found->second;
}

void snap_completion_facing(movement::facing_class::FacingClass& facing, std::uint8_t completion_facing,
                            std::uint32_t frame) {
  // Widens 256ths of a turn to 16 bits: 64 becomes 16384, a quarter turn.
  const auto target = static_cast<std::uint16_t>(completion_facing * 256u);
  if (game_entity::facing_at(facing, static_cast<std::int32_t>(frame)) != target) {
    facing.current = target;
    facing.prev = target;
  }
  // The start and duration are rewritten even when the facing already matched.
  facing.start_frame = frame;
  facing.duration_frames = 0;
}

std::uint8_t infantry_facing_slot(std::uint8_t facing) {
  return kInfantrySlots[util::direction_tables::quantize::step32_from_facing16(
      static_cast<std::uint16_t>(facing * 256u))];
}

std::int32_t shp_vehicle_facing_slot(std::int32_t facings, std::uint16_t facing, bool locked, bool extension_facings) {
  if (locked) return 0;
  // The extension path comes before the test for 8 facings, so it serves other counts too; a
  // negative count is passed on as 0.
  if (extension_facings) return util::direction_tables::quantize::onyx_facing_bucket(std::max(facings, 0), facing);
  if (facings != 8) return 0;
  // The art's slots are one ahead of the directions: direction 0 takes slot 1 and direction 7
  // wraps to slot 0.
  return (util::direction::direction_from_facing(static_cast<std::uint8_t>(facing >> 8)) + 1) % 8;
}

std::int32_t resolve_shp_frame_parts(std::int32_t start, std::int32_t count, std::int32_t multiplier, std::int32_t slot,
                                     std::int32_t step) {
  // With start 100, count 6, multiplier 6, slot 2 and step 8 the frame is 100 + 12 + 2 = 114. A
  // multiplier of 0 or less leaves the slot out.
  return start + (multiplier > 0 ? slot * multiplier : 0) + step_in(step, count);
}

std::int32_t resolve_generic_shp_frame(ShpFrameDefinition def, std::uint8_t facing, std::int32_t step) {
  // Both definition kinds carry the same field names, so one generic visitor serves them. The held
  // pointer is read without a test and must not be null.
  return std::visit(
      [&](const auto* d) {
        std::int32_t slot = 0;
        if (d->eight_way) {
          if (d->facings == 8) slot = (util::direction::direction_from_facing(facing) + 1) % 8;
        } else if (d->facings > 1) {
          slot = infantry_facing_slot(facing);
        }
        return std::int32_t{d->start_frame} + slot * d->facing_multiplier + step_in(step, d->frame_count);
      },
      def);
}

// The first matching state wins: firing, then walking, then dying, then standing, and otherwise
// the bare slot. The death frames are thus reached only when the body neither moves nor stays on
// its walk frames.
std::optional<std::uint16_t> resolve_shp_vehicle_body_frame(const SequenceSet& set, std::int32_t slot,
                                                            std::int32_t walk_step, std::int32_t fire_step,
                                                            std::int32_t death_step, bool moving, bool stands) {
  if (!set.shp_vehicle_cadence) return std::nullopt;
  // Summed in 64 bits so that the range test at the end sees the true value and not a wrapped one.
  std::int64_t frame = slot;
  if (fire_step >= 0 && set.shp_vehicle_fire) {
    // A fire image lasts two steps: start 10, multiplier 5, slot 3 and step 5 give 10 + 15 + 2 =
    // 27.
    frame = set.shp_vehicle_fire->image(slot, fire_step);
  } else if (moving || set.shp_vehicle_cadence->walks) {
    const SequenceDef* walk = set.get(SequenceKind::Walk);
    if (!walk) return std::nullopt;
    // An empty walk sequence would divide by zero, so its step counts as 0.
    const std::int64_t step = walk->frame_count == 0 ? 0 : walk_step % walk->frame_count;
    frame = std::int64_t{walk->start_frame} + std::int64_t{slot} * walk->facing_multiplier + step;
  } else if (death_step >= 0 && set.shp_vehicle_death) {
    frame = set.shp_vehicle_death->image(death_step);
  } else if (stands) {
    const SequenceDef* stand = set.get(SequenceKind::Stand);
    if (!stand) return std::nullopt;
    frame = std::int64_t{stand->start_frame} + std::int64_t{slot} * stand->facing_multiplier;
  }
  if (frame < 0 || frame > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(frame);
}

}  // namespace sim::animation
