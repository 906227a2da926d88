#pragma once

// Particle types: the values a rules pass reads for one, and the type record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "util/save_codec/forms.h"

namespace rules::particle_type {

// A particle's behaviour; stored numbers Gas 0, Smoke 1, Fire 2, Spark 3,
// Railgun 4, Unknown -1, Web 5; saved by declaration position.
enum class ParticleBehavesLike : std::int8_t {
  Gas = 0,
  Smoke = 1,
  Fire = 2,
  Spark = 3,
  Railgun = 4,
  Unknown = -1,
  Web = 5,
};

// The behaviour a word names, ASCII case ignored; none for any other word.
std::optional<ParticleBehavesLike> parse_behaves_like(std::string_view word);

// The index of a particle type.
struct ParticleTypeId {
  std::uint32_t value = 0;
  // "ParticleTypeId(12)".
  std::string debug() const;
  friend bool operator==(const ParticleTypeId&, const ParticleTypeId&) = default;
};

// A particle type's read values.
struct ParticleReadState {
  ParticleBehavesLike behaves_like = ParticleBehavesLike::Unknown;
  std::int8_t end_state_ai = 0;
  std::int8_t final_damage_state = 0;
  std::vector<std::array<std::uint8_t, 3>> color_list;

  static constexpr std::string_view kSavedName = "ParticleReadState";
  template <class V>
  void fields(V& v) {
    v.field("behaves_like", behaves_like);
    v.field("end_state_ai", end_state_ai);
    v.field("final_damage_state", final_damage_state);
    v.field("color_list", color_list);
  }
  friend bool operator==(const ParticleReadState&, const ParticleReadState&) = default;

  // One pass's `ColorList` (absent: empty), `EndStateAI`, `FinalDamageState`
  // (defaulting to the end state just read) and `BehavesLike`.
  static void apply_pass(ParticleReadState& state, const ini_parser::IniSection& section);
};

// One particle type of the rule set.
struct ParticleType {};

ParticleType from_read_state(std::string_view name, const ini_parser::IniSection& section,
                             const ParticleReadState& read, std::optional<std::size_t> next,
                             std::optional<std::string> warhead);

}  // namespace rules::particle_type

template <>
struct util::save_codec::EnumForm<rules::particle_type::ParticleBehavesLike> {
  using B = rules::particle_type::ParticleBehavesLike;
  static constexpr std::string_view kName = "ParticleBehavesLike";
  static constexpr std::array<std::string_view, 7> kVariants = {"Gas",     "Smoke",   "Fire", "Spark",
                                                                "Railgun", "Unknown", "Web"};
  static constexpr std::array<B, 7> kValues = {B::Gas, B::Smoke, B::Fire, B::Spark, B::Railgun, B::Unknown, B::Web};
};
