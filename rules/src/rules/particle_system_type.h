#pragma once

// Particle system types: the behaviour kind and the type record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/ini_parser.h"
#include "util/save_codec/forms.h"

namespace rules::particle_system_type {

// Stored numbers Smoke 0, Gas 1, Fire 2, Spark 3, Railgun 4, Unknown -1,
// Web 5; saved by declaration position.
enum class ParticleSystemBehavesLike : std::int8_t {
  Smoke = 0,
  Gas = 1,
  Fire = 2,
  Spark = 3,
  Railgun = 4,
  Unknown = -1,
  Web = 5,
};

// The behaviour a word names, ASCII case ignored (never Unknown); none for
// any other word.
std::optional<ParticleSystemBehavesLike> parse_behaves_like(std::string_view word);

// The text form: the variant name.
std::string_view name(ParticleSystemBehavesLike behaves_like);

// One particle system type of the rule set.
struct ParticleSystemType {};

ParticleSystemType from_read_state(std::string_view name, const ini_parser::IniSection& section,
                                   ParticleSystemBehavesLike behaves_like, std::optional<std::size_t> holds_what);

}  // namespace rules::particle_system_type

template <>
struct util::save_codec::EnumForm<rules::particle_system_type::ParticleSystemBehavesLike> {
  using B = rules::particle_system_type::ParticleSystemBehavesLike;
  static constexpr std::string_view kName = "ParticleSystemBehavesLike";
  static constexpr std::array<std::string_view, 7> kVariants = {"Smoke",   "Gas",     "Fire", "Spark",
                                                                "Railgun", "Unknown", "Web"};
  static constexpr std::array<B, 7> kValues = {B::Smoke, B::Gas, B::Fire, B::Spark, B::Railgun, B::Unknown, B::Web};
};
