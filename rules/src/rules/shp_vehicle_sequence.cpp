#include "rules/shp_vehicle_sequence.h"

#include "rules/ini_parser.h"

namespace rules::shp_vehicle_sequence {

namespace {

// Frame arithmetic wraps at 32 bits, as the retail integer products do.
std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t u(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

void UnitShpReadState::read_pass(UnitShpReadState& state, const ini_parser::IniSection& art, bool has_turret) {
  state.walk_frames = static_cast<std::uint8_t>(art.read_int("WalkFrames", state.signed_walk_frames()));
  state.firing_frames = static_cast<std::uint8_t>(art.read_int("FiringFrames", state.signed_firing_frames()));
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
  if (state.start_walk_frame == -1) state.start_walk_frame = 0;
  if (state.start_stand_frame == -1)
    state.start_stand_frame = standing == 0 ? state.start_walk_frame : wrap(facings * walk);
  if (state.start_firing_frame == -1) {
    state.start_firing_frame = firing == 0 ? state.start_stand_frame : wrap(facings * (standing + walk));
  }
  if (state.start_death_frame == -1 && state.death_frames != 0) {
    state.start_death_frame = wrap(facings * (walk + firing) + facings);
    state.max_death_counter = wrap(u(state.start_death_frame) + u(state.death_frames));
  }

  state.start_stand_frame = art.read_int("StartStandFrame", state.start_stand_frame);
  state.start_walk_frame = art.read_int("StartWalkFrame", state.start_walk_frame);
  state.start_firing_frame = art.read_int("StartFiringFrame", state.start_firing_frame);
  state.start_death_frame = art.read_int("StartDeathFrame", state.start_death_frame);
  state.max_death_counter = art.read_int("MaxDeathCounter", state.max_death_counter);
}

std::optional<std::uint16_t> UnitShpReadState::onyx_turret_start_frame() const {
  const std::int64_t product = std::int64_t{signed_walk_frames()} * facings;
  if (product < 0 || product > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(product);
}

}  // namespace rules::shp_vehicle_sequence
