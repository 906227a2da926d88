#include "rules/particle_type.h"

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::particle_type {

std::string ParticleTypeId::debug() const { return "ParticleTypeId(" + std::to_string(value) + ")"; }

std::optional<ParticleBehavesLike> parse_behaves_like(std::string_view word) {
  using B = ParticleBehavesLike;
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

void ParticleReadState::apply_pass(ParticleReadState& state, const ini_parser::IniSection& section) {
  state.color_list.clear();
  if (auto colors = section.read_color_list("ColorList")) {
    for (const ini_value::Rgb& color : *colors) state.color_list.push_back({color.red, color.green, color.blue});
  }
  // Both states keep the low byte of the integer read.
  state.end_state_ai = static_cast<std::int8_t>(section.read_int("EndStateAI", state.end_state_ai));
  state.final_damage_state = static_cast<std::int8_t>(section.read_int("FinalDamageState", state.end_state_ai));
  const auto word = section.read_name("BehavesLike", 32);
  state.behaves_like =
      word ? parse_behaves_like(*word).value_or(ParticleBehavesLike::Unknown) : ParticleBehavesLike::Unknown;
}

ParticleType from_read_state(std::string_view, const ini_parser::IniSection&, const ParticleReadState&,
                             std::optional<std::size_t>, std::optional<std::string>) {
  util::invariant_failed("ParticleType::from_read_state is not built yet");
}

}  // namespace rules::particle_type
