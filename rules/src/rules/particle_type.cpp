/*
 * Builds a particle type in two stages. The first stage folds a rules section into a small read
 * state and can run once per pass, with part of that state carried from one pass to the next. The
 * second stage takes the finished state, the merged section and the already resolved references,
 * and fills the full record. Values held in the read state are copied and not read again, so the
 * record keeps what the passes settled on.
 */
#include "rules/particle_type.h"

#include <cstdint>

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::particle_type {

std::string ParticleTypeId::debug() const { return "ParticleTypeId(" + std::to_string(value) + ")"; }

std::optional<ParticleBehavesLike> parse_behaves_like(std::string_view word) {
  using B = ParticleBehavesLike;
  // Unknown is left out, so that word is treated like any unlisted one and yields none.
  constexpr std::array<std::pair<std::string_view, B>, 6> kWords = {{{"Gas", B::Gas},
                                                                     {"Smoke", B::Smoke},
                                                                     {"Fire", B::Fire},
                                                                     {"Spark", B::Spark},
                                                                     {"Railgun", B::Railgun},
                                                                     {"Web", B::Web}}};
  for (const auto& [text, value] : kWords) {
    if (util::ascii::equals_ignore_case(word, text)) return value;
  }
  return std::nullopt;
}

// Of the four values, the end state alone carries over from the earlier pass when its key is
// absent. The colour list and the behaviour start afresh, and the final damage state follows the
// end state.
void ParticleReadState::apply_pass(ParticleReadState& state, const ini_parser::IniSection& section) {
  state.color_list.clear();
  if (auto colors = section.read_color_list("ColorList")) {
    for (const ini_value::Rgb& color : *colors) state.color_list.push_back({color.red, color.green, color.blue});
  }
  // Both states keep the low byte of the integer read.
  state.end_state_ai = static_cast<std::int8_t>(section.read_int("EndStateAI", state.end_state_ai));
  // Must come after the end state is read, since that is its default. With EndStateAI=260 the low
  // byte 4 is stored, and an absent FinalDamageState then also becomes 4, whatever an earlier pass
  // had put there.
  state.final_damage_state = static_cast<std::int8_t>(section.read_int("FinalDamageState", state.end_state_ai));
  const auto word = section.read_name("BehavesLike", 32);
  // A missing key and an unlisted word both end as Unknown, so a behaviour from an earlier pass
  // does not survive.
  state.behaves_like =
      word ? parse_behaves_like(*word).value_or(ParticleBehavesLike::Unknown) : ParticleBehavesLike::Unknown;
}

ParticleType from_read_state(std::string_view name, const ini_parser::IniSection& section,
                             const ParticleReadState& read, std::optional<std::size_t> next,
                             std::optional<std::string> warhead) {
  ParticleType p;
  p.name = std::string(name);
  p.warhead = std::move(warhead);
  if (next) {
    // Guards the narrowing below: an index past 32 bits would wrap and link to another type.
    util::check_invariant(*next <= UINT32_MAX, "a particle type index fits in 32 bits");
    p.next = ParticleTypeId{static_cast<std::uint32_t>(*next)};
  }
  // These four come from the read state because its result can depend on earlier passes, which the
  // section alone can't reproduce.
  p.behaves_like = read.behaves_like;
  p.end_state_ai = read.end_state_ai;
  p.final_damage_state = read.final_damage_state;
  p.color_list = read.color_list;
  const auto integer = [&](std::string_view key, std::int32_t& field) { field = section.read_int(key, field); };
  // The retail record keeps one byte of each.
  const auto byte = [&](std::string_view key, std::uint8_t& field) {
    // Values wrap and are not clamped: 300 is kept as 44 and -1 as 255. A default of 255 widens to
    // the int 255 and comes back unchanged.
    field = static_cast<std::uint8_t>(static_cast<std::uint32_t>(section.read_int(key, field)));
  };
  const auto image = section.read_name("Image", 25);
  // Without an image key the type's name serves, so the name must already be set.
  p.image = image ? std::string(*image) : p.name;
  p.alpha_image = section.read_string("AlphaImage", "", 25);
  integer("StartFrame", p.start_frame);
  integer("MaxDC", p.max_dc);
  integer("MaxEC", p.max_ec);
  integer("Damage", p.damage);
  integer("NumLoopFrames", p.num_loop_frames);
  byte("Translucency", p.translucency);
  integer("WindEffect", p.wind_effect);
  p.velocity = section.read_double_to_float("Velocity", p.velocity);
  p.deacc = section.read_double_to_float("Deacc", p.deacc);
  integer("Radius", p.radius);
  p.delete_on_state_limit = section.read_bool("DeleteOnStateLimit", p.delete_on_state_limit);
  byte("StartStateAI", p.start_state_ai);
  byte("StateAIAdvance", p.state_ai_advance);
  byte("Translucent25State", p.translucent25_state);
  byte("Translucent50State", p.translucent50_state);
  p.normalized = section.read_bool("Normalized", p.normalized);
  p.next_particle_offset = section.read_coord_tokens("NextParticleOffset", p.next_particle_offset);
  p.color_speed = section.read_double_bits("ColorSpeed", p.color_speed);
  p.start_color1 = section.read_color_rgb("StartColor1", p.start_color1);
  p.start_color2 = section.read_color_rgb("StartColor2", p.start_color2);
  integer("XVelocity", p.x_velocity);
  integer("YVelocity", p.y_velocity);
  integer("MinZVelocity", p.min_z_velocity);
  integer("ZVelocityRange", p.z_velocity_range);
  p.damage_range = section.read_onyx_double_bits("DamageRange", p.damage_range);
  return p;
}

}  // namespace rules::particle_type
