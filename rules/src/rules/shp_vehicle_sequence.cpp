/*
 * Reads a vehicle's SHP frame counts and start frames from art into a state kept between passes,
 * then turns that state into walk, stand and attack sequences with death, fire and turret frames.
 * Without a state, the counts come from the art entry instead. Both routes assume one sheet
 * layout: the walk frames of all facings, then the standing frames, then the firing frames. Start
 * frames derive from the counts, so within a pass the counts have to be read first.
 */
#include "rules/shp_vehicle_sequence.h"

#include <algorithm>

#include "rules/animation_sequence.h"
#include "rules/art_data.h"
#include "rules/ini_parser.h"

namespace rules::shp_vehicle_sequence {

namespace {

// Frame arithmetic wraps at 32 bits, as the retail integer products do.
std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t u(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

void UnitShpReadState::read_pass(UnitShpReadState& state, const ini_parser::IniSection& art, bool has_turret) {
  // Only the low byte of a count is kept, and it is used as signed: WalkFrames=200 becomes -56,
  // which build_shp_vehicle_sequences later refuses.
  state.walk_frames = static_cast<std::uint8_t>(art.read_int("WalkFrames", state.signed_walk_frames()));
  state.firing_frames = static_cast<std::uint8_t>(art.read_int("FiringFrames", state.signed_firing_frames()));
  // This runs in each pass before the key is read, so with firing frames an earlier StandingFrames
  // falls back to 1 unless the current pass names it again. The facings reset below works the same
  // way.
  if (state.signed_firing_frames() > 0) state.standing_frames = 1;
  state.standing_frames = u(art.read_int("StandingFrames", wrap(state.standing_frames)));
  state.death_frames = art.read_int("DeathFrames", state.death_frames);
  const std::int32_t rate = art.read_int("DeathFrameRate", state.death_frame_rate);
  state.death_frame_rate = rate < 2 ? 1 : rate;
  if (!has_turret && state.firing_frames == 0) state.facings = 1;
  state.facings = art.read_int("Facings", state.facings);

  const std::uint32_t walk = u(state.signed_walk_frames());
  const std::uint32_t firing = u(state.signed_firing_frames());
  const std::uint32_t standing = state.standing_frames;
  const std::uint32_t facings = u(state.facings);
  // The order matters: the stand frame can fall back to the walk frame and the firing frame to the
  // stand frame. With 8 facings, 12 walk, 1 standing and 6 firing frames, standing starts at 8 *
  // 12 = 96 and firing at 8 * (1 + 12) = 104.
  if (state.start_walk_frame == -1) state.start_walk_frame = 0;
  if (state.start_stand_frame == -1)
    state.start_stand_frame = standing == 0 ? state.start_walk_frame : wrap(facings * walk);
  if (state.start_firing_frame == -1) {
    state.start_firing_frame = firing == 0 ? state.start_stand_frame : wrap(facings * (standing + walk));
  }
  // Without death frames both values stay -1, so a later pass that adds them can still compute the
  // start. With the counts above and 10 death frames, the start is 8 * 18 + 8 = 152 and the
  // counter limit 162.
  if (state.start_death_frame == -1 && state.death_frames != 0) {
    state.start_death_frame = wrap(facings * (walk + firing) + facings);
    state.max_death_counter = wrap(u(state.start_death_frame) + u(state.death_frames));
  }

  // Explicit keys come last and override the computed values, but nothing is recomputed from them:
  // a StartWalkFrame given here does not move a stand frame that was just copied from the old one.
  state.start_stand_frame = art.read_int("StartStandFrame", state.start_stand_frame);
  state.start_walk_frame = art.read_int("StartWalkFrame", state.start_walk_frame);
  state.start_firing_frame = art.read_int("StartFiringFrame", state.start_firing_frame);
  state.start_death_frame = art.read_int("StartDeathFrame", state.start_death_frame);
  state.max_death_counter = art.read_int("MaxDeathCounter", state.max_death_counter);
}

std::optional<std::uint16_t> UnitShpReadState::onyx_turret_start_frame() const {
  // Multiplying in 64 bits keeps a huge facing count from overflowing before the range check.
  const std::int64_t product = std::int64_t{signed_walk_frames()} * facings;
  if (product < 0 || product > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(product);
}

animation_sequence::SequenceSet build_shp_vehicle_sequences(const art_data::ArtEntry& entry, std::int32_t walk_rate,
                                                            std::int32_t idle_rate, const UnitShpReadState* state,
                                                            bool has_turret) {
  using animation_sequence::SequenceDef;
  using animation_sequence::SequenceFollow;
  using infantry_sequence::SequenceKind;
  animation_sequence::SequenceSet set;
  set.shp_vehicle_cadence = std::pair{walk_rate, idle_rate};

  const auto fits = [](std::int64_t value) { return value >= 0 && value <= 0xFFFF; };
  std::int64_t facings = 0;
  std::int64_t walk = 0;
  std::int64_t firing = 0;
  std::int64_t standing = 0;
  std::int64_t start_stand = 0;
  std::int64_t start_walk = 0;
  std::int64_t start_firing = 0;
  if (state != nullptr) {
    set.shp_vehicle_death = animation_sequence::ShpVehicleDeathFrames{
        state->start_death_frame, state->death_frames, std::max(state->death_frame_rate, std::int32_t{1})};
    facings = state->facings;
    walk = state->signed_walk_frames();
    firing = state->signed_firing_frames();
    standing = state->standing_frames;
    start_stand = state->start_stand_frame;
    start_walk = state->start_walk_frame;
    start_firing = state->start_firing_frame;
    if (facings > 255 || walk < 0 || firing < 0 || !fits(standing) || !fits(start_stand) || !fits(start_walk) ||
        !fits(start_firing)) {
      return set;
    }
  } else {
    // An unset standing count becomes 1 if there are firing frames, else 0. With no standing
    // frames, the stand start stays 0, the first walk frame.
    facings = std::max<std::int64_t>(entry.facings, 1);
    walk = entry.walk_frames.value_or(12);
    firing = entry.firing_frames.value_or(0);
    standing = entry.standing_frames ? std::int64_t{*entry.standing_frames} : (firing != 0 ? 1 : 0);
    if (standing != 0) start_stand = walk * facings;
    start_firing = firing != 0 ? (standing + walk) * facings : start_stand;
    if (!fits(start_stand) || (firing != 0 && !fits(standing + walk)) || !fits(start_firing)) return set;
  }

  set.shp_vehicle_fire = animation_sequence::ShpVehicleFireFrames{static_cast<std::int32_t>(start_firing),
                                                                  static_cast<std::int32_t>(firing)};
  const auto def = [facings](std::int64_t start, std::int64_t count, std::int64_t step, std::uint16_t rate) {
    SequenceDef made;
    made.start = static_cast<std::uint16_t>(start);
    made.count = static_cast<std::uint16_t>(count);
    made.facing_count = static_cast<std::uint8_t>(facings);
    made.step = static_cast<std::uint16_t>(step);
    made.rate = rate;
    made.layout = animation_sequence::SequenceLayout::ShpVehicle;
    return made;
  };
  // Walk frames of one facing lie together, so the step to the next facing equals the count. A
  // unit without standing frames shows one walk frame per facing but still steps by the whole walk
  // count.
  if (walk != 0) set.sequences[SequenceKind::Walk] = def(start_walk, walk, walk, 1);
  set.sequences[SequenceKind::Stand] =
      standing == 0 ? def(start_walk, 1, walk, 1) : def(start_stand, standing, standing, 1);
  if (firing != 0) {
    SequenceDef attack = def(start_firing, firing, firing, state != nullptr ? 2 : 1);
    attack.then = SequenceFollow::then(SequenceKind::Stand);
    set.sequences[SequenceKind::Attack] = attack;
  }
  // The turret start uses eight facings whatever the facing count is. The bound keeps the product
  // within 16 bits: 8191 * 8 = 65528.
  if (has_turret && walk < 8192) {
    set.shp_vehicle_turret = std::pair{static_cast<std::uint16_t>(walk * 8), std::uint16_t{32}};
  }
  return set;
}

}  // namespace rules::shp_vehicle_sequence
